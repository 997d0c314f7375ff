// The Lua state and environments: what scripts can and cannot reach, require,
// module caching, the read-only check, the call convention and bytecode refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <physfs.h>

#include "gettext.hpp"
#include "vlua.hpp"
#include "scratch.hpp"

namespace {

class Vlua : public ::testing::Test {
protected:
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/vlua", nullptr, 1), 0);
      vlua_init();
   }
   void TearDown() override {
      vlua_exit();
      PHYSFS_deinit();
   }

   // Runs code in env; the first result as text, or "error: <message>".
   static std::string run(vlua_env env, const std::string& code) {
      lua_State* L = velkL;
      int top = lua_gettop(L);
      std::string out;
      if (vlua_dobufenv(env, code.data(), code.size(), "test") != 0)
         out = std::string("error: ") + lua_tostring(L, -1);
      else if (lua_gettop(L) > top) {
         lua_getglobal(L, "tostring");
         lua_pushvalue(L, top + 1);
         lua_call(L, 1, 1);
         out = lua_tostring(L, -1);
      }
      lua_settop(L, top);
      return out;
   }
};

TEST_F(Vlua, EscapesToNativeCodeAndFilesAreAbsent) {
   vlua_env std_env = vlua_newEnv(1);
   vlua_loadStandard(std_env);
   vlua_env bare = vlua_newEnv(0);
   const char* absent[] = {
      "dofile",
      "loadfile",
      "getfenv",
      "setfenv",
      "module",
      "jit",
      "package.loadlib",
      "package.loaders",
      "package.loaded",
      "package.preload",
      "io.open",
      "io.popen",
      "os.execute",
      "os.remove",
      "math.mod",
      "unpack",
      "getmetatable(_G).__index.debug",
      "getmetatable(_G).__index.require",
      "debug and debug.getinfo",
      "debug and debug.getregistry",
      "debug and debug.setfenv",
   };
   for (vlua_env env : {std_env, bare})
      for (const char* expr : absent)
         EXPECT_EQ(run(env, std::string("return ") + expr), "nil") << expr << " in env " << env;
   // The real debug library is hidden in standard environments by the engine's own.
   EXPECT_EQ(run(bare, "return debug"), "nil");
   EXPECT_EQ(run(std_env, "return type(debug)"), "table");
   // Native modules: no loader can reach them.
   EXPECT_NE(run(std_env, "return require('ffi')").find("require: ffi not found in vdata."), std::string::npos);
   EXPECT_NE(run(std_env, "return require('jit.util')").find("not found in vdata"), std::string::npos);
   vlua_freeEnv(std_env);
   vlua_freeEnv(bare);
}

TEST_F(Vlua, GlobalTableAsScriptsSeeIt) {
   vlua_env env = vlua_newEnv(1);
   const char* cases[][2] = {
      {"return os.getenv('HOME')", "lua_home"},
      {"return select('#', os.getenv('PATH'))", "0"},
      {"return table.unpack({4, 5})", "4"},
      {"return table.pack", "nil"},
      {"return math.log2(8)", "3"},
      {"return p_('menu', 'Open')", "Open"},
      {"return _('Text')", "Text"},
      {"return N_('Text')", "Text"},
      {"return n_('one', 'many', 2)", "many"},
      {"return gettext.gettext('Text')", "Text"},
      {"return gettext.pgettext('c', 'x')", "x"},
      {"return print == getmetatable(_G).__index.print", "true"},
      {"return package.path", "?.lua;scripts/?.lua"},
      {"return package.cpath", ""},
      {"x_global = 5; return rawget(getmetatable(_G).__index, 'x_global')", "nil"},
      {"_G.y_global = 6; return y_global", "6"},
      {"return __RW", "true"},
      {"return type(corv)", "table"},
   };
   for (auto& c : cases)
      EXPECT_EQ(run(env, c[0]), c[1]) << c[0];
   vlua_freeEnv(env);
}

// p_ and gettext.pgettext look the text up under its context; without a
// translation the text comes back without the context.
TEST_F(Vlua, TranslationWithContext) {
   ASSERT_NE(PHYSFS_mount(VELK_TEST_CATALOGS, nullptr, 1), 0);
   gettext_setLanguage("de");
   vlua_env env = vlua_newEnv(1);
   const char* cases[][2] = {
      {"return p_('outfit_type', 'All')", "Alle"},
      {"return gettext.pgettext('outfit_type', 'All')", "Alle"},
      {"return p_('log', 'All')", "All"},
      {"return p_('outfit_type', 'Journal')", "Journal"},
   };
   for (auto& c : cases)
      EXPECT_EQ(run(env, c[0]), c[1]) << c[0];
   vlua_freeEnv(env);
   gettext_setLanguage("");
}

