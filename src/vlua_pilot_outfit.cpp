// Rows of the Lua pilot module for a pilot's relation to the player, its
// health, fuel and cooldown, its outfits, the statistics scripts give it, and
// its money.
#include <cmath>
#include <cstring>

#include "array.hpp"
#include "colour.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "land_outfits.hpp"
#include "music.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "shipstats.hpp"
#include "vlua.hpp"
#include "vlua_colour.hpp"
#include "vlua_outfit.hpp"
#include "vlua_pilot.hpp"
#include "vlua_pilot_rows.hpp"

// A state argument that defaults to true when absent.
static int pilotL_optState(lua_State* L, int ind) {
   // Only a missing argument counts as true; an explicit nil is false, so setHostile(p, nil)
   // clears hostility rather than setting it.
   return lua_isnone(L, ind) ? 1 : lua_toboolean(L, ind);
}

int pilotL_getHostile(lua_State* L) {
   lua_pushboolean(L, pilot_isHostile(luaL_validpilot(L, 1)));
   return 1;
}

int pilotL_setHostile(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   if (!pilotL_optState(L, 2)) {
      pilot_rmHostile(p);
      return 0;
   }
   pilot_rmFlag(p, PILOT_FRIENDLY);
   pilot_rmFlag(p, PILOT_BRIBED);
   // An already hostile pilot returns here, before the counters, so calling this twice counts the
   // pilot once in player.enemies.
   if (pilot_isFlag(p, PILOT_HOSTILE))
      return 0;
   pilot_setFlag(p, PILOT_HOSTILE);
   player.enemies++;
   if (pilot_isFlag(p, PILOT_DISABLED))
      player.disabled_enemies++;
   // Combat music starts only while some enemy can still fight: with one enemy that is disabled, 1
   // > 1 fails and the music is left alone.
   if (player.enemies > player.disabled_enemies)
      music_choose("combat");
   return 0;
}

int pilotL_setFriendly(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // Hostility is removed only on the change to friendly; a pilot already friendly keeps whatever
   // else it has.
   if (pilotL_optState(L, 2)) {
      if (!pilot_isFlag(p, PILOT_FRIENDLY))
         pilot_rmHostile(p);
      pilot_setFlag(p, PILOT_FRIENDLY);
   } else
      pilot_rmFlag(p, PILOT_FRIENDLY);
   return 0;
}

int pilotL_disable(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   int nopermanent = lua_toboolean(L, 2);
   p->shield = 0.;
   // Stress is set equal to the armour before pilot_updateDisable runs; the permanent flag is
   // written afterwards and is on unless the second argument is true.
   p->stress = p->armour;
   pilot_updateDisable(p, 0);
   p->flags[PILOT_DISABLED_PERM] = nopermanent ? 0 : 1;
   return 0;
}

int pilotL_setCooldown(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   if (pilotL_optState(L, 2)) {
      // A pilot at speed 5 or less starts cooling down at once (velocity (3, 4) gives exactly 5);
      // a faster one is made to brake first.
      if (std::hypot(p->solid.vel.x, p->solid.vel.y) <= 5.)
         pilot_cooldown(p);
      else {
         pilot_setFlag(p, PILOT_BRAKE);
         pilot_setFlag(p, PILOT_COOLDOWN_BRAKE);
      }
   } else if (pilot_isFlag(p, PILOT_COOLDOWN_BRAKE))
      pilot_rmFlag(p, PILOT_COOLDOWN_BRAKE);
   else
      pilot_cooldownEnd(p, nullptr);
   return 0;
}

// Whether a limit group or uniqueness keeps the outfit off the pilot.
static int pilotL_equipBlocked(const Pilot* p, const Outfit* o) {
   for (int i = 0; i < array_size(p->outfits); i++) {
      const Outfit* m = p->outfits[i]->outfit;
      if (m == nullptr)
         continue;
      // An empty limit never matches, so outfits without a limit group are blocked only by
      // uniqueness.
      if (!o->limit.empty() && m->limit == o->limit)
         return 1;
      if ((o->properties & OUTFIT_PROP_UNIQUE) && m == o)
         return 1;
   }
   return 0;
}

