// A plain Lua state for tests of script libraries: standard libraries open,
// one read-write environment registered as the current one, and helpers that
// run a chunk and return its results or error text.
#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "vlua.hpp"

struct LuaTestState {
   lua_State* L;
   vlua_env env;
   vlua_env saved;

   explicit LuaTestState(bool rw = true) {
      L = luaL_newstate();
      luaL_openlibs(L);
      lua_newtable(L);
      lua_pushboolean(L, rw);
      lua_setfield(L, -2, "__RW");
      env = luaL_ref(L, LUA_REGISTRYINDEX);
      saved = __VLUA_CURENV;
      __VLUA_CURENV = env;
   }
   ~LuaTestState() {
      __VLUA_CURENV = saved;
      lua_close(L);
   }
   LuaTestState(const LuaTestState&) = delete;
   LuaTestState& operator=(const LuaTestState&) = delete;

   // Sets the table on top of the stack as a global and pops it.
   void setGlobal(const char* name) { lua_setglobal(L, name); }

   // Runs code; "" on success, else the error message. Results stay on the stack
   // after the stack is cleared.
   std::string run(const std::string& code) {
      lua_settop(L, 0);
      if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
         std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
         lua_settop(L, 0);
         return err;
      }
      return "";
   }
   // Runs "return <expr>" and gives the first result as a string (tostring).
   std::string eval(const std::string& expr) {
      std::string err = run("return tostring(" + expr + ")");
      if (!err.empty())
         return "ERROR: " + err;
      return lua_tostring(L, 1);
   }
};
