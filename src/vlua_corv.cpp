// The engine library "corv" and the engine "debug" library.
#include "vlua_corv.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <SDL.h>

#include "buildinfo.hpp"
#include "conf.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "npc.hpp"
#include "player.hpp"
#include "vlua_time.hpp"

// These declarations come first so that the method tables below can refer to functions defined
// later in the file.
static int corvL_version(lua_State* L);
static int corvL_language(lua_State* L);
static int corvL_lastplayed(lua_State* L);
static int corvL_ticks(lua_State* L);
static int corvL_keyGet(lua_State* L);
static int corvL_keyEnable(lua_State* L);
static int corvL_keyEnableAll(lua_State* L);
static int corvL_keyDisableAll(lua_State* L);
static int corvL_eventStart(lua_State* L);
static int corvL_missionStart(lua_State* L);
static int corvL_hookTrigger(lua_State* L);
static int corvL_conf(lua_State* L);
static int corvL_cache(lua_State* L);
static int debugL_showEmitters(lua_State* L);

const luaL_Reg corv_methods[] = {
   {"version", corvL_version},
   {"language", corvL_language},
   {"lastplayed", corvL_lastplayed},
   {"ticks", corvL_ticks},
   {"keyGet", corvL_keyGet},
   {"keyEnable", corvL_keyEnable},
   {"keyEnableAll", corvL_keyEnableAll},
   {"keyDisableAll", corvL_keyDisableAll},
   {"eventStart", corvL_eventStart},
   {"missionStart", corvL_missionStart},
   {"hookTrigger", corvL_hookTrigger},
   {"conf", corvL_conf},
   {"cache", corvL_cache},
   {nullptr, nullptr},
};

const luaL_Reg debugL_methods[] = {
   {"showEmitters", debugL_showEmitters},
   {nullptr, nullptr},
};

// This returns two values: the running engine version, then the version of the loaded save. The
// second is nil when no player is loaded, and a save with an empty recorded version is reported as
// the current version.
static int corvL_version(lua_State* L) {
   lua_pushstring(L, VELK_VERSION);
   if (!player.loaded)
      lua_pushnil(L);
   else if (player.loaded_version.empty())
      lua_pushstring(L, VELK_VERSION);
   else
      lua_pushstring(L, player.loaded_version.c_str());
   return 2;
}

static int corvL_language(lua_State* L) {
   lua_pushstring(L, gettext_getLanguage());
   return 1;
}

static int corvL_lastplayed(lua_State* L) {
   // difftime gives seconds, and dividing by 86400 gives days, so 43200 seconds reads as 0.5.
   double d = difftime(time(nullptr), player.last_played);
   lua_pushnumber(L, d / 86400.);
   return 1;
}

static int corvL_ticks(lua_State* L) {
   // SDL_GetTicks counts milliseconds since SDL was initialised.
   lua_pushinteger(L, (lua_Integer)SDL_GetTicks());
   return 1;
}

static int corvL_keyGet(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   // The buffer holds CORV_KEYTEXT_MAX + 1 = 128 bytes, which leaves room for the terminator. Its
   // full size is passed on to the callee.
   char buf[CORV_KEYTEXT_MAX + 1];
   input_getKeybindDisplay(name, buf, sizeof(buf));
   lua_pushstring(L, buf);
   return 1;
}

static int corvL_keyEnable(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* name = luaL_checkstring(L, 1);
   // A missing second argument reads as false, so keyEnable(name) disables the binding.
   input_toggleEnable(name, lua_toboolean(L, 2));
   return 0;
}

static int corvL_keyEnableAll(lua_State* L) {
   VLUA_CHECKRW(L);
   input_enableAll();
   return 0;
}

static int corvL_keyDisableAll(lua_State* L) {
   VLUA_CHECKRW(L);
   input_disableAll();
   return 0;
}

// Whether the calling environment is the console's (`__cli` true). Read before a
// start runs, which calls into other environments.
static int corv_fromConsole(void) {
   vlua_getenv(__VLUA_CURENV, "__cli");
   // When __cli is absent it is nil, which reads as false, so any environment other than the
   // console's counts as a script.
   int cli = lua_toboolean(velkL, -1);
   lua_pop(velkL, 1);
   return cli;
}

