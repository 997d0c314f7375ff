// The one Lua state, script environments, library registration, the call
// convention and the per-environment module loader `require`.
//
// Scripts are data-pack content and must not reach native code or real files:
// the global table is stripped of every loader of files, C modules and bytecode,
// of the real debug library and of the function-environment escapes.
//
// Scripts must not reach each other either. Everything environments share (the
// global table, the standard libraries, the engine's library tables) reaches
// scripts only as a read-only view: an empty table whose protected metatable
// reads through to the real table and refuses writes. The base functions that
// bypass metatables (rawset, next, table.insert...) are wrapped to see through
// views for reading and to refuse writing into them. The real tables stay
// writable for the engine.
#include "vlua.hpp"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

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
#include "vlua_commodity.hpp"
#include "vlua_corv.hpp"
#include "vlua_diff.hpp"
#include "vlua_faction.hpp"
#include "vlua_file.hpp"
#include "vlua_jump.hpp"
#include "vlua_news.hpp"
#include "vlua_outfit.hpp"
#include "vlua_pilot.hpp"
#include "vlua_planet.hpp"
#include "shiplog.hpp"
#include "vlua_player.hpp"
#include "vlua_rnd.hpp"
#include "vlua_ship.hpp"
#include "vlua_system.hpp"
#include "vlua_time.hpp"
#include "vlua_utf8.hpp"
#include "vlua_var.hpp"
#include "vlua_vec2.hpp"
#include "vxml.hpp"

lua_State* velkL = nullptr;

/*
 * The registry's metatable of each type name asked about. Looking a name up in
 * the registry interns and hashes it anew on every call, and a pilot handle is
 * checked several times per pilot and step. A type's metatable is made once and
 * never replaced while the state lives. Only the game's state is remembered:
 * its life runs from vlua_init to vlua_exit, which forget them all (another
 * state closed elsewhere may leave its addresses to a new one).
 */
namespace {
struct UdataMeta {
   const char* at;   // where the caller's name was
   std::string name; // what it said (a reused buffer may say another)
   const void* mt;
};
std::vector<UdataMeta> vlua_udataMetas;
const void* vlua_registry = nullptr; // the game state's (its coroutines share it)
constexpr size_t VLUA_UDATA_METAS = 64;

// The same for the names of environment fields the engine reads and sets ("mem"
// and "__mem" for each pilot's think every step): their strings, interned once,
// kept in the registry, so that a push does not hash the text again. A table
// hashed on the name's address (the callers' names are nearly all literals);
// one that fills up with names of passing buffers is emptied and starts again,
// so the names in use come back at once.
struct NameRef {
   const char* at = nullptr; // none: an empty slot
   std::string name;
   int ref = 0;
};
std::vector<NameRef> vlua_names(1024);
size_t vlua_namesUsed = 0;
} // namespace
vlua_env __VLUA_CURENV = VLUA_NOENV;
int cache_table = VLUA_NOENV;
// Registry reference of a weak-keyed table: environment table -> read-write flag.
// The flag scripts see as __RW is only a copy: a script can overwrite its own
// __RW, so the check never trusts it.
static int vlua_rwtable = VLUA_NOENV;
// Registry references of the read-only views: view -> real table (weak keys),
// real table -> view (weak keys), and the view of the global table.
static int vlua_roContent = VLUA_NOENV;
static int vlua_roView = VLUA_NOENV;
static int vlua_roGlobals = VLUA_NOENV;
// View -> name of the shared table, for the messages of refused writes.
static int vlua_roNames = VLUA_NOENV;

