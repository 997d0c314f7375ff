// Lua module "gui". See vlua_gui.hpp.
#include "vlua_gui.hpp"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "dialogue.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "gui_osd.hpp"
#include "info.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "render.hpp"
#include "toolkit.hpp"

// Integer arguments are truncated toward zero, and held within the int's range
// (a cast of a number past it is undefined). NaN is refused naming func.
static int guiL_checkint(lua_State* L, int ind, const char* func) {
   return vlua_checkIntClamp(L, ind, func);
}

// The four numbers are handed on as they are, with no truncation or range check; a missing or
// non-number argument raises an argument error.
static int guiL_viewport(lua_State* L) {
   VLUA_CHECKRW(L);
   double x = luaL_checknumber(L, 1), y = luaL_checknumber(L, 2);
   double w = luaL_checknumber(L, 3), h = luaL_checknumber(L, 4);
   gui_setViewport(x, y, w, h);
   return 0;
}

// Takes x then y as plain numbers, without truncation.
static int guiL_fpsPos(lua_State* L) {
   VLUA_CHECKRW(L);
   fps_setPos(luaL_checknumber(L, 1), luaL_checknumber(L, 2));
   return 0;
}

// Unlike viewport, each of x, y, w and h is cut to an int by guiL_checkint before osd_setup sees
// it.
static int guiL_osdInit(lua_State* L) {
   VLUA_CHECKRW(L);
   int x = guiL_checkint(L, 1, __func__), y = guiL_checkint(L, 2, __func__);
   int w = guiL_checkint(L, 3, __func__), h = guiL_checkint(L, 4, __func__);
   osd_setup(x, y, w, h);
   return 0;
}

// Width comes first, then x and y; the optional fourth argument is the number of log lines shown,
// 5 when absent.
static int guiL_mesgInit(lua_State* L) {
   VLUA_CHECKRW(L);
   int w = guiL_checkint(L, 1, __func__);
   int x = guiL_checkint(L, 2, __func__), y = guiL_checkint(L, 3, __func__);
   double lines = luaL_optnumber(L, 4, 5.);
   // The log's scrolling divides by the space the shown lines leave in its
   // ring of 128: more than 64 lines would break it.
   if (!std::isfinite(lines))
      return luaL_argerror(L, 4, _("number of lines must be finite"));
   gui_messageInit(w, x, y);
   // Whole lines only, kept in 1..64: 70.9 becomes 70 and then 64, 0.5 becomes 0 and then 1.
   // Infinities and NaN were refused above.
   gui_messageSetLines((int)std::clamp(std::trunc(lines), 1., 64.));
   return 0;
}

// Scripts pass width first, but omsg_position takes x, y, then width.
static int guiL_omsgInit(lua_State* L) {
   VLUA_CHECKRW(L);
   int w = guiL_checkint(L, 1, __func__);
   int x = guiL_checkint(L, 2, __func__), y = guiL_checkint(L, 3, __func__);
   omsg_position(x, y, w);
   return 0;
}

// Any truthy first argument makes the radar round; the result of gui_radarInit is returned to the
// script as a number.
static int guiL_radarInit(lua_State* L) {
   VLUA_CHECKRW(L);
   int circle = lua_toboolean(L, 1);
   int w = guiL_checkint(L, 2, __func__);
   // A round radar ignores a third argument and is w by w: radarInit(true, 120) gives 120 by 120.
   int h = circle ? w : guiL_checkint(L, 3, __func__);
   lua_pushnumber(L, gui_radarInit(circle, w, h));
   return 1;
}

static int guiL_radarOpen(lua_State* L) {
   VLUA_CHECKRW(L);
   gui_radarOpen();
   return 0;
}

static int guiL_radarClose(lua_State* L) {
   VLUA_CHECKRW(L);
   gui_radarClose();
   return 0;
}

static int guiL_radarRender(lua_State* L) {
   VLUA_CHECKRW(L);
   gui_radarRender(luaL_checknumber(L, 1), luaL_checknumber(L, 2));
   return 0;
}

