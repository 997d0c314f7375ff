// The system map "System Info": one known system with its star and planets,
// opened from the star map: a column of icon rows, the text of the selected row
// and, for a planet, image arrays of what it offers with the details of an item.
#pragma once
#include <SDL.h>

struct StarSystem;
struct Planet;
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
int map_system_mouse(unsigned int wid, SDL_Event* event, double mx, double my, double w, double h, double rx,
                     double ry, void* data);
int map_system_keyHandler(unsigned int wid, SDL_Keycode key, SDL_Keymod mod);
// Recomputes the rows and, when the selected planet changed, the image arrays.
void map_system_updateSelected(unsigned int wid);
// Selection callback of the three image arrays: the chosen item's details.
void map_system_array_update(unsigned int wid, const char* str);

// Where the image arrays of a planet go: which are shown, each one's bottom y and
// height, for a shared height K. Index 0 outfits, 1 ships, 2 commodities.
struct MapSysArrayPlace {
   int shown = 0;
   int y = 0;
   int h = 0;
};
void map_system_arrayLayout(int outfits, int ships, int goods, int winh, MapSysArrayPlace place[3]);

// Read-outs of the rows and texts (the window's state while it is open).
int map_system_pitch(void);
int map_system_rows(void);
const Planet* map_system_selectedPlanet(void);
const char* map_system_infobuf(void);
// The text column of the selected row, as drawn (at most 1000 characters).
void map_system_describe(char* buf, int size);
// The star frame counter, advanced by each drawing.
int map_system_frame(void);