// lua_absindex, which Lua 5.1 lacks.
static int vlua_absindex(lua_State* L, int idx) {
   return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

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

struct VluaLib {
   const char* name;
   const luaL_Reg* methods;
   int object;
};

static const VluaLib vlua_standardSet[] = {
   {"corv", corv_methods, 0},     {"var", var_methods, 0},      {"planet", planet_methods, 1},
   {"system", system_methods, 1},   {"jump", jump_methods, 1},     {"time", time_methods, 1},
   {"player", playerL_methods, 0},   {"pilot", pilotL_methods, 1},    {"ship", shipL_methods, 1},
   {"rnd", rnd_methods, 0},      {"diff", diff_methods, 0},     {"faction", faction_methods, 1},
   {"vec2", vector_methods, 1},     {"outfit", outfitL_methods, 1},   {"commodity", commodityL_methods, 1},
   {"news", news_methods, 1},     {"shiplog", shiplog_methods, 0},  {"file", fileL_methods, 1},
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

// Pushes the environment of the nearest Lua function on the call stack (past C
// functions such as pcall); the read-only view of the globals when there is none.
static void vlua_pushCallerEnv(lua_State* L) {
   lua_Debug ar;
   for (int level = 1; lua_getstack(L, level, &ar); level++) {
      lua_getinfo(L, "f", &ar);
      if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
         lua_getfenv(L, -1);
         lua_remove(L, -2);
         return;
      }
      lua_pop(L, 1);
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roGlobals);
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
   // The chunk runs in the environment of the script that loaded it, never in
   // the real global table (the default of the library's loaders).
   // A table given as load's fourth argument is the chunk's environment.
   if (lua_isfunction(L, n + 1)) {
      if (n >= 4 && lua_istable(L, 4))
         lua_pushvalue(L, 4);
      else
         vlua_pushCallerEnv(L);
      lua_setfenv(L, n + 1);
   }
   return lua_gettop(L) - n;
}

// Strips the global table down to what scripts may use.
static void vlua_safeGlobals(lua_State* L) {
   // Loaders of real files, C modules and bytecode; the environment escapes.
   // newproxy makes userdata with a script's own __gc, which would run at some
   // later collection under whatever environment is current then.
   static const char* const removed[] = {"dofile", "loadfile", "getfenv", "setfenv", "module",
                                         "require", "debug", "jit", "newproxy"};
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

/*
 * Read-only views of shared tables.
 */

// Pushes a new table with the given weak mode as its metatable's __mode.
static void vlua_newWeakTable(lua_State* L, const char* mode) {
   lua_newtable(L);
   lua_newtable(L);
   lua_pushstring(L, mode);
   lua_setfield(L, -2, "__mode");
   lua_setmetatable(L, -2);
}

// __newindex of a view; upvalue 1 is the shared table's name.
static int vlua_roWrite(lua_State* L) {
   const char* key = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER
                        ? lua_tostring(L, 2) : luaL_typename(L, 2);
   return luaL_error(L, "Cannot set %s.%s: the table is shared and read-only.", lua_tostring(L, lua_upvalueindex(1)),
                     key);
}

// Pushes the view of the table at idx, made on first use. The table's own
// fields that hold tables are replaced by their views (the table itself by
// its own view), so no field of a view hands out a real table.
static void vlua_readonly(lua_State* L, int idx, const char* name) {
   idx = vlua_absindex(L, idx);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roView);
   lua_pushvalue(L, idx);
   lua_rawget(L, -2);
   if (!lua_isnil(L, -1)) {
      lua_remove(L, -2);
      return;
   }
   lua_pop(L, 1);
   lua_newtable(L); // the view
   int view = lua_gettop(L);
   lua_newtable(L);
   lua_pushvalue(L, idx);
   lua_setfield(L, -2, "__index");
   lua_pushstring(L, name);
   lua_pushcclosure(L, vlua_roWrite, 1);
   lua_setfield(L, -2, "__newindex");
   lua_pushboolean(L, 0);
   lua_setfield(L, -2, "__metatable");
   lua_setmetatable(L, view);
   // Recorded before the fields are walked, so tables that refer to each
   // other (or to themselves) end.
   lua_pushvalue(L, idx);
   lua_pushvalue(L, view);
   lua_rawset(L, view - 1);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roContent);
   lua_pushvalue(L, view);
   lua_pushvalue(L, idx);
   lua_rawset(L, -3);
   lua_pop(L, 1);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roNames);
   lua_pushvalue(L, view);
   lua_pushstring(L, name);
   lua_rawset(L, -3);
   lua_pop(L, 1);

   // Collects the keys first: the table is changed while walking it otherwise.
   lua_newtable(L);
   int keys = lua_gettop(L);
   int n = 0;
   lua_pushnil(L);
   while (lua_next(L, idx) != 0) {
      if (lua_istable(L, -1)) {
         lua_pushvalue(L, -2);
         lua_rawseti(L, keys, ++n);
      }
      lua_pop(L, 1);
   }
   for (int i = 1; i <= n; i++) {
      lua_rawgeti(L, keys, i);
      lua_pushvalue(L, -1);
      lua_rawget(L, idx);
      std::string sub = std::string(name) + "." + (lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?");
      vlua_readonly(L, -1, sub.c_str());
      lua_remove(L, -2);
      lua_rawset(L, idx);
   }
   lua_pop(L, 1); // keys
   lua_remove(L, view - 1); // the view registry table
}

