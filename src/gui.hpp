// Flight GUI. Stand-in: only the view offsets that drawing reads; the flight
// GUI module replaces this file.
#pragma once

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;
