// The Lantern Line missions of dat/ in a running game: a new game starts the start
// mission (objective list on screen, the plot marker, the dispatch hint after its
// timer); flying to the marked system pays and finishes it; the thread's Space
// missions each pay through their own hook; entering systems starts them, but
// not again where one was just paid for, until its cool-down has passed.
// Screenshot: mission_start_osd.png in the test's working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "array.hpp"
#include "gui_osd.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "load.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_save.hpp"
#include "quiet_systems.hpp"
#include "rng.hpp"
#include "save.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

std::string lua(const std::string& code) {
   std::string res;
   if (!harness_lua("return " + code, &res))
      return "ERROR: " + res;
   return res;
}

bool hasLine(const std::string& part) {
   for (const std::string& l : test_messageLines())
      if (l.find(part) != std::string::npos)
         return true;
   return false;
}

Mission* slotOf(const char* name) {
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->data->name == name)
         return m;
   return nullptr;
}

// Game steps without drawing (each ends with the end-of-step processing).
void steps(double seconds) {
   for (int i = 0; i < (int)(seconds * 30.) || i == 0; i++)
      update_routine(1. / 30.);
}

// The jump of the current system toward `target`, or -1.
int jumpToward(const StarSystem* target) {
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      if (cur_system->jumps[i].target == target)
         return i;
   return -1;
}

// Flies the ship through the jump by autonav, at most 20,000 steps.
void autonavThrough(int jump) {
   player_targetHyperspaceSet(jump);
   player.p->fuel = std::max(player.p->fuel_max, player.p->fuel_consumption);
   player_autonavStart();
   for (int frames = 0; player_isFlag(PF_AUTONAV) && frames < 20000; frames++)
      harness_step(33);
}

// Where the first test leaves the game: a new game whose start mission was flown
// to Sefari and paid. A later test run alone gets there the same way.
void introFlown(void) {
   if (lua("var.peek('lantern_intro_done')") == "true")
      return;
   ASSERT_TRUE(harness_newGame("Lamplighter"));
   for (int i = 0; i < 4; i++)
      harness_frame(16);
   StarSystem* sefari = system_get("Sefari");
   ASSERT_NE(sefari, nullptr);
   int toward = jumpToward(sefari);
   ASSERT_GE(toward, 0);
   autonavThrough(toward);
   ASSERT_EQ(cur_system, sefari);
   ASSERT_EQ(lua("var.peek('lantern_intro_done')"), "true");
}

class LanternLine : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      harness_closeMenus();
      quietBegin();
   }
};

} // namespace

TEST_F(LanternLine, StartMissionLeadsToSefariAndPays) {
   ASSERT_TRUE(harness_newGame("Lamplighter"));
   for (int i = 0; i < 4; i++)
      harness_frame(16);
   ASSERT_NE(cur_system, nullptr);
   ASSERT_EQ(cur_system->name, "Tessaly");

   // A running, accepted start mission with its objective list and plot marker.
   Mission* m = slotOf("Lantern Intro");
   ASSERT_NE(m, nullptr);
   EXPECT_EQ(player_missions[0], m);
   ASSERT_NE(m->osd, 0u);
   EXPECT_EQ(std::string(osd_getTitle(m->osd)), "Lantern Line: A Key for Sefari");
   StarSystem* sefari = system_get("Sefari");
   ASSERT_NE(sefari, nullptr);
   EXPECT_TRUE(sys_isFlag(sefari, SYSTEM_MARKED));
   EXPECT_EQ(sefari->marker_counts[SYSMARKER_PLOT], 1);
   int toward = jumpToward(sefari);
   ASSERT_GE(toward, 0);

   // The objective list on screen.
   harness_frame(16);
   EXPECT_NE(std::find(osd_lastPrinted.begin(), osd_lastPrinted.end(), "Lantern Line: A Key for Sefari"),
             osd_lastPrinted.end());
   harness_screenshot("mission_start_osd.png");

   // The hint after its timer, not before.
   EXPECT_FALSE(hasLine("Open the star map"));
   steps(21.);
   EXPECT_TRUE(hasLine("Open the star map, select Sefari"));

   // Flying there finishes it.
   int64_t credits = player.p->credits;
   autonavThrough(toward);
   ASSERT_EQ(cur_system, sefari);
   EXPECT_EQ(player.p->credits, credits + 15000);
   EXPECT_EQ(slotOf("Lantern Intro"), nullptr);
   // Its slot is free, or holds a Space mission that arriving started (the
   // Line's sweeps need the intro done): the intro has left no hole behind.
   EXPECT_TRUE(player_missions[0]->data == nullptr || player_missions[0]->data->name != "Lantern Intro")
      << "its slot is free";
   int id = mission_getID("Lantern Intro");
   EXPECT_NE(std::find(missions_done, missions_done + array_size(missions_done), id),
             missions_done + array_size(missions_done));
   EXPECT_EQ(lua("var.peek('lantern_intro_done')"), "true");
   EXPECT_FALSE(sys_isFlag(sefari, SYSTEM_MARKED));
   EXPECT_TRUE(hasLine("Handshake received."));
}