// Protects a metatable shared by every value of a type (and, for libraries,
// their table): its table fields become views and getmetatable gives its view.
static void vlua_protectMeta(lua_State* L, int idx, const char* name) {
   idx = vlua_absindex(L, idx);
   vlua_readonly(L, idx, name);
   lua_pushliteral(L, "__metatable");
   lua_pushvalue(L, -2);
   lua_rawset(L, idx);
}

void vlua_rawcontent(lua_State* L, int idx) {
   idx = vlua_absindex(L, idx);
   if (!lua_istable(L, idx) || vlua_roContent == VLUA_NOENV)
      return;
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roContent);
   lua_pushvalue(L, idx);
   lua_rawget(L, -2);
   if (lua_istable(L, -1))
      lua_replace(L, idx);
   else
      lua_pop(L, 1);
   lua_pop(L, 1);
}

// The base functions that pass by metatables, wrapped: reads see through a
// view, writes into one are refused. Written in Lua so that the JIT compiles
// loops over them as before; each original is called under its own name, so
// argument errors still name it.
static const char vlua_roWrappers[] =
   "local content, name, next, pairs, ipairs, rawget, rawset, insert, remove, sort, error = ...\n"
   "local function pass(...) return ... end\n"
   "local function refuse(t)\n"
   "  error('Cannot change ' .. name[t] .. ': the table is shared and read-only.', 3)\n"
   "end\n"
   "local w = {}\n"
   "function w.next(t, k) return pass(next(content[t] or t, k)) end\n"
   "function w.pairs(t) local c = content[t] if c then return next, c, nil end return pass(pairs(t)) end\n"
   "function w.ipairs(t) return pass(ipairs(content[t] or t)) end\n"
   "function w.rawget(t, k) return pass(rawget(content[t] or t, k)) end\n"
   "function w.rawset(t, k, v) if content[t] then refuse(t) end return pass(rawset(t, k, v)) end\n"
   "function w.insert(t, ...) if content[t] then refuse(t) end return pass(insert(t, ...)) end\n"
   "function w.remove(t, ...) if content[t] then refuse(t) end return pass(remove(t, ...)) end\n"
   "function w.sort(t, ...) if content[t] then refuse(t) end return pass(sort(t, ...)) end\n"
   "return w\n";

