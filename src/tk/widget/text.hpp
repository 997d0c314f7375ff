// Text labels.
#pragma once
#include <string>

#include "colour.hpp"
#include "tk/widget.hpp"

struct WidgetTextData {
   std::string text;           // empty: the label draws nothing
   const glFont* font = nullptr;
   glColour colour{};
   int centered = 0;           // centred both ways when it fits on one line
};

// A null font is the default font; text and colour are copied.
void window_addText(unsigned int wid, int x, int y, int w, int h, int centered, const char* name,
                    const glFont* font, const glColour* colour, const char* string);
void window_modifyText(unsigned int wid, const char* name, const char* newstring);
