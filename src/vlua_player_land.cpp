// Rows of the Lua player module that move the player between places and
// screens: landing and take-off requests, forbidden landing, the landing
// window's tab, closing the comm window and ending a boarding, teleporting,
// cinematics, screenshots and the overlay messages.
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "array.hpp"
#include "board.hpp"
#include "colour.hpp"
#include "comm.hpp"
#include "conf.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "toolkit.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_target.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_colour.hpp"
#include "vlua_planet.hpp"
#include "vlua_player_rows.hpp"
#include "vlua_system.hpp"
#include "spatial_grid.hpp"

int playerL_isLanded(lua_State* L) {
   lua_pushboolean(L, landed);
   return 1;
}

int playerL_takeoff(lua_State* L) {
   VLUA_CHECKRW(L);
   if (!landed)
      return luaL_error(L, "%s", _("Player must be landed to force takeoff."));
   land_takeoff = 1;
   return 0;
}

// Puts the player into another system as a jump would, but without the jump:
// no hyperspace, autonav or targets carry over, and the star map starts again
// on the new system.
static void playerL_enterSystem(const char* sysname) {
   Pilot* p = player.p;
   for (int f : {PILOT_HYP_PREP, PILOT_HYP_BRAKE, PILOT_HYP_BEGIN, PILOT_HYPERSPACE})
      pilot_rmFlag(p, f);
   player_acc = 0.;
   player_autonavEnd();
   if (cur_system != nullptr)
      for (int i = 0; i < array_size(cur_system->planets); i++) {
         gl_freeTexture(cur_system->planets[i]->space_image);
         cur_system->planets[i]->space_image = nullptr;
      }
   player_targetHyperspaceSet(-1);
   player_targetPlanetSet(-1, 0);
   player_targetAsteroidSet(-1, -1);
   player_targetSet(PLAYER_ID);
   space_init(sysname);
   // The star map: nothing selected becomes the current system, then the end
   // of the planned route (or the current system again) is selected.
   if (map_selected < 0)
      map_selectCur();
   int n = array_size(map_path);
   map_select(n > 0 ? map_path[n - 1] : nullptr, 0);
}

int playerL_land(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   Planet* pnt = luaL_validplanet(L, 1);
   const char* sysname = planet_getSystem(pnt->name.c_str());
   if (sysname == nullptr)
      return luaL_error(L, _("Planet '%s' is not in a system!"), pnt->name.c_str());
   if (cur_system == nullptr || cur_system->name != sysname) {
      playerL_enterSystem(sysname);
      player.p->solid.pos = pnt->pos;
      sgrid_pilotPlaced();
   }
   space_landQueuePlanet = pnt;
   return 0;
}

int playerL_allowLand(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_gettop(L) == 0 || lua_toboolean(L, 1)) {
      player_rmFlag(PF_NO_LAND);
      return 0;
   }
   player_setFlag(PF_NO_LAND);
   player_message_noland =
      lua_isstring(L, 2) ? lua_tostring(L, 2) : _("You are not allowed to land at this moment.");
   return 0;
}

int playerL_landWindow(lua_State* L) {
   VLUA_CHECKRW(L);
   if (!landed)
      return luaL_error(L, "%s", _("Must be landed to set the active land window."));
   static const char* const names[LAND_NUMWINDOWS] = {
      "main", "bar", "missions", "outfits", "shipyard", "equipment", "commodity",
   };
   const char* name = luaL_checkstring(L, 1);
   int win = -1;
   for (int i = 0; i < LAND_NUMWINDOWS; i++)
      if (strcasecmp(name, names[i]) == 0)
         win = i;
   if (win < 0)
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   int pos = land_windowsMap[win];
   if (pos < 0) {
      lua_pushboolean(L, 0);
      return 1;
   }
   // Making the tab active runs the change handler once: its hooks run once.
   window_tabWinSetActive(land_wid, "tabLand", pos);
   lua_pushboolean(L, 1);
   return 1;
}

int playerL_commclose(lua_State* L) {
   VLUA_CHECKRW(L);
   comm_queueClose();
   return 0;
}

int playerL_unboard(lua_State* L) {
   VLUA_CHECKRW(L);
   board_stopboard = 1;
   return 0;
}

// A system hook stack of the teleport: at once, or after the game step when one runs.
static void playerL_teleportHook(const char* stack) {
   hooks_run(stack);
}

