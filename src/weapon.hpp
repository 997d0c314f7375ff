// Weapons in flight: bolts, launched ammunition and beams, kept in two layers
// (the player's shots in front, everyone else's behind), their flight, homing,
// beam upkeep, hits on pilots and asteroids, and drawing.
#pragma once
#include <cstdint>

#include "physics.hpp"
#include "pilot.hpp"
#include "vec2.hpp"

struct Outfit;
struct Pilot;
struct PilotOutfitSlot;
struct Trail;
struct Asteroid;
struct CollisionPolygon;
struct glTexture;

#define WEAPON_STATUS_REMOVE (1u << 0) // freed after both layers were updated

// One projectile or beam, its body held by value. The records of a layer live
// in that layer's store (weapon.cpp), in the layer's order; weapon_create
// makes one on its own.
//
// The fields the step reads of every weapon come first (about four and a half
// cache lines); what only hits, beams, sounds and drawing read comes last.
struct alignas(64) Weapon {
   uint32_t status = 0;
   int faction = 0;
   unsigned int parent = 0;
   unsigned int target = 0;  // == parent: none
   const Outfit* outfit = nullptr;
   double timer = 0.;
   double falloff = 0.;
   double strength = 1.;
   void (*think)(Weapon* w, double dt) = nullptr;
   Trail* trail = nullptr;
   Solid solid;
   int sx = 0, sy = 0;
   PilotRef parentRef, targetRef; // asked every step: remembered lookups of the two
   double speed = 0.;
   const Outfit* launcher = nullptr;
   // Read on hits, by beams, sounds and drawing.
   double dam_mod = 1.;
   double dam_as_dis_mod = 0.;
   double hit_timer = 0.;
   double life = 0.;
   double anim = 0.;
   PilotOutfitSlot* mount = nullptr;
   int (*update)(Weapon* w, double dt, int layer) = nullptr;
   unsigned int id = 0;      // beams only
   int stored = 0;           // in a layer's store (else made by weapon_create)
   int voice = 0;
   int sprite = 0;
   float r = 0.f;
};

// Layers: Arrays of weapon pointers in firing order. A pointer stays valid
// until the next weapons_purge or weapon_clear, which move the records.
extern Weapon** wbackLayer;
extern Weapon** wfrontLayer;
extern unsigned int beam_idgen;
// The radar's copy of every weapon, 24 bytes each; reallocated only when the
// total weapon count changes (weapon_vboRealloc counts the reallocations).
extern unsigned char* weapon_vboData;
extern int weapon_vboSize;
extern uint64_t weapon_vboRealloc;
// Collision tests made, by kind (read by the benchmark).
extern uint64_t weapon_testsPilot;
extern uint64_t weapon_testsAsteroid;

void weapon_init(void);
void weapon_exit(void);

void weapon_add(const Outfit* outfit, double T, double dir, const vec2* pos, const vec2* vel, const Pilot* parent,
                unsigned int target, double time);
unsigned int beam_start(const Outfit* outfit, Pilot* parent, PilotOutfitSlot* mount, double dir, const vec2* pos,
                        const vec2* vel);
// A weapon outside the layers (its owner frees it with weapon_free).
Weapon* weapon_create(const Outfit* outfit, double T, double dir, const vec2* pos, const vec2* vel,
                      const Pilot* parent, unsigned int target, double time);

void weapons_updateLayer(double dt, int layer);
// The back layer, then the front one: the step's update of every weapon.
void weapons_updateLayers(double dt);
int weapon_update(Weapon* w, double dt, int layer);
void think_seeker(Weapon* w, double dt);
void think_beam(Weapon* w, double dt);
double weapon_aimTurret(const Pilot* parent, const Pilot* target, const vec2* pos, const vec2* vel, double dir,
                        double swivel, double time, double track_min, double track_max);
// 1 when a bolt or missile hit p (it is spent); 0 otherwise, beam hits included.
int weapon_checkPilCollide(Weapon* w, double dt, Pilot* p, int beam, int usePolygon,
                           const CollisionPolygon* polygon, const glTexture* sprite);
void weapon_hit(Weapon* w, Pilot* p, const vec2* pos);
void weapon_hitAI(Pilot* p, const Pilot* shooter, double dmg);
int weapon_hitAst(Weapon* w, Asteroid* a, int layer, const vec2* pos);

// Marks a weapon to be freed by the next purge (once; marking again does
// nothing). The only way to set WEAPON_STATUS_REMOVE: the purge finds what to
// free from these marks, not by reading every record.
void weapon_markRemove(Weapon* w);
// Frees the weapons marked for removal in both layers, keeping the order.
void weapons_purge(void);
// Lets go of what a weapon holds (its target's counts, its trail, a beam's
// closing sound) and deletes a record made by weapon_create.
void weapon_free(Weapon* w);
void weapon_clear(void);

// The beam of that id in a pilot's layer, or none.
Weapon* beam_get(const Pilot* p, unsigned int id);

void weapon_render(Weapon* w, double dt);
// Draws one weapon layer (0 back, 1 front).
void weapons_render(int layer, double dt);

// Sprite cell (column, row) of a heading on a sheet of sx × sy cells.
void weapon_spriteCell(double dir, int sx, int sy, int* cx, int* cy);
// Whether a pilot within this distance of a victim hears its distress call.
int weapon_hearsDistress(const Pilot* hearer, const Pilot* victim);
