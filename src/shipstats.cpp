// Ship statistics: the table `ss_lookup` and the operations over it. Each
// operation dispatches on a row's data type and reaches the field through the
// row's offset, so adding a statistic is one row and one field, nothing more.
#include "shipstats.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include <lua.hpp>

#include "log.hpp"
#include "vstring.hpp"
#include "vxml.hpp"

namespace {

// Compile-time check that a row's data type matches its field's C++ type:
// integers and flags are int32 fields, everything else double.
template <typename Field>
consteval size_t ss_fieldFits(int data, size_t offset) {
   // consteval makes the throw a constant-evaluation failure, which stops compilation. For
   // example, a row marked SS_INTEGER over a double field does not build, and neither does
   // SS_PERCENT over an int32_t field.
   bool is_int = (data == SS_INTEGER || data == SS_FLAG);
   if (is_int != std::is_same_v<Field, int32_t> || (!is_int && !std::is_same_v<Field, double>))
      throw "ss_lookup: a row's data type does not match its field";
   return offset;
}

}  // namespace

// #name turns the field's identifier into the row's name, so the name used in ship files and by
// scripts is exactly the field's name. Every row also passes through the field check.
#define ROW(id, name, display, summary, data, inverted) \
   {id, #name, display, summary, data, inverted,        \
    ss_fieldFits<decltype(ShipStats::name)>(data, offsetof(ShipStats, name))}

