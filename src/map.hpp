// Star map, system map and overlay.
#pragma once

struct StarSystem;

int map_init(void);
void map_exit(void);
void map_system_exit(void);
void ovr_mrkFree(void);
int map_load(void);
extern int ovr_open;
void ovr_refresh(void);
// Draws the overlay map.
void ovr_render(double dt);
// The systems after the start up to the goal on a route of fewest jumps (a new
// Array the caller frees, or the old route grown), or none when there is no route
// or start and goal are the same.
StarSystem** map_getJumpPath(const char* sysstart, const char* sysend, int ignore_known, int show_hidden,
                             StarSystem** old_data);
