// Ship classes: the catalogue entry every ship in space is built from (graphics,
// movement, health, characteristics, outfit slots with default outfits and ship
// statistics), read once from the files of "ships/" and only read afterwards.
#pragma once
#include <cstdint>
#include <string>

#include <libxml/tree.h>

#include "shipstats.hpp"
#include "slots.hpp"

struct glTexture;
struct Object;
struct Outfit;
struct TrailSpec;
struct CollisionPolygon;

// Where a weapon sits on the hull, in the ship's frame; y is kept multiplied by
// √2, the tilt of the sprites' view.
struct ShipMount {
   double x = 0.;
   double y = 0.;
   double h = 0.;
};

// One outfit slot of a class.
struct ShipOutfitSlot {
   OutfitSlot slot;
   int required = 0;               // the slot must hold an outfit
   const Outfit* data = nullptr;   // default outfit, or none
   ShipMount mount;                // weapon slots only
};

// One engine trail emitter.
struct ShipTrail {
   double x = 0., y = 0., h = 0.;  // offset from the ship's centre
   int always_under = 0;
   int always_over = 0;
   const TrailSpec* trail_spec = nullptr;
};

// One ship class. Records live by value in ship_stack, which never changes after
// loading, so pointers to them stay valid. The module releases every resource in
// ships_free: records may be moved while the store is built, never copied.
struct Ship {
   std::string name;
   std::string base_type;
   std::string class_;        // "class": free text shown to users and read by scripts
   double rdr_scale = 0.;
   int32_t rarity = 0;
   int64_t price = 0;
   std::string license;       // empty: none
   std::string fabricator;
   std::string description;
   // Movement.
   double thrust = 0.;
   double turn = 0.;          // radians per second
   double speed = 0.;
   // Characteristics.
   double mass = 0.;
   double cpu = 0.;
   double fuel = 0.;
   double fuel_consumption = 0.;
   double fuel_regen = 0.;
   double cargo = 0.;
   double time_mod = 0.;
   double rdr_range = 0.;
   double rdr_jump_range = 0.;
   // Health.
   double armour = 0., armour_regen = 0.;
   double shield = 0., shield_regen = 0.;
   double energy = 0., energy_regen = 0.;
   double absorb = 0.;        // fraction
   // Graphics.
   Object* model = nullptr;   // 3-D model, or none
   double model_scale = 1.;
   glTexture* gfx_space = nullptr;   // sprite sheet with collision bitmap
   glTexture* gfx_engine = nullptr;  // engine-glow sheet, same grid, or none
   glTexture* gfx_target = nullptr;  // one frame of the sheet
   glTexture* gfx_store = nullptr;   // that frame centred on 128 x 128
   std::string gfx_comm;             // path of the communication image
   glTexture** gfx_overlays = nullptr; // Array, or none
   ShipTrail* trails = nullptr;        // Array, or none
   CollisionPolygon* polygons = nullptr; // Array, one per frame, or none (use the bitmap)
   std::string gui;
   int32_t sound = -1;        // engine sound id; -1 (no "sound" element): none, as 0 is a real sound
   // Slots, in file order (Arrays, or none).
   ShipOutfitSlot* slots_structure = nullptr;
   ShipOutfitSlot* slots_utility = nullptr;
   ShipOutfitSlot* slots_weapon = nullptr;
   double frame_angle = 0.;   // heading covered by one frame of the sheet
   // Statistics.
   std::string stats_desc;    // coloured description of the list; empty: none
   ShipStatList* stats = nullptr;
   ShipStats stats_record{};
   // How far from its centre any of its collision shapes reaches (ship_reach,
   // weapon.cpp); negative until first asked.
   mutable double collision_reach = -1.;

   Ship() = default;
   Ship(const Ship&) = delete;
   Ship& operator=(const Ship&) = delete;
   Ship(Ship&&) = default;
   Ship& operator=(Ship&&) = default;
};

// Every class, in the order the files were read (an Array).
extern Ship* ship_stack;

// Checks the statistics table, then reads every ".xml" file of "ships/". Called
// once by load_all, after outfits and trail styles.
int ships_load(void);
// Reads the files of "ships/" ahead (xml_readAheadBegin), for start-up.
void ships_readAhead(void);
// Releases every class and the store.
void ships_free(void);

// Fills one fresh record from a "ship" element. Defects are warnings.
int ship_parse(Ship* temp, xmlNodePtr parent);

// The class of that exact name, or none with a warning.
const Ship* ship_get(const char* name);
// Every class (the store itself).
const Ship* ship_getAll(void);
// The price without outfits; 0 with a warning when negative.
int64_t ship_basePrice(const Ship* s);
// The base price plus the prices of every default outfit.
int64_t ship_buyPrice(const Ship* s);
// Shop order for qsort over an array of `const Ship*`: rarer first, then dearer,
// then heavier, then by name.
int ship_compareTech(const void* arg1, const void* arg2);
