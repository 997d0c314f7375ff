// Flight GUI. Stand-in: only the view offsets that drawing reads and the hail
// icon; the flight GUI module replaces this file.
#pragma once

struct glTexture;

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

extern int gui_env;        // the GUI script's environment, -2 for none
extern int gui_getMessage; // 1 while the message log takes messages
// Tell the GUI script of a change ("update_target", "update_system",
// "update_faction"); nothing without a GUI loaded.
void gui_setTarget(void);
void gui_setSystem(void);
void gui_updateFaction(void);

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