// Row i must carry id i, which ss_check verifies, because every lookup indexes the table by type.
// The first and last rows are nameless markers. The last column marks rows where a lower value is
// the better one. A null second format leaves the statistic out of summaries.
const ShipStatsLookup ss_lookup[SS_END + 1] = {
   {SS_NONE, nullptr, nullptr, nullptr, SS_PERCENT, 0, 0},
   ROW(1, cpu_max, N_("%+G TFLOPS CPU Capacity"), nullptr, SS_ABSOLUTE, 0),
   ROW(2, cpu_mod, N_("%+G%% CPU Capacity"), nullptr, SS_PERCENT, 0),
   ROW(3, mass_mod, N_("%+G%% Ship Mass"), nullptr, SS_PERCENT, 1),
   ROW(4, engine_limit, N_("%+G kt Engine Mass Limit"), nullptr, SS_ABSOLUTE, 0),
   ROW(5, engine_limit_rel, N_("%+G%% Engine Mass Limit"), nullptr, SS_PERCENT, 0),
   ROW(6, fwd_damage, N_("%+G%% Damage (Forward)"), N_("%+.0f%% Damage (Forward)"), SS_PERCENT, 0),
   ROW(7, fwd_firerate, N_("%+G%% Fire Rate (Forward)"), N_("%+.0f%% Fire Rate (Forward)"), SS_PERCENT, 0),
   ROW(8, fwd_energy, N_("%+G%% Energy Usage (Forward)"), N_("%+.0f%% Energy Usage (Forward)"), SS_PERCENT, 1),
   ROW(9, fwd_heat, N_("%+G%% Heat (Forward)"), N_("%+.0f%% Heat (Forward)"), SS_PERCENT, 1),
   ROW(10, fwd_dam_as_dis, N_("%+G pp Damage as Disable (Forward)"), N_("%.0f%% Damage as Disable (Forward)"), SS_POINTS, 0),
   ROW(11, turret_conversion, N_("Weapon Turret Conversion"), N_("Weapon Turret Conversion"), SS_FLAG, 0),
   ROW(12, tur_damage, N_("%+G%% Damage (Turret)"), N_("%+.0f%% Damage (Turret)"), SS_PERCENT, 0),
   ROW(13, tur_firerate, N_("%+G%% Fire Rate (Turret)"), N_("%+.0f%% Fire Rate (Turret)"), SS_PERCENT, 0),
   ROW(14, tur_energy, N_("%+G%% Energy Usage (Turret)"), N_("%+.0f%% Energy Usage (Turret)"), SS_PERCENT, 1),
   ROW(15, tur_heat, N_("%+G%% Heat (Turret)"), N_("%+.0f%% Heat (Turret)"), SS_PERCENT, 1),
   ROW(16, tur_dam_as_dis, N_("%+G pp Damage as Disable (Turret)"), N_("%.0f%% Damage as Disable (Turret)"), SS_POINTS, 0),
   ROW(17, launch_damage, N_("%+G%% Damage (Launcher)"), N_("%+.0f%% Damage (Launcher)"), SS_PERCENT, 0),
   ROW(18, launch_rate, N_("%+G%% Fire Rate (Launcher)"), N_("%+.0f%% Fire Rate (Launcher)"), SS_PERCENT, 0),
   ROW(19, launch_range, N_("%+G%% Range (Launcher)"), N_("%+.0f%% Range (Launcher)"), SS_PERCENT, 0),
   ROW(20, ammo_capacity, N_("%+G%% Ammo Capacity"), N_("%+.0f%% Ammo Capacity"), SS_PERCENT, 0),
   ROW(21, launch_reload, N_("%+G%% Ammo Reload Rate"), N_("%+.0f%% Ammo Reload Rate"), SS_PERCENT, 0),
   ROW(22, launch_dam_as_dis, N_("%+G pp Damage as Disable (Launcher)"), N_("%.0f%% Damage as Disable (Launcher)"), SS_POINTS, 0),
   ROW(23, fbay_damage, N_("%+G%% Fighter Damage"), N_("%+.0f%% Fighter Damage"), SS_PERCENT, 0),
   ROW(24, fbay_health, N_("%+G%% Fighter Health"), N_("%+.0f%% Fighter Health"), SS_PERCENT, 0),
   ROW(25, fbay_movement, N_("%+G%% Fighter Agility"), N_("%+.0f%% Fighter Agility"), SS_PERCENT, 0),
   ROW(26, fbay_capacity, N_("%+G%% Fighter Bay Capacity"), N_("%+.0f%% Fighter Bay Capacity"), SS_PERCENT, 0),
   ROW(27, fbay_rate, N_("%+G%% Fighter Bay Launch Rate"), N_("%+.0f%% Fighter Bay Launch Rate"), SS_PERCENT, 0),
   ROW(28, fbay_reload, N_("%+G%% Fighter Reload Rate"), N_("%+.0f%% Fighter Reload Rate"), SS_PERCENT, 0),
   ROW(29, speed, N_("%+G mAU/s Maximum Speed"), nullptr, SS_ABSOLUTE, 0),
   ROW(30, speed_mod, N_("%+G%% Maximum Speed"), nullptr, SS_PERCENT, 0),
   ROW(31, turn, N_("%+G deg/s Turn Rate"), nullptr, SS_ABSOLUTE, 0),
   ROW(32, turn_mod, N_("%+G%% Turn Rate"), nullptr, SS_PERCENT, 0),
   ROW(33, thrust, N_("%+G mAU/s² Acceleration"), nullptr, SS_ABSOLUTE, 0),
   ROW(34, thrust_mod, N_("%+G%% Acceleration"), nullptr, SS_PERCENT, 0),
   ROW(35, misc_reverse_thrust, N_("Reverse Thrusters"), N_("Reverse Thrusters"), SS_FLAG, 0),
   ROW(36, time_mod, N_("%+G%% Time Constant"), nullptr, SS_PERCENT, 1),
   ROW(37, time_speedup, N_("%+G%% Speed-Up"), N_("%+.0f%% Speed-Up"), SS_PERCENT, 0),
   ROW(38, fuel, N_("%+.0f kL Fuel"), nullptr, SS_ABSOLUTE, 0),
   ROW(39, fuel_regen, N_("%+G kL/s Fuel Regeneration"), nullptr, SS_ABSOLUTE, 0),
   ROW(40, jump_delay, N_("%+G%% Jump Time"), nullptr, SS_PERCENT, 1),
   ROW(41, land_delay, N_("%+G%% Takeoff Time"), nullptr, SS_PERCENT, 1),
   ROW(42, jump_distance, N_("%+G%% Jump Point Radius"), N_("%+.0f%% Jump Point Radius"), SS_PERCENT, 0),
   ROW(43, misc_instant_jump, N_("Instant Jump"), N_("Instant Jump"), SS_FLAG, 0),
   ROW(44, shield, N_("%+G GJ Shield Capacity"), nullptr, SS_ABSOLUTE, 0),
   ROW(45, shield_mod, N_("%+G%% Shield Capacity"), nullptr, SS_PERCENT, 0),
   ROW(46, shield_regen, N_("%+G GW Shield Regeneration"), nullptr, SS_ABSOLUTE, 0),
   ROW(47, shield_regen_mod, N_("%+G%% Shield Regeneration"), nullptr, SS_PERCENT, 0),
   ROW(48, shield_regen_malus, N_("%+G GW Shield Usage"), nullptr, SS_ABSOLUTE, 1),
   ROW(49, armour, N_("%+G GJ Armor Capacity"), nullptr, SS_ABSOLUTE, 0),
   ROW(50, armour_mod, N_("%+G%% Armor Capacity"), nullptr, SS_PERCENT, 0),
   ROW(51, armour_regen, N_("%+G GW Armor Regeneration"), nullptr, SS_ABSOLUTE, 0),
   ROW(52, armour_regen_mod, N_("%+G%% Armor Regeneration"), nullptr, SS_PERCENT, 0),
   ROW(53, armour_regen_malus, N_("%+G GW Armor Usage"), nullptr, SS_ABSOLUTE, 1),
   ROW(54, energy, N_("%+G GJ Energy Capacity"), nullptr, SS_ABSOLUTE, 0),
   ROW(55, energy_mod, N_("%+G%% Energy Capacity"), nullptr, SS_PERCENT, 0),
   ROW(56, energy_regen, N_("%+G GW Energy Regeneration"), nullptr, SS_ABSOLUTE, 0),
   ROW(57, energy_regen_mod, N_("%+G%% Energy Regeneration"), nullptr, SS_PERCENT, 0),
   ROW(58, energy_regen_malus, N_("%+G GW Energy Usage"), nullptr, SS_ABSOLUTE, 1),
   ROW(59, absorb, N_("%+G pp Damage Absorption"), nullptr, SS_POINTS, 0),
   ROW(60, heat_dissipation, N_("%+G%% Heat Dissipation"), N_("%+.0f%% Heat Dissipation"), SS_PERCENT, 0),
   ROW(61, stress_dissipation, N_("%+G%% Stress Dissipation"), N_("%+.0f%% Stress Dissipation"), SS_PERCENT, 0),
   ROW(62, cooldown_time, N_("%+G%% Active Cooldown Time"), N_("%+.0f%% Active Cooldown Time"), SS_PERCENT, 1),
   ROW(63, cargo, N_("%+d kt Cargo Space"), nullptr, SS_INTEGER, 0),
   ROW(64, cargo_mod, N_("%+G%% Cargo Space"), nullptr, SS_PERCENT, 0),
   ROW(65, cargo_inertia, N_("%+G%% Cargo Inertia"), N_("%+.0f%% Cargo Inertia"), SS_PERCENT, 1),
   ROW(66, misc_asteroid_scan, N_("Asteroid Details"), N_("Asteroid Details"), SS_FLAG, 0),
   ROW(67, loot_mod, N_("%+G%% Boarding Bonus"), N_("%+.0f%% Boarding Bonus"), SS_PERCENT, 0),
   ROW(68, rdr_range, N_("%+G mAU Radar Range"), nullptr, SS_ABSOLUTE, 0),
   ROW(69, rdr_range_mod, N_("%+G%% Radar Range"), N_("%+.0f%% Radar Range"), SS_PERCENT, 0),
   ROW(70, rdr_jump_range, N_("%+G mAU Jump Detect Range"), nullptr, SS_ABSOLUTE, 0),
   ROW(71, rdr_jump_range_mod, N_("%+G%% Jump Detect Range"), nullptr, SS_PERCENT, 0),
   ROW(72, rdr_enemy_range_mod, N_("%+G%% Enemy Radar Range"), N_("%+.0f%% Enemy Radar Range"), SS_PERCENT, 1),
   ROW(73, nebu_absorb_shield, N_("%+G pp Nebula Resistance (Shield)"), N_("%.0f%% Nebula Resistance (Shield)"), SS_POINTS, 0),
   ROW(74, nebu_absorb_armour, N_("%+G pp Nebula Resistance (Armor)"), N_("%.0f%% Nebula Resistance (Armor)"), SS_POINTS, 0),
   {SS_END, nullptr, nullptr, nullptr, SS_PERCENT, 0, 0},
};

