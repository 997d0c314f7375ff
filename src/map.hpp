// Star map, system map and overlay.
#pragma once

struct StarSystem;
struct Outfit;

#include <string>

// A marker scripts put on the overlay map of the current system.
struct OverlayMarker {
   unsigned int id = 0;  // from mrk_idgen: ids start at 1 and are never reused
   std::string text;
   int type = 0;         // 0: a point
   double x = 0., y = 0.;
};
extern OverlayMarker* ovr_markers; // Array, none until the first marker
extern unsigned int mrk_idgen;     // last marker id handed out

int map_init(void);
void map_exit(void);
void map_system_exit(void);
void ovr_mrkFree(void);
int map_load(void);
extern int ovr_open;
// Shows (1) or hides (0) the overlay map; a request for the state it is in
// does nothing.
void ovr_setOpen(int open);
extern double ovr_res; // overlay map resolution, game units per pixel
void ovr_refresh(void);
// Draws the overlay map.
void ovr_render(double dt);
// The systems after the start up to the goal on a route of fewest jumps (a new
// Array the caller frees, or the old route grown), or none when there is no route
// or start and goal are the same.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data);
// Applies a star-map outfit: its systems, real planets and jumps become known
// (with "all", every system, real planet and jump point, hidden and exit-only
// jumps included).
void map_map(const Outfit* map);
// Applies a local map to the current system: its jump points that are neither
// hidden nor exit only, and its real planets listed by a system, become known.
void localmap_map(void);

// Stand-in until the star map is built: opens nothing.
void map_open(void);
// The planned route: the systems still to go through, an Array or none.
extern StarSystem** map_path;
// The system selected on the star map (its index), -1 none.
extern int map_selected;
// Selects a system on the star map (none: the current one); extend keeps the route.
void map_select(StarSystem* sys, int extend);
// Selects the current system.
void map_selectCur(void);
// 1 when applying the star map would make nothing new known.
int map_isUseless(const Outfit* map);
// 1 when a local map would make nothing new known in the current system.
int localmap_isUseless(void);

// Stand-ins until the star map is built: closing the star map and system map
// (no window exists yet), and the map reset (route freed, nothing selected).
void map_close(void);
void map_clear(void);

// The star map's view: zoom and centre (map coordinates times the zoom). Stand-in
// until the star map is built: kept, read by nothing.
extern double map_zoom;
extern double map_xpos;
extern double map_ypos;
// Adds the galaxy map widget "cstMap" to a window at that place, size and zoom.
// Stand-in until the star map is built: an empty bordered area.
void map_show(unsigned int wid, int x, int y, int w, int h, double zoom);
extern int map_mode;    // 0: travel
extern int map_minimal; // fewer decorations
