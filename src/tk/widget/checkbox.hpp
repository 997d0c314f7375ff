// Checkboxes: an on/off box with a caption, worked with the mouse.
#pragma once
#include <string>

#include "tk/widget.hpp"

struct WidgetCheckboxData {
   WidgetCallback fptr = nullptr; // after each toggle: (window id, checkbox name)
   std::string display;           // caption
   int state = 0;                 // 0 or 1
};

void window_addCheckbox(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                        WidgetCallback call, int default_state);
// The state; -1 for a missing widget or one of another kind.
int window_checkboxState(unsigned int wid, const char* name);
// Sets the state without running the callback.
void window_checkboxSet(unsigned int wid, const char* name, int state);
