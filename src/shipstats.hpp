// Ship statistics: the closed vocabulary of modifiers that ship classes, outfits
// and pilots carry, the record holding one value of each, the lists read from
// "stats" elements, and everything done with them. Every operation is a loop over
// the one table `ss_lookup`; no statistic has code of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include <libxml/tree.h>

struct lua_State;

// A statistic's id: its row in `ss_lookup`. 0 is no statistic, 1 to SS_COUNT the
// statistics, SS_END the closing marker row.
typedef int ShipStatsType;
#define SS_NONE 0
#define SS_COUNT 74
#define SS_END 75

// How a statistic's value is kept, read and shown.
enum ShipStatsDataType {
   SS_PERCENT = 0,   // double multiplier, 1 when neutral; data and scripts give percent
   SS_ABSOLUTE = 1,  // double, 0 when neutral
   SS_POINTS = 2,    // double fraction, 0 when neutral; data and scripts give percent
   SS_INTEGER = 3,   // int32, 0 when neutral
   SS_FLAG = 4,      // int32, 0 off, 1 on
};

// One value of every statistic, copied by value (ship classes embed one, pilots two).
// The fields every pilot's step reads fill the first cache line of the record
// (the pilot keeps its stats aligned to one), those firing and beams read the
// second; the rest is read when fitting or listing.
struct ShipStats {
   int32_t turret_conversion, misc_reverse_thrust;
   double time_speedup, stress_dissipation, rdr_range_mod, rdr_enemy_range_mod, ammo_capacity, launch_reload;
   double fwd_heat, tur_heat, fwd_energy, tur_energy, fwd_firerate, tur_firerate, fbay_capacity, fbay_reload;
   double speed, turn, thrust;
   double speed_mod, turn_mod, thrust_mod;
   double energy, energy_regen, energy_mod, energy_regen_mod, energy_regen_malus;
   double shield, shield_regen, shield_mod, shield_regen_mod, shield_regen_malus;
   double armour, armour_regen, armour_mod, armour_regen_mod, armour_regen_malus;
   double cargo_mod, cpu_mod, cpu_max, absorb;
   double jump_delay, land_delay, cargo_inertia;
   double rdr_range, rdr_jump_range, rdr_jump_range_mod;
   double heat_dissipation, mass_mod;
   double launch_rate, launch_range, launch_damage, launch_dam_as_dis;
   double fbay_damage, fbay_health, fbay_movement, fbay_rate;
   double fwd_damage, fwd_dam_as_dis;
   double tur_damage, tur_dam_as_dis;
   double engine_limit_rel, engine_limit;
   double nebu_absorb_shield, nebu_absorb_armour;
   int32_t misc_instant_jump, misc_asteroid_scan;
   double fuel, fuel_regen;
   int32_t cargo;
   double loot_mod, time_mod, cooldown_time, jump_distance;
};

// One row of `ss_lookup`. The marker rows have no name and no formats.
struct ShipStatsLookup {
   ShipStatsType id;
   const char* name;     // element name inside "stats" and the key scripts use
   const char* display;  // printf format of one list line (untranslated)
   const char* summary;  // format used when a whole record is listed, or null
   int data;             // ShipStatsDataType
   int inverted;         // 1: lower is better (decides only the colour of lines)
   size_t offset;        // place of the field in ShipStats
};

extern const ShipStatsLookup ss_lookup[SS_END + 1];

// One parsed statistic of a "stats" element. The owner frees the list with
// ss_listFree.
struct ShipStatList {
   ShipStatList* next;
   ShipStatsType type;
   union {
      double d;   // percent, absolute and percentage-point statistics
      int32_t i;  // integer and flag statistics
   } value;
};

// Warns once about the first row whose id is not its index; 0 when all match.
int ss_check(void);
// Every field 0, every percent modifier 1.
void ss_statsReset(ShipStats* stats);
// The id of the statistic of that name, or 0 after a warning.
ShipStatsType ss_typeFromName(const char* name);
// A new list node from one element (name = statistic, text = value), or null when
// the name is unknown. Callers link the nodes in element order.
ShipStatList* ss_listFromXML(xmlNodePtr node);
void ss_listFree(ShipStatList* list);
// Applies every node of a list (null: none) to a record.
int ss_statsModFromList(ShipStats* stats, const ShipStatList* list);
// Sets (overwrite 1) or adds to (overwrite 0) one statistic from a script number.
// -1 and no change for an unknown name.
int ss_statsSet(ShipStats* stats, const char* name, double value, int overwrite);
// The stored value of a statistic as a double (integers and flags converted); 0
// for an id that is no statistic.
double ss_statsGetRaw(const ShipStats* stats, ShipStatsType type);
// Pushes one statistic as scripts see it (internal: as stored), or with a null name
// a table of all of them. An unknown name pushes nil after a warning.
int ss_statsGetLua(lua_State* L, const ShipStats* stats, const char* name, int internal);
// Writes one coloured line per non-zero node; returns the characters written.
int ss_statsListDesc(const ShipStatList* list, char* buf, int size, int newline);
// One coloured line of a percent-or-points (value shown × 100), absolute or
// integer value; returns the characters written.
int ss_printD(char* buf, int size, int newline, double value, const ShipStatsLookup* row, const char* fmt);
int ss_printA(char* buf, int size, int newline, double value, const ShipStatsLookup* row, const char* fmt);
int ss_printI(char* buf, int size, int newline, int32_t value, const ShipStatsLookup* row, const char* fmt);
