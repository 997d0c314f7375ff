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
      // Only the fixture: the pack's own files must not mix in.
      PHYSFS_unmount(VELK_SOURCE_DAT);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/universe", nullptr, 0), 0);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      commodity_load();
      factions_load();
      factions_reset(); // the standings of a new game
      tech_load();
      planets_load();
      ASSERT_EQ(asteroidTypes_load(), 0);
      systems_load();
      space_load();
      diff_loadAvailable();
   }
   static void TearDownTestSuite() {
      diff_freeAll();
      space_exit();
      tech_freeAll();
      factions_free();
      commodity_free();
      PHYSFS_unmount(VELK_TEST_DATA "/universe");
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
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
