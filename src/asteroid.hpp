// Asteroid fields of the current system and the pickups floating in it: placing
// asteroids on entry, their life from step to step (appearing, drifting, breaking
// up, exploding with commodity drops and reappearing), the debris specks over the
// view, and the gatherables' drift and expiry. The records are those of space.hpp.
//
// Pilots and scripts name an asteroid by (field index, asteroid index) of the
// current system: fields and their asteroid arrays never shrink while the system
// is current, and an asteroid is only ever placed anew, never removed.
#pragma once

#include "space.hpp"

struct Damage;

// Seconds since the player was last told that the hold is full (starts at 1);
// advanced by every asteroid step, read and reset by the pilots' scooping.
extern float noscoop_timer;

// Entry into a system: every field gets its asteroids (placed once, those that
// fall outside every field or inside an exclusion zone stay unplaced) and its
// debris specks.
void asteroids_init(StarSystem* sys);
// One game step of the current system: pickups drift and expire, asteroids move
// and live through their states, debris drifts against the player's motion.
void asteroids_update(double dt);

// Gives an asteroid a kind, image, armour, place and motion in its field.
void asteroid_init(Asteroid* a, const AsteroidAnchor* field);
// Blows an asteroid up: explosion and sound, drops of its kind's materials when
// give is set, pilots targeting it lose it, and it is placed anew.
void asteroid_explode(Asteroid* a, const AsteroidAnchor* field, int give);
// A weapon's damage against an asteroid: the armour part of the damage (no
// absorption, no statistics) comes off its armour, and at 0 or below it starts
// exploding. A beam (beam set) keeps working on an asteroid that is exploding
// already, restarting its explosion; a bolt does nothing to it. Returns 1 when
// the asteroid is exploding afterwards.
int asteroid_hit(Asteroid* a, const Damage* dmg, int beam);
// The asteroid of the current system at (field, asteroid), or none when either
// index is out of range.
Asteroid* asteroid_get(int field, int asteroid);

// Appends a pickup of a commodity to the current system; its index in
// gatherable_stack, or -1 without a commodity.
int gatherable_init(Commodity* com, vec2 pos, vec2 vel, double lifetime, int quantity);
// Removes every pickup (entry into a system).
void gatherable_free(void);
