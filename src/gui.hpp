// Flight GUI. Stand-in: only the view offsets that drawing reads; the flight
// GUI module replaces this file.
#pragma once

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

extern int gui_env;        // the GUI script's environment, -2 for none
extern int gui_getMessage; // 1 while the message log takes messages
// A line of the flight message log (dropped while gui_getMessage is 0). Until the
// log is drawn, each line goes to the standard output.
void player_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Tell the GUI script of a change ("update_target", "update_system",
// "update_faction"); nothing without a GUI loaded.
void gui_setTarget(void);
void gui_setSystem(void);
void gui_updateFaction(void);

int gui_init(void);
void gui_cleanup(void);
// Loads the GUI fitting the player's ship again, so it lays itself out for a new size.
void gui_reload(void);
// Draws the flight GUI.
void gui_render(double dt);
// Draws the target reticles.
void gui_renderReticles(double dt);
