// Rows of the Lua pilot module that describe a pilot's weapon sets and mounted
// outfits: a set's weapons with their readiness, ammunition, lock-on, heat and
// tracking, a set's kind and heat, the activated outfits, the ammunition, the
// outfits and one outfit by slot. They only read. Sets are numbered 1 to 15.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "damagetype.hpp"
#include "gettext.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "vlua.hpp"
#include "vlua_outfit.hpp"
#include "vlua_pilot.hpp"
#include "vlua_pilot_rows.hpp"

// Heat of a slot temperature in K: 0 to 1 normal, 1 to 2 overheating.
double pilotL_heat(double T) {
   // Below 500 K the heat is 0; between 500 and 800 K it rises by 1/600 per kelvin, so 650 K gives
   // 0.25.
   if (T < 500.)
      return 0.;
   if (T <= 800.)
      return (T - 500.) * (1. / 600.);
   // This piece meets the previous one at 800 K (1 + 0.5 - 1 = 0.5) but climbs three times as
   // fast, 1/200 per kelvin: 900 K gives exactly 1 and 950 K gives 1 + 0.75 - 0.5 = 1.25.
   if (T <= 1100.)
      return 1. + (T - 500.) * (1. / 600.) - (1100. - T) * (1. / 300.);
   return 2.;
}

static double pilotL_clamp01(double x) {
   return (x < 0.) ? 0. : (x > 1.) ? 1. : x;
}

// A set number (1-based, clamped to the 15 sets) at ind.
// The set index of set number n: numbers below 1 select set 1 and numbers above
// the last set select the last (clamped while a number: a cast would wrap).
static int pilotL_setIndex(lua_State* L, double n, const char* func) {
   if (std::isnan(n))
      luaL_error(L, _("Invalid parameter for %s."), func);
   // trunc rounds toward zero, so 2.9 names set 2 (index 1) and -0.5 gives -1 before clamping to
   // index 0; an infinite number clamps to index PILOT_WEAPON_SETS - 1.
   return (int)std::clamp(std::trunc(n) - 1., 0., (double)(PILOT_WEAPON_SETS - 1));
}

// Slots that count as weapons of a set: anything mounted but afterburners and
// modifications.
static int pilotL_setWeapon(const PilotOutfitSlot* s) {
   return s->outfit != nullptr && !outfit_isAfterburner(s->outfit) && !outfit_isMod(s->outfit);
}

// Bolts, beams, launchers and fighter bays, forward or turret.
static int pilotL_anyWeapon(const Outfit* o) {
   return o != nullptr && (outfit_isBolt(o) || outfit_isBeam(o) || outfit_isLauncher(o) || outfit_isFighterBay(o));
}

// The fire-rate factor and delay of a weapon; 0 for kinds that have none.
static double pilotL_fireDelay(const Pilot* p, const Outfit* o) {
   // The outfit's delay is divided by the pilot's matching rate stat, so a higher rate means a
   // shorter wait. For example, a bolt with delay 1.0 and fwd_firerate 2 waits 0.5. Forward and
   // turret launchers share launch_rate.
   const ShipStats* st = &p->stats;
   switch (o->type) {
   case OUTFIT_TYPE_BOLT:
      return o->u.blt.delay / st->fwd_firerate;
   case OUTFIT_TYPE_TURRET_BOLT:
      return o->u.blt.delay / st->tur_firerate;
   case OUTFIT_TYPE_BEAM:
      return o->u.bem.delay / st->fwd_firerate;
   case OUTFIT_TYPE_TURRET_BEAM:
      return o->u.bem.delay / st->tur_firerate;
   case OUTFIT_TYPE_LAUNCHER:
   case OUTFIT_TYPE_TURRET_LAUNCHER:
      return o->u.lau.delay / st->launch_rate;
   case OUTFIT_TYPE_FIGHTER_BAY:
      return o->u.bay.delay / st->fbay_rate;
   default:
      return 0.;
   }
}

// The ammunition or fighter a launcher or bay defines, or none.
static const Outfit* pilotL_ammoOf(const Outfit* o) {
   if (o == nullptr)
      return nullptr;
   if (outfit_isLauncher(o))
      return o->u.lau.ammo;
   if (outfit_isFighterBay(o))
      return o->u.bay.ammo;
   return nullptr;
}

// Expects the entry table on top of the stack. A damage type outside 0..dtype_count()-1 leaves the
// "dtype" field unset instead of raising.
static void pilotL_setDtype(lua_State* L, int type) {
   if (type < 0 || type >= dtype_count())
      return;
   lua_pushstring(L, dtype_name(type));
   lua_setfield(L, -2, "dtype");
}