TEST_F(Vlua, BytecodeIsRefusedByEveryLoader) {
   vlua_env env = vlua_newEnv(1);
   // load and loadstring, from a string and from a reader function.
   EXPECT_EQ(run(env, "return loadstring(string.dump(function() return 1 end))"), "nil");
   EXPECT_EQ(run(env, "return load(string.dump(function() return 1 end))"), "nil");
   EXPECT_EQ(run(env, "return load(string.dump(function() end), 'x', 'b')"), "nil");
   EXPECT_EQ(run(env, "local s = string.dump(function() end)\n"
                      "return load(function() local r = s; s = nil; return r end)"),
             "nil");
   EXPECT_EQ(run(env, "return loadstring('\\27Lua\\81\\0')"), "nil");
   // Text still loads.
   EXPECT_EQ(run(env, "return loadstring('return 7')()"), "7");
   EXPECT_EQ(run(env, "return load('return 8')()"), "8");

   // The engine's own chunk loader.
   lua_State* L = velkL;
   const std::string lj = "\x1bLJ\x02\x00junk";
   const std::string puc = std::string("\x1bLua\x51\x00", 6);
   for (const std::string& chunk : {lj, puc}) {
      int top = lua_gettop(L);
      EXPECT_EQ(vlua_dobufenv(env, chunk.data(), chunk.size(), "bytecode"), -1);
      lua_settop(L, top);
   }

   // require of a module file that holds bytecode.
   ScratchDir scratch("vlua-bytecode");
   std::string dir = scratch.str();
   {
      std::ofstream f(dir + "/precompiled.lua", std::ios::binary);
      f << lj;
   }
   ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0);
   EXPECT_NE(run(env, "return require('precompiled')").find("error:"), std::string::npos);
   EXPECT_EQ(run(env, "return _LOADED.precompiled"), "nil");
   vlua_freeEnv(env);
}

TEST_F(Vlua, RequireFindsModulesAndReportsBothTemplates) {
   vlua_env env = vlua_newEnv(1);
   EXPECT_EQ(run(env, "return require('scripts.helper').where"), "scripts");
   EXPECT_EQ(run(env, "return require('helper').where"), "scripts");
   EXPECT_EQ(run(env, "return require('ai.core')"), "ai core");
   EXPECT_EQ(run(env, "return select(2, pcall(require, 'no.such'))"),
             "require: no.such not found in vdata.\nTried:\n   no/such.lua\n   scripts/no/such.lua");
   EXPECT_EQ(run(env, "return select(2, pcall(require, 42))"),
             "require: 42 not found in vdata.\nTried:\n   42.lua\n   scripts/42.lua");
   EXPECT_NE(run(env, "return select(2, pcall(require))").find("bad argument #1"), std::string::npos);
   // Syntax and run-time errors of the module reach the caller.
   EXPECT_NE(run(env, "return select(2, pcall(require, 'broken'))").find("broken.lua"), std::string::npos);
   EXPECT_NE(run(env, "return select(2, pcall(require, 'failing'))").find("module failed"), std::string::npos);
   // package is shared by every environment: scripts cannot change its templates.
   EXPECT_EQ(run(env, "package.path = nil"),
             "error: [string \"test\"]:1: Cannot set _G.package.path: the table is shared and read-only.");
   EXPECT_EQ(run(env, "return require('helper').where"), "scripts");
   vlua_freeEnv(env);
}

