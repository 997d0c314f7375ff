// Tests of mission scripts: the small universe of tests/data/universe, the twelve
// mission slots, definitions made in the test from fixture script texts, and a
// global `record(...)` every script can call to leave a line in `records` (the
// arguments joined by blanks), so a test reads what a script did and in which order.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array.hpp"
#include "mission.hpp"
#include "pilot_cargo.hpp"
#include "player_save.hpp"
#include "script_record.hpp"
#include "universe_test.hpp"

class MissionTest : public UniverseTest {
 public:
   static void SetUpTestSuite() {
      UniverseTest::SetUpTestSuite();
      mission_installRecord();
      // Loading is where the game ties the mission module to the hook system and
      // the claims; the definitions it finds (none in this universe) are freed.
      missions_load();
      missions_free();
   }

 protected:
   void SetUp() override {
      UniverseTest::SetUp();
      // The slots and an empty list of definitions (mission_stack stays an Array).
      missions_free();
      for (Mission*& m : player_missions)
         m = new Mission();
      // Room enough that adding a definition never moves the others: instances
      // point into mission_stack.
      mission_stack = array_create_size<MissionDef>(def_room);
      mission_records().clear();
      cur_system = sys("Alpha");
      warnings();
   }
   void TearDown() override {
      for (Mission* m : player_missions)
         mission_cleanup(m);
      missions_free();
      array_free(missions_done);
      missions_done = nullptr;
      // The test's pilot holds what scripts gave it.
      if (player.p != nullptr) {
         pilot_cargoRmAll(player.p, 1);
         array_free(player.p->hooks);
         player.p->hooks = nullptr;
      }
      array_free(pilot_globalHooks);
      pilot_globalHooks = nullptr;
      UniverseTest::TearDown();
   }

   static constexpr int def_room = 64;
   // Adds a definition running `lua` (a fixture script text); at most def_room.
   MissionDef& def(const char* name, const std::string& lua, int loc = MIS_AVAIL_NONE, int chance = 0,
                   unsigned int flags = 0, int priority = 50) {
      EXPECT_LT(array_size(mission_stack), def_room);
      MissionDef& d = array_grow(&mission_stack);
      d.name = name;
      d.lua = lua;
      d.loc = loc;
      d.chance = chance;
      d.flags = flags;
      d.priority = priority;
      d.sourcefile = std::string("missions/") + name + ".lua";
      return d;
   }
   // Runs a function of an instance with numeric arguments through misn_runFunc.
   int call(Mission* m, const char* func, std::vector<double> args = {}) {
      misn_setEnv(m);
      vlua_getenv(m->env, func);
      for (double a : args)
         lua_pushnumber(velkL, a);
      return misn_runFunc(m, func, (int)args.size());
   }
   // The slot record of that definition name, or none.
   static Mission* slotOf(const char* name) {
      for (Mission* m : player_missions)
         if (m->data != nullptr && m->data->name == name)
            return m;
      return nullptr;
   }
   static int accepted() {
      int n = 0;
      for (Mission* m : player_missions)
         n += m->data != nullptr;
      return n;
   }
   static std::vector<std::string>& records() { return mission_records(); }
};
