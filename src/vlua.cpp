// The one Lua state, script environments, library registration, the call
// convention and the per-environment module loader `require`.
//
// Scripts are data-pack content and must not reach native code or real files:
// the global table is stripped of every loader of files, C modules and bytecode,
// of the real debug library and of the function-environment escapes.
#include "vlua.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <physfs.h>

#include "console.hpp"
#include "log.hpp"
#include "vdata.hpp"
#include "vlua_canvas.hpp"
#include "vlua_colour.hpp"
#include "vlua_data.hpp"
#include "vlua_font.hpp"
#include "vlua_gfx.hpp"
#include "vlua_shader.hpp"
#include "vlua_tex.hpp"
#include "vlua_transform.hpp"
#include "vlua_corv.hpp"
#include "vlua_faction.hpp"
#include "vlua_file.hpp"
#include "vlua_rnd.hpp"
#include "vlua_time.hpp"
#include "vlua_utf8.hpp"
#include "vlua_var.hpp"
#include "vlua_vec2.hpp"

lua_State* velkL = nullptr;
vlua_env __VLUA_CURENV = VLUA_NOENV;
int cache_table = VLUA_NOENV;
// Registry reference of a weak-keyed table: environment table -> read-write flag.
// The flag scripts see as __RW is only a copy: a script can overwrite its own
// __RW, so the check never trusts it.
static int vlua_rwtable = VLUA_NOENV;

// The search templates every environment's `require` uses.
#define VLUA_PACKAGE_PATH "?.lua;scripts/?.lua"
// One UTF-8 sequence as a Lua 5.1 pattern (the zero byte is the class %z).
// Longest file name require tries, and the longest "Tried:" list it reports.
#define VLUA_PATH_MAX 259
#define VLUA_TRIED_MAX 4095

/*
 * Library sets. A library that is not built yet stands as an empty method table;
 * its module replaces the entry with its own method table.
 */
static const luaL_Reg vlua_noMethods[] = {{nullptr, nullptr}};

struct VluaLib {
   const char* name;
   const luaL_Reg* methods;
   int object;
};

static const VluaLib vlua_standardSet[] = {
   {"corv", corv_methods, 0},     {"var", var_methods, 0},      {"planet", vlua_noMethods, 1},
   {"system", vlua_noMethods, 1},   {"jump", vlua_noMethods, 1},     {"time", time_methods, 1},
   {"player", vlua_noMethods, 0},   {"pilot", vlua_noMethods, 1},    {"ship", vlua_noMethods, 1},
   {"rnd", rnd_methods, 0},      {"diff", vlua_noMethods, 0},     {"faction", faction_methods, 1},
   {"vec2", vector_methods, 1},     {"outfit", vlua_noMethods, 1},   {"commodity", vlua_noMethods, 1},
   {"news", vlua_noMethods, 1},     {"shiplog", vlua_noMethods, 0},  {"file", fileL_methods, 1},
   {"data", dataL_methods, 1},     {"debug", debugL_methods, 0},
};

static const VluaLib vlua_gfxSet[] = {
   {"gfx", gfxL_methods, 0},          {"colour", colL_methods, 1},     {"tex", texL_methods, 1},
   {"font", fontL_methods, 1},        {"transform", transformL_methods, 1},
   {"shader", shaderL_methods, 1},    {"canvas", canvasL_methods, 1},
};

/*
 * Globals of the state.
 */

static int vlua_gettext(lua_State* L) {
   lua_pushstring(L, _(luaL_checkstring(L, 1)));
   return 1;
}

static int vlua_gettextNoop(lua_State* L) {
   luaL_checkstring(L, 1);
   lua_settop(L, 1);
   return 1;
}

static int vlua_ngettext(lua_State* L) {
   const char* s = luaL_checkstring(L, 1);
   const char* p = luaL_checkstring(L, 2);
   long n = static_cast<long>(luaL_checkinteger(L, 3));
   lua_pushstring(L, gettext_ngettext(s, p, static_cast<unsigned long>(n)));
   return 1;
}

static int vlua_pgettext(lua_State* L) {
   const char* ctx = luaL_checkstring(L, 1);
   const char* s = luaL_checkstring(L, 2);
   // Catalogs key a text with a context as the context, byte 4, then the text.
   std::string key = std::string(ctx) + '\004' + s;
   lua_pushstring(L, gettext_pgettext(key.c_str(), s));
   return 1;
}