// Called with no argument it enables clicks. An explicit nil counts as an argument and is false,
// so mouseClickEnable(nil) disables them.
static int guiL_mouseClickEnable(lua_State* L) {
   VLUA_CHECKRW(L);
   gui_mouseClickEnable((lua_gettop(L) == 0) ? 1 : lua_toboolean(L, 1));
   return 0;
}

// Same rule as mouseClickEnable: no argument enables, an explicit nil or false disables.
static int guiL_mouseMoveEnable(lua_State* L) {
   VLUA_CHECKRW(L);
   gui_mouseMoveEnable((lua_gettop(L) == 0) ? 1 : lua_toboolean(L, 1));
   return 0;
}

static int guiL_menuInfo(lua_State* L) {
   VLUA_CHECKRW(L);
   // A name's index here is the window number given to menu_info; nil or no argument opens 0,
   // "main".
   static const char* tabs[] = {"main", "ship", "weapons", "cargo", "missions", "standings", "shiplog"};
   int window = 0;
   if (!lua_isnoneornil(L, 1)) {
      const char* name = luaL_checkstring(L, 1);
      window = -1;
      // The match ignores case, so "Cargo" gives 3.
      for (int i = 0; i < (int)(sizeof(tabs) / sizeof(tabs[0])); i++)
         if (strcasecmp(name, tabs[i]) == 0)
            window = i;
      // An unknown name is an error even when the menu is already open, since the name is checked
      // before menu_open.
      if (window < 0)
         return luaL_error(L, _("Invalid ship computer window name '%s'."), name);
   }
   // A menu already open is left as it is, with no error.
   if (menu_open)
      return 0;
   menu_info(window);
   return 0;
}

static int guiL_menuSmall(lua_State* L) {
   VLUA_CHECKRW(L);
   // Each of these conditions makes the call a silent no-op: a menu already open, no player ship,
   // a destroyed or dead player, an open comm window or an open dialogue.
   if (menu_open || player.p == nullptr || player_isFlag(PF_DESTROYED) || pilot_isFlag(player.p, PILOT_DEAD) ||
       window_exists("wdwComm") || dialogue_open)
      return 0;
   menu_small();
   return 0;
}

// Only reads ovr_open, and skips the VLUA_CHECKRW step the other functions take.
static int guiL_overlayOpen(lua_State* L) {
   lua_pushboolean(L, ovr_open);
   return 1;
}

static int guiL_setMapOverlayBounds(lua_State* L) {
   VLUA_CHECKRW(L);
   // The margins come in the order top, right, bottom, left, each cut to an int.
   int top = guiL_checkint(L, 1, __func__), right = guiL_checkint(L, 2, __func__);
   int bottom = guiL_checkint(L, 3, __func__), left = guiL_checkint(L, 4, __func__);
   gui_setMapOverlayBounds(top, right, bottom, left);
   return 0;
}

// The nullptr pair ends the list for vlua_register.
const luaL_Reg guiL_methods[] = {
   {"viewport", guiL_viewport},
   {"fpsPos", guiL_fpsPos},
   {"osdInit", guiL_osdInit},
   {"mesgInit", guiL_mesgInit},
   {"omsgInit", guiL_omsgInit},
   {"radarInit", guiL_radarInit},
   {"radarOpen", guiL_radarOpen},
   {"radarClose", guiL_radarClose},
   {"radarRender", guiL_radarRender},
   {"mouseClickEnable", guiL_mouseClickEnable},
   {"mouseMoveEnable", guiL_mouseMoveEnable},
   {"menuInfo", guiL_menuInfo},
   {"menuSmall", guiL_menuSmall},
   {"overlayOpen", guiL_overlayOpen},
   {"setMapOverlayBounds", guiL_setMapOverlayBounds},
   {nullptr, nullptr},
};

// The table is registered under the name "gui", and vlua_register's result is passed back.
int vlua_loadGUI(vlua_env env) {
   return vlua_register(env, "gui", guiL_methods);
}