TEST_F(Vlua, ModulesAreCachedPerEnvironment) {
   vlua_env a = vlua_newEnv(1);
   vlua_env b = vlua_newEnv(1);
   EXPECT_EQ(run(a, "return require('counter')"), "true");
   EXPECT_EQ(run(a, "return require('counter')"), "true");
   EXPECT_EQ(run(a, "return RUNS"), "1");
   EXPECT_EQ(run(a, "return MODULE_ARG"), "counter");
   EXPECT_EQ(run(b, "return RUNS"), "nil");
   EXPECT_EQ(run(b, "require('counter'); return RUNS"), "1");
   EXPECT_EQ(run(a, "return rawget(getmetatable(_G).__index, 'RUNS')"), "nil");

   // utf8 needs no file and is one table per environment cache.
   EXPECT_EQ(run(a, "return require('utf8') == require('utf8')"), "true");
   EXPECT_EQ(run(a, "return require('utf8').charpattern == '[%z\\1-\\127\\194-\\244][\\128-\\191]*'"), "true");
   EXPECT_EQ(run(a, "return #require('utf8').charpattern"), "16");
   EXPECT_EQ(run(b, "return type(utf8)"), "nil"); // not preloaded, even after a's require
   EXPECT_EQ(run(b, "return type(require('utf8'))"), "table");
   vlua_freeEnv(a);
   vlua_freeEnv(b);
}

int testL_change(lua_State* L) {
   VLUA_CHECKRW(L);
   lua_pushstring(L, "changed");
   return 1;
}
const luaL_Reg testL_methods[] = {{"change", testL_change}, {nullptr, nullptr}};

TEST_F(Vlua, ReadOnlyEnvironmentsRefuseStateChanges) {
   vlua_env rw = vlua_newEnv(1);
   vlua_env ro = vlua_newEnv(0);
   vlua_register(rw, "testlib", testL_methods);
   vlua_register(ro, "testlib", testL_methods);
   EXPECT_EQ(run(rw, "return testlib.change()"), "changed");
   EXPECT_EQ(run(ro, "return testlib.change()"), "error: Cannot call testL_change in read-only environment.");
   // The flag the script sees cannot unlock it.
   EXPECT_EQ(run(ro, "__RW = true; return testlib.change()"),
             "error: Cannot call testL_change in read-only environment.");
   EXPECT_EQ(run(ro, "return __RW"), "true");
   vlua_freeEnv(rw);
   vlua_freeEnv(ro);
}

TEST_F(Vlua, LibrariesAreSharedAndConfEnvironmentsHaveNone) {
   vlua_env a = vlua_newEnv(1);
   vlua_env b = vlua_newEnv(1);
   vlua_env bare = vlua_newEnv(0);
   vlua_loadStandard(a);
   vlua_loadStandard(b);
   vlua_loadGFX(a);
   EXPECT_EQ(run(a, "return corv.pilot == pilot and pilot.__index == pilot"), "true");
   EXPECT_EQ(run(a, "return corv.gfx == gfx"), "true");
   EXPECT_EQ(run(a, "return rnd.__index"), "nil");
   EXPECT_NE(cache_table, VLUA_NOENV);
   lua_State* L = velkL;
   vlua_getenv(a, "corv");
   vlua_getenv(b, "corv");
   EXPECT_TRUE(lua_rawequal(L, -1, -2));
   vlua_getenv(bare, "corv");
   EXPECT_FALSE(lua_rawequal(L, -1, -2));
   lua_pop(L, 3);
   EXPECT_EQ(run(bare, "return next(corv)"), "nil");
   for (const char* lib : {"pilot", "var", "vec2", "file", "data", "gfx"})
      EXPECT_EQ(run(bare, std::string("return ") + lib), "nil") << lib;
   vlua_freeEnv(a);
   vlua_freeEnv(b);
   vlua_freeEnv(bare);
}

int testL_curenv(lua_State* L) {
   lua_pushinteger(L, __VLUA_CURENV);
   return 1;
}

TEST_F(Vlua, CallConventionSetsAndRestoresCurrentEnvironment) {
   lua_State* L = velkL;
   vlua_env outer = vlua_newEnv(1);
   vlua_env inner = vlua_newEnv(1);
   lua_pushcfunction(L, testL_curenv);
   vlua_setenv(inner, "curenv");
   ASSERT_EQ(run(inner, "function f() return curenv() end"), "");
   // outer calls inner's function through a C function that uses vlua_pcall.
   lua_pushcfunction(L, [](lua_State* L2) -> int {
      int before = __VLUA_CURENV;
      lua_getglobal(L2, "__test_inner_f");
      vlua_pcall(static_cast<vlua_env>(lua_tointeger(L2, 1)), 0, 1);
      lua_pushinteger(L2, before);
      lua_pushinteger(L2, __VLUA_CURENV);
      return 3;
   });
   vlua_setenv(outer, "callinner");
   vlua_getenv(inner, "f");
   lua_setglobal(L, "__test_inner_f");
   std::string code = "local got, before, after = callinner(" + std::to_string(inner) +
                      ") return got .. ',' .. before .. ',' .. after";
   std::string expect = std::to_string(inner) + "," + std::to_string(outer) + "," + std::to_string(outer);
   EXPECT_EQ(run(outer, code), expect);
   EXPECT_EQ(__VLUA_CURENV, VLUA_NOENV);

   // A failing call leaves only the message (no traceback) and restores the environment.
   lua_pushstring(L, "error");
   lua_gettable(L, LUA_GLOBALSINDEX);
   lua_pushstring(L, "boom");
   EXPECT_NE(vlua_pcall(outer, 1, 0), 0);
   EXPECT_STREQ(lua_tostring(L, -1), "boom");
   lua_pop(L, 1);
   EXPECT_EQ(__VLUA_CURENV, VLUA_NOENV);
   vlua_freeEnv(outer);
   vlua_freeEnv(inner);
}

