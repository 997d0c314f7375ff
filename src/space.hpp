// Star systems, planets, jump points and asteroid fields.
#pragma once

#include <string>

#include "vec2.hpp"

// The fields the renderer reads of a star system.
struct StarSystem {
   std::string background; // background script name, empty for the default
   int stars = 1000;
   double nebu_density = 0.;
   double nebu_hue = 0.;
};
struct Planet;
// A jump point (the least a star map's copy needs: where it leads).
struct JumpPoint {
   StarSystem* target = nullptr;
};
struct Commodity;

// A commodity pickup floating in space.
struct Gatherable {
   Commodity* commodity = nullptr;
   vec2 pos{};            // game units
   vec2 vel{};            // game units per second
   double timer = 0.;     // age, seconds
   double lifetime = 0.;  // seconds it lasts
   int quantity = 0;      // kt
};
// The pickups of the current system (made by the commodity loader).
extern Gatherable* gatherable_stack;
extern StarSystem* cur_system;  // none before the first system entry
extern Planet* space_landQueuePlanet;  // landing requested during a step
int planets_load(void);
int asteroidTypes_load(void);
int systems_load(void);
int space_load(void);
void space_exit(void);
void space_update(double dt);
void space_render(double dt);
void space_renderOverlay(double dt);
int space_starCount(const StarSystem* sys);

// Lookups by name. No system, planet or jump point exists yet, so each misses with
// its warning (a null name: silently for systems, with a warning otherwise).
StarSystem* system_get(const char* sysname);
Planet* planet_get(const char* planetname);
JumpPoint* jump_get(const char* jumpname, const StarSystem* sys);
// Set when the player's standing with a faction changed: the next system update
// re-checks landing permission and tells the GUI.
extern int space_fchg;
// A faction's presence in a system (0 for none).
double system_getPresence(const StarSystem* sys, int faction);
