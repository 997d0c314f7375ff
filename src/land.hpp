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
