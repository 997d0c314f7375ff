// Flight GUI. Stand-in: only the view offsets that drawing reads and the hail
// icon; the flight GUI module replaces this file.
#pragma once

struct glTexture;

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

// The hail icon drawn beside hailing pilots (a 5 x 2 sprite sheet), or none.
extern glTexture* gui_ico_hail;

// Start-up: loads the hail icon.
int gui_init(void);
void gui_cleanup(void);
// Release at exit: gui_cleanup and the hail icon.
void gui_free(void);
// Loads the GUI fitting the player's ship again, so it lays itself out for a new size.
void gui_reload(void);
// Draws the flight GUI.
void gui_render(double dt);
// Draws the target reticles.
void gui_renderReticles(double dt);
struct Pilot;
// Tells the GUI a pilot's statistics changed.
void gui_setGeneric(const Pilot* p);
