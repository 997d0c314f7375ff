// Lua module "player": the player's identity, money, messages, saving
// permission, fuel, autonav and the mission and event queries, and the table
// of the whole module. Owned ships and outfits are in vlua_player_ships.cpp,
// landing, teleport, cinematics and overlay messages in vlua_player_land.cpp.
#include "vlua_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "array.hpp"
#include "commodity.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_pilot.hpp"
#include "vlua_player_rows.hpp"
#include "vlua_system.hpp"
#include "vlua_vec2.hpp"

// The most credits a pilot holds: 2^53, the largest amount a Lua number keeps exactly.
static const int64_t PLAYER_CREDITS_MAX = (int64_t)1 << 53;

/*
 * Identity and position.
 */
static int playerL_getname(lua_State* L) {
   // With no player pilot this and the other getters return no values, which Lua reads as nil. The
   // name pushed is the player's own; ship below gives the flown pilot's name.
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

// Pushes the fixed player id without checking player.p, so a pilot value is returned even when no
// player pilot exists.
static int playerL_getPilot(lua_State* L) {
   lua_pushpilot(L, PLAYER_ID);
   return 1;
}

/*
 * Money.
 */
static int playerL_pay(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   double amount = luaL_checknumber(L, 1);
   if (std::isnan(amount))
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   // Clamped while still a double, so that rounding and the conversion below
   // stay defined for any amount (1e300 included).
   const double lim = (double)PLAYER_CREDITS_MAX;
   amount = std::fmax(-lim, std::fmin(lim, amount));
   // Rounds half away from zero by adding the largest double below one half. Adding 0.5 would turn
   // 0.49999999999999994 into 1.0 and give 1; here it gives 0. For -2.7 the sum is -3.2, which
   // truncates to -3.
   int64_t m = (int64_t)std::trunc(amount + std::copysign(0.49999999999999994, amount));
   m = std::max(-PLAYER_CREDITS_MAX, std::min(PLAYER_CREDITS_MAX, m));

   // Credits saturate at both ends, provided they start within 0 to 2^53. With c = 2^53 - 10 and m
   // = 20, the room of 10 is at most m, so c becomes 2^53. With c = 100 and m = -150, -m >= c, so
   // c becomes 0 rather than -50.
   int64_t& c = player.p->credits;
   if (m > 0)
      c = (PLAYER_CREDITS_MAX - c <= m) ? PLAYER_CREDITS_MAX : c + m;
   else if (m < 0)
      c = (m == -PLAYER_CREDITS_MAX || -m >= c) ? 0 : c + m;

   // A true second argument suppresses the "pay" hook. The hook gets the rounded amount m, not the
   // change actually applied after saturation, and a reason string from argument 3 or nil; the
   // sentinel ends the parameter list.
   if (!lua_toboolean(L, 2)) {
      HookParam p[3];
      p[0].type = HOOK_PARAM_NUMBER;
      p[0].u.num = (double)m;
      if (lua_isstring(L, 3)) {
         p[1].type = HOOK_PARAM_STRING;
         p[1].u.str = lua_tostring(L, 3);
      } else
         p[1].type = HOOK_PARAM_NIL;
      p[2].type = HOOK_PARAM_SENTINEL;
      hooks_runParam("pay", p);
   }
   if (landed)
      land_updateTabs();
   return 0;
}

static int playerL_credits(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   // lua_isnumber also accepts a numeric string, so credits("2") returns the formatted text as
   // well. Decimals are truncated and bounded: 2.7 gives 2, 100 gives 30, -5 gives -1 and NaN
   // gives 0.
   int with_text = lua_isnumber(L, 1);
   double d = lua_tonumber(L, 1);
   lua_pushnumber(L, (double)player.p->credits);
   if (!with_text)
      return 1;
   // More decimals than a double has say nothing more; the bound keeps the
   // conversion defined.
   int decimals = std::isnan(d) ? 0 : (int)std::fmax(-1., std::fmin(30., d));
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, player.p->credits, decimals);
   lua_pushstring(L, buf);
   return 2;
}