// Replaces the base functions by their wrappers.
static void vlua_wrapRawAccess(lua_State* L) {
   if (vlua_loadbuffer(L, vlua_roWrappers, sizeof(vlua_roWrappers) - 1, "=vlua") != 0)
      ERR("%s", lua_tostring(L, -1));
   // A private environment: the wrappers read no global.
   lua_newtable(L);
   lua_setfenv(L, -2);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roContent);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roNames);
   static const char* const base[] = {"next", "pairs", "ipairs", "rawget", "rawset"};
   static const char* const tab[] = {"insert", "remove", "sort"};
   for (const char* f : base)
      lua_getglobal(L, f);
   lua_getglobal(L, "table");
   int t = lua_gettop(L);
   for (const char* f : tab)
      lua_getfield(L, t, f);
   lua_remove(L, t);
   lua_getglobal(L, "error");
   lua_call(L, 11, 1);
   for (const char* f : base) {
      lua_getfield(L, -1, f);
      lua_setglobal(L, f);
   }
   lua_getglobal(L, "table");
   for (const char* f : tab) {
      lua_getfield(L, -2, f);
      lua_setfield(L, -2, f);
   }
   lua_pop(L, 2);
}

// Makes the global table and everything it holds read-only to scripts.
static void vlua_protectGlobals(lua_State* L) {
   vlua_newWeakTable(L, "k");
   vlua_roContent = luaL_ref(L, LUA_REGISTRYINDEX);
   vlua_newWeakTable(L, "k");
   vlua_roView = luaL_ref(L, LUA_REGISTRYINDEX);
   vlua_newWeakTable(L, "k");
   vlua_roNames = luaL_ref(L, LUA_REGISTRYINDEX);
   vlua_wrapRawAccess(L);

   // The strings' metatable is shared too: its __index is the string library.
   lua_pushliteral(L, "");
   lua_getmetatable(L, -1);
   lua_remove(L, -2);
   lua_pushvalue(L, LUA_GLOBALSINDEX);
   vlua_readonly(L, -1, "_G");
   vlua_roGlobals = luaL_ref(L, LUA_REGISTRYINDEX);
   lua_pop(L, 1);
   vlua_protectMeta(L, -1, "string metatable");
   lua_pop(L, 2);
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
   vlua_udataMetas.clear();
   vlua_names.assign(vlua_names.size(), NameRef{});
   vlua_namesUsed = 0;
   vlua_registry = lua_topointer(L, LUA_REGISTRYINDEX);
   __VLUA_CURENV = VLUA_NOENV;
   cache_table = VLUA_NOENV;
   luaL_openlibs(L);
   // LuaJIT's machine code in areas of 1 MB (64 kB by default), up to 8 MB in
   // all: each trace it compiles makes its area writable and executable again
   // (two mprotect calls, each flushing the area's pages from the TLB). Up to
   // 33 pages the kernel flushes page by page, which on a virtual machine costs
   // a trap per page; a larger area is one whole flush (docs/performance.md).
   if (luaL_dostring(L, "jit.opt.start('sizemcode=1024', 'maxmcode=8192')") != 0) {
      WARN(_("LuaJIT options not set: %s"), lua_tostring(L, -1));
      lua_pop(L, 1);
   }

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
   // Last: the global table is complete.
   vlua_protectGlobals(L);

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
   vlua_udataMetas.clear();
   vlua_names.assign(vlua_names.size(), NameRef{});
   vlua_namesUsed = 0;
   vlua_registry = nullptr;
   __VLUA_CURENV = VLUA_NOENV;
   cache_table = VLUA_NOENV;
   vlua_rwtable = VLUA_NOENV;
   vlua_roContent = vlua_roView = vlua_roGlobals = vlua_roNames = VLUA_NOENV;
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

// Whether two names are the same text (short names: no call for it).
static inline bool vlua_sameName(const char* a, const char* b) {
   while (*a != '\0' && *a == *b)
      a++, b++;
   return *a == *b;
}

// Where the table looks for a name first: a hash of its address.
static inline size_t vlua_nameHome(const char* name) {
   return (size_t)(((uintptr_t)name >> 3) * 0x9E3779B97F4A7C15ull >> 40) & (vlua_names.size() - 1);
}

// Pushes the string `name` on the game state's stack (see NameRef).
static void vlua_pushname(lua_State* L, const char* name) {
   const size_t mask = vlua_names.size() - 1;
   size_t i = vlua_nameHome(name);
   for (; vlua_names[i].at != nullptr; i = (i + 1) & mask)
      if (vlua_names[i].at == name && vlua_sameName(vlua_names[i].name.c_str(), name)) {
         lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_names[i].ref);
         return;
      }
   lua_pushstring(L, name);
   // At most half full, so that every probe ends on an empty slot soon.
   if (2 * (vlua_namesUsed + 1) > vlua_names.size()) {
      for (NameRef& n : vlua_names)
         if (n.at != nullptr)
            luaL_unref(L, LUA_REGISTRYINDEX, n.ref);
      vlua_names.assign(vlua_names.size(), NameRef{});
      vlua_namesUsed = 0;
      i = vlua_nameHome(name);
   }
   lua_pushvalue(L, -1);
   vlua_names[i] = NameRef{name, name, luaL_ref(L, LUA_REGISTRYINDEX)};
   vlua_namesUsed++;
}

