// Text input fields: one-line or multi-line UTF-8 text with a character limit,
// characters that cannot be typed, a placeholder and a change callback.
#pragma once
#include <cstddef>
#include <string>

#include "tk/widget.hpp"

struct WidgetInputData {
   std::string filter;            // characters typing cannot insert
   std::string input;             // the text, UTF-8; never more than byte_max - 1 bytes
   std::string empty_text;        // placeholder while the text is empty
   int oneline = 0;
   size_t char_max = 0;           // most characters + 1
   size_t byte_max = 0;           // 4 × most characters + 1
   size_t view = 0;               // byte offset of the first character shown
   size_t pos = 0;                // cursor, a byte offset at a character boundary
   const glFont* font = nullptr;
   WidgetCallback fptr = nullptr; // change callback
};

// Focus is not moved by adding a field (unlike the other adders).
void window_addInput(unsigned int wid, int x, int y, int w, int h, const char* name, int max, int oneline,
                     const glFont* font);
// The field's text (owned by the widget), or null.
const char* window_getInput(unsigned int wid, const char* name);
// Replaces the text (null empties it) and calls the change callback. The copy
// keeps whole characters only, at most the field's limit.
void window_setInput(unsigned int wid, const char* name, const char* msg);
void window_setInputFilter(unsigned int wid, const char* name, const char* filter);
void window_setInputCallback(unsigned int wid, const char* name, WidgetCallback fptr);
void inp_setEmptyText(unsigned int wid, const char* name, const char* str);
