// The end of the game step on dat/: a route of three jumps chosen with
// map_select, flown by autonav started with its key, arriving jump by jump in
// the fixed order (progress messages, calendar, fuel, hook stacks), and a
// pending landing at the destination.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "harness.hpp"
#include "input.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

// Index of the line in the message log, -1 when absent.
int lineAt(const std::string& text) {
   auto l = test_messageLines();
   auto it = std::find(l.begin(), l.end(), text);
   return it == l.end() ? -1 : (int)(it - l.begin());
}

class EndOfStep : public QuietSuite {};

} // namespace

TEST_F(EndOfStep, AutonavFliesAThreeJumpRouteThenLands) {
   ASSERT_TRUE(harness_newGame("Surveyor"));
   ASSERT_NE(cur_system, nullptr);
   for (int i = 0; i < 4; i++)
      harness_step(16);
   // The player has charts of everything.
   for (int i = 0; i < array_size(systems_stack); i++) {
      sys_setFlag(&systems_stack[i], SYSTEM_KNOWN);
      for (int j = 0; j < array_size(systems_stack[i].jumps); j++)
         jp_setFlag(&systems_stack[i].jumps[j], JP_KNOWN);
   }

   // A system three jumps away with a planet to land on, selected as a click on
   // the map would.
   auto hasPlanet = [](const StarSystem* s) {
      for (int i = 0; i < array_size(s->planets); i++)
         if (s->planets[i]->real)
            return true;
      return false;
   };
   StarSystem* dest = nullptr;
   for (int i = 0; i < array_size(systems_stack) && dest == nullptr; i++) {
      StarSystem** p = map_getJumpPath(cur_system->name.c_str(), systems_stack[i].name.c_str(), 0, 1, nullptr);
      if (array_size(p) == 3 && hasPlanet(&systems_stack[i]))
         dest = &systems_stack[i];
      array_free(p);
   }
   ASSERT_NE(dest, nullptr) << "the pack has no system with a planet three jumps from the start";
   map_select(dest, 0);
   ASSERT_EQ(array_size(map_path), 3);
   ASSERT_GE(player.p->nav_hyperspace, 0);
   EXPECT_EQ(cur_system->jumps[player.p->nav_hyperspace].target, map_path[0]);
   EXPECT_EQ(map_selected, dest->id);

   player.p->fuel = std::max(player.p->fuel_max, 3. * player.p->fuel_consumption);
   double fuel0 = player.p->fuel;
   vtime_t jumptime = (vtime_t)(player.p->stats.jump_delay * 100000.) * 1000;
   vtime_t t0 = velk_time;
   hook_recording = 1;
   hook_runs.clear();

   const Keybind* kb = nullptr;
   for (int i = 0; i < input_numbinds; i++)
      if (strcmp(input_keybinds[i].name, "autonav") == 0)
         kb = &input_keybinds[i];
   ASSERT_NE(kb, nullptr);
   uint16_t mod = (kb->mod & MOD_CTRL) ? KMOD_LCTRL : 0;
   harness_pushKey(kb->key, 1, mod);
   harness_pushKey(kb->key, 0, mod);
   harness_step(16);
   ASSERT_TRUE(player_isFlag(PF_AUTONAV));
   int frames = 0;
   while (player_isFlag(PF_AUTONAV) && frames++ < 60000)
      harness_step(33);
   ASSERT_FALSE(player_isFlag(PF_AUTONAV)) << "autonav never finished";
   EXPECT_EQ(cur_system, dest);
   EXPECT_EQ(array_size(map_path), 0);
   EXPECT_EQ(player.p->nav_hyperspace, -1);

   int two = lineAt("#oAutonav continuing until destination (2 jumps left).");
   int one = lineAt("#oAutonav continuing until destination (1 jump left).");
   int done = lineAt("#oAutonav arrived at the " + dest->name + " system.");
   EXPECT_GE(two, 0);
   EXPECT_GT(one, two);
   EXPECT_GT(done, one);
   EXPECT_DOUBLE_EQ(player.p->fuel, fuel0 - 3. * player.p->fuel_consumption);
   EXPECT_GE(velk_time - t0, 3 * jumptime);
   std::vector<std::string> stacks;
   for (const HookRun& r : hook_runs)
      if (r.stack == "jumpout" || r.stack == "jumpin" || r.stack == "enter")
         stacks.push_back(r.stack);
   std::vector<std::string> want;
   for (int i = 0; i < 3; i++)
      want.insert(want.end(), {"jumpout", "jumpin", "enter"});
   EXPECT_EQ(stacks, want);
   hook_recording = 0;

   // A landing the pilot update left pending: land once, never while landed.
   int target = -1;
   for (int i = 0; i < array_size(cur_system->planets) && target < 0; i++)
      if (cur_system->planets[i]->real)
         target = i;
   ASSERT_GE(target, 0) << dest->name << " has no planet";
   player.p->nav_planet = target;
   player_setFlag(PF_LAND_PENDING);
   harness_step(16);
   EXPECT_EQ(landed, 1);
   EXPECT_EQ(land_planet, cur_system->planets[target]);
   EXPECT_FALSE(player_isFlag(PF_LAND_PENDING));
   land_planet = nullptr;
   player_setFlag(PF_LAND_PENDING);
   harness_step(16);
   EXPECT_EQ(land_planet, nullptr); // already landed: only the flag went
   EXPECT_FALSE(player_isFlag(PF_LAND_PENDING));
   land_cleanup();
}