// The table of one weapon slot of weapset.
static void pilotL_weaponEntry(lua_State* L, const Pilot* p, const PilotOutfitSlot* s, const Pilot* target) {
   // s->outfit must be non-null; both callers filter empty slots first. The new table is left on
   // top of the stack for the caller to store.
   const Outfit* o = s->outfit;
   lua_newtable(L);
   lua_pushstring(L, o->name.c_str());
   lua_setfield(L, -2, "name");

   double rd = pilotL_fireDelay(p, o);
   // While a beam fires (beamid set), cooldown is 0 and charge is the fired share of its duration;
   // a duration of 0 gives charge 1. Between shots both fields are 1 - timer/delay, clamped to
   // 0..1, so a timer of 0.25 with a delay of 1 gives 0.75.
   if (outfit_isBeam(o)) {
      double cooldown, charge;
      if (s->u.beamid != 0) {
         cooldown = 0.;
         charge = (o->u.bem.duration > 0.) ? pilotL_clamp01(s->timer / o->u.bem.duration) : 1.;
      } else {
         double x = (rd > 0.) ? s->timer / rd : 0.;
         cooldown = charge = (x > 1.) ? 0. : (x < 0.) ? 1. : 1. - x;
      }
      lua_pushnumber(L, cooldown);
      lua_setfield(L, -2, "cooldown");
      lua_pushnumber(L, charge);
      lua_setfield(L, -2, "charge");
   } else {
      // A timer of 0 gives 1, meaning ready. For example, a timer of 0.3 with a delay of 1.2 gives
      // 0.75. A kind without a delay always reports 1.
      lua_pushnumber(L, (rd > 0.) ? pilotL_clamp01(1. - s->timer / rd) : 1.);
      lua_setfield(L, -2, "cooldown");
   }

   const Outfit* ammo = pilotL_ammoOf(o);
   if (ammo != nullptr) {
      lua_pushstring(L, ammo->name.c_str());
      lua_setfield(L, -2, "ammo");
   }
   // Counts are only reported while ammunition is loaded in the slot. left_p is quantity over
   // maximum, so 6 of 8 gives 0.75; a maximum of 0 gives 0.
   if ((outfit_isLauncher(o) || outfit_isFighterBay(o)) && s->u.ammo != nullptr) {
      int max = pilot_maxAmmoO(p, o);
      lua_pushinteger(L, max);
      lua_setfield(L, -2, "max_ammo");
      lua_pushinteger(L, s->quantity);
      lua_setfield(L, -2, "left");
      lua_pushnumber(L, (max > 0) ? (double)s->quantity / max : 0.);
      lua_setfield(L, -2, "left_p");
   }
   // Lock-on is only reported for launchers firing seekers. A timer at or below 0 is a full lock
   // (1). Otherwise the value is the elapsed share: 1 s left of a 4 s lock-on gives 0.75. A
   // launcher with no lock-on time but a running timer gives 0.
   if (outfit_isLauncher(o) && ammo != nullptr && outfit_isSeeker(ammo)) {
      double lock = (s->lockon_timer <= 0.) ? 1.
                    : (o->u.lau.lockon > 0.) ? 1. - s->lockon_timer / o->u.lau.lockon
                                             : 0.;
      lua_pushnumber(L, lock);
      lua_setfield(L, -2, "lockon");
      lua_pushboolean(L, s->inarc);
      lua_setfield(L, -2, "in_arc");
   }

   // The stored level is 0-based; scripts see it plus one, so level -1 shows as 0.
   lua_pushinteger(L, s->level + 1);
   lua_setfield(L, -2, "level");

   // Only the first 10 sets are scanned, and only those of weapon type. The first set that holds
   // this slot (matched by slot id) is reported 1-based under "instant".
   for (int n = 0; n < 10; n++) {
      const PilotWeaponSet* ws = &p->weapon_sets[n];
      if (ws->type != WEAPSET_TYPE_WEAPON)
         continue;
      int found = 0;
      for (int j = 0; j < array_size(ws->slots); j++)
         if (ws->slots[j].slot != nullptr && ws->slots[j].slot->id == s->id)
            found = 1;
      if (found) {
         lua_pushinteger(L, n + 1);
         lua_setfield(L, -2, "instant");
         break;
      }
   }

   lua_pushnumber(L, pilotL_heat(s->heat_T));
   lua_setfield(L, -2, "temp");
   lua_pushstring(L, outfit_getType(o));
   lua_setfield(L, -2, "type");

   // Bolts and beams report their own damage type. Launchers report the loaded ammunition's type,
   // and get none when empty. Fighter bays never get a dtype.
   if (outfit_isBolt(o))
      pilotL_setDtype(L, o->u.blt.dmg.type);
   else if (outfit_isBeam(o))
      pilotL_setDtype(L, o->u.bem.dmg.type);
   else if (outfit_isLauncher(o) && s->u.ammo != nullptr)
      pilotL_setDtype(L, s->u.ammo->u.amm.dmg.type);

   // Beams and fighter bays carry no tracking ranges: -1 as without a target.
   double track = -1.;
   if (target != nullptr && outfit_isBolt(o))
      track = pilot_weaponTrack(p, target, o->u.blt.rdr_range, o->u.blt.rdr_range_max);
   else if (target != nullptr && outfit_isLauncher(o))
      track = pilot_weaponTrack(p, target, o->u.lau.rdr_range, o->u.lau.rdr_range_max);
   lua_pushnumber(L, track);
   lua_setfield(L, -2, "track");
}

