// The Lua console: an in-game window running typed Lua line by line in a
// read-write environment of its own, and the buffer where every script's print
// and warn output goes from start-up on.
#pragma once
#include <SDL.h>

#include "vlua.hpp"

extern vlua_env cli_env;
// print, script, warn, debug_print.
extern const luaL_Reg cli_methods[];

int cli_init(void);
void cli_exit(void);
// Opens the console window "wdwLuaConsole".
void cli_open(void);
// Appends one line (null = empty) when the console is initialised.
void cli_addMessage(const char* msg);
// Wraps the text to the console's width and appends each line; with escape set,
// every "#" is doubled so it shows literally.
void cli_printCoreString(const char* s, int escape);
// The window's Enter handler: runs the typed line.
void cli_input(unsigned int wid, const char* unused);
// The window's key handler: 1 for the keys it handles (Tab, Page Up/Down, Up, Down).
int cli_keyhandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);
// Draws the visible lines into the widget rectangle.
void cli_render(double bx, double by, double w, double h, void* data);

// Test support: the buffer's lines.
int cli_lineCount(void);
const char* cli_line(int i);
