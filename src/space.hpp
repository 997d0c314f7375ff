// Star systems, planets, jump points and asteroid fields.
#pragma once

#include <string>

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
