// Damage types and weapon damage. Every hit is a `Damage` (type, amount,
// penetration, disabling amount); its type, read from "damagetype.xml", splits it
// into shield damage, armour damage and knockback, and may name the ship statistics
// that resist it.
#pragma once

struct ShipStats;

// One hit's worth of harm. Weapons carry one read from their "damage" element;
// explosions and hazards build theirs on the fly.
struct Damage {
   int type = -1;             // index of the damage type; -1 none
   double penetration = 0.;   // fraction, set against the target's absorption
   double damage = 0.;        // GJ per hit (per second for beams)
   double disable = 0.;       // disabling (stress) damage, same unit
};

// Reads "damagetype.xml"; polls window events between entries and stops on a quit.
int dtype_load(void);
void dtype_free(void);
// Index of the first type of that name, or -1 after a warning.
int dtype_get(const char* name);
// The number of damage types loaded.
int dtype_count(void);
// The type's name, or null for an invalid index (with a warning).
const char* dtype_name(int type);
// Splits a damage with its type: shield and armour damage scaled by `absorb` (the
// share left after the target's absorption) and by what the target's statistics
// resist, and the type's knockback. `dshield` and `knockback` may be null. An
// invalid type warns and writes 0 to every output given.
void dtype_calcDamage(double* dshield, double* darmour, double absorb, double* knockback, const Damage* dmg,
                      const ShipStats* stats);
