// The options window's Input tab: the list of input commands with their
// bindings, the capture window that binds a command to the next key, joystick
// axis, button or hat, and the keyboard presets. Bindings change at once in
// the binding table (input.hpp); OK and Cancel of the window leave them alone.
#pragma once

#include <SDL.h>

// Internal name of the command selected in the list (borrowed from
// keybind_info), null before the tab is first built.
extern const char* opt_selectedKeybind;
// The modifier key pressed last in the capture window, 0 when none; a modifier
// key is bound only when it is pressed twice in a row.
extern int opt_lastKeyPress;

// Builds the Input tab into the tab content window wid (720 × 610).
void opt_keybinds(unsigned int wid);
// (Re)builds the list "lstKeybinds" of the tab window wid from the binding
// table, keeping the selected row and the scroll position of an existing list.
void menuKeybinds_genList(unsigned int wid);
// The list's selection callback: the selected command and its binding texts.
void menuKeybinds_update(unsigned int wid, const char* name);
// The "&Presets" button: asks for a keyboard preset and installs it.
void opt_keyDefaults(unsigned int wid, const char* name);
// The "&Set Key" button and the list's double click: opens the capture window
// "wdwSetKey" for the selected command, as a child of wid.
void opt_setKey(unsigned int wid, const char* name);
// The capture window's event handler: binds the selected command to the input
// the event brings. 1 when it did (the event is used up), else 0 (the event
// goes on to the window's widgets).
int opt_setKeyEvent(unsigned int wid, SDL_Event* event);
// The capture window's "&Unset" button: the selected command becomes unbound.
void opt_unsetKey(unsigned int wid, const char* name);
