// Star systems, planets ("assets" in the data files), jump points and asteroid
// fields: the universe map every other subsystem reads, its loading from "assets/",
// "asteroids.xml" and "ssys/", faction presence with the spawn scheduler of the
// current system, and the drawing of the current system's scene.
#pragma once

#include <cstdint>
#include <string>

#include "vec2.hpp"
#include "vlua.hpp"

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct Commodity;
struct CommodityPrice;
struct TechGroup;
struct glTexture;

// System flags (bits of StarSystem::flags).
#define SYSTEM_KNOWN 0x1        // the player has visited or learned of it
#define SYSTEM_MARKED 0x2       // carries a mission marker of kind 0 to 3
#define SYSTEM_CMARKED 0x4      // marked by the mission computer's listing
#define SYSTEM_CLAIMED 0x8      // held by an active claim of a mission or event
#define SYSTEM_EXPLORED 0x10    // every jump and real planet known (the map sets it)
#define SYSTEM_HIDDEN 0x20      // never shown on the map (set from scripts)
#define SYSTEM_PMARKED 0x40     // marked for the mission selected in the mission computer
#define sys_isFlag(s, f) (((s)->flags & (f)) != 0)
#define sys_setFlag(s, f) ((s)->flags |= (f))
#define sys_rmFlag(s, f) ((s)->flags &= ~(unsigned int)(f))
#define sys_isKnown(s) sys_isFlag(s, SYSTEM_KNOWN)

// Planet services (bits of Planet::services).
#define PLANET_SERVICE_INHABITED 0x1
#define PLANET_SERVICE_LAND 0x2
#define PLANET_SERVICE_REFUEL 0x4
#define PLANET_SERVICE_BAR 0x8
#define PLANET_SERVICE_MISSIONS 0x10
#define PLANET_SERVICE_COMMODITY 0x20
#define PLANET_SERVICE_OUTFITS 0x40
#define PLANET_SERVICE_SHIPYARD 0x80
#define PLANET_SERVICE_BLACKMARKET 0x100
#define planet_hasService(p, s) (((p)->services & (s)) != 0)

// Planet flags (bits of Planet::flags).
#define PLANET_KNOWN 0x1
#define PLANET_NOMISNSPAWN 0x2  // missions and events do not start here
#define PLANET_UNINHABITED 0x4  // the "uninhabited" tag was seen while loading
#define PLANET_MARKED 0x8       // highlighted as a mission destination
#define planet_isFlag(p, f) (((p)->flags & (f)) != 0)
#define planet_setFlag(p, f) ((p)->flags |= (f))
#define planet_rmFlag(p, f) ((p)->flags &= ~(unsigned int)(f))
#define planet_isKnown(p) planet_isFlag(p, PLANET_KNOWN)

// Jump point flags (bits of JumpPoint::flags).
#define JP_AUTOPOS 0x1    // placed on the system's radius towards the destination
#define JP_KNOWN 0x2
#define JP_HIDDEN 0x4
#define JP_EXITONLY 0x8   // arrival only: never used to leave, never spreads presence
#define JP_EXPRESS 0x10   // discovered on entering the system
#define JP_LONGRANGE 0x20
#define JP_HILIGHT 0x40   // on a mission route
#define jp_isFlag(j, f) (((j)->flags & (f)) != 0)
#define jp_setFlag(j, f) ((j)->flags |= (f))
#define jp_rmFlag(j, f) ((j)->flags &= ~(unsigned int)(f))
#define jp_isUsable(j) (!jp_isFlag(j, JP_EXITONLY))

// States of an asteroid.
enum AsteroidState {
   ASTEROID_VISIBLE = 0,
   ASTEROID_GROWING = 1,   // appearing
   ASTEROID_SHRINKING = 2, // disappearing
   ASTEROID_EXPLODING = 3,
   ASTEROID_INIT = 4,      // being placed on entry
   ASTEROID_XX = 5,        // not placed
};

// Where the overlay map puts a label (written only by the overlay map).
struct OverlayLabelPos {
   float radius = 0.f;
   float text_x = 0.f, text_y = 0.f;
   float text_width = 0.f;
   int skip = 0;
};

struct StarSystem;

struct JumpPoint {
   StarSystem* from = nullptr;
   int target_id = 0;
   StarSystem* target = nullptr;
   JumpPoint* return_jump = nullptr; // the destination's jump back, or none
   vec2 pos{};
   double radius = 0.;
   unsigned int flags = 0;
   double rdr_range_mod = 1.;
   double angle = 0.;          // 2 pi minus the direction towards the destination
   double cos_angle = 0., sin_angle = 0.;
   int sprite_col = 0, sprite_row = 0;
   OverlayLabelPos overlay_label;
   int hilights = 0;
};

// A faction's presence in a system and, in the current system, its spawn budget.
struct SystemPresence {
   int faction = 0;
   double value = 0.;   // presence the faction has here
   double used = 0.;    // taken by the pilots its spawn script put here
   double timer = 0.;   // seconds until the next spawn call
   int disabled = 0;    // 1 stops spawning for this faction
};