#undef ROW

namespace {

// These four reach a field through the row's byte offset into ShipStats. The row's data type
// decides which accessor is right, as ss_fieldFits proved at compile time.
double* ss_double(ShipStats* s, const ShipStatsLookup* row) {
   return reinterpret_cast<double*>(reinterpret_cast<char*>(s) + row->offset);
}
const double* ss_double(const ShipStats* s, const ShipStatsLookup* row) {
   return reinterpret_cast<const double*>(reinterpret_cast<const char*>(s) + row->offset);
}
int32_t* ss_int(ShipStats* s, const ShipStatsLookup* row) {
   return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + row->offset);
}
const int32_t* ss_int(const ShipStats* s, const ShipStatsLookup* row) {
   return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + row->offset);
}

// Integers from data and scripts saturate at the int32 range (NaN counts as 0):
// a conversion or sum outside it would be undefined, not merely wrong.
int32_t ss_clampInt(double v) {
   // Example: 3e9 gives 2147483647, -3e9 gives -2147483648, and 2.7 truncates to 2.
   if (std::isnan(v))
      return 0;
   if (v >= (double)std::numeric_limits<int32_t>::max())
      return std::numeric_limits<int32_t>::max();
   if (v <= (double)std::numeric_limits<int32_t>::min())
      return std::numeric_limits<int32_t>::min();
   return (int32_t)v;
}
int32_t ss_addInt(int32_t a, int32_t b) {
   // A double holds any sum of two int32 values exactly, so only the clamp changes it: 2147483647
   // + 1 stays 2147483647.
   return ss_clampInt((double)a + (double)b);
}

