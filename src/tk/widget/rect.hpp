// Coloured rectangles.
#pragma once
#include "colour.hpp"
#include "tk/widget.hpp"

struct WidgetRectData {
   glColour colour{};
   // Nonzero fill paints colour over the whole area; nonzero border adds the two-tone frame.
   int fill = 0;
   int border = 0;
};

void window_addRect(unsigned int wid, int x, int y, int w, int h, const char* name, const glColour* colour,
                    int border);
