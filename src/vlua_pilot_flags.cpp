// Rows of the Lua pilot module that set a pilot's flags, move and turn it,
// set its temperature, energy and faction, and make it speak.
#include <algorithm>
#include <cmath>

#include "array.hpp"
#include "camera.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "pilot.hpp"
#include "spatial_grid.hpp"
#include "pilot_ew.hpp"
#include "player.hpp"
#include "vlua.hpp"
#include "vlua_faction.hpp"
#include "vlua_pilot.hpp"
#include "vlua_pilot_rows.hpp"
#include "vlua_vec2.hpp"

// The shared body of the plain flag setters: absent or nil sets the flag, any
// other value by its truth. Read-only refusals name this function for all of them.
static int pilotL_setFlagWrapper(lua_State* L, int flag) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   int state = lua_isnoneornil(L, 2) ? 1 : lua_toboolean(L, 2);
   p->flags[flag] = state ? 1 : 0;
   if (flag == PILOT_VISIBLE || flag == PILOT_VISPLAYER)
      pilot_seenChanged();
   return 0;
}

#define PILOTL_FLAG_SETTER(fn, flag) \
   int fn(lua_State* L) { return pilotL_setFlagWrapper(L, flag); }
PILOTL_FLAG_SETTER(pilotL_setNoDeath, PILOT_NODEATH)
PILOTL_FLAG_SETTER(pilotL_setInvincible, PILOT_INVINCIBLE)
PILOTL_FLAG_SETTER(pilotL_setInvincPlayer, PILOT_INVINC_PLAYER)
PILOTL_FLAG_SETTER(pilotL_setHide, PILOT_HIDE)
PILOTL_FLAG_SETTER(pilotL_setInvisible, PILOT_INVISIBLE)
PILOTL_FLAG_SETTER(pilotL_setNoRender, PILOT_NORENDER)
PILOTL_FLAG_SETTER(pilotL_setVisplayer, PILOT_VISPLAYER)
PILOTL_FLAG_SETTER(pilotL_setVisible, PILOT_VISIBLE)
PILOTL_FLAG_SETTER(pilotL_setHilight, PILOT_HILIGHT)
PILOTL_FLAG_SETTER(pilotL_setActiveBoard, PILOT_BOARDABLE)
PILOTL_FLAG_SETTER(pilotL_setNoJump, PILOT_NOJUMP)
PILOTL_FLAG_SETTER(pilotL_setNoLand, PILOT_NOLAND)
PILOTL_FLAG_SETTER(pilotL_setNoClear, PILOT_NOCLEAR)
#undef PILOTL_FLAG_SETTER

// Absent sets the flag; nil clears it.
static void pilotL_setOrClear(lua_State* L, Pilot* p, int flag) {
   int state = lua_isnone(L, 2) ? 1 : lua_toboolean(L, 2);
   p->flags[flag] = state ? 1 : 0;
}

int pilotL_setNoBoard(lua_State* L) {
   VLUA_CHECKRW(L);
   pilotL_setOrClear(L, luaL_validpilot(L, 1), PILOT_NOBOARD);
   return 0;
}

int pilotL_setNoDisable(lua_State* L) {
   VLUA_CHECKRW(L);
   pilotL_setOrClear(L, luaL_validpilot(L, 1), PILOT_NODISABLE);
   return 0;
}

// Places and speeds a pilot may be given: finite and far inside what the
// physics squares without overflowing (no system is a billion units wide).
static const vec2* pilotL_checkKinematic(lua_State* L, int ind, const char* func) {
   const vec2* v = luaL_checkvector(L, ind);
   const double lim = 1e9;
   if (!(std::fabs(v->x) <= lim && std::fabs(v->y) <= lim)) // NaN fails too
      luaL_error(L, _("Invalid parameter for %s."), func);
   return v;
}

int pilotL_setPosition(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   const vec2* v = pilotL_checkKinematic(L, 2, "pilotL_setPosition");
   // A break in the trails: no streak across the jump.
   pilot_sample_trails(p, 1);
   p->solid.pos = *v;
   sgrid_pilotPlaced();
   if (pilot_isPlayer(p))
      cam_update(0.);
   return 0;
}

int pilotL_setVelocity(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   p->solid.vel = *pilotL_checkKinematic(L, 2, "pilotL_setVelocity");
   return 0;
}

int pilotL_setDir(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   float a = (float)(luaL_checknumber(L, 2) * M_PI / 180.);
   const float tau = (float)(2. * M_PI);
   float d = std::fmod(a, tau);
   if (d < 0.f)
      d += tau;
   p->solid.dir = d;
   return 0;
}

int pilotL_setTemp(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   double T = std::max(luaL_checknumber(L, 2), 250.);
   int noslots = lua_toboolean(L, 3);
   p->heat_T = T;
   if (!noslots)
      for (int i = 0; i < array_size(p->outfits); i++)
         p->outfits[i]->heat_T = T;
   pilot_ewChanged(p);
   return 0;
}

int pilotL_setEnergy(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   double e = luaL_checknumber(L, 2);
   if (lua_toboolean(L, 3))
      p->energy = std::clamp(e, 0., std::max(p->energy_max, 0.));
   else
      p->energy = e / 100. * p->energy_max;
   return 0;
}

int pilotL_setFaction(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   p->faction = luaL_validfaction(L, 2);
   return 0;
}

int pilotL_broadcast(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   const char* msg = luaL_checkstring(L, 2);
   pilot_broadcast(p, msg, lua_toboolean(L, 3));
   return 0;
}

int pilotL_comm(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   unsigned int to = PLAYER_ID;
   const char* msg;
   int ignore_int;
   if (lua_type(L, 2) == LUA_TSTRING) {
      msg = lua_tostring(L, 2);
      ignore_int = lua_toboolean(L, 3);
   } else {
      unsigned int id = luaL_checkpilot(L, 2);
      msg = luaL_checkstring(L, 3);
      ignore_int = lua_toboolean(L, 4);
      if (id != 0) {
         if (pilot_get(id) == nullptr)
            return luaL_error(L, "%s", _("Pilot param 2 not found in pilot stack!"));
         to = id;
      }
   }
   // Only the player hears pilots speak.
   if (player.p == nullptr || to != PLAYER_ID)
      return 0;
   if (!ignore_int && pilot_inRangePilot(player.p, p) == 0)
      return 0;
   player_message(_("#%cComm %s>#0 \"%s\""), pilot_getFactionColourChar(p), p->name.c_str(), msg);
   p->comm_msg = msg;
   p->comm_msgTimer = 15.;
   p->comm_msgWidth = gl_printWidthRaw(nullptr, msg);
   return 0;
}
