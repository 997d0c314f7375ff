// Star systems, planets, jump points and asteroid fields.
#pragma once

#include <cstdint>
#include <string>

#include "vec2.hpp"

struct Planet;
struct Commodity;
struct CommodityPrice;
struct TechGroup;
struct StarSystem;

// The fields star maps and the price model read of a jump point: where it leads.
struct JumpPoint {
   int target_id = -1;
   StarSystem* target = nullptr;
};

// The fields the renderer and the price model read of a star system.
struct StarSystem {
   int id = 0;
   std::string name;
   std::string background; // background script name, empty for the default
   int stars = 1000;
   double rdr_range_mod = 1.;      // detection range multiplier
   double nebu_density = 0.;
   double nebu_hue = 0.;
   double nebula_volatility = 0.;  // nebula damage per second
   double radius = 0.;             // circle of the automatically placed jump points
   Planet** planets = nullptr;     // Array of borrowed planets
   JumpPoint* jumps = nullptr;     // Array, or none
   CommodityPrice* average_prices = nullptr; // the price set-up's system table, or none
   unsigned int flags = 0;
};

#define PLANET_KNOWN 0x1 // the player knows the planet

// The fields the price model and tech groups read of a planet.
struct Planet {
   int id = 0;
   std::string name;
   std::string class_name;          // planet class ("class" in the files)
   int faction = 0;                 // owning faction, 0 for none
   uint64_t population = 0;
   int presence_range = 0;          // jumps its presence spreads over
   Commodity** commodities = nullptr;      // Array of traded commodities
   CommodityPrice* commodity_prices = nullptr; // Array, parallel to commodities
   TechGroup* tech = nullptr;       // owned private tech group, or none
   std::string space_image_path;    // "gfx/planet/space/%s", empty for none
   std::string exterior_image_path; // "gfx/planet/exterior/%s", empty for none
   unsigned int flags = 0;          // PLANET_KNOWN
};

// Every system and planet by value (index = id); Arrays, none before loading.
extern StarSystem* systems_stack;
extern Planet* planet_stack;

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
