// Faders: sliders over a range of values, horizontal or vertical by their shape.
#pragma once
#include "tk/widget.hpp"

struct WidgetFaderData {
   double value = 0., min = 0., max = 0.; // min <= value <= max after every change
   WidgetCallback fptr = nullptr;         // after every change of the value
   WidgetCallback scrolldone = nullptr;   // when a drag ends
};

// The initial value is clamped into [min, max] without calling back.
void window_addFader(unsigned int wid, int x, int y, int w, int h, const char* name, double min, double max,
                     double def, WidgetCallback call);
double window_getFaderValue(unsigned int wid, const char* name);
// Sets min + fraction × (max − min), clamped, then calls back.
void window_faderValue(unsigned int wid, const char* name, double value);
// Sets the value clamped into [min, max], then calls back.
void window_faderSetBoundedValue(unsigned int wid, const char* name, double value);
void window_faderScrollDone(unsigned int wid, const char* name, WidgetCallback func);
