// Lua pilot module tests without a display: the pilot fixture's ship classes and
// outfits made in code, and a read-write environment with the standard libraries
// in which pilots and outfits are bound to globals.
#pragma once
#include <string>

#include "lua_test.hpp"
#include "pilot_test.hpp"
#include "vlua_outfit.hpp"
#include "vlua_pilot.hpp"

struct LuaPilotFixture : PilotFixture {
   LuaTestState* lua = nullptr;

   void SetUp() override {
      PilotFixture::SetUp();
      lua = new LuaTestState(true);
      vlua_loadStandard(lua->env);
   }
   void TearDown() override {
      delete lua;
      lua = nullptr;
      PilotFixture::TearDown();
   }
   // A pilot bound to the global name.
   Pilot* bind(const char* name, Pilot* p) {
      lua_pushpilot(lua->L, p->id);
      vlua_setenv(lua->env, name);
      return p;
   }
   // An outfit value bound to the global name.
   void bindOutfit(const char* name, const Outfit* o) {
      lua_pushoutfit(lua->L, o);
      vlua_setenv(lua->env, name);
   }
   std::string eval(const std::string& e) { return lua->eval(e); }
   std::string run(const std::string& c) { return lua->run(c); }
   // Whether running code raises an error containing msg.
   ::testing::AssertionResult raises(const std::string& code, const std::string& msg) {
      std::string err = run(code);
      if (!err.empty() && err.find(msg) != std::string::npos)
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << code << " -> '" << err << "'";
   }
};