// Whether a row is one of the 74 statistics (not a marker, not out of range).
const ShipStatsLookup* ss_row(ShipStatsType type) {
   // SS_NONE, SS_END and anything outside them give null, so callers need one check before using
   // the row.
   if (type <= SS_NONE || type >= SS_END)
      return nullptr;
   return &ss_lookup[type];
}

// The value a script sees of one field.
void ss_pushValue(lua_State* L, const ShipStats* s, const ShipStatsLookup* row, int internal) {
   // Percent fields hold a multiplier and points hold a fraction. Unless internal is set, scripts
   // see both as percent: 1.25 becomes 25 and 0.3 becomes 30. Flags become booleans.
   switch (row->data) {
   case SS_PERCENT: {
      double m = *ss_double(s, row);
      lua_pushnumber(L, internal ? m : (m - 1.) * 100.);
      break;
   }
   case SS_ABSOLUTE:
      lua_pushnumber(L, *ss_double(s, row));
      break;
   case SS_POINTS: {
      double f = *ss_double(s, row);
      lua_pushnumber(L, internal ? f : f * 100.);
      break;
   }
   case SS_FLAG:
      lua_pushboolean(L, *ss_int(s, row) != 0);
      break;
   case SS_INTEGER:
      lua_pushinteger(L, *ss_int(s, row));
      break;
   }
}

// One coloured line: "%s#%c%s%s#0" with the line break, G or B, the "* " mark of
// a value with the unwanted sign, and the text. Zero is never good.
int ss_printLine(char* buf, int size, int newline, double value, const ShipStatsLookup* row, const char* text) {
   if (size <= 0)
      return 0;
   // Example: mass_mod is inverted, so -0.1 gives "#G…" and +0.1 gives "#B* …"; 0 is bad either
   // way.
   int good = row->inverted ? (value < 0.) : (value > 0.);
   return scnprintf(buf, (size_t)size, "%s#%c%s%s#0", newline ? "\n" : "", good ? 'G' : 'B', good ? "" : "* ", text);
}

// A row without the asked-for format (a statistic left out of summaries) prints
// nothing.
int ss_noLine(char* buf, int size) {
   // With size 0, buf is not written at all.
   if (size > 0)
      buf[0] = '\0';
   return 0;
}

}  // namespace

// Warns with the name of the first row whose id differs from its index, then returns -1.
int ss_check(void) {
   for (int i = 0; i <= SS_END; i++) {
      if (ss_lookup[i].id != i) {
         WARN(_("ss_lookup: %s should have id %d but has %d"), ss_lookup[i].name ? ss_lookup[i].name : "(null)", i,
              ss_lookup[i].id);
         return -1;
      }
   }
   return 0;
}

void ss_statsReset(ShipStats* stats) {
   // After zeroing, each percent field is set to the neutral multiplier 1; absolute, points,
   // integer and flag fields stay 0.
   memset(stats, 0, sizeof(ShipStats));
   for (int i = 1; i < SS_END; i++)
      if (ss_lookup[i].data == SS_PERCENT)
         *ss_double(stats, &ss_lookup[i]) = 1.;
}

ShipStatsType ss_typeFromName(const char* name) {
   // A null name gives SS_NONE without a warning, while an unknown name warns. Nameless marker
   // rows never match.
   if (name == nullptr)
      return SS_NONE;
   for (int i = 0; i < SS_END; i++)
      if (ss_lookup[i].name != nullptr && strcmp(name, ss_lookup[i].name) == 0)
         return ss_lookup[i].id;
   WARN(_("ss_typeFromName: No ship stat matching '%s'"), name);
   return SS_NONE;
}

