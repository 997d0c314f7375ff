// Types every widget kind shares: the widget callback and the records the
// kinds' parts point at. The Widget and Window records are in toolkit.hpp.
#pragma once

struct Widget;
struct glFont;
struct glTexture;

// Called with the window id and a name: the widget's for widget callbacks, the
// window's for window callbacks.
typedef void (*WidgetCallback)(unsigned int wid, const char* name);
