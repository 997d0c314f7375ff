// Star map, system map and overlay: the galaxy map window and the map widget
// other windows embed, its modes and drawing, decorators, map outfits and the
// planned route.
#pragma once

struct StarSystem;
struct Outfit;

#include <string>

#include "map_overlay.hpp"

int map_init(void);
void map_exit(void);
void map_system_exit(void);
int map_load(void);
// Applies a star-map outfit: its systems, real planets and jumps become known
// (with "all", every system, real planet and jump point, hidden and exit-only
// jumps included).
void map_map(const Outfit* map);
// Applies a local map to the current system: its jump points that are neither
// hidden nor exit only, and its real planets listed by a system, become known.
void localmap_map(void);

/*
 * Route finding and the planned route.
 */
// The systems after the start up to the goal on a route of fewest jumps (a new
// Array the caller owns), or none when there is none within 1000 expansions or
// start and goal are the same. Honouring knowledge (ignore_known 0), only known
// jumps into reachable systems count; hidden jumps need show_hidden; exit-only
// jumps are never departed. Given an old route, the search starts at its end and
// the old route is grown and returned, or freed on failure.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data);
// The planned route: the next system first, the destination last; an Array or none.
extern StarSystem** map_path;
// The selected system (index in systems_stack), -1 none.
extern int map_selected;
// The star map's centre.
extern double map_xpos, map_ypos;
// Set while map_select refreshes the landing window (the mission computer) or the
// information window, so that they keep their map view.
extern int map_landClicked;
extern int map_infoClicked;
// Selects a system and plans the route to it from the current system, pointing
// the hyperspace target at its first jump (none: the current system). extend
// (a shift-click) appends to the planned route.
void map_select(StarSystem* sys, int extend);
// Selects the current system and drops the route.
void map_selectCur(void);
// After the player arrived through a jump: drops the route's head and targets
// the jump toward the next route system (or none). Fatal without a current system.
void map_jump(void);
// Refreshes the star map window's side texts.
void map_update(unsigned int wid);
// 1 when applying the star map would make nothing new known.
int map_isUseless(const Outfit* map);
// 1 when a local map would make nothing new known in the current system.
int localmap_isUseless(void);

// Closes the star map window (and the system map) when open.
void map_close(void);
// The map's state of a game dropped: route freed, nothing selected, the view
// back to its defaults.
void map_clear(void);

#include <SDL.h>
struct Commodity;
struct glTexture;
#include "colour.hpp"

// Map modes.
enum MapMode { MAPMODE_TRAVEL = 0, MAPMODE_DISCOVER = 1, MAPMODE_TRADE = 2 };

// An image drawn behind the map once a known system lies near it ("map.xml").
struct MapDecorator {
   glTexture* image = nullptr; // none when it could not be loaded: never drawn
   double x = 0., y = 0.;      // galaxy position of the image's centre
   int detection_radius = 10;  // half-size of the square a known system reveals it from
   int auto_fade = 0;          // read and kept; the drawing does not use it
};
extern MapDecorator* decorator_stack; // Array, from map_load to map_exit

// The view: zoom (1 = one pixel per galaxy unit) and the centre in galaxy
// coordinates multiplied by the zoom.
extern double map_zoom;
extern double map_xpos, map_ypos;
extern int map_drag;
extern int map_mode, set_map_mode;       // current mode; the one kept between openings
extern int map_minimal, set_map_minimal; // minimal mode; kept between openings
// Fade factors of the layers, set from the mode by each drawing.
extern double map_alpha_decorators, map_alpha_faction, map_alpha_path, map_alpha_names, map_alpha_markers;
// The trade view: the commodity (index in commod_known, -1 none) and the
// sub-mode (0 cost, 1 trade).
extern int cur_commod, cur_commod_mode;
extern Commodity** commod_known; // commodities traded at known planets; null-filled past the last
extern char** map_modes;         // Array of the mode list's entries
extern double commod_av_gal_price;
extern int listMapModeVisible;   // 0 hidden, 2 just made, 1 shown
extern int map_mode_last, cur_commod_last, cur_commod_mode_last;

// Window: opening (or closing when open and on top), the widget in other
// windows, side texts, closing and the game's reset.
void map_open(void);
void map_show(unsigned int wid, int x, int y, int w, int h, double zoom);
void map_update(unsigned int wid);
void map_destroy(void);
void map_window_close(unsigned int wid, const char* str);
void map_setup(void);
void map_cleanup(void);
int map_isOpen(void);
int map_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);
void map_chkMinimal(unsigned int wid, const char* str);
void map_buttonZoom(unsigned int wid, const char* str);
void map_zoomIn(void);
void map_zoomOut(void);
int map_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx, double ry,
              void* data);
void map_buttonSystemMap(unsigned int wid, const char* str);
// The system a press at (x, y) of a map widget of size w × h would select, or none.
StarSystem* map_systemAt(double x, double y, double w, double h);
// The side texts' pieces, also read by tests.
int map_isSelectable(const StarSystem* sys);
void map_explored(void);

// Modes and the trade view.
void map_genModeList(void);
void map_setCommodity(const Commodity* c);
void map_buttonCommodity(unsigned int wid, const char* str);
void map_modeUpdate(unsigned int wid, const char* str);
void map_update_commod_av_price(void);
void map_renderCommodIgnorance(double x0, double y0, const StarSystem* sys, const char* name);
void map_updateFactionPresence(unsigned int wid, const StarSystem* sys, int omniscient);
// The presence text itself (what map_updateFactionPresence writes).
std::string map_factionPresenceText(const StarSystem* sys, int omniscient);

// Drawing: the widget callback and the layers the editors reuse.
void map_render(double bx, double by, double w, double h, void* data);
void map_renderDecorators(double x0, double y0, int editor, double alpha);
void map_renderFactionDisks(double x0, double y0, double r, int editor, double alpha);
void map_renderJumps(double x0, double y0, double r, int editor);
void map_renderSystems(double bx, double by, double x0, double y0, double w, double h, double r, int editor);
void map_renderNames(double bx, double by, double x0, double y0, double w, double h, int editor, double alpha);
void map_renderSysBlack(double bx, double by, double x0, double y0, double w, double h, double r);
// The drawn radius of a system at the current zoom.
double map_systemRadius(void);
// Records of what the drawing did, for tests: null unless set.
struct MapDrawRecord {
   const char* layer;    // "lane", "route", "marker", "name", "decorator", "system", "price"
   const StarSystem* sys; // the system it belongs to (the lane's or segment's start)
   double x, y;          // where (screen)
   double a, b;          // layer data: lane start and end colour index, route half-widths, marker angle
   const glColour* c;    // the main colour
   const glColour* c2;   // a second colour (the lane's end)
};
extern void (*map_drawHook)(const MapDrawRecord* rec);