int playerL_teleport(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   // 1. Places a teleport cannot leave.
   if (landed)
      return luaL_error(L, "%s", _("Can not teleport the player while landed!"));
   if (comm_isOpen() && !comm_commClose)
      return luaL_error(L, "%s", _("Can not teleport the player while the comm is open!"));
   if (board_boarded)
      return luaL_error(L, "%s", _("Can not teleport the player while they are boarded!"));

   // 2.-3. The destination. A name that matches a system in any letter case
   // goes to that system under its own name.
   std::string sysname;
   Planet* pnt = nullptr;
   if (lua_issystem(L, 1))
      sysname = luaL_validsystem(L, 1)->name;
   else if (lua_isplanet(L, 1) || lua_type(L, 1) == LUA_TSTRING) {
      if (lua_type(L, 1) == LUA_TSTRING) {
         const char* name = lua_tostring(L, 1);
         for (int i = 0; i < array_size(systems_stack); i++)
            if (!systems_stack[i].name.empty() && strcasecmp(systems_stack[i].name.c_str(), name) == 0) {
               sysname = systems_stack[i].name;
               break;
            }
         if (sysname.empty()) {
            pnt = planet_get(name);
            if (pnt == nullptr)
               return luaL_error(L, _("'%s' is not a valid teleportation target."), name);
         }
      } else
         pnt = luaL_validplanet(L, 1);
      if (pnt != nullptr) {
         const char* s = planet_getSystem(pnt->name.c_str());
         if (s == nullptr)
            return luaL_error(L, _("Planet '%s' does not belong to a system."), pnt->name.c_str());
         sysname = s;
      }
   } else
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   if (system_get(sysname.c_str()) == nullptr)
      return luaL_error(L, _("System '%s' does not exist."), sysname.c_str());

   // 4.-6. Out of the old system and into the new one, with the jump's hooks.
   playerL_teleportHook("jumpout");
   playerL_enterSystem(sysname.c_str());
   playerL_teleportHook("jumpin");
   playerL_teleportHook("enter");
   // 7. What entering a system starts.
   events_trigger(EVENT_TRIGGER_ENTER);
   missions_run(MIS_AVAIL_SPACE, -1, nullptr, nullptr);
   // 8.
   if (pnt != nullptr && player.p != nullptr) {
      player.p->solid.pos = pnt->pos;
      sgrid_pilotPlaced();
   }
   return 0;
}

int playerL_cinematics(lua_State* L) {
   VLUA_CHECKRW(L);
   int on = (lua_gettop(L) == 0) ? 1 : lua_toboolean(L, 1);
   const char* abort_msg = nullptr;
   int keep_gui = 0, no2x = 0;
   if (lua_gettop(L) >= 2) {
      if (!lua_istable(L, 2))
         return luaL_error(L, "%s", _("Second parameter to cinematics should be a table of options or omitted!"));
      lua_getfield(L, 2, "abort");
      if (lua_isstring(L, -1))
         abort_msg = lua_tostring(L, -1); // stays on the stack while used
      lua_getfield(L, 2, "gui");
      keep_gui = lua_toboolean(L, -1);
      lua_getfield(L, 2, "no2x");
      no2x = lua_toboolean(L, -1);
      lua_pop(L, 2);
   }

   if (on) {
      player_setFlag(PF_CINEMATICS);
      player_autonavAbort(abort_msg, 1);
      if (ovr_open)
         ovr_setOpen(0);
      player.speed = 1.;
      dt_mod = 1.;
      if (!sound_disabled)
         sound_setSpeed(1.);
      if (!keep_gui) {
         player_setFlag(PF_CINEMATICS_NO_GUI);
         gl_view_x = gl_view_y = 0;
         gl_view_w = gl_screen.scaled_w;
         gl_view_h = gl_screen.scaled_h;
         gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
      }
      if (no2x)
         player_setFlag(PF_CINEMATICS_NO_SPEEDUP);
   } else {
      player_rmFlag(PF_CINEMATICS);
      player_rmFlag(PF_CINEMATICS_NO_GUI);
      player_rmFlag(PF_CINEMATICS_NO_SPEEDUP);
      double mod = conf.dt_mod;
      if (player.p != nullptr && player.p->ship != nullptr)
         mod *= player.p->stats.time_mod * player.p->ship->time_mod;
      dt_mod = mod * player.speed;
      if (!sound_disabled)
         sound_setSpeed(player.speed);
      if (!gui_loaded.empty())
         gui_load(player_guiChoice());
   }
   return 0;
}

int playerL_damageSPFX(lua_State* L) {
   (void)L;
   return 0;
}

int playerL_screenshot(lua_State* L) {
   (void)L;
   player_screenshot();
   return 0;
}

int playerL_omsgAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   const char* text = luaL_checkstring(L, 1);
   double duration = luaL_checknumber(L, 2);
   if (!std::isfinite(duration)) // a NaN would never run out
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   // Each size gets a font of its own: only sizes a screen can show are taken.
   double size = luaL_optnumber(L, 3, 16.);
   if (!std::isfinite(size))
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   int fontsize = (int)std::fmax(6., std::fmin(128., size));
   const glColour* col = &cWhite;
   if (!lua_isnoneornil(L, 4))
      col = luaL_checkcolour(L, 4);
   lua_pushnumber(L, omsg_add(text, duration, fontsize, col));
   return 1;
}

int playerL_omsgChange(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   const unsigned int id = (unsigned int)vlua_checkId(L, 1, 0, UINT_MAX, "Overlay message");
   const char* text = luaL_checkstring(L, 2);
   double duration = luaL_checknumber(L, 3);
   if (!std::isfinite(duration))
      return luaL_error(L, "Invalid parameter for %s.", __func__);
   lua_pushboolean(L, omsg_change(id, text, duration));
   return 1;
}

int playerL_omsgRm(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   omsg_rm((unsigned int)vlua_checkId(L, 1, 0, UINT_MAX, "Overlay message"));
   return 0;
}