static void pilotL_equipmentChanged(const Pilot* p) {
   if (pilot_isPlayer(p))
      outfits_updateEquipmentOutfits();
}

int pilotL_outfitAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   const Outfit* o = luaL_validoutfit(L, 2);
   // Up to q: a count past the int's range is as many as there are (a cast
   // would make 2^32 + 1 one, and 2^32 none).
   int q = vlua_optIntClamp(L, 3, 1, __func__);
   int bypass_cpu = lua_toboolean(L, 4);
   int bypass_slot = lua_toboolean(L, 5);

   int added = 0;
   // Slots are filled in order, empty ones only, until q outfits are placed; the count actually
   // added is returned.
   for (int i = 0; q > 0 && i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit != nullptr)
         continue;
      if (bypass_slot) {
         OutfitSlotType t = o->slot.type;
         // With the slot check bypassed the outfit still needs a slot of exactly its own type, and
         // outfits of the null or NA type go nowhere.
         if (t == OUTFIT_SLOT_NULL || t == OUTFIT_SLOT_NA || s->sslot == nullptr || s->sslot->slot.type != t)
            continue;
      } else if (!pilot_slotFits(s, o))
         continue;
      // This is a break, not a continue: the CPU and limit checks depend only on the pilot and the
      // outfit, so later slots would be refused too.
      if (!bypass_cpu && (std::fabs(o->cpu) > p->cpu || pilotL_equipBlocked(p, o)))
         break;
      pilot_addOutfitRaw(p, o, s);
      // Stats are recomputed after each outfit so the next pass's checks read values that include
      // it.
      pilot_calcStats(p);
      if (outfit_isLauncher(o) && o->u.lau.ammo != nullptr)
         pilot_addAmmo(p, s, o->u.lau.ammo, pilot_maxAmmoO(p, o));
      else if (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr)
         pilot_addAmmo(p, s, o->u.bay.ammo, pilot_maxAmmoO(p, o));
      q--;
      added++;
   }
   // Automatic weapon sets and the player's equipment view are refreshed once, after the whole
   // batch.
   if (added > 0) {
      if (p->autoweap)
         pilot_weaponAuto(p);
      pilotL_equipmentChanged(p);
   }
   lua_pushinteger(L, added);
   return 1;
}

int pilotL_outfitRm(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   int removed = 0;
   if (lua_type(L, 2) == LUA_TSTRING) {
      const char* what = lua_tostring(L, 2);
      int all = std::strcmp(what, "all") == 0;
      if (all || std::strcmp(what, "cores") == 0) {
         for (int i = 0; i < array_size(p->outfits); i++) {
            PilotOutfitSlot* s = p->outfits[i];
            int required = (s->sslot != nullptr) && s->sslot->required;
            // With "all" the required slots are skipped; with "cores" only the required slots are
            // emptied.
            if (required == all)
               continue;
            pilot_rmOutfitRaw(p, s);
            removed++;
         }
         pilot_calcStats(p);
         pilotL_equipmentChanged(p);
         lua_pushinteger(L, removed);
         return 1;
      }
   }
   // Any other string falls through here and must name an outfit.
   const Outfit* o = luaL_validoutfit(L, 2);
   int q = vlua_optIntClamp(L, 3, 1, __func__);
   for (int i = 0; q > 0 && i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit == nullptr)
         continue;
      if (s->outfit == o) {
         pilot_rmOutfit(p, s);
         q--;
         removed++;
         continue;
      }
      const Outfit* ammo = outfit_isLauncher(s->outfit)      ? s->outfit->u.lau.ammo
                           : outfit_isFighterBay(s->outfit) ? s->outfit->u.bay.ammo
                                                              : nullptr;
      if (ammo == o) {
         // Ammo matching o is taken from launchers and bays too; pilot_rmAmmo returns what it
         // removed, so with q = 5 and 3 removed, 2 more are sought in later slots.
         int n = pilot_rmAmmo(p, s, q);
         q -= n;
         removed += n;
      }
   }
   if (removed > 0)
      pilotL_equipmentChanged(p);
   lua_pushinteger(L, removed);
   return 1;
}