/*
 * Messages and saving.
 */
static int playerL_msg(lua_State* L) {
   VLUA_CHECKRW(L);
   // The string is checked before the player test, so a missing text raises an error even with no
   // player pilot.
   const char* s = luaL_checkstring(L, 1);
   if (player.p == nullptr)
      return 0;
   player_messageRaw(s);
   return 0;
}

static int playerL_msgClear(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   gui_clearMessages();
   return 0;
}

static int playerL_allowSave(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   // Only a missing argument or a true value allows saving. An explicit nil is not "none", so
   // allowSave(nil) forbids saving just as allowSave(false) does.
   if (lua_isnone(L, 1) || lua_toboolean(L, 1))
      player_rmFlag(PF_NO_SAVE);
   else
      player_setFlag(PF_NO_SAVE);
   if (landed)
      land_updateTabs();
   return 0;
}

/*
 * Fuel.
 */
static int playerL_fuel(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   // Returns two values: the current fuel, then the fuel_consumption figure.
   lua_pushnumber(L, player.p->fuel);
   lua_pushnumber(L, player.p->fuel_consumption);
   return 2;
}

static int playerL_jumps(lua_State* L) {
   // Zero consumption returns nothing instead of dividing by zero. Otherwise the result is the
   // truncated quotient: 250 fuel at 100 per jump gives 2.
   if (player.p == nullptr || player.p->fuel_consumption == 0.)
      return 0;
   double j = std::trunc(player.p->fuel / player.p->fuel_consumption);
   if (j == -1.)
      return 0;
   lua_pushnumber(L, j);
   return 1;
}

static int playerL_refuel(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   Pilot* p = player.p;
   // With no argument the tank is filled to fuel_max. A number is added, and a negative one
   // drains. The clamp below bounds both cases: with 50 of 300, refuel(400) leaves 300 and
   // refuel(-80) leaves 0.
   if (lua_isnoneornil(L, 1))
      p->fuel = p->fuel_max;
   else {
      double n = luaL_checknumber(L, 1);
      // A NaN would stay in the tank past any clamp.
      if (std::isnan(n))
         return luaL_error(L, "Invalid parameter for %s.", __func__);
      p->fuel += n;
   }
   p->fuel = std::fmax(0., std::fmin(p->fuel_max, p->fuel));
   return 0;
}

/*
 * Autonav and game speed.
 */
static int playerL_autonav(lua_State* L) {
   if (player.p == nullptr)
      return 0;
   lua_pushboolean(L, player_isFlag(PF_AUTONAV));
   return 1;
}

static int playerL_autonavDest(lua_State* L) {
   // With no planned route this returns nothing. Otherwise it returns the route's final system and
   // the route length; a path of three systems gives the third one and 3.
   int n = array_size(map_path);
   if (n <= 0)
      return 0;
   lua_pushsystem(L, map_path[n - 1]->id);
   lua_pushnumber(L, n);
   return 2;
}

static int playerL_autonavAbort(lua_State* L) {
   const char* reason = luaL_optstring(L, 1, nullptr);
   player_autonavAbort(reason, 0);
   return 0;
}

static int playerL_autonavReset(lua_State* L) {
   // The hold time defaults to 0 and is written to the timer after the speed reset.
   double hold = luaL_optnumber(L, 1, 0.);
   player_autonavResetSpeed();
   player.autonav_timer = hold;
   return 0;
}

static int playerL_dt_mod(lua_State* L) {
   lua_pushnumber(L, dt_mod);
   return 1;
}

/*
 * Missions and events, by definition name.
 */
static int playerL_missionDef(lua_State* L, const char* name) {
   // Returns the index of the first definition whose name matches. An unknown name raises a Lua
   // error, which does not return, so callers never index mission_stack with a bad value.
   for (int i = 0; i < array_size(mission_stack); i++)
      if (mission_stack[i].name == name)
         return i;
   return luaL_error(L, _("Mission '%s' not found in stack"), name);
}