// Both read and write the environment's own fields directly (and reads fall
// through to the global table as the environment's metatable does), so no
// metamethod a script set on its environment runs inside the engine.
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
   vlua_pushname(L, name);
   lua_rawget(L, -2);
   if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_getfield(L, LUA_GLOBALSINDEX, name);
   }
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
   vlua_pushname(L, name);
   lua_insert(L, -2);
   lua_rawset(L, -3);
   lua_pop(L, 1);
}

static const void* vlua_udataMeta(lua_State* L, const char* tname) {
   bool game = vlua_registry != nullptr && (L == velkL || lua_topointer(L, LUA_REGISTRYINDEX) == vlua_registry);
   if (game)
      for (const UdataMeta& m : vlua_udataMetas)
         if (m.at == tname && vlua_sameName(m.name.c_str(), tname))
            return m.mt;
   lua_getfield(L, LUA_REGISTRYINDEX, tname);
   const void* mt = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
   lua_pop(L, 1);
   // Not yet registered types are asked again next time.
   if (game && mt != nullptr && vlua_udataMetas.size() < VLUA_UDATA_METAS)
      vlua_udataMetas.push_back(UdataMeta{tname, tname, mt});
   return mt;
}

int vlua_isudata(lua_State* L, int ind, const char* tname) {
   if (lua_type(L, ind) != LUA_TUSERDATA || lua_getmetatable(L, ind) == 0)
      return 0;
   const void* mt = lua_topointer(L, -1);
   lua_pop(L, 1);
   return mt != nullptr && mt == vlua_udataMeta(L, tname);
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

int vlua_isId(lua_Number v, long long lo, long long hi) {
   return v >= (lua_Number)lo && v <= (lua_Number)hi && v == std::floor(v);
}

// Raises the message made of fmt (what, the value, lo and hi) unless the
// number at ind is whole and from lo to hi.
static long long checkWholeOr(lua_State* L, int ind, long long lo, long long hi, const char* what, const char* fmt) {
   const lua_Number v = luaL_checknumber(L, ind);
   if (!vlua_isId(v, lo, hi)) {
      // Lua's own formatting knows neither %g nor long long.
      char msg[256];
      snprintf(msg, sizeof(msg), fmt, what, v, lo, hi);
      luaL_error(L, "%s", msg);
   }
   return (long long)v;
}

long long vlua_checkId(lua_State* L, int ind, long long lo, long long hi, const char* what) {
   return checkWholeOr(L, ind, lo, hi, what, _("%s id %.17g is not a whole number from %lld to %lld."));
}

long long vlua_checkWhole(lua_State* L, int ind, long long lo, long long hi, const char* what) {
   return checkWholeOr(L, ind, lo, hi, what, _("%s %.17g is not a whole number from %lld to %lld."));
}

int vlua_checkInt(lua_State* L, int ind) {
   const lua_Number v = luaL_checknumber(L, ind);
   if (!(v > (lua_Number)INT_MIN - 1. && v < (lua_Number)INT_MAX + 1.))
      luaL_argerror(L, ind, "value out of range");
   return (int)v;
}

int vlua_toIntClamp(lua_State* L, lua_Number v, const char* func) {
   if (std::isnan(v))
      luaL_error(L, _("Invalid parameter for %s."), func);
   return (int)std::fmax((lua_Number)INT_MIN, std::fmin((lua_Number)INT_MAX, v));
}

int vlua_checkIntClamp(lua_State* L, int ind, const char* func) {
   return vlua_toIntClamp(L, luaL_checknumber(L, ind), func);
}

int vlua_optIntClamp(lua_State* L, int ind, int def, const char* func) {
   if (lua_isnoneornil(L, ind))
      return def;
   return vlua_checkIntClamp(L, ind, func);
}

const char* vlua_checkName(lua_State* L, int ind, int arg, int flags) {
   if (arg == 0)
      arg = ind;
   size_t len;
   const char* s = lua_tolstring(L, ind, &len);
   if (s == nullptr) {
      luaL_typerror(L, arg, lua_typename(L, LUA_TSTRING));
      return nullptr;
   }
   if (len == 0) {
      if (!(flags & VLUA_NAME_EMPTY))
         luaL_argerror(L, arg, _("the name is empty"));
      return s;
   }
   // A zero byte inside would cut the string short where C code reads it
   // (vxml_canWriteString refuses one within the length).
   if (flags & VLUA_NAME_TEXT) {
      if (!vxml_canWriteString(s, len))
         luaL_argerror(L, arg, _("the text holds control characters or broken UTF-8, which a saved game cannot keep"));
   } else if (strlen(s) != len || !vxml_canWriteName(s))
      luaL_argerror(L, arg, _("the name holds control characters or broken text, which a saved game cannot keep"));
   return s;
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

// Runs f(ud) protected: anything that allocates can start a collection, and a
// finalizer that raises must not escape as a panic. Logs the error; 0 or -1.
static int vlua_protected(lua_CFunction f, void* ud, const char* what) {
   lua_State* L = velkL;
   if (lua_cpcall(L, f, ud) == 0)
      return 0;
   WARN(_("Lua error while %s: %s"), what, lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)");
   lua_pop(L, 1);
   return -1;
}

struct NewEnvCall {
   int rw;
   vlua_env ref;
};

static int vlua_newEnvCall(lua_State* L) {
   NewEnvCall* c = static_cast<NewEnvCall*>(lua_touserdata(L, 1));
   lua_newtable(L);

   // Reads fall through to the read-only view of the globals; the environment's
   // own metatable is its own to change.
   lua_newtable(L);
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roGlobals);
   lua_setfield(L, -2, "__index");
   lua_setmetatable(L, -2);

   lua_pushvalue(L, -1);
   lua_pushcclosure(L, vlua_require, 1);
   lua_setfield(L, -2, "require");

   lua_getglobal(L, "package");
   vlua_rawcontent(L, -1);
   if (lua_istable(L, -1)) {
      lua_pushliteral(L, VLUA_PACKAGE_PATH);
      lua_setfield(L, -2, "path");
      lua_pushliteral(L, "");
      lua_setfield(L, -2, "cpath");
   }
   lua_pop(L, 1);

   lua_pushvalue(L, -1);
   lua_setfield(L, -2, "_G");
   lua_pushboolean(L, c->rw != 0);
   lua_setfield(L, -2, "__RW");
   lua_newtable(L);
   lua_setfield(L, -2, "corv");
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_rwtable);
   lua_pushvalue(L, -2);
   lua_pushboolean(L, c->rw != 0);
   lua_rawset(L, -3);
   lua_pop(L, 1);
   // Referenced last: an error above leaves nothing behind.
   c->ref = luaL_ref(L, LUA_REGISTRYINDEX);
   return 0;
}