static const luaL_Reg vlua_gettextMethods[] = {
   {"gettext", vlua_gettext},
   {"ngettext", vlua_ngettext},
   {"pgettext", vlua_pgettext},
   {"gettext_noop", vlua_gettextNoop},
   {nullptr, nullptr},
};

static int vlua_osGetenv(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   if (strcmp(name, "HOME") == 0) {
      lua_pushstring(L, "lua_home");
      return 1;
   }
   return 0;
}

static int vlua_log2(lua_State* L) {
   lua_pushnumber(L, std::log2(luaL_checknumber(L, 1)));
   return 1;
}

// load and loadstring in text mode only; upvalue 1 is the library's own function.
static int vlua_loadText(lua_State* L) {
   int n = lua_gettop(L);
   lua_pushvalue(L, lua_upvalueindex(1));
   lua_pushvalue(L, 1);
   if (n >= 2)
      lua_pushvalue(L, 2);
   else
      lua_pushnil(L);
   lua_pushliteral(L, "t");
   int nargs = 3;
   if (n >= 4) {
      lua_pushvalue(L, 4);
      nargs = 4;
   }
   lua_call(L, nargs, LUA_MULTRET);
   return lua_gettop(L) - n;
}

// Strips the global table down to what scripts may use.
static void vlua_safeGlobals(lua_State* L) {
   // Loaders of real files, C modules and bytecode; the environment escapes.
   static const char* const removed[] = {"dofile", "loadfile", "getfenv", "setfenv", "module",
                                         "require", "debug", "jit"};
   for (const char* name : removed) {
      lua_pushnil(L);
      lua_setglobal(L, name);
   }
   // load and loadstring refuse precompiled chunks.
   for (const char* name : {"load", "loadstring"}) {
      lua_getglobal(L, name);
      lua_pushcclosure(L, vlua_loadText, 1);
      lua_setglobal(L, name);
   }
   // package keeps only the search templates require reads: no loadlib, no
   // loaders over real files, no table of the real libraries.
   lua_newtable(L);
   lua_pushliteral(L, VLUA_PACKAGE_PATH);
   lua_setfield(L, -2, "path");
   lua_pushliteral(L, "");
   lua_setfield(L, -2, "cpath");
   lua_setglobal(L, "package");
}

lua_State* vlua_newState(void) {
   lua_State* L = luaL_newstate();
   if (L == nullptr)
      ERR(_("Failed to create new Lua state."));
   return L;
}

void vlua_init(void) {
   lua_State* L = vlua_newState();
   velkL = L;
   __VLUA_CURENV = VLUA_NOENV;
   cache_table = VLUA_NOENV;
   luaL_openlibs(L);

   // Lua 5.2 names for unpack and pack (5.1 has no pack, so table.pack stays nil).
   lua_getglobal(L, "table");
   lua_getglobal(L, "unpack");
   lua_setfield(L, -2, "unpack");
   lua_getglobal(L, "pack");
   lua_setfield(L, -2, "pack");
   lua_pop(L, 1);
   lua_pushnil(L);
   lua_setglobal(L, "unpack");
   lua_pushnil(L);
   lua_setglobal(L, "pack");

   // print, warn and debug_print go to the console (its buffer and the log).
   for (const luaL_Reg* r = cli_methods; r->name != nullptr; r++)
      if (strcmp(r->name, "script") != 0)
         lua_register(L, r->name, r->func);

   lua_register(L, "_", vlua_gettext);
   lua_register(L, "N_", vlua_gettextNoop);
   lua_register(L, "n_", vlua_ngettext);
   lua_register(L, "p_", vlua_pgettext);
   luaL_register(L, "gettext", vlua_gettextMethods);
   lua_pop(L, 1);

   lua_newtable(L);
   lua_setglobal(L, "io");
   lua_newtable(L);
   lua_pushcfunction(L, vlua_osGetenv);
   lua_setfield(L, -2, "getenv");
   lua_setglobal(L, "os");

   lua_getglobal(L, "math");
   lua_pushcfunction(L, vlua_log2);
   lua_setfield(L, -2, "log2");
   lua_pushnil(L);
   lua_setfield(L, -2, "mod");
   lua_pop(L, 1);

   vlua_safeGlobals(L);

   lua_newtable(L);
   lua_newtable(L);
   lua_pushliteral(L, "k");
   lua_setfield(L, -2, "__mode");
   lua_setmetatable(L, -2);
   vlua_rwtable = luaL_ref(L, LUA_REGISTRYINDEX);
}

