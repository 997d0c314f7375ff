// The flight GUI: the host of the Lua GUI script (loading, callbacks, the layout
// the script sets), the engine-side HUD drawn around it (border markers, jump
// beep, hyperspace effect), the radar and target reticles, the message log and
// the overlay messages. The objective display lives in gui_osd.
#pragma once

#include <string>
#include <vector>

struct glTexture;

extern double gui_xoff; // offset of the game view's centre from the screen's centre
extern double gui_yoff;

extern int gui_env;        // the GUI script's environment, -2 for none
extern int gui_getMessage; // 1 while the message log takes messages
// Tell the GUI script of a change ("update_target", "update_nav", "update_ship",
// "update_cargo", "update_system", "update_faction", "end_cooldown"); nothing
// without a GUI loaded.
void gui_setTarget(void);
void gui_setNav(void);
void gui_setShip(void);
void gui_setCargo(void);
void gui_setSystem(void);
void gui_updateFaction(void);
void gui_cooldownEnd(void);
// Calls the GUI function pushed below its nargs arguments, protected, in the
// GUI's environment. 0 on success; else the Lua error code, after the warning
// "GUI '%s' Lua -> '%s': %s" (the error value is popped, no results left).
int gui_runFunc(const char* func, int nargs, int nresults);

/*
 * Layout the script sets through the gui library.
 */
extern double gui_viewport_x, gui_viewport_y; // origin of mouse positions given to the script
extern double gui_tl, gui_tr, gui_bl, gui_br;  // corner angles of the game view, in [0, 2 pi)
struct MapOverlayBounds {
   int top = 0, right = 0, bottom = 0, left = 0;
};
extern MapOverlayBounds map_overlay; // margins the overlay map leaves for the GUI
extern int gui_L_mclick, gui_L_mmove; // the script asked for mouse_click / mouse_move
extern double animation_dt;           // real seconds since the GUI was last cleaned up
extern double blink_pilot, blink_planet;
extern int can_jump; // within jump range of the hyperspace target at the last test
void gui_setViewport(double x, double y, double w, double h);
void gui_clearViewport(void);
void gui_setMapOverlayBounds(int top, int right, int bottom, int left);
int gui_getMapOverlayBoundTop(void);
int gui_getMapOverlayBoundRight(void);
int gui_getMapOverlayBoundBottom(void);
int gui_getMapOverlayBoundLeft(void);
void gui_mouseClickEnable(int enable);
void gui_mouseMoveEnable(int enable);
void gui_getOffset(double* x, double* y);
// The next frame shows the target blink markers at once.
void gui_forceBlink(void);
glTexture* gui_hailIcon(void);

// The GUI the player's ship should show (none without a live pilot).
const char* gui_pick(void);
// Offers a mouse event to the script's mouse_move / mouse_click (when it asked
// for them): 1 when mouse_click returned true, so the click goes no further.
union SDL_Event;
int gui_handleEvent(const SDL_Event* evt);
// Screen coordinates (y up) of a window position.
void gui_eventToScreen(int ex, int ey, double* x, double* y);
// Read-out: how often gui_load reached its window-rebuild step.
extern int gui_windowRebuilds;

/*
 * The radar.
 */
#define RADAR_RECT 0
#define RADAR_CIRCLE 1
#define RADAR_RES_MIN 10.
#define RADAR_RES_MAX 300.
struct GuiRadar {
   double w = 0., h = 0.; // a circle's radius is w
   double x = 0., y = 0.; // where it was last drawn: rectangle corner, circle centre
   int shape = RADAR_RECT;
   double res = 100.;     // game units per pixel
   int closed = 0;
};
extern GuiRadar gui_radar;
int gui_radarInit(int circle, int w, int h);
void gui_radarOpen(void);
void gui_radarClose(void);
void gui_radarRender(double x, double y);
void gui_setRadarRel(int mod);
void gui_setRadarResolution(double res);
double gui_radarGetRes(void);
struct Pilot;
void gui_renderPilot(const Pilot* p, int shape, double w, double h, double res, int overlay);
void gui_renderPlayer(double w, double h, double res, int overlay);
void gui_renderPlanet(int ind, int shape, double w, double h, double res, int overlay);
void gui_renderJumpPoint(int ind, int shape, double w, double h, double res, int overlay);
void gui_renderPilotHilight(const Pilot* p, int shape, double w, double h, double res, int overlay);
void gui_renderPlanetHilight(int ind, int shape, double w, double h, double res, int overlay);
struct glColour;
void gui_renderRadarOutOfRange(int shape, int w, int h, int x, int y, const glColour* col);
// The edge point of a rim tick (what gui_renderRadarOutOfRange draws from).
void gui_radarEdgePoint(int shape, int w, int h, int x, int y, double* ex, double* ey);
int gui_onScreenPilot(double* rx, double* ry, const Pilot* p);
struct JumpPoint;
struct Planet;
int gui_onScreenAsset(double* rx, double* ry, const JumpPoint* jp, const Planet* pnt);
void gui_borderIntersection(double* cx, double* cy, double x, double y, double hw, double hh);
struct ShapeShader;
void gui_renderTargetReticles(const ShapeShader* shd, double x, double y, double radius, double angle,
                              const glColour* c);
// Relation colours.
const glColour* gui_getPilotColour(const Pilot* p);
const glColour* gui_getPlanetColour(int i);
const glColour* gui_getJumpColour(int i);
// The smallest sizes of markers: a pilot blip (4) and the player's marker on
// the radar (12) and on the overlay (14), for the given resolution and ship scale.
double gui_pilotMarkerSize(double res, double rdr_scale);
double gui_playerMarkerSize(double res, double rdr_scale, int overlay);

// The hail icon drawn beside hailing pilots (a 5 x 2 sprite sheet), or none.
extern glTexture* gui_ico_hail;

// Start-up: frame-rate place, radar resolution, log place, objective box,
// viewport, the list of GUIs and the hail icon.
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
void gui_messageSetLines(int lines);
void gui_renderMessages(double r);

// Loads the GUI script "gui/<name>.lua": 0 when it ran (a null name only
// cleans up), -1 when it is unknown, fails to run or its create fails.
int gui_load(const char* name);
extern std::string gui_loaded; // name given to the last gui_load, empty for none
// Tells the GUI script an active cooldown ended (gui_cooldownEnd).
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

