// Flight GUI. Stand-in: only the view offsets that drawing reads; the flight
// GUI module replaces this file.
#pragma once

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

int gui_init(void);
void gui_cleanup(void);
// Loads the GUI fitting the player's ship again, so it lays itself out for a new size.
void gui_reload(void);
// Draws the flight GUI.
void gui_render(double dt);
// Draws the target reticles.
void gui_renderReticles(double dt);
struct Pilot;
// Tells the GUI a pilot's statistics changed.
void gui_setGeneric(const Pilot* p);