vlua_env vlua_newEnv(int rw) {
   NewEnvCall c = {rw, VLUA_NOENV};
   // An error here comes from a finalizer the allocations ran, and each
   // finalizer runs once: try again.
   for (int attempt = 0; attempt < 3; attempt++)
      if (vlua_protected(vlua_newEnvCall, &c, "making an environment") == 0)
         return c.ref;
   return VLUA_NOENV;
}

void vlua_freeEnv(vlua_env env) {
   if (velkL == nullptr || env == VLUA_NOENV)
      return;
   luaL_unref(velkL, LUA_REGISTRYINDEX, env);
}

struct RegisterCall {
   vlua_env env;
   const char* name;
   const luaL_Reg* methods;
   int object;
};

static int vlua_registerCall(lua_State* L) {
   RegisterCall* c = static_cast<RegisterCall*>(lua_touserdata(L, 1));
   luaL_newmetatable(L, c->name);
   // Filled until it has its view: a registration cut short by an error is
   // completed by the next one.
   lua_rawgeti(L, LUA_REGISTRYINDEX, vlua_roView);
   lua_pushvalue(L, -2);
   lua_rawget(L, -2);
   const bool done = !lua_isnil(L, -1);
   lua_pop(L, 2);
   if (!done) {
      if (c->object) {
         lua_getfield(L, -1, "__index");
         if (lua_isnil(L, -1)) {
            lua_pushvalue(L, -2);
            lua_setfield(L, -3, "__index");
         }
         lua_pop(L, 1);
      }
      luaL_register(L, nullptr, c->methods);
   }
   // Scripts get the library's read-only view; its values' metatable answers
   // getmetatable with the view, and their __index reads through it.
   vlua_protectMeta(L, -1, c->name);
   lua_remove(L, -2);
   lua_rawgeti(L, LUA_REGISTRYINDEX, c->env);
   if (lua_istable(L, -1)) {
      lua_pushliteral(L, "corv");
      lua_rawget(L, -2);
      vlua_rawcontent(L, -1); // corv itself is a shared library
      if (lua_istable(L, -1)) {
         lua_pushstring(L, c->name);
         lua_pushvalue(L, -4);
         lua_rawset(L, -3);
      }
      lua_pop(L, 1);
      lua_pushstring(L, c->name);
      lua_pushvalue(L, -3);
      lua_rawset(L, -3);
   }
   return 0;
}

