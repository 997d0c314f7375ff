// Landing and the spaceport.
#pragma once

#include "space.hpp"

extern int landed;  // set while the player is landed
extern Planet* land_planet; // the planet the player is landed on, none in space

void land_cleanup(void);
void npc_clear(void);
void land(Planet* p, int loaded);
// Refreshes the landing window's visible tab (stand-in: no landing window yet).
void land_updateTabs(void);

// The tabs a landing window can have, in their order.
enum LandWindowIndex {
   LAND_WINDOW_MAIN = 0,
   LAND_WINDOW_BAR = 1,
   LAND_WINDOW_MISSION = 2,
   LAND_WINDOW_OUTFITS = 3,
   LAND_WINDOW_SHIPYARD = 4,
   LAND_WINDOW_EQUIPMENT = 5,
   LAND_WINDOW_COMMODITY = 6,
   LAND_NUMWINDOWS = 7,
};
extern int land_takeoff;                    // a script asked to take off at the next chance
extern unsigned int land_wid;               // the landing window, 0 none
extern int land_windowsMap[LAND_NUMWINDOWS]; // each tab's position in the window, -1 absent
extern int last_window;                     // the tab last shown (LandWindowIndex)
// The landing window's tab-change handler.
void land_changeTab(unsigned int wid, const char* wgt, int old, int tab);
