// Autonav on dat/ in the real frame loop: a new game flies a route of three
// systems set directly (two jumps, to Ashmere), then lands on Corisande there
// through clearance, approach and the landing timer; a refusing planet is
// hailed on the way in. Nothing here checks pixels: the frames are not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "array.hpp"
#include "dialogue.hpp"
#include "gui.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "messages.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_target.hpp"
#include "quiet_systems.hpp"
#include "space.hpp"
#include "suite_story.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

bool hasLine(const std::string& text) {
   auto l = test_messageLines();
   return std::find(l.begin(), l.end(), text) != l.end();
}

// The player travels alone: no faction traffic to fight on the way.
class PlayerAutonav : public QuietSuite {};

} // namespace

TEST_F(PlayerAutonav, FliesARouteOfThreeSystemsThenLands) {
   ASSERT_TRUE(harness_newGame("Navigator"));
   ASSERT_NE(cur_system, nullptr);
   for (int i = 0; i < 4; i++)
      harness_step(16);

   // Ashmere, two jumps from the start by the map's own route search, with
   // Corisande, a planet that grants landing, and Stonewatch, one of a faction.
   StarSystem* dest = system_get("Ashmere");
   ASSERT_NE(dest, nullptr);
   map_path = map_getJumpPath(cur_system->name.c_str(), dest->name.c_str(), 1, 0, nullptr);
   ASSERT_EQ(array_size(map_path), 2) << "the route from " << cur_system->name << " to Ashmere";
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      if (cur_system->jumps[i].target == map_path[0])
         player_targetHyperspaceSet(i);
   ASSERT_GE(player.p->nav_hyperspace, 0);
   player.p->fuel = std::max(player.p->fuel_max, 2. * player.p->fuel_consumption);
   double fuel0 = player.p->fuel;
   vtime_t t0 = velk_time;
   hook_recording = 1;
   hook_runs.clear();

   player_autonavStart();
   ASSERT_TRUE(player_isFlag(PF_AUTONAV));
   double tcmax = player.tc_max;
   double peak = 0.;
   int frames = 0;
   while (player_isFlag(PF_AUTONAV) && frames++ < 40000) {
      harness_step(33);
      peak = std::max(peak, dt_mod);
   }
   ASSERT_FALSE(player_isFlag(PF_AUTONAV)) << "autonav never finished";
   EXPECT_EQ(cur_system, dest);
   EXPECT_TRUE(hasLine("#oAutonav continuing until destination (1 jump left)."));
   EXPECT_TRUE(hasLine("#oAutonav arrived at the " + dest->name + " system."));
   EXPECT_DOUBLE_EQ(player.p->fuel, fuel0 - 2. * player.p->fuel_consumption);
   EXPECT_GE(velk_time - t0, 2 * (vtime_t)(player.p->stats.jump_delay * 100000.) * 1000);
   EXPECT_NEAR(peak, tcmax, 1e-9);            // full compression on the way
   EXPECT_DOUBLE_EQ(dt_mod, player_baseSpeed(1)); // and back at the end
   std::vector<std::string> stacks;
   for (const HookRun& r : hook_runs)
      if (r.stack == "jumpout" || r.stack == "jumpin" || r.stack == "enter")
         stacks.push_back(r.stack);
   EXPECT_EQ(stacks, (std::vector<std::string>{"jumpout", "jumpin", "enter", "jumpout", "jumpin", "enter"}));
   hook_recording = 0;

   // Landing on Corisande, which grants it.
   int target = -1;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->name == "Corisande")
         target = i;
   ASSERT_GE(target, 0) << dest->name << " has no Corisande";
   {
      const Planet* p = cur_system->planets[target];
      ASSERT_TRUE(p->real && planet_hasService(p, PLANET_SERVICE_LAND) && (p->can_land || p->land_override > 0))
         << "Corisande does not grant landing";
   }
   Planet* pl = cur_system->planets[target];
   planet_setFlag(pl, PLANET_KNOWN);
   player_targetPlanetSet(target, 1);
   player_rmFlag(PF_AUTONAV_NO_LAND);
   player_autonavPnt(pl->name.c_str());
   frames = 0;
   while (!landed && frames++ < 40000)
      harness_step(33);
   EXPECT_EQ(land_planet, pl);
   EXPECT_TRUE(player_isFlag(PF_LAND_CLEARED));
   land_cleanup();
   // Back in space for the next test: the landing state of the ship undone, and
   // a frame for the toolkit to close after the landing window.
   pilot_rmFlag(player.p, PILOT_LANDING);
   player_rmFlag(PF_LAND_CLEARED);
   harness_frame(16);
}

// Autonav towards a planet that refuses landing hails it once and says so;
// closing the window without a bribe aborts autonav.
TEST_F(PlayerAutonav, ARefusingPlanetIsHailedOnceAndClosingAborts) {
   // Stonewatch of Ashmere, where the first test's flight left the player: this
   // test continues its story (a game set there by a teleport is not hailed in
   // the same way), so it runs only after it.
   STORY_NEEDS_EARLIER_TESTS("the flight of FliesARouteOfThreeSystemsThenLands");
   ASSERT_NE(player.p, nullptr);
   ASSERT_NE(cur_system, nullptr);
   int target = -1;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->name == "Stonewatch")
         target = i;
   ASSERT_GE(target, 0) << cur_system->name << " has no Stonewatch";
   ASSERT_TRUE(cur_system->planets[target]->real && cur_system->planets[target]->faction > 0);
   Planet* pl = cur_system->planets[target];
   unsigned int services = pl->services;
   int can = pl->can_land, over = pl->land_override;
   pl->services |= PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND;
   pl->can_land = 0;
   pl->land_override = 0;
   pl->bribed = 0;
   planet_setFlag(pl, PLANET_KNOWN);
   // Near enough to talk.
   vect_cset(&player.p->solid.pos, pl->pos.x + pl->radius + 1500., pl->pos.y);
   vect_cset(&player.p->solid.vel, 0., 0.);
   player.p->rdr_range = std::max(player.p->rdr_range, 5000.);
   player_targetPlanetSet(target, 1);
   player_rmFlag(PF_LAND_CLEARED);
   player_rmFlag(PF_AUTONAV_NO_LAND);
   gui_clearMessages();
   player_autonavPnt(pl->name.c_str());
   ASSERT_TRUE(player_isFlag(PF_AUTONAV));
   for (int i = 0; i < 10 && !toolkit_isOpen(); i++)
      harness_step(33);
   ASSERT_TRUE(window_exists("wdwComm"))
      << "top window: " << (toolkit_getActiveWindow() != nullptr ? toolkit_getActiveWindow()->name : "none");
   for (int i = 0; i < 5; i++)
      harness_step(33); // the window pauses the game: no second hail
   int hails = 0;
   for (const std::string& l : test_messageLines())
      hails += l == "#oAutonav: hailing planet; please negotiate land clearance.";
   EXPECT_EQ(hails, 1);
   harness_pushKey(SDLK_ESCAPE, 1);
   harness_pushKey(SDLK_ESCAPE, 0);
   harness_step(33);
   EXPECT_FALSE(window_exists("wdwComm"));
   EXPECT_FALSE(player_isFlag(PF_AUTONAV));
   EXPECT_TRUE(hasLine("#rAutonav aborted"));
   pl->services = services;
   pl->can_land = can;
   pl->land_override = over;
}
