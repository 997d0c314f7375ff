// Script-library tests: an environment of the program's Lua state, current for
// the test, and helpers that run a chunk in it and return its results or error text.
#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "vlua.hpp"

struct LuaTestState {
   lua_State* L;
   vlua_env env;
   vlua_env saved;

   // A fresh environment of the program's one Lua state (made on first use),
   // read-write or read-only, current while the test state lives.
   explicit LuaTestState(bool rw = true) {
      if (velkL == nullptr) {
         vlua_init();
         // Closed at exit, so that its objects' finalizers run: LeakSanitizer cannot
         // see into LuaJIT's own heap and would count their buffers as leaked.
         atexit([] {
            if (velkL != nullptr)
               vlua_exit();
         });
      }
      L = velkL;
      env = vlua_newEnv(rw);
      saved = __VLUA_CURENV;
      __VLUA_CURENV = env;
   }
   ~LuaTestState() {
      __VLUA_CURENV = saved;
      vlua_freeEnv(env);
   }
   LuaTestState(const LuaTestState&) = delete;
   LuaTestState& operator=(const LuaTestState&) = delete;

   // Sets the table on top of the stack as a global and pops it.
   void setGlobal(const char* name) { lua_setglobal(L, name); }

   // Runs code; "" on success, else the error message. Results stay on the stack
   // after the stack is cleared.
   std::string run(const std::string& code) {
      lua_settop(L, 0);
      if (vlua_dobufenv(env, code.data(), code.size(), "=test") != 0) {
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

// A bare Lua state with the standard libraries, for testing a library's C side
// (its luaopen_* function) apart from the environments. Results of `run` stay
// on the stack from index 1.
struct LuaPlainState {
   lua_State* L = luaL_newstate();

   LuaPlainState() { luaL_openlibs(L); }
   ~LuaPlainState() { lua_close(L); }
   LuaPlainState(const LuaPlainState&) = delete;
   LuaPlainState& operator=(const LuaPlainState&) = delete;

   // Runs code; "" on success, else the error message.
   std::string run(const std::string& code) {
      lua_settop(L, 0);
      if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
         std::string msg = lua_tostring(L, -1);
         lua_settop(L, 0);
         return msg;
      }
      return "";
   }
};