void vlua_exit(void) {
   if (velkL == nullptr)
      return;
   lua_close(velkL);
   velkL = nullptr;
   __VLUA_CURENV = VLUA_NOENV;
   cache_table = VLUA_NOENV;
   vlua_rwtable = VLUA_NOENV;
}

/*
 * Chunks and calls.
 */

int vlua_loadbuffer(lua_State* L, const char* buf, size_t len, const char* name) {
   // Mode "t" makes the loader refuse every chunk that starts with the escape
   // byte, the signature of both Lua and LuaJIT bytecode.
   return luaL_loadbufferx(L, buf, len, name, "t");
}

int vlua_pcall(vlua_env env, int nargs, int nresults) {
   vlua_env prev = __VLUA_CURENV;
   __VLUA_CURENV = env;
   int ret = lua_pcall(velkL, nargs, nresults, 0);
   __VLUA_CURENV = prev;
   return ret;
}

int vlua_dobufenv(vlua_env env, const char* buf, size_t len, const char* name) {
   lua_State* L = velkL;
   if (vlua_loadbuffer(L, buf, len, name) != 0)
      return -1;
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   lua_setfenv(L, -2);
   if (vlua_pcall(env, 0, LUA_MULTRET) != 0)
      return -1;
   return 0;
}

void vlua_getenv(vlua_env env, const char* name) {
   lua_State* L = velkL;
   if (env == VLUA_NOENV) {
      lua_pushnil(L);
      return;
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
   }
   lua_getfield(L, -1, name);
   lua_remove(L, -2);
}

void vlua_setenv(vlua_env env, const char* name) {
   lua_State* L = velkL;
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 2);
      return;
   }
   lua_insert(L, -2);
   lua_setfield(L, -2, name);
   lua_pop(L, 1);
}

int vlua_isudata(lua_State* L, int ind, const char* tname) {
   if (lua_type(L, ind) != LUA_TUSERDATA || lua_getmetatable(L, ind) == 0)
      return 0;
   lua_getfield(L, LUA_REGISTRYINDEX, tname);
   int ret = lua_rawequal(L, -1, -2);
   lua_pop(L, 2);
   return ret;
}

int vlua_isrw(lua_State* L) {
   if (__VLUA_CURENV == VLUA_NOENV)
      return 0;
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_rwtable);
   lua_rawgeti(L, LUA_REGISTRYINDEX, __VLUA_CURENV);
   lua_rawget(L, -2);
   int rw = lua_toboolean(L, -1);
   lua_pop(L, 2);
   return rw;
}

void vlua_checkrw(lua_State* L, const char* func) {
   if (!vlua_isrw(L))
      luaL_error(L, "Cannot call %s in read-only environment.", func);
}

/*
 * require
 */

// Pushes the module table of "utf8" (no file is read for it).
static void vlua_requireUtf8(lua_State* L) {
   luaopen_utf8(L); // leaves the module table, with its charpattern, on top
}

// The file name a template gives for a module: the template's first "?" is the
// name (or the name follows a template without one), and every "." before the
// last one separates directories (a.b under "?.lua" is a/b.lua).
static std::string vlua_requireCandidate(const std::string& tmpl, const char* name) {
   std::string c;
   size_t q = tmpl.find('?');
   if (q == std::string::npos)
      c = tmpl + name;
   else
      c = tmpl.substr(0, q) + name + tmpl.substr(q + 1);
   size_t last = c.rfind('.');
   if (last != std::string::npos)
      for (size_t i = 0; i < last; i++)
         if (c[i] == '.')
            c[i] = '/';
   return c;
}

