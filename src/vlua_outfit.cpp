// Lua library "outfit": names, slots, prices, statistics and weapon figures of the
// outfit catalogue, for missions, events, the GUI, AI and equipment scripts.
#include "vlua_outfit.hpp"

#include <algorithm>
#include <cmath>

#include "array.hpp"
#include "damagetype.hpp"
#include "gettext.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "shipstats.hpp"
#include "slots.hpp"
#include "vlua.hpp"
#include "vlua_pilot.hpp"
#include "vlua_ship.hpp"
#include "vlua_tex.hpp"

int lua_isoutfit(lua_State* L, int ind) {
   return vlua_isudata(L, ind, OUTFIT_METATABLE);
}

// Accepts only an outfit value, not a name as luaL_validoutfit does, so __eq compares the stored
// pointers as they are.
const Outfit* luaL_checkoutfit(lua_State* L, int ind) {
   return *vlua_checkudata<const Outfit*>(L, ind, OUTFIT_METATABLE);
}

void lua_pushoutfit(lua_State* L, const Outfit* outfit) {
   vlua_pushudata<const Outfit*>(L, outfit, OUTFIT_METATABLE);
}

// Accepts an outfit value or a name looked up with outfit_get. Any other type raises the type
// error. A name outfit_get does not find gives a null pointer and raises "Outfit is invalid.", so
// callers never get null back.
const Outfit* luaL_validoutfit(lua_State* L, int ind) {
   const Outfit* o = nullptr;
   if (lua_isoutfit(L, ind))
      o = *static_cast<const Outfit**>(lua_touserdata(L, ind));
   else if (lua_isstring(L, ind))
      o = outfit_get(lua_tostring(L, ind));
   else {
      luaL_typerror(L, ind, OUTFIT_METATABLE);
      return nullptr;
   }
   if (o == nullptr)
      luaL_error(L, "%s", _("Outfit is invalid."));
   return o;
}

// Every method takes its outfit as argument 1 through this, so each one works on an outfit value
// or on a name, and an unknown name raises an error.
static const Outfit* outfitL_self(lua_State* L) {
   return luaL_validoutfit(L, 1);
}

// Two values are equal only when they hold the same catalogue entry, since the pointers themselves
// are compared.
static int outfitL_eq(lua_State* L) {
   const Outfit* a = luaL_checkoutfit(L, 1);
   const Outfit* b = luaL_checkoutfit(L, 2);
   lua_pushboolean(L, a == b);
   return 1;
}

// Turns a name into an outfit value; an outfit value passes through unchanged.
static int outfitL_get(lua_State* L) {
   lua_pushoutfit(L, outfitL_self(L));
   return 1;
}

