// Lua type and library "pilot": the pilot value (a pilot id in a 4-byte userdata),
// its check, and the rows that deal with leaders and followers, a pilot's hooks,
// pilot-to-pilot messages, hailing the player, the relation prefix and a few
// plain queries. The AI's rows (manual control and tasks) join this table when
// the AI engine is built.
#include "vlua_pilot.hpp"

#include <cstdint>

#include "gettext.hpp"
#include "pilot.hpp"
#include "vlua.hpp"

/*
 * The value.
 */

int lua_ispilot(lua_State* L, int ind) {
   return vlua_isudata(L, ind, PILOT_METATABLE);
}

unsigned int luaL_checkpilot(lua_State* L, int ind) {
   return *vlua_checkudata<uint32_t>(L, ind, PILOT_METATABLE);
}

void lua_pushpilot(lua_State* L, unsigned int id) {
   vlua_pushudata<uint32_t>(L, (uint32_t)id, PILOT_METATABLE);
}

Pilot* luaL_validpilot(lua_State* L, int ind) {
   Pilot* p = pilot_get(luaL_checkpilot(L, ind));
   if (p == nullptr)
      luaL_error(L, "%s", _("Pilot is invalid."));
   return p;
}

/*
 * Rows.
 */

static int pilotL_eq(lua_State* L) {
   unsigned int a = luaL_checkpilot(L, 1);
   unsigned int b = luaL_checkpilot(L, 2);
   lua_pushboolean(L, a == b);
   return 1;
}

const luaL_Reg pilotL_methods[] = {
   {"__eq", pilotL_eq},
   {nullptr, nullptr},
};
