// Custom widgets: an area whose drawing and mouse handling belong to its owner.
#pragma once
#include <SDL.h>

#include "tk/widget.hpp"

typedef void (*WidgetCustRender)(double x, double y, double w, double h, void* data);
// (window id, event, x, y relative to the area, w, h, relative motion, data);
// nonzero means the event was used.
typedef int (*WidgetCustMouse)(unsigned int wid, SDL_Event* event, double x, double y, double w, double h,
                               double rx, double ry, void* data);

struct WidgetCustData {
   int border = 0;
   WidgetCustRender render = nullptr;
   WidgetCustRender renderOverlay = nullptr;
   WidgetCustMouse mouse = nullptr; // every mouse event of the window, wherever the pointer is
   int clip = 0;                    // the owner's drawing is cut to the area
   void* data = nullptr;
};

void window_addCust(unsigned int wid, int x, int y, int w, int h, const char* name, int border,
                    WidgetCustRender render, WidgetCustMouse mouse, void* data);
void window_custSetClipping(unsigned int wid, const char* name, int clip);
void window_custSetOverlay(unsigned int wid, const char* name, WidgetCustRender renderOverlay);

struct lua_State;
// Hands a mouse press (kind 1) or release (kind 2) to the Lua function stored
// under `ref` in the registry, as (x, y, kind, button) with the button 1 left,
// 2 right, 3 any other. Nonzero when the function's first result is true; an
// error counts as not used.
int cust_mouse(int type, int button, double x, double y, lua_State* L, int ref);