int pilotL_outfitEquipDefaults(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   for (int i = 0; i < array_size(p->outfits); i++) {
      PilotOutfitSlot* s = p->outfits[i];
      // Each slot is emptied and then given the slot's default outfit, if it has one.
      pilot_rmOutfitRaw(p, s);
      if (s->sslot != nullptr && s->sslot->data != nullptr)
         pilot_addOutfitRaw(p, s->sslot->data, s);
   }
   pilot_calcStats(p);
   pilotL_equipmentChanged(p);
   return 0;
}

int pilotL_setFuel(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // A boolean fills or empties the tank; a number is clamped to [0, fuel_max], and NaN fails both
   // comparisons and becomes 0.
   if (lua_isboolean(L, 2))
      p->fuel = lua_toboolean(L, 2) ? p->fuel_max : 0.;
   else if (lua_isnumber(L, 2)) {
      double f = lua_tonumber(L, 2);
      p->fuel = (f > p->fuel_max) ? p->fuel_max : (f > 0.) ? f : 0.;
   } else
      return luaL_error(L, _("Invalid parameter for %s."), "pilotL_setFuel");
   lua_pushnumber(L, p->fuel);
   return 1;
}

int pilotL_intrinsicReset(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   ss_statsReset(&p->intrinsic_stats);
   pilot_calcStats(p);
   return 0;
}

int pilotL_intrinsicSet(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   int replace = lua_toboolean(L, 4);
   if (lua_istable(L, 2)) {
      lua_pushnil(L);
      while (lua_next(L, 2) != 0) {
         // Keys are checked to be strings before lua_tostring, which would otherwise convert a
         // numeric key in place and confuse lua_next.
         if (lua_type(L, -2) != LUA_TSTRING)
            return luaL_argerror(L, 2, _("statistic names must be strings"));
         if (lua_type(L, -1) != LUA_TNUMBER)
            return luaL_argerror(L, 2, _("statistic values must be numbers"));
         // The replace flag is read from argument 4 in both forms, so in the table form argument 3
         // is unused.
         ss_statsSet(&p->intrinsic_stats, lua_tostring(L, -2), lua_tonumber(L, -1), replace);
         lua_pop(L, 1);
      }
   } else {
      const char* name = luaL_checkstring(L, 2);
      double value = luaL_checknumber(L, 3);
      ss_statsSet(&p->intrinsic_stats, name, value, replace);
   }
   pilot_calcStats(p);
   return 0;
}

int pilotL_intrinsicGet(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   const char* name = luaL_optstring(L, 2, nullptr);
   ss_statsGetLua(L, &p->intrinsic_stats, name, lua_toboolean(L, 3));
   return 1;
}

int pilotL_getShipStat(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   const char* name = luaL_optstring(L, 2, nullptr);
   ss_statsGetLua(L, &p->stats, name, lua_toboolean(L, 3));
   return 1;
}

int pilotL_setHealth(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   double a = luaL_checknumber(L, 2);
   double s = luaL_checknumber(L, 3);
   double st = luaL_optnumber(L, 4, 0.);
   p->shield = s / 100. * p->shield_max;
   p->armour = a / 100. * p->armour_max;
   // Stress is a share of the new armour: armour_max 200 and a = 50 give armour 100, and st = 20
   // then gives stress 20.
   p->stress = st / 100. * p->armour;
   // Any positive armour revives the pilot, clearing every death and deletion flag and, for the
   // player, the destroyed state.
   if (p->armour > 0.) {
      for (int f : {PILOT_DISABLED, PILOT_DEAD, PILOT_DEATH_SOUND, PILOT_EXPLODED, PILOT_DELETE})
         pilot_rmFlag(p, f);
      if (pilot_isPlayer(p))
         player_rmFlag(PF_DESTROYED);
   }
   pilot_rmFlag(p, PILOT_DISABLED_PERM);
   pilot_updateDisable(p, 0);
   return 0;
}

int pilotL_fillAmmo(lua_State* L) {
   VLUA_CHECKRW(L);
   pilot_fillAmmo(luaL_validpilot(L, 1));
   return 0;
}

int pilotL_setSpeedLimit(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   double s = luaL_checknumber(L, 2);
   p->speed_limit = s;
   // Zero or a negative speed turns the limit off; the value is stored either way.
   p->flags[PILOT_SPEED_LIMIT] = (s > 0.) ? 1 : 0;
   pilot_updateMass(p);
   return 0;
}