int vlua_register(vlua_env env, const char* name, const luaL_Reg* methods, int object) {
   RegisterCall c = {env, name, methods, object};
   for (int attempt = 0; attempt < 3; attempt++)
      if (vlua_protected(vlua_registerCall, &c, "registering a library") == 0)
         return 0;
   return -1;
}

static void vlua_registerSet(vlua_env env, const VluaLib* set, size_t n) {
   for (size_t i = 0; i < n; i++)
      vlua_register(env, set[i].name, set[i].methods, set[i].object);
}

int vlua_loadStandard(vlua_env env) {
   vlua_register(env, vlua_standardSet[0].name, vlua_standardSet[0].methods, vlua_standardSet[0].object);
   if (cache_table == VLUA_NOENV) {
      // Shared on purpose (scripts exchange values through it): stays writable.
      vlua_protected(
         [](lua_State* L) -> int {
            lua_newtable(L);
            cache_table = luaL_ref(L, LUA_REGISTRYINDEX);
            return 0;
         },
         nullptr, "making the cache table");
   }
   vlua_registerSet(env, vlua_standardSet + 1, sizeof(vlua_standardSet) / sizeof(vlua_standardSet[0]) - 1);
   return 0;
}

int vlua_loadGFX(vlua_env env) {
   vlua_registerSet(env, vlua_gfxSet, sizeof(vlua_gfxSet) / sizeof(vlua_gfxSet[0]));
   return 0;
}
