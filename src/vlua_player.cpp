// Lua module "player". See vlua_player.hpp. Only the rows the flight GUI
// reads are here so far.
#include "vlua_player.hpp"

#include <cmath>

#include "commodity.hpp"
#include "gui.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_pilot.hpp"
#include "vlua_vec2.hpp"

static int playerL_getname(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushstring(L, player.name.c_str());
   return 1;
}

static int playerL_shipname(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushstring(L, player.p->name.c_str());
   return 1;
}

static int playerL_getPosition(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushvector(L, player.p->solid.pos);
   return 1;
}

static int playerL_getPilot(lua_State* L) {
   lua_pushpilot(L, PLAYER_ID);
   return 1;
}

static int playerL_credits(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushnumber(L, (double)player.p->credits);
   if (lua_isnoneornil(L, 1))
      return 1;
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, player.p->credits, (int)luaL_checknumber(L, 1));
   lua_pushstring(L, buf);
   return 2;
}

static int playerL_msg(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* s = luaL_checkstring(L, 1);
   if (player.p == nullptr)
      return 0;
   player_messageRaw(s);
   return 0;
}

static int playerL_fuel(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushnumber(L, player.p->fuel);
   lua_pushnumber(L, player.p->fuel_consumption);
   return 2;
}

static int playerL_jumps(lua_State* L) {
   if (player.p == nullptr || player.p->fuel_consumption == 0.)
      return 0;
   double j = std::trunc(player.p->fuel / player.p->fuel_consumption);
   if (j == -1.)
      return 0;
   lua_pushnumber(L, j);
   return 1;
}

static int playerL_autonav(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushboolean(L, player_isFlag(PF_AUTONAV));
   return 1;
}

static int playerL_dt_mod(lua_State* L) {
   lua_pushnumber(L, dt_mod);
   return 1;
}

const luaL_Reg playerL_methods[] = {
   {"name", playerL_getname},   {"ship", playerL_shipname},     {"pos", playerL_getPosition},
   {"pilot", playerL_getPilot}, {"credits", playerL_credits},   {"msg", playerL_msg},
   {"fuel", playerL_fuel},      {"jumps", playerL_jumps},       {"autonav", playerL_autonav},
   {"dt_mod", playerL_dt_mod},  {nullptr, nullptr},
};
