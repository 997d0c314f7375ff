// Outfits: every piece of equipment a ship can carry or a player can own, one record
// per file of "outfits/" (weapons, ammunition, fighter bays and fighters, afterburners,
// modifications, maps and licences), loaded once and only read during play. Also the
// small readers every outfit and ship file shares: slot sizes and kinds, and the
// "damage" element of weapons.
#pragma once
#include <cstdint>
#include <string>

#include <libxml/tree.h>

#include "damagetype.hpp"
#include "slots.hpp"
#include "vlua.hpp"

struct Outfit;
struct glTexture;
struct CollisionPolygon;
struct ShipStatList;
struct StarSystem;
struct Planet;
struct JumpPoint;
struct TrailSpec;

// Size of every generated summary buffer, terminator included.
#define OUTFIT_SHORTDESC_MAX 1024

// Property bits of Outfit.properties.
#define OUTFIT_PROP_UNIQUE (1 << 0)         // owned at most once, left out of a ship's worth
#define OUTFIT_PROP_WEAP_SECONDARY (1 << 10) // secondary level of automatic weapon sets
#define OUTFIT_PROP_WEAP_SPIN (1 << 11)      // the projectile sprite spins
#define OUTFIT_PROP_WEAP_BLOWUP_SHIELD (1 << 12) // end effect when the lifetime runs out
#define OUTFIT_PROP_WEAP_BLOWUP_ARMOUR (1 << 13)

// The kind of an outfit; the value is the "type" text's row.
enum OutfitType {
   OUTFIT_TYPE_NULL = 0,
   OUTFIT_TYPE_BOLT = 1,
   OUTFIT_TYPE_BEAM = 2,
   OUTFIT_TYPE_TURRET_BOLT = 3,
   OUTFIT_TYPE_TURRET_BEAM = 4,
   OUTFIT_TYPE_LAUNCHER = 5,
   OUTFIT_TYPE_TURRET_LAUNCHER = 6,
   OUTFIT_TYPE_AMMO = 7,
   OUTFIT_TYPE_FIGHTER_BAY = 8,
   OUTFIT_TYPE_FIGHTER = 9,
   OUTFIT_TYPE_AFTERBURNER = 10,
   OUTFIT_TYPE_MODIFICATION = 11,
   OUTFIT_TYPE_MAP = 12,
   OUTFIT_TYPE_LOCALMAP = 13,
   OUTFIT_TYPE_LICENSE = 14,
   OUTFIT_TYPE_SENTINEL = 15,
};

// Guidance of ammunition.
enum OutfitAmmoAI {
   AMMO_AI_UNSET = -1, // no "ai" element: counts as guided
   AMMO_AI_UNGUIDED = 0,
   AMMO_AI_SEEK = 1,
   AMMO_AI_SMART = 2,
};

// Bolt cannons and bolt turrets.
struct OutfitBoltData {
   double delay = 0.;      // seconds between shots
   double speed = 0.;
   double range = 0.;
   double falloff = -1.;   // optimal range; the range when the file gives none
   double ew_lockon = 1.;
   double energy = 0.;     // per shot
   Damage dmg;
   double heatup = 0.;
   double heat = 0.;       // per shot
   double rdr_range = 0.;
   double rdr_range_max = 0.;
   double swivel = 0.;     // radians; pi for turrets
   glTexture* gfx_space = nullptr; // projectile sheet (one share)
   glTexture* gfx_end = nullptr;
   double spin = 0.;
   int sound = -1;
   int sound_hit = -1;
   int spfx_armour = -1;
   int spfx_shield = -1;
   CollisionPolygon* polygon = nullptr; // one per sheet cell, or none (use the bitmap)
};

// Beams and turret beams.
struct OutfitBeamData {
   double delay = 0.;
   double warmup = 0.;
   double duration = 0.;
   double min_duration = 0.;
   double range = 0.;
   double turn = 0.;       // radians per second
   double energy = 0.;     // per second
   Damage dmg;             // per second
   double heatup = 0.;
   double heat = 0.;       // per second
   double swivel = 0.;     // radians
   float colour[4] = {0.f, 0.f, 0.f, 0.f}; // linear r, g, b and a (a glColour)
   float width = 0.f;
   int shader = 0;         // subroutine index of the beam program's fragment stage
   int spfx_armour = -1;
   int spfx_shield = -1;
   int sound_warmup = -1;
   int sound = -1;
   int sound_off = -1;
};