// Every table environments share is read-only to scripts, read-write and
// read-only ones alike: the global table (however reached), the standard
// libraries, the engine's libraries and the metatables values share. Each write
// is refused and changes nothing any other script sees.
TEST_F(Vlua, SharedTablesRefuseWritesFromScripts) {
   vlua_env ro = vlua_newEnv(0);
   vlua_env rw = vlua_newEnv(1);
   vlua_loadStandard(ro);
   vlua_loadStandard(rw);
   const char* ro_msg = "the table is shared and read-only.";
   const char* protected_msg = "cannot change a protected metatable";
   const char* cases[][2] = {
      {"getmetatable(_G).__index.tostring = function() var.push('x', 1) end", ro_msg},
      {"local G = getmetatable(_G).__index; G.newname = 1", ro_msg},
      {"rawset(getmetatable(_G).__index, 'tostring', print)", ro_msg},
      {"getmetatable(_G).__index._G.print = nil", ro_msg},
      {"rnd.rnd = function() return 4 end", ro_msg},
      {"rawset(var, 'push', 1)", ro_msg},
      {"corv.var = nil", ro_msg},
      {"rawset(corv, 'rnd', {})", ro_msg},
      {"setmetatable(vec2, {})", protected_msg},
      {"setmetatable(getmetatable(_G).__index, {})", protected_msg},
      {"getmetatable(vec2.new(1, 2)).add = nil", ro_msg},
      {"vec2.new(1, 2).__index.add = nil", ro_msg},
      {"vec2.__index.new = nil", ro_msg},
      {"time.__add = nil", ro_msg},
      {"string.format = nil", ro_msg},
      {"getmetatable('').__index.rep = nil", ro_msg},
      {"getmetatable('').__index = {}", ro_msg},
      {"setmetatable(getmetatable(''), {})", protected_msg},
      {"table.insert(string, print)", ro_msg},
      {"table.remove(table)", ro_msg},
      {"table.sort(math)", ro_msg},
      {"math.pi = 3", ro_msg},
      {"coroutine.wrap = nil", ro_msg},
      {"os.getenv = nil", ro_msg},
      {"gettext.gettext = nil", ro_msg},
      {"package.path = 'x/?.lua'", ro_msg},
   };
   for (vlua_env env : {ro, rw})
      for (auto& c : cases) {
         std::string out = run(env, c[0]);
         EXPECT_NE(out.find(c[1]), std::string::npos) << c[0] << " in env " << env << ": " << out;
      }
   // Nothing changed for anyone.
   const char* intact[][2] = {
      {"return tostring(12)", "12"},
      {"return newname", "nil"},
      {"return type(rnd.rnd()) .. type(var.push) .. type(corv.var) .. type(corv.rnd)", "numberfunctiontabletable"},
      {"return vec2.new(1, 2):add(vec2.new(1, 1)):get()", "2"},
      {"return getmetatable(vec2.new(1, 2)) == vec2 and vec2.__index == vec2", "true"},
      {"return ('ab'):rep(2) .. string.format('%d', 3) .. #table .. math.pi", "abab303.1415926535898"},
      {"return package.path", "?.lua;scripts/?.lua"},
      {"return var.peek('x') == nil", "true"},
   };
   for (auto& c : intact)
      EXPECT_EQ(run(rw, c[0]), c[1]) << c[0];
   vlua_freeEnv(ro);
   vlua_freeEnv(rw);
}