// A start typed at the console shows the characters it placed in an open bar at
// once (whether it started or not). Scripts' starts leave the bar list alone:
// what changes the bar's characters refreshes it itself (misn.npcAdd, evt.npcAdd,
// a Bar mission's giver placed by mission_start).
static void corv_startShown(int cli) {
   if (cli)
      bar_genListIfLoaded();
}

static int corvL_eventStart(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* name = luaL_checkstring(L, 1);
   const int cli = corv_fromConsole();
   // An unknown name gives a negative id, so ret stays -1 and the call returns false. The console
   // bar is still refreshed afterwards.
   int id = event_dataID(name);
   int ret = -1;
   if (id >= 0) {
      unsigned int eid = 0;
      ret = event_create(id, &eid);
   }
   corv_startShown(cli);
   lua_pushboolean(L, ret == 0);
   return 1;
}

static int corvL_missionStart(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* name = luaL_checkstring(L, 1);
   const int cli = corv_fromConsole();
   unsigned int id = 0;
   // Any result other than the two accepted codes returns false, including failures inside the
   // mission's create.
   int ret = mission_start(name, &id);
   // A mission that accepts itself in `create` started as well as one that waits.
   int started = (ret == MISN_RUN_OK || ret == MISN_RUN_ACCEPTED);
   corv_startShown(cli);
   lua_pushboolean(L, started);
   return 1;
}

// Argument 1 names the hook stack, and arguments 2 to 4 become its parameters. hparam has four
// slots: up to three parameters plus the sentinel. For example, with six arguments last is 4, so n
// reaches 3 and hparam[3] holds the sentinel.
static int corvL_hookTrigger(lua_State* L) {
   const char* stack = luaL_checkstring(L, 1);
   HookParam hparam[4];
   int n = 0;
   int last = lua_gettop(L) < 4 ? lua_gettop(L) : 4; // more than three are ignored
   for (int i = 2; i <= last; i++) {
      HookParam& p = hparam[n++];
      switch (lua_type(L, i)) {
         case LUA_TNONE:
         case LUA_TNIL:
            p.type = HOOK_PARAM_NIL;
            break;
         case LUA_TBOOLEAN:
            p.type = HOOK_PARAM_BOOL;
            p.u.b = lua_toboolean(L, i);
            break;
         case LUA_TNUMBER:
            p.type = HOOK_PARAM_NUMBER;
            p.u.num = lua_tonumber(L, i);
            break;
         case LUA_TSTRING:
            p.type = HOOK_PARAM_STRING;
            p.u.str = lua_tostring(L, i);
            break;
         case LUA_TUSERDATA:
            // The userdata payload is read according to its metatable: a pilot as an unsigned id,
            // a faction or planet as an int, and a jump as two ints giving source then
            // destination.
            if (vlua_isudata(L, i, "pilot")) {
               p.type = HOOK_PARAM_PILOT;
               p.u.lp = *(unsigned int*)lua_touserdata(L, i);
               break;
            }
            if (vlua_isudata(L, i, "faction")) {
               p.type = HOOK_PARAM_FACTION;
               p.u.lf = *(int*)lua_touserdata(L, i);
               break;
            }
            if (vlua_isudata(L, i, "planet")) {
               p.type = HOOK_PARAM_ASSET;
               p.u.la = *(int*)lua_touserdata(L, i);
               break;
            }
            if (vlua_isudata(L, i, "jump")) {
               const int* ids = (const int*)lua_touserdata(L, i);
               p.type = HOOK_PARAM_JUMP;
               p.u.lj.srcid = ids[0];
               p.u.lj.destid = ids[1];
               break;
            }
            // Any other userdata is refused like the other unsupported kinds.
            [[fallthrough]];
         default:
            return luaL_error(L, _("Unsupported Lua hook paramater type '%s'!"), luaL_typename(L, i));
      }
   }
   hparam[n].type = HOOK_PARAM_SENTINEL;
   // Every parameter is type-checked before this test, so an unsupported argument raises an error
   // even when no hook would be queued.
   if (player.p == nullptr || player_isFlag(PF_DESTROYED))
      return 0;
   hook_qadd(stack, hparam);
   return 0;
}