// One value per catalogue entry, in catalogue order, under keys 1 to n. Each value points into the
// array outfit_getAll returns. An empty catalogue gives an empty table.
static int outfitL_getAll(lua_State* L) {
   const Outfit* all = outfit_getAll();
   lua_newtable(L);
   for (int i = 0; i < array_size(all); i++) {
      lua_pushoutfit(L, &all[i]);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int outfitL_name(lua_State* L) {
   // The name is translated through _(); nameRaw gives the same string untranslated.
   lua_pushstring(L, _(outfitL_self(L)->name.c_str()));
   return 1;
}

static int outfitL_nameRaw(lua_State* L) {
   lua_pushstring(L, outfitL_self(L)->name.c_str());
   return 1;
}

static int outfitL_type(lua_State* L) {
   lua_pushstring(L, outfit_getType(outfitL_self(L)));
   return 1;
}

static int outfitL_typeBroad(lua_State* L) {
   lua_pushstring(L, outfit_getTypeBroad(outfitL_self(L)));
   return 1;
}

static int outfitL_cpu(lua_State* L) {
   // The absolute value is pushed, so a cpu of -5 is reported as 5.
   lua_pushnumber(L, std::fabs(outfitL_self(L)->cpu));
   return 1;
}

static int outfitL_mass(lua_State* L) {
   lua_pushnumber(L, outfitL_self(L)->mass);
   return 1;
}

static int outfitL_slot(lua_State* L) {
   // Five values: slot name, size name, the slot property's display name or nil, and whether that
   // property is required and exclusive.
   const Outfit* o = outfitL_self(L);
   lua_pushstring(L, outfit_slotName(&o->slot));
   lua_pushstring(L, outfit_slotSize(o->slot.size));
   const char* display = sp_display(o->slot.spid);
   if (display != nullptr)
      lua_pushstring(L, display);
   else
      lua_pushnil(L);
   lua_pushboolean(L, sp_required(o->slot.spid));
   lua_pushboolean(L, sp_exclusive(o->slot.spid));
   return 5;
}

static int outfitL_limit(lua_State* L) {
   const Outfit* o = outfitL_self(L);
   // An empty limit returns no value, which Lua sees as nil.
   if (o->limit.empty())
      return 0;
   lua_pushstring(L, o->limit.c_str());
   return 1;
}

static int outfitL_icon(lua_State* L) {
   // A duplicate of the stored texture is pushed. If gl_dupTexture gives null, nothing is
   // returned.
   glTexture* share = gl_dupTexture(outfitL_self(L)->gfx_store);
   if (share == nullptr)
      return 0;
   lua_pushtex(L, share);
   return 1;
}

static int outfitL_price(lua_State* L) {
   lua_pushnumber(L, static_cast<lua_Number>(outfitL_self(L)->price));
   return 1;
}

static int outfitL_ammo(lua_State* L) {
   const Outfit* o = outfitL_self(L);
   const Outfit* a = nullptr;
   // Launchers give their ammunition and fighter bays their fighter outfit. Other outfits, or a
   // missing ammo pointer, give nil.
   if (outfit_isLauncher(o))
      a = o->u.lau.ammo;
   else if (outfit_isFighterBay(o))
      a = o->u.bay.ammo;
   if (a == nullptr)
      lua_pushnil(L);
   else
      lua_pushoutfit(L, a);
   return 1;
}

static int outfitL_description(lua_State* L) {
   lua_pushstring(L, outfitL_self(L)->description.c_str());
   return 1;
}

static int outfitL_rarity(lua_State* L) {
   lua_pushnumber(L, outfitL_self(L)->rarity);
   return 1;
}

static int outfitL_unique(lua_State* L) {
   lua_pushboolean(L, (outfitL_self(L)->properties & OUTFIT_PROP_UNIQUE) != 0);
   return 1;
}

static int outfitL_shipstat(lua_State* L) {
   const Outfit* o = outfitL_self(L);
   const char* name = luaL_optstring(L, 2, nullptr);
   int internal = lua_toboolean(L, 3);
   // The stats start from the reset values with only the outfit's own list applied. The optional
   // name (null when absent) and the internal flag go on to ss_statsGetLua, which supplies the
   // result.
   ShipStats ss;
   ss_statsReset(&ss);
   ss_statsModFromList(&ss, o->stats);
   ss_statsGetLua(L, &ss, name, internal);
   return 1;
}

// Half the sum of a damage type's shield and armour multipliers; 0 for an invalid
// type (after its warning).
static double outfit_damageMean(int type) {
   // A damage of 1 of the given type makes ds and da come out as that type's shield and armour
   // multipliers; for example, 0.8 and 1.2 give a mean of 1.0.
   Damage unit;
   unit.type = type;
   unit.damage = 1.;
   double ds = 0., da = 0.;
   dtype_calcDamage(&ds, &da, 1., nullptr, &unit, nullptr);
   return (ds + da) / 2.;
}

// Damage, disable and energy per second and the range of a weapon, modified by a
// pilot's statistics when one is given; the lock-on time as a fifth value for
// launchers. Nothing for other outfits.
static int outfitL_weapstats(lua_State* L) {
   const Outfit* o = outfitL_self(L);
   ShipStats ss;
   ss_statsReset(&ss); // all modifiers neutral
   // Only a pilot in argument 2 replaces the neutral stats; any other value there is ignored. An
   // invalid pilot still raises an error, even for a non-weapon outfit, because this check comes
   // first.
   if (vlua_isudata(L, 2, "pilot")) {
      const Pilot* p = luaL_validpilot(L, 2);
      ss = p->stats;
   }
   if (o->slot.type != OUTFIT_SLOT_WEAPON)
      return 0;

   // Turrets use the turret modifiers and every other weapon uses the forward ones.
   int turret = outfit_isTurret(o);
   double mod_rate = turret ? ss.tur_firerate : ss.fwd_firerate;
   double mod_damage = turret ? ss.tur_damage : ss.fwd_damage;
   double mod_energy = turret ? ss.tur_energy : ss.fwd_energy;

   if (outfit_isBolt(o)) {
      const OutfitBoltData& b = o->u.blt;
      // s is shots per second. For example, a delay of 0.5 with a rate modifier of 1 gives 2. With
      // damage 10, mean 1 and damage modifier 1, that is 20 damage per second. A negative energy
      // cost counts as 0.
      double s = mod_rate / b.delay;
      double m = outfit_damageMean(b.dmg.type);
      lua_pushnumber(L, b.dmg.damage * m * s * mod_damage);
      lua_pushnumber(L, b.dmg.disable * m * s * mod_damage);
      lua_pushnumber(L, std::max(b.energy, 0.) * s * mod_energy);
      lua_pushnumber(L, outfit_range(o));
      return 4;
   }
   if (outfit_isLauncher(o)) {
      const Outfit* a = o->u.lau.ammo;
      const Damage* dmg = nullptr;
      if (a != nullptr) {
         if (outfit_isBolt(a))
            dmg = &a->u.blt.dmg;
         else if (outfit_isBeam(a))
            dmg = &a->u.bem.dmg;
         else if (outfit_isAmmo(a))
            dmg = &a->u.amm.dmg;
      }
      if (dmg == nullptr)
         return 0;
      // Launchers use the launch modifiers instead of the turret or forward ones. Their damage
      // comes from the ammunition, whether it is a bolt, beam or ammo kind, and their energy is
      // always reported as 0.
      double s = ss.launch_rate / o->u.lau.delay;
      double m = outfit_damageMean(dmg->type);
      lua_pushnumber(L, dmg->damage * m * s * ss.launch_damage);
      lua_pushnumber(L, dmg->disable * m * s * ss.launch_damage);
      lua_pushnumber(L, 0.);
      lua_pushnumber(L, outfit_range(o));
      lua_pushnumber(L, o->u.lau.lockon);
      return 5;
   }
   if (outfit_isBeam(o)) {
      const OutfitBeamData& b = o->u.bem;
      // Unlike bolts and launchers, which get 0 from outfit_damageMean for a bad type, a beam with
      // an out-of-range type raises an error.
      if (b.dmg.type < 0 || b.dmg.type >= dtype_count())
         return luaL_error(L, "%s", _("Outfit has invalid damage type."));
      double duration = outfit_duration(o);
      // d is the fraction of time the beam is on. For example, a duration of 3 and a delay of 1 at
      // rate 1 give 3/4 = 0.75, so damage 20 becomes 15 per second at mean 1.
      double d = duration / (b.delay / mod_rate + duration);
      double m = outfit_damageMean(b.dmg.type);
      lua_pushnumber(L, b.dmg.damage * m * d * mod_damage);
      lua_pushnumber(L, b.dmg.disable * m * d * mod_damage);
      lua_pushnumber(L, mod_energy * d * b.energy);
      lua_pushnumber(L, outfit_range(o));
      return 4;
   }
   // Weapon outfits that are none of bolt, launcher or beam return nothing.
   return 0;
}

// Each of these helpers sets one field of the table on top of the stack, so that table must be at
// -1 when they are called.
static void setNumber(lua_State* L, const char* key, double v) {
   lua_pushnumber(L, v);
   lua_setfield(L, -2, key);
}

static void setInteger(lua_State* L, const char* key, int v) {
   lua_pushinteger(L, v);
   lua_setfield(L, -2, key);
}

static void setBool(lua_State* L, const char* key, int v) {
   lua_pushboolean(L, v);
   lua_setfield(L, -2, key);
}

// Adds the penetration, damage and disable keys of a damage record to the table.
static void setDamage(lua_State* L, const Damage& d) {
   setNumber(L, "penetration", d.penetration);
   setNumber(L, "damage", d.damage);
   setNumber(L, "disable", d.disable);
}

// The values particular to the outfit's kind. A launcher without ammunition or a
// bay without a fighter leaves out the keys that would come from them.
static int outfitL_specificstats(lua_State* L) {
   const Outfit* o = outfitL_self(L);
   lua_newtable(L);
   // Types without a case here give an empty table.
   switch (o->type) {
      case OUTFIT_TYPE_BOLT:
      case OUTFIT_TYPE_TURRET_BOLT: {
         const OutfitBoltData& b = o->u.blt;
         // isturret is set only when true, so an absent key means false.
         if (outfit_isTurret(o))
            setBool(L, "isturret", 1);
         setNumber(L, "delay", b.delay);
         setNumber(L, "speed", b.speed);
         setNumber(L, "range", b.range);
         setNumber(L, "falloff", b.falloff);
         setNumber(L, "energy", b.energy);
         setNumber(L, "heatup", b.heatup);
         setNumber(L, "heat", b.heat);
         setNumber(L, "rdr_range", b.rdr_range);
         setNumber(L, "rdr_range_max", b.rdr_range_max);
         setNumber(L, "swivel", b.swivel);
         setDamage(L, b.dmg);
         break;
      }
      case OUTFIT_TYPE_BEAM:
      case OUTFIT_TYPE_TURRET_BEAM: {
         const OutfitBeamData& b = o->u.bem;
         if (outfit_isTurret(o))
            setBool(L, "isturret", 1);
         setNumber(L, "delay", b.delay);
         setNumber(L, "warmup", b.warmup);
         setNumber(L, "duration", b.duration);
         setNumber(L, "min_duration", b.min_duration);
         setNumber(L, "range", b.range);
         setNumber(L, "turn", b.turn);
         setNumber(L, "energy", b.energy);
         setNumber(L, "heatup", b.heatup);
         setNumber(L, "heat", b.heat);
         setDamage(L, b.dmg);
         break;
      }
      case OUTFIT_TYPE_LAUNCHER:
      case OUTFIT_TYPE_TURRET_LAUNCHER: {
         const OutfitLauncherData& l = o->u.lau;
         if (outfit_isTurret(o))
            setBool(L, "isturret", 1);
         setNumber(L, "delay", l.delay);
         setInteger(L, "amount", l.amount);
         setNumber(L, "reload_time", l.reload_time);
         setNumber(L, "lockon", l.lockon);
         setNumber(L, "rdr_range", l.rdr_range);
         setNumber(L, "rdr_range_max", l.rdr_range_max);
         setNumber(L, "arc", l.arc);
         setNumber(L, "swivel", l.swivel);
         // These keys come only from ammunition of the ammo kind. The launcher itself sets no
         // speed, turn, thrust or energy.
         if (l.ammo != nullptr && outfit_isAmmo(l.ammo)) {
            const OutfitAmmoData& a = l.ammo->u.amm;
            setNumber(L, "speed", a.speed);
            setNumber(L, "turn", a.turn);
            setNumber(L, "thrust", a.thrust);
            setNumber(L, "energy", a.energy);
            setBool(L, "seek", a.ai != AMMO_AI_UNGUIDED);
            setBool(L, "smart", a.ai == AMMO_AI_SMART);
            setDamage(L, a.dmg);
         }
         break;
      }
      case OUTFIT_TYPE_FIGHTER_BAY: {
         const OutfitFighterBayData& b = o->u.bay;
         // The ship key is set only when ship_get finds the fighter's ship name.
         if (b.ammo != nullptr && outfit_isFighter(b.ammo)) {
            const Ship* s = ship_get(b.ammo->u.fig.ship.c_str());
            if (s != nullptr) {
               lua_pushship(L, s);
               lua_setfield(L, -2, "ship");
            }
         }
         setNumber(L, "delay", b.delay);
         setInteger(L, "amount", b.amount);
         setNumber(L, "reload_time", b.reload_time);
         break;
      }
      case OUTFIT_TYPE_AFTERBURNER: {
         const OutfitAfterburnerData& a = o->u.afb;
         setNumber(L, "thrust", a.thrust);
         setNumber(L, "speed", a.speed);
         setNumber(L, "energy", a.energy);
         setNumber(L, "mass_limit", a.mass_limit);
         setNumber(L, "heatup", a.heatup);
         setNumber(L, "heat", a.heat);
         setNumber(L, "heat_cap", a.heat_cap);
         setNumber(L, "heat_base", a.heat_base);
         break;
      }
      default:
         break;
   }
   return 1;
}

const luaL_Reg outfitL_methods[] = {
   {"__tostring", outfitL_name},
   {"__eq", outfitL_eq},
   {"get", outfitL_get},
   {"getAll", outfitL_getAll},
   {"name", outfitL_name},
   {"nameRaw", outfitL_nameRaw},
   {"type", outfitL_type},
   {"typeBroad", outfitL_typeBroad},
   {"cpu", outfitL_cpu},
   {"mass", outfitL_mass},
   {"slot", outfitL_slot},
   {"limit", outfitL_limit},
   {"icon", outfitL_icon},
   {"price", outfitL_price},
   {"ammo", outfitL_ammo},
   {"description", outfitL_description},
   {"rarity", outfitL_rarity},
   {"unique", outfitL_unique},
   {"shipstat", outfitL_shipstat},
   {"weapstats", outfitL_weapstats},
   {"specificstats", outfitL_specificstats},
   {nullptr, nullptr},
};
