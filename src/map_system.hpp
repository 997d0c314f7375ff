// The system map "System Info": one known system with its star and planets,
// opened from the star map. Its window is built here; what happens inside it
// is a stand-in so far (docs/stand-ins.md).
#pragma once
#include <SDL.h>

struct StarSystem;
struct glTexture;

extern StarSystem* cur_sys_sel;      // the system shown
extern int cur_planet_sel;           // selected row: 0 the system, k its k-th known planet
extern glTexture** bgImages;         // the shown system's background images (shares held)
extern int starCnt;                  // the star image of the top row

// Builds the window for a system (the star map's "System Info" button), w × h.
void map_system_open(StarSystem* sys, int w, int h);
// Closes it when open, releasing what it holds.
void map_system_close(void);
void map_system_window_close(unsigned int wid, const char* str);
void map_system_render(double x, double y, double w, double h, void* data);
int map_system_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);
void map_system_updateSelected(unsigned int wid);