// The thread's two Space missions, each started on its own: each is paid by its
// own hook (the sweep by its timer while the ship stays, the survey by its second
// jump), once, and adds one line to the ship log. Arriving in a system starting
// them is ASweepSavedUnderWayPaysAfterALoad's business.
TEST_F(LanternLine, EachSpaceMissionPaysThroughItsOwnHook) {
   ASSERT_NO_FATAL_FAILURE(introFlown());
   // Alone: nothing the arrival in Sefari started pays on the way, and no jump below
   // starts another one.
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr)
         mission_cleanup(m);
   ASSERT_EQ(lua("var.push('lantern_intro_done', false)"), "");
   struct Restore {
      ~Restore() {
         hook_recording = 0;
         lua("var.push('lantern_intro_done', true)");
      }
   } restore;
   struct Case {
      const char* name;
      double stay;  // seconds in the system before the step that completes it
      int jumps;    // jumps that complete it (the last one does)
   } cases[] = {
      {"Lantern Beacon Sweep", 39., 0},
      {"Lantern Lane Survey", 0.1, 2},
   };
   const char* places[] = {"Tessaly", "Sefari"};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(lua("player.teleport('Sefari')"), "");
      steps(0.1);
      ASSERT_EQ(mission_start(c.name, nullptr), MISN_RUN_ACCEPTED);
      ASSERT_NE(slotOf(c.name), nullptr);
      const int64_t credits = player.p->credits;
      const size_t log_lines = shiplog_lines(-1).size();
      hook_runs.clear();
      hook_recording = 1;
      auto pays = [] {
         std::vector<double> amounts;
         for (const HookRun& r : hook_runs)
            if (r.stack == "pay" && !r.params.empty())
               amounts.push_back(r.params[0].u.num);
         return amounts;
      };

      // Everything but the completing step: still running, nothing paid or logged.
      steps(c.stay);
      for (int j = 0; j + 1 < c.jumps; j++) {
         ASSERT_EQ(lua(std::string("player.teleport('") + places[j % 2] + "')"), "");
         steps(0.1);
      }
      EXPECT_NE(slotOf(c.name), nullptr);
      EXPECT_TRUE(pays().empty());
      EXPECT_EQ(shiplog_lines(-1).size(), log_lines);

      // The completing step: the sweep's timer runs out, or the survey's last jump.
      if (c.jumps > 0) {
         ASSERT_EQ(lua(std::string("player.teleport('") + places[(c.jumps - 1) % 2] + "')"), "");
         steps(0.1);
      } else {
         steps(2.);
      }
      hook_recording = 0;
      EXPECT_EQ(slotOf(c.name), nullptr);
      std::vector<double> paid = pays();
      ASSERT_EQ(paid.size(), 1u);
      EXPECT_GT(paid[0], 0.);
      EXPECT_EQ(player.p->credits, credits + (int64_t)paid[0]);
      EXPECT_EQ(shiplog_lines(-1).size(), log_lines + 1);
   }
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
}