// Returns two values: the set's name and an array of weapon entries. With the boolean form the
// name is still that of the active set.
int pilotL_weapset(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   int id = p->active_set;
   int all = 0;
   // A number, or a string Lua can read as one, picks a set; a boolean true lists every weapon the
   // pilot carries instead of one set. Any other type, or a non-numeric string, raises.
   if (lua_gettop(L) >= 2) {
      if (lua_type(L, 2) == LUA_TNUMBER || lua_type(L, 2) == LUA_TSTRING) {
         if (!lua_isnumber(L, 2))
            return luaL_error(L, _("Invalid parameter for %s."), "pilotL_weapset");
         id = pilotL_setIndex(L, lua_tonumber(L, 2), "pilotL_weapset");
      } else if (lua_isboolean(L, 2))
         all = lua_toboolean(L, 2);
      else
         return luaL_error(L, _("Invalid parameter for %s."), "pilotL_weapset");
   }

   // A pilot targeting itself has no target. The player's id is resolved through player.p, and
   // other ids through pilot_get. A null target makes every entry's track -1.
   const Pilot* target = nullptr;
   if (p->target != p->id)
      target = (p->target == PLAYER_ID) ? player.p : pilot_get(p->target);

   lua_pushstring(L, pilot_weapSetName(p, id));
   lua_newtable(L);
   int k = 0;
   const PilotWeaponSet* ws = &p->weapon_sets[id];
   // Three passes order the array by level: 0 first, then 1, then -1. Slots at any other level are
   // left out.
   for (int level : {0, 1, -1}) {
      // The all form tests the outfit kind with pilotL_anyWeapon over every mounted slot. The set
      // form instead uses pilotL_setWeapon, which also admits anything that is not an afterburner
      // or modification.
      if (all) {
         for (int i = 0; i < array_size(p->outfits); i++) {
            const PilotOutfitSlot* s = p->outfits[i];
            if (!pilotL_anyWeapon(s->outfit) || s->level != level)
               continue;
            pilotL_weaponEntry(L, p, s, target);
            lua_rawseti(L, -2, ++k);
         }
      } else {
         for (int j = 0; j < array_size(ws->slots); j++) {
            const PilotOutfitSlot* s = ws->slots[j].slot;
            if (s == nullptr || !pilotL_setWeapon(s) || s->level != level)
               continue;
            pilotL_weaponEntry(L, p, s, target);
            lua_rawseti(L, -2, ++k);
         }
      }
   }
   return 2;
}

int pilotL_weapsetType(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   // A missing or nil second argument means the active set; anything else must be a number.
   int id = lua_isnoneornil(L, 2) ? p->active_set
                                  : pilotL_setIndex(L, luaL_checknumber(L, 2), "pilotL_weapsetType");
   const PilotWeaponSet* ws = &p->weapon_sets[id];
   // An empty set gives nil whatever its stored type; an unknown type also gives nil.
   if (array_size(ws->slots) == 0) {
      lua_pushnil(L);
      return 1;
   }
   switch (ws->type) {
   case WEAPSET_TYPE_CHANGE:
      lua_pushstring(L, "change");
      break;
   case WEAPSET_TYPE_WEAPON:
      lua_pushstring(L, "weapon");
      break;
   case WEAPSET_TYPE_ACTIVE:
      lua_pushstring(L, "active");
      break;
   default:
      lua_pushnil(L);
      break;
   }
   return 1;
}