struct Asteroid {
   int id = 0;
   int field_id = 0;
   vec2 pos{}; // x and y move each step; the polar half is made when handed out
   vec2 vel{};
   int image = 0;   // index into its type's images
   double timer = 0.;
   int state = ASTEROID_XX;
   int type = 0;    // index into asteroid_types
   double armour = 0.;
};

// A speck drawn over the view of a field.
struct AsteroidDebris {
   vec2 pos{}; // relative to the screen (x and y only)
   vec2 vel{};
   int image = 0;       // index into asteroid_debris_gfx
   double height = 0.;  // parallax factor
};

// An asteroid field. The asteroids and debris are plain arrays built on entry.
struct AsteroidAnchor {
   int id = 0;
   vec2 pos{};
   double density = 0.2;
   Asteroid* asteroids = nullptr;
   int count = 0;
   AsteroidDebris* debris = nullptr;
   int debris_count = 0;
   double radius = 0.;
   double area = 0.;
   int* types = nullptr; // indices into asteroid_types
   int type_count = 0;
};

// A circle where no asteroid may be.
struct AsteroidExclusionZone {
   vec2 pos{};
   double radius = 0.;
};

// A kind of asteroid ("asteroids.xml").
struct AsteroidType {
   std::string name;
   glTexture** images = nullptr;  // Array, one share each
   Commodity** materials = nullptr; // Array
   int* quantities = nullptr;       // Array parallel to materials: most of each one asteroid drops
   double armour = 0.;
};

struct StarSystem {
   int id = 0;
   std::string name;
   vec2 pos{};                 // on the galaxy map; only x and y are set
   int stars = 0;
   double rdr_range_mod = 1.;
   double nebula_hue = 260. / 360.; // fraction of a full turn
   double nebula_density = 0.;
   double nebula_volatility = 0.;
   double radius = 0.;         // where automatically placed jump points sit
   std::string background;     // background script; empty for none
   std::string features;       // empty for none
   struct Planet** planets = nullptr; // Array, borrowed records
   int* planet_ids = nullptr;         // Array parallel to planets
   int faction = 0;                   // dominant faction, 0 for none
   JumpPoint* jumps = nullptr;        // Array
   AsteroidAnchor* asteroid_fields = nullptr; // Array
   AsteroidExclusionZone* exclusions = nullptr; // Array
   SystemPresence* presences = nullptr; // Array
   int spread_mark = 0;
   double owner_presence = 0.;
   int marker_counts[5] = {0, 0, 0, 0, 0};
   CommodityPrice* average_prices = nullptr; // Array while prices are set up
   unsigned int flags = 0;
};

struct Planet {
   int id = 0;
   std::string name;
   vec2 pos{};
   double radius = 0.;
   std::string class_name;     // the planet class ("class" in the files)
   int faction = 0;
   uint64_t population = 0;
   double presence_value = 0.;
   double rdr_range_mod = 1.;
   int presence_range = 0;
   int real = 1;               // 0: virtual (presence only)
   int can_land = 0;
   int land_override = 0;
   std::string land_function;  // empty: "land"
   std::string land_message;
   std::string bribe_message;
   std::string bribe_ack_message; // empty when bribing is impossible
   int64_t bribe_price = 0;
   int bribed = 0;
   std::string description;
   std::string bar_description;
   unsigned int services = 0;
   Commodity** commodities = nullptr;       // Array: standard ones first, then the listed ones
   CommodityPrice* commodity_prices = nullptr; // Array parallel to commodities
   TechGroup* tech = nullptr;               // owned, or none
   glTexture* space_image = nullptr;        // loaded on demand (space_gfxLoad)
   std::string space_image_path;
   std::string space_image_name;
   std::string exterior_image_path;
   std::string exterior_image_name;
   unsigned int flags = 0;
   OverlayLabelPos overlay_label;
   int hilights = 0;
};

// A commodity pickup floating in space.
struct Gatherable {
   Commodity* commodity = nullptr;
   vec2 pos{};            // game units (x and y move; the polar half is made when handed out)
   vec2 vel{};            // game units per second
   double timer = 0.;     // age, seconds
   double lifetime = 0.;  // seconds it lasts
   int quantity = 0;      // kt
};

/*
 * The tables. Systems and planets live by value, so an index is an id; a growth
 * outside loading re-links the pointers into them (system_new, planet_new).
 */
extern StarSystem* systems_stack;   // Array
extern Planet* planet_stack;        // Array
extern StarSystem* cur_system;      // none before the first system entry
// Parallel lists: planet planetname_stack[i] belongs to system systemname_stack[i].
extern const char** planetname_stack;
extern const char** systemname_stack;
extern int systems_loading;   // 1 while the universe loads: rebuilding waits for its end
extern int space_spawn;       // faction spawning runs
extern int space_simulating;  // 1 during the entry pre-simulation
// Set when the player's standing with a faction changed: the next system update
// re-checks landing permission and tells the GUI.
extern int space_fchg;
extern vlua_env landing_env;
extern glTexture* jumppoint_gfx;  // 4 x 4 sheet of jump-point frames
extern glTexture* jumpbuoy_gfx;
extern AsteroidType* asteroid_types;    // Array
extern glTexture** asteroid_debris_gfx; // plain array of nasterogfx shares
extern int nasterogfx;
// The pickups of the current system (made by the commodity loader).
extern Gatherable* gatherable_stack;
// Counts the changes to the pickups other than one appended (taken, expired,
// cleared): places kept from before a change may name other pickups.
extern unsigned int gatherable_edits;
extern Planet* space_landQueuePlanet;  // landing requested during a step

