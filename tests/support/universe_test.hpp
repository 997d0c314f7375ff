// Tests of the universe's Lua modules and modifications: the small universe of
// tests/data/universe (factions, commodities, tech groups, planets, systems, the
// landing script and the listed modifications) loaded once per test binary under
// a GL context, a stand-in player pilot in the pilot stack, a read-write Lua
// environment per test and the warnings logged meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include <physfs.h>

#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "fixture_universe.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "lua_test.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "unidiff.hpp"
#include "vlua.hpp"

class UniverseTest : public GLTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      log_copy(1);
      fixtureUniverse_load("universe");
      if (HasFatalFailure())
         return;
      diff_loadAvailable();
   }
   static void TearDownTestSuite() {
      diff_freeAll();
      fixtureUniverse_free("universe");
      log_copy(0);
   }

 protected:
   Pilot pilot;
   LuaTestState* lua = nullptr;

   void SetUp() override {
      GLTest::SetUp();
      pilot.id = PLAYER_ID;
      player.p = &pilot;
      pilot_stack = array_create<Pilot*>();
      array_push_back(&pilot_stack, &pilot);
      lua = new LuaTestState(true);
      vlua_loadStandard(lua->env);
      warnings();
   }
   void TearDown() override {
      delete lua;
      diff_removeAll();
      array_free(pilot_stack);
      pilot_stack = nullptr;
      player.p = nullptr;
      cur_system = nullptr;
      GLTest::TearDown();
   }
   // Runs Lua in the test's environment: "" or the error text.
   std::string run(const std::string& code) { return lua->run(code); }
   // tostring of an expression, or "ERROR: ..." .
   std::string eval(const std::string& expr) { return lua->eval(expr); }
   // Warnings logged since the last call.
   std::string warnings() {
      std::string all = log_copyText(stderr);
      std::string fresh = all.substr(seen < all.size() ? seen : all.size());
      seen = all.size();
      return fresh;
   }
   static StarSystem* sys(const char* name) { return system_get(name); }
   static Planet* planet(const char* name) { return planet_get(name); }
   static int faction(const char* name) { return faction_exists(name); }

 private:
   size_t seen = 0;
};
