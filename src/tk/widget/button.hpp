// Push buttons with a keyboard hotkey.
#pragma once
#include <SDL.h>

#include <string>

#include "tk/widget.hpp"

struct WidgetButtonData {
   WidgetCallback fptr = nullptr; // pressed: (window id, button name)
   std::string display;           // caption as drawn, hotkey letter in colour escapes
   int disabled = 0;              // drawn greyed; does not fire unless soft-disabled
   int softdisable = 0;           // drawn disabled but still fires
   SDL_Keycode key = 0;           // hotkey, 0 when none
};

// A caption's "&" before a printable character marks that character as the
// hotkey (lower case) and draws it white; it overrides the key given.
void window_addButtonKey(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                         WidgetCallback call, SDL_Keycode key);
void window_addButton(unsigned int wid, int x, int y, int w, int h, const char* name, const char* display,
                      WidgetCallback call);
void window_disableButton(unsigned int wid, const char* name);
void window_disableButtonSoft(unsigned int wid, const char* name);
void window_enableButton(unsigned int wid, const char* name);