// What scripts do with shared tables besides writing still works, and a
// script's own globals (also those set by chunks it loads) stay its own.
TEST_F(Vlua, ScriptsReadSharedTablesAndKeepTheirOwnGlobals) {
   vlua_env a = vlua_newEnv(0);
   vlua_env b = vlua_newEnv(1);
   vlua_loadStandard(a);
   vlua_loadStandard(b);
   const char* cases[][2] = {
      {"local n = 0 for k, v in pairs(string) do n = n + 1 end return n > 10", "true"},
      {"local n = 0 for k in pairs(vec2) do n = n + 1 end return n > 5", "true"},
      {"return type(next(rnd)) .. type(rawget(vec2, 'new')) .. type(rawget(_G, '__RW'))", "stringfunctionboolean"},
      {"local G = getmetatable(_G).__index return rawget(G, 'print') == print and next(G) ~= nil", "true"},
      {"local n = 0 for i, v in ipairs({4, 5}) do n = n + v end return n", "9"},
      {"local t = {} table.insert(t, 1) table.insert(t, 1, 2) table.sort(t) return table.remove(t) .. #t", "21"},
      {"mine = 1; rawset(_G, 'raw', 2); return mine + raw", "3"},
      // loadstring and load run their chunk in the caller's environment.
      {"loadstring('tostring = function() return \"hijacked\" end')(); return tostring(1)", "hijacked"},
      {"return loadstring('return _G')() == _G and pcall(loadstring, 'return 1')", "true"},
      {"return select(2, pcall(loadstring('return _G'))) == _G", "true"},
      {"return load('lfunc = 1')() or lfunc", "1"},
      {"return load('return _G', 'x', 't')() == _G", "true"},
      {"local e = {} return load('return _G', 'x', 't', e)() == nil and load('y = 1', 'x', 't', e)() == nil and e.y", "1"},
      {"return load('return _G', 'x', 't', 5)() == _G", "true"},
      {"return newproxy", "nil"},
   };
   for (auto& c : cases)
      EXPECT_EQ(run(a, c[0]), c[1]) << c[0];
   for (const char* name : {"mine", "raw", "lfunc"})
      EXPECT_EQ(run(b, std::string("return ") + name), "nil") << name;
   EXPECT_EQ(run(b, "return tostring(1)"), "1");
   lua_getglobal(velkL, "newproxy");
   EXPECT_TRUE(lua_isnil(velkL, -1));
   lua_pop(velkL, 1);
   vlua_freeEnv(a);
   vlua_freeEnv(b);
}

// A userdata whose finalizer raises, for the protected-call test.
static int failing_gc_runs = 0;
static int testL_failingGc(lua_State* L) {
   failing_gc_runs++;
   return luaL_error(L, "finalizer failed");
}

// Leaves one unreachable userdata with a failing finalizer and makes every
// allocation run a whole collection, so the engine call that follows runs it.
static void armFailingFinalizer(lua_State* L) {
   lua_gc(L, LUA_GCCOLLECT, 0);
   lua_newuserdata(L, 8);
   lua_newtable(L);
   lua_pushcfunction(L, testL_failingGc);
   lua_setfield(L, -2, "__gc");
   lua_setmetatable(L, -2);
   lua_pop(L, 1);
   lua_gc(L, LUA_GCSETPAUSE, 0);
   lua_gc(L, LUA_GCSETSTEPMUL, 1000000);
   lua_gc(L, LUA_GCRESTART, 0); // the next allocation starts the collection
}

static void disarmFinalizer(lua_State* L) {
   lua_gc(L, LUA_GCSETPAUSE, 200);
   lua_gc(L, LUA_GCSETSTEPMUL, 200);
   lua_gc(L, LUA_GCCOLLECT, 0);
}

