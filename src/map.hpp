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
// Applies a star-map outfit: its systems, real planets and jumps become known
// (with "all", every system, real planet and jump point, hidden and exit-only
// jumps included).
void map_map(const Outfit* map);
// Applies a local map to the current system: its jump points that are neither
// hidden nor exit only, and its real planets listed by a system, become known.
void localmap_map(void);

// Stand-in until the star map is built: opens nothing.
void map_open(void);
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

// Stand-ins until the star map is built: closing the star map and system map
// (no window exists yet), and the map reset (route freed, nothing selected).
void map_close(void);
void map_clear(void);
