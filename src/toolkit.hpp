// Window-and-widget toolkit: windows, widgets, focus and modal dialogues.
#pragma once

extern int toolkit_open;  // set while any toolkit window is open
extern int dialogue_open; // number of running modal dialogue loops

int toolkit_init(void);
void toolkit_exit(void);
void toolkit_update(void);
void toolkit_render(double dt);
void toolkit_reposition(void);

/*
 * Windows and the widgets the console uses. Until the toolkit is built these
 * keep only what callers set and read back (names, input texts, handlers).
 */
#include <SDL.h>

#include <string>
#include <vector>

struct glFont;

struct Widget {
   std::string name;
   std::string text;   // input: its text; button: its caption
   int maxlen = 0;     // input: longest text kept
   void (*fptr)(unsigned int wid, const char* name) = nullptr; // button
   void (*render)(double x, double y, double w, double h) = nullptr; // custom
   int clip = 0;       // custom: drawing clipped to the widget
   double x = 0, y = 0, w = 0, h = 0;
};

struct Window {
   unsigned int id = 0;
   std::string name;
   std::string title;
   int dead = 0; // being destroyed
   double x = 0, y = 0, w = 0, h = 0;
   void (*accept_fptr)(unsigned int wid, const char* name) = nullptr; // Enter
   void (*cancel_fptr)(unsigned int wid, const char* name) = nullptr; // Escape
   int (*keyevent)(unsigned int wid, SDL_Keycode key, SDL_Keymod mod) = nullptr;
   std::vector<Widget> widgets;
};

// -1 for x or y centres the window. Returns the new window's id.
unsigned int window_createFlags(const char* name, const char* title, double x, double y, double w,
                                double h, unsigned int flags);
// The live window of that id, or null.
Window* window_wget(unsigned int wid);
// Whether a window of that name exists and is not being destroyed.
int window_exists(const char* name);
// Id of the live window of that name, 0 when none.
unsigned int window_get(const char* name);
void window_addInput(unsigned int wid, double x, double y, double w, double h, const char* name, int max,
                     int oneline, const glFont* font);
void window_addButtonKey(unsigned int wid, double x, double y, double w, double h, const char* name,
                         const char* display, void (*call)(unsigned int, const char*), SDL_Keycode key);
// A new zeroed widget in the window.
Widget* window_newWidget(Window* w, const char* name);
// The input's text (owned by the widget) or null.
const char* window_getInput(unsigned int wid, const char* name);
// Replaces the input's text (null empties it).
void window_setInput(unsigned int wid, const char* name, const char* msg);
// Destroys the window.
void window_close(unsigned int wid, const char* name);