// An empty string is stored as nil, which leaves the key absent from the new table, so scripts
// test for the field rather than for "".
static void corv_setString(lua_State* L, const char* key, const std::string& s) {
   if (s.empty())
      lua_pushnil(L);
   else
      lua_pushstring(L, s.c_str());
   lua_setfield(L, -2, key);
}
static void corv_setInt(lua_State* L, const char* key, int v) {
   lua_pushinteger(L, v);
   lua_setfield(L, -2, key);
}
static void corv_setBool(lua_State* L, const char* key, int v) {
   lua_pushboolean(L, v);
   lua_setfield(L, -2, key);
}
static void corv_setNum(lua_State* L, const char* key, double v) {
   lua_pushnumber(L, v);
   lua_setfield(L, -2, key);
}

// Each call builds a fresh snapshot table, so a script that changes it does not alter the engine's
// configuration.
static int corvL_conf(lua_State* L) {
   lua_newtable(L);
   corv_setString(L, "data", conf.data);
   corv_setString(L, "language", conf.language);
   corv_setInt(L, "fsaa", conf.fsaa);
   corv_setBool(L, "vsync", conf.vsync);
   corv_setInt(L, "width", conf.width);
   corv_setInt(L, "height", conf.height);
   corv_setNum(L, "scalefactor", conf.scalefactor);
   corv_setNum(L, "nebu_scale", conf.nebu_scale);
   corv_setBool(L, "fullscreen", conf.fullscreen);
   corv_setBool(L, "modesetting", conf.modesetting);
   corv_setBool(L, "borderless", conf.borderless);
   corv_setBool(L, "minimize", conf.minimize);
   corv_setBool(L, "colorblind", conf.colorblind);
   corv_setNum(L, "bg_brightness", conf.bg_brightness);
   corv_setNum(L, "gamma_correction", conf.gamma_correction);
   corv_setBool(L, "showfps", conf.showfps);
   corv_setInt(L, "maxfps", conf.maxfps);
   corv_setBool(L, "showpause", conf.showpause);
   corv_setBool(L, "al_efx", conf.al_efx);
   corv_setBool(L, "nosound", conf.nosound);
   corv_setNum(L, "sound", conf.sound);
   corv_setNum(L, "music", conf.music);
   corv_setNum(L, "map_overlay_opacity", conf.map_overlay_opacity);
   corv_setInt(L, "repeat_delay", conf.repeat_delay);
   corv_setInt(L, "repeat_freq", conf.repeat_freq);
   corv_setBool(L, "zoom_manual", conf.zoom_manual);
   corv_setNum(L, "zoom_far", conf.zoom_far);
   corv_setNum(L, "zoom_near", conf.zoom_near);
   corv_setNum(L, "zoom_speed", conf.zoom_speed);
   corv_setNum(L, "zoom_stars", conf.zoom_stars);
   corv_setInt(L, "font_size_console", conf.font_size_console);
   corv_setInt(L, "font_size_intro", conf.font_size_intro);
   corv_setInt(L, "font_size_def", conf.font_size_def);
   corv_setInt(L, "font_size_small", conf.font_size_small);
   corv_setNum(L, "compression_velocity", conf.compression_velocity);
   corv_setNum(L, "compression_mult", conf.compression_mult);
   corv_setBool(L, "redirect_file", conf.redirect_file);
   corv_setBool(L, "save_compress", conf.save_compress);
   corv_setInt(L, "doubletap_afterburn", conf.doubletap_afterburn);
   corv_setNum(L, "mouse_doubleclick", conf.mouse_doubleclick);
   corv_setNum(L, "autonav_abort", conf.autonav_abort);
   corv_setBool(L, "devmode", conf.devmode);
   corv_setBool(L, "devautosave", conf.devautosave);
   corv_setBool(L, "conf_nosave", conf.conf_nosave);
   corv_setBool(L, "fpu_except", conf.fpu_except);
   corv_setString(L, "dev_save_sys", conf.dev_save_sys);
   corv_setString(L, "dev_save_map", conf.dev_save_map);
   corv_setString(L, "dev_save_asset", conf.dev_save_asset);
   return 1;
}

static int corvL_cache(lua_State* L) {
   // The cache table is created on the first call and anchored in the registry. Every later call
   // on the same state returns that same table, which is what lets scripts share data through it.
   if (cache_table == VLUA_NOENV) {
      lua_newtable(L);
      cache_table = luaL_ref(L, LUA_REGISTRYINDEX);
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, cache_table);
   return 1;
}

// After the write check this always raises an error, whatever arguments it gets.
static int debugL_showEmitters(lua_State* L) {
   VLUA_CHECKRW(L);
   return luaL_error(L, "%s", _("Requires a debug build."));
}