// Launchers and turret launchers.
struct OutfitLauncherData {
   double delay = 0.;
   std::string ammo_name;        // empty: none
   const Outfit* ammo = nullptr; // resolved once every outfit is loaded; none when it names no outfit
   int amount = 0;
   double reload_time = 0.;
   double lockon = 0.;
   double arc = 0.;         // half the firing arc, radians
   double rdr_range = 0.;
   double rdr_range_max = 0.;
   double swivel = 0.;      // radians
};

// Ammunition.
struct OutfitAmmoData {
   double duration = 0.;
   double resist = 0.;
   int ai = AMMO_AI_UNSET;  // OutfitAmmoAI
   double speed = 0.;
   double turn = 0.;        // radians per second
   double thrust = 0.;
   double energy = 0.;
   Damage dmg;
   glTexture* gfx_space = nullptr;
   double spin = 0.;
   int sound = -1;
   int sound_hit = -1;
   int spfx_armour = -1;
   int spfx_shield = -1;
   const TrailSpec* trail_spec = nullptr;
   double trail_x = 0.;
   CollisionPolygon* polygon = nullptr;
};

// Fighter bays.
struct OutfitFighterBayData {
   std::string ammo_name;        // the fighter outfit; empty: none
   const Outfit* ammo = nullptr; // none when it names no outfit: the bay holds nothing
   double delay = 0.;       // whole seconds
   int amount = 0;
   double reload_time = 0.;
};

// Fighters.
struct OutfitFighterData {
   std::string ship;        // ship class launched
};

// Afterburners.
struct OutfitAfterburnerData {
   int sound_on = -1;
   int sound = -1;
   int sound_off = -1;
   double thrust = 1.;      // fraction once loaded
   double speed = 1.;
   double energy = 0.;
   double mass_limit = 0.;
   double heatup = 0.;
   double heat = 0.;
   double heat_cap = 0.;
   double heat_base = 0.;
};

// Ship modifications.
struct OutfitModData {
   int active = 0;
   double duration = 0.;    // seconds on; infinity when unlimited
   double cooldown = 0.;
   vlua_env lua_env = VLUA_NOENV;
   // Registry references of the script's callbacks; -2 where it defines none.
   int lua_init = VLUA_NOENV;
   int lua_cleanup = VLUA_NOENV;
   int lua_update = VLUA_NOENV;
   int lua_ontoggle = VLUA_NOENV;
   int lua_onhit = VLUA_NOENV;
   int lua_outofenergy = VLUA_NOENV;
   int lua_cooldown = VLUA_NOENV;
};

// Star maps; filled by outfit_mapParse once the universe exists.
struct OutfitMapData {
   StarSystem** systems = nullptr; // Array
   JumpPoint* jumps = nullptr;     // Array of copies
   Planet** assets = nullptr;      // Array
   int all = 0;                    // reveals the whole galaxy
};

// One outfit. Records live by value in outfit_stack, which never changes after
// loading, so pointers to them stay valid. The kind parts sit side by side (each
// with its own defaults and resources); only the part of the outfit's type is
// filled. The module releases every resource in outfit_free: records are moved by
// the store but never copied.
struct Outfit {
   std::string name;
   std::string typename_;   // "typename"; empty: the type's display name
   int rarity = 0;
   OutfitSlot slot;
   std::string license;     // empty: none
   double mass = 0.;
   double cpu = 0.;
   std::string limit;       // empty: none
   int64_t price = 0;
   std::string description;
   char* summary = nullptr; // OUTFIT_SHORTDESC_MAX bytes, or none
   int priority = 0;
   glTexture* gfx_store = nullptr;
   glTexture** gfx_overlays = nullptr; // Array, or none
   unsigned int properties = 0;
   int group = 0;
   ShipStatList* stats = nullptr;
   OutfitType type = OUTFIT_TYPE_NULL;
   struct {
      OutfitBoltData blt;
      OutfitBeamData bem;
      OutfitLauncherData lau;
      OutfitAmmoData amm;
      OutfitFighterBayData bay;
      OutfitFighterData fig;
      OutfitAfterburnerData afb;
      OutfitModData mod;
      OutfitMapData map;
   } u;

