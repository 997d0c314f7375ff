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
#define PILOT_PERSIST (1u << 5)    // stays when a system is entered again
#define PILOT_LANDING (1u << 6)
#define PILOT_INVINCIBLE (1u << 7)
#define pilot_setFlag(p, f) ((p)->flags |= (f))
#define pilot_rmFlag(p, f) ((p)->flags &= ~(uint32_t)(f))
#define pilot_isFlag(p, f) (((p)->flags & (f)) != 0)

#define PLAYER_ID 1 // id of the player's pilot

struct Damage;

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
   double shield = 0., armour = 0.;
   double rdr_range = 0.;      // detection range for pilots
   double rdr_jump_range = 0.; // and for jump points
   int nav_planet = -1;        // targeted planet of the current system
   int nav_hyperspace = -1;    // targeted jump of the current system
   int nav_anchor = -1;        // asteroid field of the targeted asteroid
   int nav_asteroid = -1;      // targeted asteroid
   double ptimer = 0., tcontrol = 0., stimer = 0., dtimer = 0.;
   double timer[2] = {0., 0.}; // AI timers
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

// Switches the pilot's running afterburner off (nothing when none is on).
void pilot_afterburnOver(Pilot* p);

void pilots_init(void);
void pilots_free(void);
void pilots_update(double dt);
// Entering a system: with persist set, keeps the player's pilot and those flagged
// PILOT_PERSIST (moved to the front) and frees every other.
void pilots_clean(int persist);
// Releases a pilot of the stack.
void pilot_free(Pilot* p);
// A new target (its own id for none) drops the asteroid target.
void pilot_setTarget(Pilot* p, unsigned int id);
// Applies a hit from no or some shooter; the damage actually done.
double pilot_hit(Pilot* p, const Solid* w, unsigned int shooter, const Damage* dmg, int reset);
// Makes the engine trails of a pilot.
void pilot_init_trails(Pilot* p);