// The engine's own calls into Lua outside a script's protected call (making
// environments, registering libraries) run protected: a finalizer that raises
// there is logged, never a panic, and the call still does its work.
TEST_F(Vlua, FailingFinalizerDuringEngineCallsIsNotAPanic) {
   lua_State* L = velkL;
   vlua_env made = VLUA_NOENV;
   const struct {
      const char* what;
      std::function<void()> call;
   } steps[] = {
      {"newEnv", [&] { made = vlua_newEnv(1); }},
      {"loadStandard", [&] { vlua_loadStandard(made); }},
      {"loadGFX", [&] { vlua_loadGFX(made); }},
      {"register", [&] { vlua_register(made, "testlib", testL_methods); }},
   };
   for (auto& st : steps) {
      int top = lua_gettop(L);
      const int runs = failing_gc_runs;
      armFailingFinalizer(L);
      st.call();
      disarmFinalizer(L);
      EXPECT_EQ(failing_gc_runs, runs + 1) << st.what;
      EXPECT_EQ(lua_gettop(L), top) << st.what;
   }
   ASSERT_NE(made, VLUA_NOENV);
   EXPECT_EQ(run(made, "return __RW and type(vec2.new) .. type(gfx) .. testlib.change()"), "functiontablechanged");
   vlua_freeEnv(made);
}

TEST_F(Vlua, FreeingAfterExitDoesNothing) {
   vlua_env env = vlua_newEnv(1);
   vlua_exit();
   vlua_freeEnv(env);
   EXPECT_EQ(velkL, nullptr);
   vlua_init();
}

// Userdata are told apart by their type's metatable, whatever buffer holds the
// name asked for, for types registered after the first question, and in a new
// state after the old one closed (the remembered metatables go with it).
TEST_F(Vlua, UserdataTypesAreToldApart) {
   auto make = [](const char* type) {
      lua_State* L = velkL;
      lua_newuserdata(L, 8);
      luaL_newmetatable(L, type);
      lua_setmetatable(L, -2);
      return lua_gettop(L);
   };
   for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round == 0 ? "first state" : "second state");
      lua_State* L = velkL;
      int a = make("testtype_a");
      int b = make("testtype_b");
      EXPECT_TRUE(vlua_isudata(L, a, "testtype_a"));
      EXPECT_FALSE(vlua_isudata(L, a, "testtype_b"));
      EXPECT_TRUE(vlua_isudata(L, b, "testtype_b"));
      char name[16] = "testtype_b";
      EXPECT_FALSE(vlua_isudata(L, a, name));
      std::snprintf(name, sizeof(name), "testtype_a");
      EXPECT_TRUE(vlua_isudata(L, a, name));
      // Asked before it exists, then made.
      EXPECT_FALSE(vlua_isudata(L, a, "testtype_c"));
      int c = make("testtype_c");
      EXPECT_TRUE(vlua_isudata(L, c, "testtype_c"));
      EXPECT_FALSE(vlua_isudata(L, c, "testtype_a"));
      lua_pushnumber(L, 1.);
      EXPECT_FALSE(vlua_isudata(L, -1, "testtype_a"));
      lua_settop(L, 0);
      if (round == 0) {
         vlua_exit();
         vlua_init();
      }
   }
   // States of their own, closed directly: a later one may reuse the addresses
   // of an earlier one's registry and metatables.
   for (int round = 0; round < 3; round++) {
      lua_State* L = luaL_newstate();
      lua_newuserdata(L, 8);
      luaL_newmetatable(L, round % 2 ? "testtype_b" : "testtype_a");
      lua_setmetatable(L, -2);
      EXPECT_EQ(vlua_isudata(L, -1, "testtype_a"), round % 2 == 0) << round;
      EXPECT_EQ(vlua_isudata(L, -1, "testtype_b"), round % 2 == 1) << round;
      lua_close(L);
   }
}

// Field names pushed from the names remembered by address: a buffer reused for
// another name, many names, and a new game state all read and set the right
// fields.
TEST_F(Vlua, EnvironmentFieldsByRememberedNames) {
   for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(round == 0 ? "first state" : "second state");
      lua_State* L = velkL;
      vlua_env env = vlua_newEnv(1);
      char name[16];
      for (int i = 0; i < 600; i++) { // more names than are remembered at once
         std::snprintf(name, sizeof(name), "field%d", i);
         lua_pushnumber(L, i);
         vlua_setenv(env, name);
      }
      for (int i = 599; i >= 0; i--) {
         std::snprintf(name, sizeof(name), "field%d", i);
         vlua_getenv(env, name);
         EXPECT_EQ(lua_tonumber(L, -1), i) << name;
         lua_pop(L, 1);
         vlua_getenv(env, "field3"); // a literal among them
         EXPECT_EQ(lua_tonumber(L, -1), 3);
         lua_pop(L, 1);
      }
      lua_settop(L, 0);
      if (round == 0) {
         vlua_exit();
         vlua_init();
      }
   }
}

} // namespace