   // How far from its centre a bolt's or ammunition's collision shape reaches
   // (outfit_reach, weapon.cpp); negative until first asked.
   mutable double collision_reach = -1.;

   Outfit() = default;
   Outfit(const Outfit&) = delete;
   Outfit& operator=(const Outfit&) = delete;
   Outfit(Outfit&&) = default;
   Outfit& operator=(Outfit&&) = default;
};

// Every outfit, in load order (an Array).
extern Outfit* outfit_stack;

// Loads every ".xml" file below "outfits/" (recursively, sorted), then completes
// launchers and fighter bays. Called once by load_all.
int outfit_load(void);
// Reads the files below "outfits/" ahead (xml_readAheadBegin), for start-up.
void outfit_readAhead(void);
// Fills star maps from the files of "outfits/maps/"; runs after the universe.
int outfit_mapParse(void);
// Releases every outfit and the store.
void outfit_free(void);

// Fills one record from one file: 0 when it was read (defects are warnings), -1
// when it is no XML. The record must be fresh.
int outfit_parse(Outfit* temp, const char* file);
// The map part of a star map from the children of a map file's "specific".
int outfit_parseSMap(Outfit* temp, xmlNodePtr parent);
// Releases the resources of one record (the record itself stays).
void outfit_freeOne(Outfit* o);

// The outfit of that exact name, or none with a warning.
const Outfit* outfit_get(const char* name);
// The outfit of that name, or none silently.
const Outfit* outfit_getW(const char* name);
// Every outfit (the store itself).
const Outfit* outfit_getAll(void);
// Type from its "type" text (any letter case); 0 with a warning when unknown.
OutfitType outfit_strToOutfitType(const char* buf);
// The typename, else the type's display name (untranslated).
const char* outfit_getType(const Outfit* o);
// The broad name of the type ("Bolt Weapon", "Launcher", ...), untranslated.
const char* outfit_getTypeBroad(const Outfit* o);
// Shop order for qsort over an array of `const Outfit*`.
int outfit_compareTech(const void* outfit1, const void* outfit2);

// Derived values; -1 where they make no sense for the type.
double outfit_energy(const Outfit* o);
double outfit_range(const Outfit* o);
double outfit_duration(const Outfit* o);
// Gives an outfit without a slot size one by its mass, with a warning.
void outfit_setDefaultSize(Outfit* o);
// Heat of a weapon of that mass (before dividing by heat-up time).
double outfit_heatBase(double mass);

// Kind tests.
int outfit_isBolt(const Outfit* o);
int outfit_isBeam(const Outfit* o);
int outfit_isLauncher(const Outfit* o);
int outfit_isAmmo(const Outfit* o);
int outfit_isSeeker(const Outfit* o);
int outfit_isTurret(const Outfit* o);
int outfit_isFighterBay(const Outfit* o);
int outfit_isFighter(const Outfit* o);
int outfit_isAfterburner(const Outfit* o);
int outfit_isMod(const Outfit* o);
int outfit_isMap(const Outfit* o);
int outfit_isLocalMap(const Outfit* o);
int outfit_isLicense(const Outfit* o);

// A slot size from its name in outfit and ship files ("small", "medium", "large",
// any letter case); 0 for null (silently) or any other text (with a warning).
OutfitSlotSize outfit_toSlotSize(const char* s);
// Display names (untranslated English) of a slot's kind and of a slot size.
const char* outfit_slotName(const OutfitSlot* s);
const char* outfit_slotSize(OutfitSlotSize size);
// Fills a damage from a weapon's "damage" element: type "normal" unless named,
// penetration in percent, physical and disabling amounts.
void outfit_parseDamage(Damage* dmg, xmlNodePtr node);