ShipStatList* ss_listFromXML(xmlNodePtr node) {
   // The element's tag is the statistic's name; an unknown tag warns through ss_typeFromName and
   // yields null.
   const ShipStatsLookup* row = ss_row(ss_typeFromName((const char*)node->name));
   if (row == nullptr)
      return nullptr;
   // The node is value-initialised, so its next is null. The caller links it into a chain and
   // releases the chain with ss_listFree.
   ShipStatList* ll = new ShipStatList{};
   ll->type = row->id;
   switch (row->data) {
   case SS_PERCENT:
   case SS_POINTS:
      // Files give percents and points in percent: 25 is stored as 0.25.
      ll->value.d = xml_getFloat(node) * 0.01;
      break;
   case SS_ABSOLUTE:
      ll->value.d = xml_getFloat(node);
      break;
   case SS_INTEGER: {
      const char* s = xml_get(node);
      // The text is read as a long long and then clamped, so "5000000000" gives 2147483647;
      // missing text gives 0.
      ll->value.i = s ? ss_clampInt((double)strtoll(s, nullptr, 10)) : 0;
      break;
   }
   case SS_FLAG:
      // The element's presence alone sets a flag, and its text is ignored.
      ll->value.i = 1;
      break;
   }
   return ll;
}

void ss_listFree(ShipStatList* list) {
   while (list != nullptr) {
      ShipStatList* next = list->next;
      delete list;
      list = next;
   }
}

int ss_statsModFromList(ShipStats* stats, const ShipStatList* list) {
   // Percents compound onto what the field holds, so a record reset to 1 by ss_statsReset with two
   // +10% entries ends at 1.1 × 1.1 = 1.21, not 1.2.
   for (const ShipStatList* ll = list; ll != nullptr; ll = ll->next) {
      const ShipStatsLookup* row = ss_row(ll->type);
      if (row == nullptr)
         continue;
      switch (row->data) {
      case SS_INTEGER: {
         int32_t* f = ss_int(stats, row);
         *f = ss_addInt(*f, ll->value.i);
         break;
      }
      case SS_PERCENT: {
         // A reduction past -100% leaves nothing, never a negative multiplier.
         double* f = ss_double(stats, row);
         *f *= 1. + ll->value.d;
         // Example: 1.2 with a -150% entry gives 1.2 × -0.5 = -0.6, which is stored as 0.
         if (*f < 0.)
            *f = 0.;
         break;
      }
      case SS_ABSOLUTE:
      // Absolute and points entries add as they are; a list can set a flag but never clear one.
      case SS_POINTS:
         *ss_double(stats, row) += ll->value.d;
         break;
      case SS_FLAG:
         *ss_int(stats, row) = 1;
         break;
      }
   }
   return 0;
}

int ss_statsSet(ShipStats* stats, const char* name, double value, int overwrite) {
   // Unlike ship files, value arrives in the units scripts see: a percent of 20 means +20%.
   const ShipStatsLookup* row = ss_row(ss_typeFromName(name));
   if (row == nullptr) {
      WARN(_("Unknown ship stat type '%s'!"), name ? name : "(null)");
      return -1;
   }
   switch (row->data) {
   case SS_INTEGER: {
      int32_t* f = ss_int(stats, row);
      // Example: 2.5 gives 3 and -2.5 gives -3.
      int32_t v = ss_clampInt(std::round(value));  // halves away from zero
      *f = overwrite ? v : ss_addInt(*f, v);
      break;
   }
   case SS_PERCENT: {
      // 20 gives 1.2. With overwrite the field becomes 1.2; otherwise a field at 1.5 becomes 1.8.
      double m = 1. + value / 100.;
      double* f = ss_double(stats, row);
      *f = overwrite ? m : *f * m;
      break;
   }
   case SS_ABSOLUTE:
   case SS_POINTS: {
      double* f = ss_double(stats, row);
      *f = overwrite ? value : *f + value;
      break;
   }
   case SS_FLAG: {
      // Any magnitude above 1e-5 counts as on. Without overwrite the result is an OR, so only
      // overwrite can clear a flag.
      int on = std::fabs(value) > 1e-5;
      int32_t* f = ss_int(stats, row);
      *f = overwrite ? on : (*f || on);
      break;
   }
   }
   return 0;
}