int pilotL_weapsetHeat(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   int id = p->active_set;
   int all = 0;
   if (lua_gettop(L) >= 2) {
      // Unlike weapset, a string here is always looked up as a set name, so "2" raises unless it
      // is a name; a negative lookup result raises.
      if (lua_type(L, 2) == LUA_TNUMBER)
         id = pilotL_setIndex(L, lua_tonumber(L, 2), "pilotL_weapsetHeat");
      else if (lua_isboolean(L, 2))
         all = lua_toboolean(L, 2);
      else if (lua_type(L, 2) == LUA_TSTRING) {
         const char* name = lua_tostring(L, 2);
         id = pilot_weapSetFromString(name);
         if (id < 0)
            return luaL_error(L, _("'%s' is not a valid weapon set name."), name);
      } else
         return luaL_error(L, _("Invalid parameter for %s."), "pilotL_weapsetHeat");
   }

   // Returns the mean and the maximum heat of the counted slots. For example, heats of 0.5 and 1.5
   // give 1.0 and 1.5; with no slots counted both are 0.
   int n = 0;
   double sum = 0., max = 0.;
   auto take = [&](const PilotOutfitSlot* s) {
      if (s == nullptr || !pilotL_setWeapon(s))
         return;
      double h = pilotL_heat(s->heat_T);
      n++;
      sum += h;
      max = std::max(max, h);
   };
   if (all) {
      // The all form filters on each outfit slot's own level, while the set form below filters on
      // the level stored in the set entry. Both keep levels -1 to 1 and skip non-weapons through
      // take.
      for (int i = 0; i < array_size(p->outfits); i++)
         if (p->outfits[i]->level >= -1 && p->outfits[i]->level <= 1)
            take(p->outfits[i]);
   } else {
      const PilotWeaponSet* ws = &p->weapon_sets[id];
      for (int j = 0; j < array_size(ws->slots); j++)
         if (ws->slots[j].level >= -1 && ws->slots[j].level <= 1)
            take(ws->slots[j].slot);
   }
   lua_pushnumber(L, (n > 0) ? sum / n : 0.);
   lua_pushnumber(L, max);
   return 2;
}

// A qsort-style comparator: a and b point at the array elements, which are themselves slot
// pointers. A set of -1 (none) sorts after every real set; within a set, slots order by id, and
// equal ids compare as 0.
int outfit_compareActive(const void* a, const void* b) {
   const PilotOutfitSlot* s1 = *(const PilotOutfitSlot* const*)a;
   const PilotOutfitSlot* s2 = *(const PilotOutfitSlot* const*)b;
   if (s1->weapset != s2->weapset) {
      if (s1->weapset == -1)
         return 1;
      if (s2->weapset == -1)
         return -1;
      return (s1->weapset < s2->weapset) ? -1 : 1;
   }
   return (s1->id < s2->id) ? -1 : (s1->id > s2->id) ? 1 : 0;
}

// part / whole, with 0 for a whole of 0 and the whole itself for an endless part.
static double pilotL_share(double part, double whole) {
   if (whole == 0.)
      return 0.;
   if (std::isinf(part))
      return whole;
   return part / whole;
}

