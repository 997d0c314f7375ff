// Lua library "commodity". Records of the catalogue and mission-made ones live
// until exit, so a value holds the record's address and never goes stale.
#include "vlua_commodity.hpp"

#include "array.hpp"
#include "commodity.hpp"
#include "economy.hpp"
#include "gettext.hpp"
#include "space.hpp"
#include "vlua.hpp"
#include "vlua_planet.hpp"
#include "vlua_time.hpp"
#include "vtime.hpp"

// True only for a userdata carrying the "commodity" metatable. A commodity name given as a string
// is not counted, although luaL_validcommodity accepts it.
int lua_iscommodity(lua_State* L, int ind) {
   return vlua_isudata(L, ind, COMMODITY_METATABLE);
}

void lua_pushcommodity(lua_State* L, Commodity* commodity) {
   vlua_pushudata<Commodity*>(L, commodity, COMMODITY_METATABLE);
}

// This resolves an argument in two ways: a handle is unwrapped to its stored record address, and a
// string or number is looked up by name. Any other type raises the standard type error, so the
// nullptr return after it is never reached by a caller.
Commodity* luaL_validcommodity(lua_State* L, int ind) {
   if (lua_iscommodity(L, ind))
      return *static_cast<Commodity**>(lua_touserdata(L, ind));
   if (lua_type(L, ind) != LUA_TSTRING && lua_type(L, ind) != LUA_TNUMBER) {
      luaL_typerror(L, ind, COMMODITY_METATABLE);
      return nullptr;
   }
   // lua_tostring turns a number argument into its string form, so 5 is looked up as the name "5".
   Commodity* com = commodity_get(lua_tostring(L, ind));
   if (com == nullptr)
      luaL_error(L, "%s", _("Commodity is invalid."));
   return com;
}

// Two handles compare equal when they point at the same record, even though each push makes a
// separate userdata.
static int commodityL_eq(lua_State* L) {
   Commodity* a = *vlua_checkudata<Commodity*>(L, 1, COMMODITY_METATABLE);
   Commodity* b = *vlua_checkudata<Commodity*>(L, 2, COMMODITY_METATABLE);
   lua_pushboolean(L, a == b);
   return 1;
}

static int commodityL_get(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   Commodity* com = commodity_get(name);
   if (com == nullptr)
      return luaL_error(L, _("Commodity '%s' not found!"), name);
   lua_pushcommodity(L, com);
   return 1;
}

// k counts separately from i, so the result has no holes. For example, if only entries 0 and 2 are
// standard, the table is {[1]=entry 0, [2]=entry 2}.
static int commodityL_getStandard(lua_State* L) {
   lua_newtable(L);
   int k = 1;
   for (int i = 0; i < array_size(commodity_stack); i++) {
      if (!commodity_stack[i].standard)
         continue;
      lua_pushcommodity(L, &commodity_stack[i]);
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int commodityL_name(lua_State* L) {
   // This returns the translated name and also serves as __tostring; nameRaw returns the
   // untranslated stored name.
   lua_pushstring(L, _(luaL_validcommodity(L, 1)->name.c_str()));
   return 1;
}

static int commodityL_nameRaw(lua_State* L) {
   lua_pushstring(L, luaL_validcommodity(L, 1)->name.c_str());
   return 1;
}

static int commodityL_price(lua_State* L) {
   lua_pushnumber(L, luaL_validcommodity(L, 1)->price);
   return 1;
}

// Prices are kept per planet of a system: a planet in no system has none.
static int commodity_pushPrice(lua_State* L, vtime_t t) {
   // The commodity and the planet are both validated before the system lookups, so a bad argument
   // is reported ahead of a planet with no system.
   Commodity* c = luaL_validcommodity(L, 1);
   Planet* p = luaL_validplanet(L, 2);
   const char* sysname = planet_getSystem(p->name.c_str());
   if (sysname == nullptr)
      return luaL_error(L, _("Planet '%s' does not belong to a system."), p->name.c_str());
   if (system_get(sysname) == nullptr)
      return luaL_error(L, _("Planet '%s' can not find its system '%s'."), p->name.c_str(), sysname);
   lua_pushnumber(L, (double)economy_getPriceAtTime(c, p, t));
   return 1;
}

// priceAt uses the current game time velk_time, while priceAtTime takes its time from argument 3.
static int commodityL_priceAt(lua_State* L) {
   return commodity_pushPrice(L, velk_time);
}

static int commodityL_priceAtTime(lua_State* L) {
   vtime_t t = *luaL_checktime(L, 3);
   return commodity_pushPrice(L, t);
}

const luaL_Reg commodityL_methods[] = {
   {"__tostring", commodityL_name},
   {"__eq", commodityL_eq},
   {"get", commodityL_get},
   {"getStandard", commodityL_getStandard},
   {"name", commodityL_name},
   {"nameRaw", commodityL_nameRaw},
   {"price", commodityL_price},
   {"priceAt", commodityL_priceAt},
   {"priceAtTime", commodityL_priceAtTime},
   {nullptr, nullptr},
};