/*
 * Loading (the universe step) and release.
 */
int planets_load(void);
int asteroidTypes_load(void);
int systems_load(void);
int space_load(void);
// Called with a name at the start of each pass of planets_load, asteroidTypes_load,
// systems_load and space_load ("planets", "asteroid kinds", "systems", "system
// jumps", "debris images", "presence", "dominant factions", "jump links", "planet
// links", "jump ids", "prices"), when set: the loading benchmark times them.
extern void (*space_loadHook)(const char* pass);
void space_exit(void);
void system_reconstructJumps(StarSystem* sys);

/*
 * Lookups.
 */
StarSystem* system_get(const char* sysname);
Planet* planet_get(const char* planetname);
Planet* planet_getIndex(int ind);
const char* planet_getSystem(const char* planetname);
JumpPoint* jump_get(const char* jumpname, const StarSystem* sys);
JumpPoint* jump_getTarget(const StarSystem* target, const StarSystem* sys);
// Names whose translation contains the text, ASCII case ignored; a plain new[]
// array of borrowed names (delete[] it), none when nothing matches.
const char** system_searchFuzzyCase(const char* sysname, int* n);
const char** planet_searchFuzzyCase(const char* planetname, int* n);
int system_hasPlanet(const StarSystem* sys);
int planet_getService(const char* name);
const char* planet_getServiceName(int service);
char planet_getColourChar(const Planet* p);
const char* planet_getSymbol(const Planet* p);
// Known, or entered through a known jump: the star map's reachability test.
int space_sysReachable(const StarSystem* sys);

/*
 * Changes.
 */
StarSystem* system_new(void);
Planet* planet_new(void);
int system_addPlanet(StarSystem* sys, const char* planetname);
int system_rmPlanet(StarSystem* sys, const char* planetname);
// Renames a system (the developer editors), keeping the planet-to-system name list.
void system_setName(StarSystem* sys, const char* name);
// Renames a planet (the developer editors), keeping the planet-to-system name list.
void planet_setName(Planet* p, const char* name);
void space_gfxLoad(StarSystem* sys);
void space_clearKnown(void);
// The saved game's "space" section: the known systems with their known planets
// and jumps. 0, or -1 when the writer fails.
int space_sysSave(xmlTextWriterPtr writer);
// Forgets every known object, then marks those of the root's "space" elements;
// names that resolve to nothing are skipped.
int space_sysLoad(xmlNodePtr root);

/*
 * Choices.
 */
// A new Array of borrowed names: at most one planet per reachable system.
const char** space_getFactionPlanet(const int* factions, int landable);
const char* space_getRndPlanet(int landable);

/*
 * Faction presence and the spawn scheduler.
 */
int getPresenceIndex(StarSystem* sys, int faction);
double system_getPresence(const StarSystem* sys, int faction);
void system_addPresence(StarSystem* sys, int faction, double amount, int range);
void system_setFaction(StarSystem* sys);
int sys_cmpSysFaction(const void* a, const void* b);
void space_reconstructPresences(void);
void system_rmCurrentPresence(StarSystem* sys, int faction, double amount);
void system_scheduler(double dt, int init);

/*
 * The current system.
 */
// Makes the named system current (none: enters the current one again): clears
// what belonged to the previous visit, sets up nebula or stars, sound, asteroid
// fields and spawning, then runs the world for 900 steps of 1/30 s. An unknown
// name warns and changes nothing: -1. Re-entry without a current system is fatal.
int space_init(const char* sysname);
// One game step of the current system: spawning, nebula damage, landing
// permission after standing changes, discovery, asteroids and pickups.
void space_update(double dt);
// Where a ship arriving in `in` from `out` appears: 4000 to 6000 beyond the jump
// point that leads back to `out`, moving towards it at 20000. Without such a jump
// it warns and leaves the outputs as they are.
void space_calcJumpInPos(const StarSystem* in, const StarSystem* out, vec2* pos, vec2* vel, double* dir);
void space_render(double dt);
void space_renderOverlay(double dt);
void planets_render(void);
void gatherable_render(void);
// Index of the current system's field that holds the point; -1 inside an
// exclusion zone or outside every field.
int space_isInField(const vec2* p);
// Landing permission from the landing script.
void planet_updateLand(Planet* p);
// Adds a marker of a kind to a system: kinds 0 to 3 (computer, low, high, plot:
// accepted missions) mark it SYSTEM_MARKED, kind 4 (the mission computer's offers)
// SYSTEM_CMARKED; the kind's count goes up by one. Any other kind warns.
void space_addMarker(int sysid, int kind);