static int playerL_misnActive(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   // A running mission matches by the address of its definition; empty slots in player_missions
   // are skipped.
   const MissionDef* def = &mission_stack[playerL_missionDef(L, name)];
   int active = 0;
   for (const Mission* m : player_missions)
      if (m != nullptr && m->data == def)
         active = 1;
   lua_pushboolean(L, active);
   return 1;
}

// Linear membership test over an array-managed list of ids.
static int playerL_inList(const int* list, int id) {
   for (int i = 0; i < array_size(list); i++)
      if (list[i] == id)
         return 1;
   return 0;
}

static int playerL_misnDone(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   // missions_done holds mission_stack indices, so the looked-up index is searched for directly.
   lua_pushboolean(L, playerL_inList(missions_done, playerL_missionDef(L, name)));
   return 1;
}

static int playerL_eventDef(lua_State* L, const char* name) {
   // event_dataID returns a negative id for an unknown name, which is turned into a Lua error
   // here.
   int id = event_dataID(name);
   if (id < 0)
      return luaL_error(L, _("Event '%s' not found in stack"), name);
   return id;
}

static int playerL_evtActive(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   int id = playerL_eventDef(L, name);
   int active = 0;
   // An active event matches when its data id equals the definition's id.
   for (int i = 0; i < array_size(event_active); i++)
      if (event_active[i].data == id)
         active = 1;
   lua_pushboolean(L, active);
   return 1;
}

static int playerL_evtDone(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   lua_pushboolean(L, playerL_inList(events_done, playerL_eventDef(L, name)));
   return 1;
}

// The binding table, terminated by the nullptr pair. Rows from vlua_player_ships.cpp and
// vlua_player_land.cpp come through vlua_player_rows.hpp. Some Lua names differ from the C names:
// outfitAdd calls playerL_addOutfit and outfitRm calls playerL_rmOutfit.
const luaL_Reg playerL_methods[] = {
   // Identity, money, messages and state.
   {"name", playerL_getname},
   {"ship", playerL_shipname},
   {"pay", playerL_pay},
   {"credits", playerL_credits},
   {"msg", playerL_msg},
   {"msgClear", playerL_msgClear},
   {"allowSave", playerL_allowSave},
   {"pos", playerL_getPosition},
   {"pilot", playerL_getPilot},
   {"jumps", playerL_jumps},
   {"fuel", playerL_fuel},
   {"refuel", playerL_refuel},
   {"autonav", playerL_autonav},
   {"autonavDest", playerL_autonavDest},
   {"autonavAbort", playerL_autonavAbort},
   {"autonavReset", playerL_autonavReset},
   {"dt_mod", playerL_dt_mod},
   {"misnActive", playerL_misnActive},
   {"misnDone", playerL_misnDone},
   {"evtActive", playerL_evtActive},
   {"evtDone", playerL_evtDone},
   // Owned ships and outfits.
   {"ships", playerL_ships},
   {"shipOutfits", playerL_shipOutfits},
   {"shipOutfitAdd", playerL_shipOutfitAdd},
   {"shipOutfitRm", playerL_shipOutfitRm},
   {"outfits", playerL_outfits},
   {"numOutfit", playerL_numOutfit},
   {"outfitAdd", playerL_addOutfit},
   {"outfitRm", playerL_rmOutfit},
   {"addShip", playerL_addShip},
   {"swapShip", playerL_swapShip},
   // Landing, teleport, cinematics and overlay messages.
   {"isLanded", playerL_isLanded},
   {"takeoff", playerL_takeoff},
   {"land", playerL_land},
   {"allowLand", playerL_allowLand},
   {"landWindow", playerL_landWindow},
   {"commClose", playerL_commclose},
   {"unboard", playerL_unboard},
   {"teleport", playerL_teleport},
   {"cinematics", playerL_cinematics},
   {"damageSPFX", playerL_damageSPFX},
   {"screenshot", playerL_screenshot},
   {"omsgAdd", playerL_omsgAdd},
   {"omsgChange", playerL_omsgChange},
   {"omsgRm", playerL_omsgRm},
   {nullptr, nullptr},
};