// A sweep saved while under way still pays after the game is loaded (saved
// games keep no countdowns; the mission starts its log over on load).
TEST_F(LanternLine, ASweepSavedUnderWayPaysAfterALoad) {
   ASSERT_NO_FATAL_FAILURE(introFlown());
   rng_seed(777);
   const char* places[] = {"Tessaly", "Sefari"};
   for (int i = 0; i < 60 && slotOf("Lantern Beacon Sweep") == nullptr; i++) {
      ASSERT_EQ(lua(std::string("player.teleport('") + places[i % 2] + "')"), "");
      steps(0.1);
   }
   ASSERT_NE(slotOf("Lantern Beacon Sweep"), nullptr) << "no sweep started";
   // Saved where a player saves: landed in the sweep's system.
   Planet* port = nullptr;
   for (int i = 0; i < array_size(cur_system->planets) && port == nullptr; i++)
      if (planet_hasService(cur_system->planets[i], PLANET_SERVICE_LAND))
         port = cur_system->planets[i];
   ASSERT_NE(port, nullptr);
   land(port, 0);
   ASSERT_TRUE(landed);
   ASSERT_EQ(save_all(), 0);
   const std::string file = save_path(player.name.c_str());
   ASSERT_EQ(load_gameInternal(file.c_str(), "0.12.0"), 0);
   ASSERT_NE(slotOf("Lantern Beacon Sweep"), nullptr) << "the sweep was not saved";
   int64_t credits = player.p->credits;
   steps(41.);
   EXPECT_TRUE(hasLine("Sweep log of"));
   EXPECT_EQ(slotOf("Lantern Beacon Sweep"), nullptr);
   EXPECT_GT(player.p->credits, credits);
}

// One beacon sweep at a time: a take-off runs the Space missions again, and a
// sweep under way (a loaded one too) keeps a second from starting beside it.
TEST_F(LanternLine, OneSweepAtATimeThoughTakeOffsRunSpaceMissionsAgain) {
   ASSERT_NO_FATAL_FAILURE(introFlown());
   if (landed)
      takeoff(0);
   ASSERT_FALSE(landed);
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->data->name == "Lantern Beacon Sweep")
         mission_cleanup(m);
   // The sweep the test before paid for may have been this system's: its beacon
   // is rested here, so that the claim is what keeps a second sweep out.
   ASSERT_EQ(lua("var.pop('lantern_sweep@' .. system.cur():nameRaw())"), "");
   auto sweeps = [] {
      return (int)std::count_if(std::begin(player_missions), std::end(player_missions), [](Mission* m) {
         return m != nullptr && m->data != nullptr && m->data->name == "Lantern Beacon Sweep";
      });
   };
   EXPECT_EQ(lua("corv.missionStart('Lantern Beacon Sweep')"), "true");
   EXPECT_EQ(lua("corv.missionStart('Lantern Beacon Sweep')"), "false");
   EXPECT_EQ(sweeps(), 1);

   Planet* port = nullptr;
   for (int i = 0; i < array_size(cur_system->planets) && port == nullptr; i++)
      if (planet_hasService(cur_system->planets[i], PLANET_SERVICE_LAND))
         port = cur_system->planets[i];
   ASSERT_NE(port, nullptr);
   rng_seed(99);
   for (int round = 0; round < 8; round++) {
      land(port, 0);
      ASSERT_TRUE(landed);
      if (round == 4) { // saved and loaded on the way
         ASSERT_EQ(save_all(), 0);
         ASSERT_EQ(load_gameInternal(save_path(player.name.c_str()).c_str(), "0.12.0"), 0);
         ASSERT_TRUE(landed);
      }
      takeoff(0);
      steps(0.1);
      EXPECT_EQ(sweeps(), 1) << "after take-off " << round;
   }
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
}