int pilotL_actives(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   int sort = lua_toboolean(L, 2);
   // Sorting a copy leaves the pilot's own outfit array in its order.
   std::vector<PilotOutfitSlot*> slots(p->outfits, p->outfits + array_size(p->outfits));
   if (sort)
      std::sort(slots.begin(), slots.end(), [](PilotOutfitSlot* a, PilotOutfitSlot* b) {
         // The comparator expects pointers to elements, so the addresses of the lambda's copies
         // are passed.
         return outfit_compareActive(&a, &b) < 0;
      });

   lua_newtable(L);
   int k = 0;
   for (const PilotOutfitSlot* s : slots) {
      const Outfit* o = s->outfit;
      // Only slots that are active and hold an afterburner or a modification are listed.
      if (o == nullptr || !s->active || !(outfit_isAfterburner(o) || outfit_isMod(o)))
         continue;
      lua_newtable(L);
      lua_pushstring(L, o->name.c_str());
      lua_setfield(L, -2, "name");
      lua_pushstring(L, outfit_getType(o));
      lua_setfield(L, -2, "type");
      if (outfit_isAfterburner(o)) {
         double cap = o->u.afb.heat_cap;
         // Heat above the afterburner's base as a share of its cap, clamped: a base of 300, a cap
         // of 500 and 550 K give 0.5; a cap of 0 gives 0.
         lua_pushnumber(L, (cap > 0.) ? pilotL_clamp01((s->heat_T - o->u.afb.heat_base) / cap) : 0.);
         lua_setfield(L, -2, "temp");
      }
      // The set number is 1-based and is left out when the slot belongs to no set.
      if (s->weapset != -1) {
         lua_pushinteger(L, s->weapset + 1);
         lua_setfield(L, -2, "weapset");
      }
      switch (s->state) {
      case PILOT_OUTFIT_ON:
         lua_pushstring(L, "on");
         lua_setfield(L, -2, "state");
         // Duration is the remaining timer over the outfit's duration, so 2 of 8 gives 0.25.
         lua_pushnumber(L, pilotL_share(s->stimer, outfit_duration(o)));
         lua_setfield(L, -2, "duration");
         break;
      case PILOT_OUTFIT_COOLDOWN: {
         lua_pushstring(L, "cooldown");
         lua_setfield(L, -2, "state");
         // Only modifications report a cooldown share; afterburners in cooldown show 0.
         double c = 0.;
         if (outfit_isMod(o))
            c = pilotL_share(s->stimer, o->u.mod.active ? o->u.mod.cooldown : -1.);
         lua_pushnumber(L, c);
         lua_setfield(L, -2, "cooldown");
         break;
      }
      case PILOT_OUTFIT_OFF:
         lua_pushstring(L, "off");
         lua_setfield(L, -2, "state");
         break;
      default:
         lua_pushstring(L, "unknown");
         lua_setfield(L, -2, "state");
         break;
      }
      lua_rawseti(L, -2, ++k);
   }
   return 1;
}

int pilotL_ammo(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   lua_newtable(L);
   int k = 0;
   // One entry per slot whose launcher or bay defines ammunition, empty ones included; the same
   // ammunition in two slots gives two entries.
   for (int i = 0; i < array_size(p->outfits); i++) {
      const PilotOutfitSlot* s = p->outfits[i];
      const Outfit* ammo = pilotL_ammoOf(s->outfit);
      if (ammo == nullptr)
         continue;
      lua_newtable(L);
      lua_pushstring(L, ammo->name.c_str());
      lua_setfield(L, -2, "name");
      lua_pushinteger(L, s->quantity);
      lua_setfield(L, -2, "quantity");
      lua_rawseti(L, -2, ++k);
   }
   return 1;
}

int pilotL_outfits(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   OutfitSlotType kind = OUTFIT_SLOT_NULL;
   // The optional filter accepts "structure", "utility" or "weapon" and raises on any other name.
   // It compares the outfit's own slot type.
   if (!lua_isnoneornil(L, 2)) {
      const char* name = luaL_checkstring(L, 2);
      if (std::strcmp(name, "structure") == 0)
         kind = OUTFIT_SLOT_STRUCTURE;
      else if (std::strcmp(name, "utility") == 0)
         kind = OUTFIT_SLOT_UTILITY;
      else if (std::strcmp(name, "weapon") == 0)
         kind = OUTFIT_SLOT_WEAPON;
      else
         return luaL_error(L, _("Unknown slot type '%s'"), name);
   }
   lua_newtable(L);
   int k = 0;
   for (int i = 0; i < array_size(p->outfits); i++) {
      const Outfit* o = p->outfits[i]->outfit;
      // Empty slots are skipped, so array positions do not match slot numbers; outfitByID takes
      // slot numbers.
      if (o == nullptr || (kind != OUTFIT_SLOT_NULL && o->slot.type != kind))
         continue;
      lua_pushoutfit(L, o);
      lua_rawseti(L, -2, ++k);
   }
   return 1;
}

int pilotL_outfitByID(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   // A whole slot number whose index fits an int: a cast would make 2^32 + 1
   // name slot 1.
   const int i = (int)vlua_checkWhole(L, 2, INT_MIN + 1LL, INT_MAX, "Outfit slot") - 1;
   // Slot numbers are 1-based, so 0 or anything past the outfit count raises. The message quotes
   // the 0-based index.
   if (i < 0 || i >= array_size(p->outfits))
      return luaL_error(L, _("Pilot '%s' outfit ID '%d' is out of range!"), p->name.c_str(), i);
   const Outfit* o = p->outfits[i]->outfit;
   // An empty slot gives nil rather than an error.
   if (o == nullptr)
      lua_pushnil(L);
   else
      lua_pushoutfit(L, o);
   return 1;
}