int pilotL_getStats(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   double mass = p->solid.mass;
   lua_newtable(L);
   auto num = [&](const char* key, double v) {
      lua_pushnumber(L, v);
      lua_setfield(L, -2, key);
   };
   lua_pushinteger(L, p->cpu);
   lua_setfield(L, -2, "cpu");
   lua_pushinteger(L, p->cpu_max);
   lua_setfield(L, -2, "cpu_max");
   num("fuel", p->fuel);
   num("fuel_max", p->fuel_max);
   num("fuel_consumption", p->fuel_consumption);
   num("mass", mass);
   // Thrust is reported per unit of mass, and zero when the mass is not positive.
   num("thrust", (mass > 0.) ? p->thrust / mass : 0.);
   num("speed", p->speed);
   // The turn rate is converted from radians to degrees by 180/π.
   num("turn", p->turn * 57.29577951308232);
   num("speed_max", p->speed + ((mass > 0.) ? p->thrust / (3. * mass) : 0.));
   num("absorb", p->dmg_absorb);
   // The same absorption value is published under both keys.
   num("dmg_absorb", p->dmg_absorb);
   num("armour", p->armour_max);
   num("shield", p->shield_max);
   num("energy", p->energy_max);
   num("armour_regen", p->armour_regen);
   num("shield_regen", p->shield_regen);
   num("energy_regen", p->energy_regen);
   num("rdr_range", p->rdr_range);
   num("rdr_jump_range", p->rdr_jump_range);
   num("jump_delay", std::floor(100000. * p->stats.jump_delay));
   // Jumps left are whole jumps: fuel 300 at consumption 100 gives 3; -1 means the ship uses no
   // fuel.
   lua_pushinteger(L, (p->fuel_consumption > 0.) ? (int)(p->fuel / p->fuel_consumption) : -1);
   lua_setfield(L, -2, "jumps");
   return 1;
}

// Amounts beyond 2^53 are no longer exact in a Lua number: the purse stops there.
int pilotL_pay(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   double amount = luaL_checknumber(L, 2);
   if (std::isnan(amount))
      return luaL_error(L, _("Invalid parameter for %s."), "pilotL_pay");
   const double M = 9007199254740992.;
   double a = std::round(amount);
   // Anything below -2^53 empties the purse outright.
   if (a < -M) {
      p->credits = 0;
      return 0;
   }
   if (a > M)
      a = M;
   const int64_t m = (int64_t)M;
   int64_t n = (int64_t)a;
   if (n > 0)
      p->credits = (m - p->credits <= n) ? m : p->credits + n;
   else if (n < 0)
      p->credits = (-n >= p->credits || n == -m) ? 0 : p->credits + n;
   return 0;
}

int pilotL_value(lua_State* L) {
   lua_pushnumber(L, (double)pilot_worth(luaL_validpilot(L, 1)));
   return 1;
}

// Without a player's pilot nothing limits what is seen: the relation colour.
int pilotL_getColour(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   const glColour* c;
   int fuzzy = (player.p != nullptr) && pilot_inRangePilot(player.p, p) == -1;
   // The order decides the colour: out of sight, disabled or dead wins, then the friendly flag,
   // and the hostile flag overrides a friendly faction.
   if (fuzzy || pilot_isFlag(p, PILOT_DISABLED) || pilot_isFlag(p, PILOT_DEAD))
      c = &cInert;
   else if (pilot_isFlag(p, PILOT_FRIENDLY) ||
            (!pilot_isFlag(p, PILOT_HOSTILE) && (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction))))
      c = &cFriend;
   else if (pilot_isHostile(p))
      c = &cHostile;
   else
      c = &cNeutral;
   lua_pushcolour(L, *c);
   return 1;
}

int pilotL_flags(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   lua_newtable(L);
   // The flag table ends at an entry with a null name; every flag listed there appears in the
   // result, true or false.
   for (int i = 0; pL_flags[i].name != nullptr; i++) {
      lua_pushboolean(L, pilot_isFlag(p, pL_flags[i].id));
      lua_setfield(L, -2, pL_flags[i].name);
   }
   return 1;
}
