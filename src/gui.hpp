// Flight GUI. Stand-in: only the view offsets that drawing reads and the hail
// icon; the flight GUI module replaces this file.
#pragma once

#include <string>
#include <vector>

struct glTexture;

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

extern int gui_env;        // the GUI script's environment, -2 for none
extern int gui_getMessage; // 1 while the message log takes messages
// Tell the GUI script of a change ("update_target", "update_system",
// "update_faction"); nothing without a GUI loaded.
void gui_setTarget(void);
void gui_setSystem(void);
// Tells the GUI script the player's navigation target changed ("update_nav").
void gui_setNav(void);
void gui_updateFaction(void);
// Restarts the target markers' blink so a new target shows at once.
void gui_forceBlink(void);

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

/*
 * The message log: a ring of the last 128 lines, drawn by gui_render.
 */
#define MESG_MAX 128
struct glColour;
struct Mesg {
   char* text = nullptr;             // a continuation line starts with a tab
   double timer = 0.;                // real seconds left to draw it while following
   const glColour* colour = nullptr; // colour a continuation line starts in
};
extern Mesg mesg_stack[MESG_MAX];
extern int mesg_pointer;   // newest line
extern int mesg_viewpoint; // -1: following the newest line; else newest line shown
extern int gui_mesg_x, gui_mesg_y, gui_mesg_w, gui_mesg_lines;
void gui_messageInit(int width, int x, int y);
void gui_clearMessages(void);
void gui_messageScrollUp(void);
void gui_messageScrollDown(void);
// Draws the log (r: the frame's real time).
void gui_renderMessages(double r);

// Loads a GUI script by name (none: no GUI).
void gui_load(const char* name);
extern std::string gui_loaded; // name given to the last gui_load, empty for none
// Tells the GUI script an active cooldown ended.
void gui_endCooldown(void);

/*
 * Overlay messages: large centred texts scripts show for a while.
 */
unsigned int omsg_add(const char* msg, double duration, int fontsize, const glColour* col);
int omsg_change(unsigned int id, const char* msg, double duration);
void omsg_rm(unsigned int id);
void omsg_position(double center_x, double center_y, double width);
void omsg_render(double dt);
void omsg_cleanup(void);
// Read-outs: the number of overlay messages, and the y of each line drawn in
// the last omsg_render (tests check the stacking).
int omsg_count(void);
extern std::vector<double> omsg_lastLineY;

// Stand-in until the radar is built: zooms nothing.
void gui_setRadarRel(int mod);