// The Line pays once for a beacon's log and once for the lanes out of a system:
// after a paid sweep or survey, taking off again and again in that system (the
// Space missions run at each take-off) offers neither there until its
// cool-down has passed, a saved and loaded game included; then it is offered
// again.
TEST_F(LanternLine, APaidJobIsNotOfferedAgainWhereItWasDoneForAWhile) {
   ASSERT_NO_FATAL_FAILURE(introFlown());
   struct Case {
      const char* name;
      const char* var;   // its cool-down's script variable in Tessaly
      double stay;       // seconds in the system that complete it
      int jumps;         // jumps that complete it, back into Tessaly at the last
   } cases[] = {
      {"Lantern Beacon Sweep", "lantern_sweep@Tessaly", 41., 0},
      {"Lantern Lane Survey", "lantern_survey@Tessaly", 0.1, 2},
   };
   auto running = [](const char* name) {
      return (int)std::count_if(std::begin(player_missions), std::end(player_missions), [name](Mission* m) {
         return m != nullptr && m->data != nullptr && m->data->name == name;
      });
   };
   auto clear = [] {
      for (Mission* m : player_missions)
         if (m != nullptr && m->data != nullptr)
            mission_cleanup(m);
   };
   rng_seed(1207);
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (landed)
         takeoff(0);
      clear();
      ASSERT_EQ(lua("player.teleport('Tessaly')"), "");
      steps(0.1);
      clear();
      // Earlier tests may have paid for this one here: start from a rested place.
      ASSERT_EQ(lua(std::string("var.pop('") + c.var + "')"), "");

      // Done and paid in Tessaly.
      const int64_t credits = player.p->credits;
      ASSERT_EQ(mission_start(c.name, nullptr), MISN_RUN_ACCEPTED);
      steps(c.stay);
      for (int j = 0; j < c.jumps; j++) {
         ASSERT_EQ(lua(std::string("player.teleport('") + (j + 1 < c.jumps ? "Sefari" : "Tessaly") + "')"), "");
         steps(0.1);
      }
      ASSERT_GT(player.p->credits, credits) << "the job did not pay";
      EXPECT_NE(lua(std::string("tostring((var.peek('") + c.var + "')))"), "nil");
      clear();

      // Take-offs from Tessaly's port, one of them after a save and a load: none
      // offers the job again (at its chance of a third or a quarter, thirty
      // take-offs without one happen about once in a hundred thousand runs).
      Planet* port = nullptr;
      for (int i = 0; i < array_size(cur_system->planets) && port == nullptr; i++)
         if (planet_hasService(cur_system->planets[i], PLANET_SERVICE_LAND))
            port = cur_system->planets[i];
      ASSERT_NE(port, nullptr);
      for (int round = 0; round < 30; round++) {
         land(port, 0);
         ASSERT_TRUE(landed);
         if (round == 15) {
            ASSERT_EQ(save_all(), 0);
            ASSERT_EQ(load_gameInternal(save_path(player.name.c_str()).c_str(), "0.12.0"), 0);
            ASSERT_TRUE(landed);
         }
         takeoff(0);
         steps(0.1);
         ASSERT_EQ(running(c.name), 0) << "offered again at take-off " << round;
      }

      // Twenty periods on, the job is offered there again and the cool-down's
      // variable is gone from the game.
      ASSERT_EQ(lua("time.inc(time.create(0, 20, 1))"), "");
      steps(0.1);
      int round = 0;
      for (; round < 60 && running(c.name) == 0; round++) {
         land(port, 0);
         ASSERT_TRUE(landed);
         takeoff(0);
         steps(0.1);
      }
      EXPECT_EQ(running(c.name), 1) << "not offered again after the cool-down, " << round << " take-offs";
      EXPECT_EQ(lua(std::string("tostring((var.peek('") + c.var + "')))"), "nil");
      clear();

      // An altered saved game's cool-down (not a date, or a date further off than
      // a whole cool-down) never shuts the place for good: it counts as over.
      for (const char* bad : {"'soon'", "true", "time.get():tonumber() + 1e15", "0/0"}) {
         SCOPED_TRACE(bad);
         ASSERT_EQ(lua(std::string("var.push('") + c.var + "', " + bad + ")"), "");
         round = 0;
         for (; round < 60 && running(c.name) == 0; round++) {
            land(port, 0);
            ASSERT_TRUE(landed);
            takeoff(0);
            steps(0.1);
         }
         EXPECT_EQ(running(c.name), 1) << "not offered after " << round << " take-offs";
         EXPECT_EQ(lua(std::string("tostring((var.peek('") + c.var + "')))"), "nil");
         clear();
      }
   }
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
}