static int vlua_require(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   int envidx = lua_upvalueindex(1);

   lua_getfield(L, envidx, "_LOADED");
   if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, envidx, "_LOADED");
   }
   int loaded = lua_gettop(L);
   lua_getfield(L, loaded, name);
   if (!lua_isnil(L, -1))
      return 1;
   lua_pop(L, 1);

   if (strcmp(name, "utf8") == 0) {
      vlua_requireUtf8(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, loaded, "utf8");
      return 1;
   }

   lua_getglobal(L, "package");
   if (!lua_istable(L, -1))
      return luaL_error(L, "require: package.path not found.");
   lua_getfield(L, -1, "path");
   if (lua_type(L, -1) != LUA_TSTRING)
      return luaL_error(L, "require: package.path not found.");
   std::string path = lua_tostring(L, -1);
   lua_pop(L, 2);

   std::string tried;
   size_t start = 0;
   while (start <= path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos)
         end = path.size();
      std::string cand = vlua_requireCandidate(path.substr(start, end - start), name);
      start = end + 1;

      // A name too long for a data-pack path is only reported as tried.
      if (cand.size() <= VLUA_PATH_MAX && PHYSFS_exists(cand.c_str())) {
         size_t len;
         char* buf = vdata_read(cand.c_str(), &len);
         if (buf != nullptr) {
            int err = vlua_loadbuffer(L, buf, len, cand.c_str());
            free(buf);
            if (err != 0)
               return lua_error(L);
            lua_pushvalue(L, envidx);
            lua_setfenv(L, -2);
            lua_pushstring(L, name);
            lua_call(L, 1, 1);
            if (lua_isnil(L, -1)) {
               lua_pop(L, 1);
               lua_pushboolean(L, 1);
            }
            lua_pushvalue(L, -1);
            lua_setfield(L, loaded, name);
            return 1;
         }
      }
      tried += "\n   " + cand;
      if (tried.size() > VLUA_TRIED_MAX)
         tried.resize(VLUA_TRIED_MAX);
   }
   std::string msg = _("require: %s not found in vdata.\nTried:%s");
   return luaL_error(L, msg.c_str(), name, tried.c_str());
}

/*
 * Environments.
 */

vlua_env vlua_newEnv(int rw) {
   lua_State* L = velkL;
   lua_newtable(L);
   lua_pushvalue(L, -1);
   vlua_env ref = luaL_ref(L, LUA_REGISTRYINDEX);

   lua_newtable(L);
   lua_pushvalue(L, LUA_GLOBALSINDEX);
   lua_setfield(L, -2, "__index");
   lua_setmetatable(L, -2);

   lua_pushvalue(L, -1);
   lua_pushcclosure(L, vlua_require, 1);
   lua_setfield(L, -2, "require");

   lua_getglobal(L, "package");
   if (lua_istable(L, -1)) {
      lua_pushliteral(L, VLUA_PACKAGE_PATH);
      lua_setfield(L, -2, "path");
      lua_pushliteral(L, "");
      lua_setfield(L, -2, "cpath");
   }
   lua_pop(L, 1);

   lua_pushvalue(L, -1);
   lua_setfield(L, -2, "_G");
   lua_pushboolean(L, rw != 0);
   lua_setfield(L, -2, "__RW");
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_rwtable);
   lua_pushvalue(L, -2);
   lua_pushboolean(L, rw != 0);
   lua_rawset(L, -3);
   lua_pop(L, 1);
   lua_newtable(L);
   lua_setfield(L, -2, "corv");
   lua_pop(L, 1);
   return ref;
}

void vlua_freeEnv(vlua_env env) {
   if (velkL == nullptr || env == VLUA_NOENV)
      return;
   luaL_unref(velkL, LUA_REGISTRYINDEX, env);
}

int vlua_register(vlua_env env, const char* name, const luaL_Reg* methods, int object) {
   lua_State* L = velkL;
   if (luaL_newmetatable(L, name)) {
      if (object) {
         lua_pushvalue(L, -1);
         lua_setfield(L, -2, "__index");
      }
      luaL_register(L, nullptr, methods);
   }
   vlua_getenv(env, "corv");
   if (lua_istable(L, -1)) {
      lua_pushvalue(L, -2);
      lua_setfield(L, -2, name);
   }
   lua_pop(L, 1);
   vlua_setenv(env, name);
   return 0;
}

static void vlua_registerSet(vlua_env env, const VluaLib* set, size_t n) {
   for (size_t i = 0; i < n; i++)
      vlua_register(env, set[i].name, set[i].methods, set[i].object);
}

int vlua_loadStandard(vlua_env env) {
   vlua_register(env, vlua_standardSet[0].name, vlua_standardSet[0].methods, vlua_standardSet[0].object);
   if (cache_table == VLUA_NOENV) {
      lua_newtable(velkL);
      cache_table = luaL_ref(velkL, LUA_REGISTRYINDEX);
   }
   vlua_registerSet(env, vlua_standardSet + 1, sizeof(vlua_standardSet) / sizeof(vlua_standardSet[0]) - 1);
   return 0;
}

int vlua_loadGFX(vlua_env env) {
   vlua_registerSet(env, vlua_gfxSet, sizeof(vlua_gfxSet) / sizeof(vlua_gfxSet[0]));
   return 0;
}
