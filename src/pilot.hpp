// Pilots: every ship in space.
#pragma once
#include <cstdint>

#include "physics.hpp"
#include "shipstats.hpp"
#include "vec2.hpp"

struct Ship;

// Pilot flags (bit numbers of Pilot::flags).
#define PILOT_HYPERSPACE (1u << 0)
#define PILOT_DISABLED (1u << 1)
#define PILOT_DEAD (1u << 2)
#define PILOT_DELETE (1u << 3)
#define PILOT_HIDE (1u << 4)
#define pilot_isFlag(p, f) (((p)->flags & (f)) != 0)

#define PLAYER_ID 1 // id of the player's pilot

struct Pilot {
   unsigned int id = 0;
   unsigned int target = 0; // its own id means none
   Solid solid{};
   const Ship* ship = nullptr;
   double stats_time_mod = 1.; // the time_mod statistic
   ShipStats stats{};          // the pilot's statistics (set by the pilot module)
   double htimer = 0.;         // hyperspace timer, seconds
   uint32_t flags = 0;
   int faction = 0;   // faction id
   int presence = 0;  // presence it takes from its faction in the current system
   int nav_planet = -1;     // targeted planet: index in the current system's planets, -1 none
   int nav_hyperspace = -1; // targeted jump: index in the current system's jumps, -1 none
   void (*render)(Pilot* p, double dt) = nullptr;
   void (*render_overlay)(Pilot* p, double dt) = nullptr;
};

// Every pilot in space, sorted by id.
extern Pilot** pilot_stack;

// The pilot with an id (a pilot marked for deletion counts as absent), or none.
Pilot* pilot_get(unsigned int id);
void pilot_render(Pilot* p, double dt);
void pilots_render(double dt);
void pilots_renderOverlay(double dt);

void pilots_init(void);
void pilots_free(void);
void pilots_update(double dt);
