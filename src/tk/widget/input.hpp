// Text input fields (the least form so far: the text is kept, nothing is typed
// into it or drawn).
#pragma once
#include <cstddef>
#include <string>

#include "tk/widget.hpp"

struct WidgetInputData {
   std::string input;             // the text, UTF-8
   size_t char_max = 0;           // most characters kept + 1
   int oneline = 0;
   const glFont* font = nullptr;
   WidgetCallback fptr = nullptr; // change callback
};

void window_addInput(unsigned int wid, int x, int y, int w, int h, const char* name, int max, int oneline,
                     const glFont* font);
// The field's text (owned by the widget), or null.
const char* window_getInput(unsigned int wid, const char* name);
// Replaces the text (null empties it) and calls the change callback.
void window_setInput(unsigned int wid, const char* name, const char* msg);