// Returns the stored form: multipliers and fractions unchanged, integers and flags converted to
// double, and 0 for a type that is not a statistic.
double ss_statsGetRaw(const ShipStats* stats, ShipStatsType type) {
   const ShipStatsLookup* row = ss_row(type);
   if (row == nullptr)
      return 0.;
   if (row->data == SS_INTEGER || row->data == SS_FLAG)
      return (double)*ss_int(stats, row);
   return *ss_double(stats, row);
}

int ss_statsGetLua(lua_State* L, const ShipStats* stats, const char* name, int internal) {
   if (name != nullptr) {
      // With a name, one value is pushed. An unknown name pushes nil, so the stack still grows by
      // one, and returns -1.
      const ShipStatsLookup* row = ss_row(ss_typeFromName(name));
      if (row == nullptr) {
         WARN(_("Unknown ship stat type '%s'!"), name);
         lua_pushnil(L);
         return -1;
      }
      ss_pushValue(L, stats, row, internal);
      return 0;
   }
   // With no name, a new table holds every statistic keyed by its name, each converted as in
   // ss_pushValue.
   lua_newtable(L);
   for (int i = 1; i < SS_END; i++) {
      const ShipStatsLookup* row = &ss_lookup[i];
      if (row->name == nullptr)
         continue;
      ss_pushValue(L, stats, row, internal);
      lua_setfield(L, -2, row->name);
   }
   return 0;
}

int ss_printD(char* buf, int size, int newline, double value, const ShipStatsLookup* row, const char* fmt) {
   // A null format prints nothing. The table holds untranslated formats, which _() translates here
   // at print time.
   if (fmt == nullptr)
      return ss_noLine(buf, size);
   char text[1024];
   // The value is a fraction, so 0.25 prints through "%+G%%" as "+25%"; the colour still follows
   // the sign of the unscaled value.
   snprintf(text, sizeof(text), _(fmt), value * 100.);
   return ss_printLine(buf, size, newline, value, row, text);
}

int ss_printA(char* buf, int size, int newline, double value, const ShipStatsLookup* row, const char* fmt) {
   if (fmt == nullptr)
      return ss_noLine(buf, size);
   char text[1024];
   // Absolute values are printed unscaled, in the row's own unit.
   snprintf(text, sizeof(text), _(fmt), value);
   return ss_printLine(buf, size, newline, value, row, text);
}

int ss_printI(char* buf, int size, int newline, int32_t value, const ShipStatsLookup* row, const char* fmt) {
   if (fmt == nullptr)
      return ss_noLine(buf, size);
   char text[1024];
   // The explicit int matches the "%d" of integer formats when passed through varargs.
   snprintf(text, sizeof(text), _(fmt), (int)value);
   return ss_printLine(buf, size, newline, (double)value, row, text);
}

int ss_statsListDesc(const ShipStatList* list, char* buf, int size, int newline) {
   // A negative size writes nothing. Size 0 returns 0 without touching buf, since the loop needs
   // at least two bytes.
   if (list == nullptr || size < 0)
      return 0;
   if (size > 0)
      buf[0] = '\0';
   int len = 0;
   int first = 1;
   // A full buffer (one byte left, for the terminator) ends the listing; what was
   // written so far stays.
   for (const ShipStatList* ll = list; ll != nullptr && size - len > 1; ll = ll->next) {
      const ShipStatsLookup* row = ss_row(ll->type);
      if (row == nullptr)
         continue;
      // Only the first printed line follows newline, and each later one starts with a line break.
      // Zero values continue before first is cleared, so a skipped entry never takes the first
      // place.
      int nl = first ? newline : 1;
      int left = size - len;
      switch (row->data) {
      case SS_ABSOLUTE:
         if (std::fabs(ll->value.d) < 1e-10)
            continue;
         len += ss_printA(&buf[len], left, nl, ll->value.d, row, row->display);
         break;
      case SS_PERCENT:
      case SS_POINTS:
         if (std::fabs(ll->value.d) < 1e-10)
            continue;
         len += ss_printD(&buf[len], left, nl, ll->value.d, row, row->display);
         break;
      case SS_INTEGER:
         if (ll->value.i == 0)
            continue;
         len += ss_printI(&buf[len], left, nl, ll->value.i, row, row->display);
         break;
      case SS_FLAG:
         if (ll->value.i == 0)
            continue;
         // A flag has no number to format: its display text is translated and printed as it is.
         // Its value of 1 makes it green on these non-inverted rows.
         len += ss_printLine(&buf[len], left, nl, (double)ll->value.i, row, _(row->display));
         break;
      }
      first = 0;
   }
   return len;
}
