// Landing and take-off on dat/ in the real program: a landing through the
// flight's land key (request and landing timer) opens "wdwLand" with its tabs
// and main tab; tab selections run their hook stacks; a GUI reload rebuilds the
// window on the last tab; the service mix decides the tabs; a take-off advances
// the calendar and puts the ship over the planet; an unfit ship stays down and
// the pack's rescue script gets it flying, or sells its hold and says for how
// much.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "gui.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "messages.hpp"
#include "modal_script.hpp"
#include "npc.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "save.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

#define PLANET "Lumen Hollow" // Tessaly's bar, computer, outfitter and exchange

int planetIndex(const char* name) {
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->name == name)
         return i;
   return -1;
}

std::vector<std::string> stacks(void) {
   std::vector<std::string> v;
   for (const HookRun& r : hook_runs)
      v.push_back(r.stack);
   return v;
}
int runsOf(const char* stack) {
   std::vector<std::string> v = stacks();
   return (int)std::count(v.begin(), v.end(), stack);
}

std::vector<std::string> tabCaptions(void) {
   Widget* w = tab_getWgt(land_wid, "tabLand");
   return w != nullptr ? w->dat.tab.tabnames : std::vector<std::string>{};
}
std::string text(int tab, const char* name) {
   if (!widget_exists(land_getWid(tab), name))
      return "<none>";
   return window_getwgt(land_getWid(tab), name)->dat.txt.text;
}

class Land : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Lamplighter"));
      for (int i = 0; i < 4; i++)
         harness_frame(16);
   }
   void SetUp() override {
      ASSERT_NE(cur_system, nullptr);
      pnt = planetIndex(PLANET);
      ASSERT_GE(pnt, 0) << PLANET << " is not in the start system";
      hook_recording = 1;
      hook_runs.clear();
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      hook_recording = 0;
      if (landed)
         land_cleanup();
      pilot_rmFlag(player.p, PILOT_LANDING);
      player_rmFlag(PF_LAND_CLEARED);
   }
   Planet* planet(void) const { return cur_system->planets[pnt]; }
   int pnt = -1;

   // Over the planet at rest, then the land key; the game steps until the
   // landing completes.
   void landWithKey(void) {
      Pilot* pp = player.p;
      pp->solid.pos = planet()->pos;
      pp->solid.vel = vec2{};
      player_targetPlanetSet(pnt, 1);
      int frames = 0;
      while (!landed && frames++ < 600) {
         // Again after a granted request, but never into autonav's own approach.
         if (!pilot_isFlag(pp, PILOT_LANDING) && !player_isFlag(PF_AUTONAV) && frames % 10 == 1) {
            harness_pushKey(SDLK_l, 1);
            harness_pushKey(SDLK_l, 0);
            harness_frame(16);
         }
         update_routine(1. / 30.);
      }
      std::string log;
      for (const std::string& l : test_messageLines())
         log += l + "\n";
      ASSERT_TRUE(landed) << "the landing never completed:\n" << log;
   }
};

} // namespace

TEST_F(Land, TheLandKeyOpensTheSpaceportAndTakeOffReturnsToSpace) {
   landWithKey();
   EXPECT_EQ(land_planet, planet());
   EXPECT_TRUE(land_loaded);
   ASSERT_NE(land_wid, 0u);
   EXPECT_EQ(window_get("wdwLand"), land_wid);
   // Tabs in their fixed order: no shipyard here.
   EXPECT_EQ(tabCaptions(), (std::vector<std::string>{"Landing Main", "Spaceport Bar", "Missions", "Outfits",
                                                      "Equipment", "Commodity"}));
   EXPECT_EQ(land_windowsMap[LAND_WINDOW_SHIPYARD], -1);
   EXPECT_EQ(land_windowsMap[LAND_WINDOW_COMMODITY], 5);
   EXPECT_EQ(runsOf("land"), 1);
   EXPECT_EQ(runsOf("load"), 0);
   const std::string info = text(LAND_WINDOW_MAIN, "txtDInfo");
   EXPECT_NE(info.find("#nStationed at#0 " PLANET "\n"), std::string::npos) << info;
   EXPECT_NE(info.find("#nPopulation:#0 " + land_populationText(planet()->population)), std::string::npos) << info;
   EXPECT_EQ(text(LAND_WINDOW_MAIN, "txtRefuel"), "<none>") << "the planet refuels";
   EXPECT_NE(window_getwgt(land_getWid(LAND_WINDOW_MAIN), "imgFaction"), nullptr);
   EXPECT_NE(window_getwgt(land_getWid(LAND_WINDOW_MAIN), "btnSaveSnapshot"), nullptr);
   EXPECT_EQ(player.p->fuel, player.p->fuel_max);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("land_main.png");

   // The bar twice: its stack runs twice; the main tab runs none.
   hook_runs.clear();
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   window_tabWinSetActive(land_wid, "tabLand", 0);
   EXPECT_EQ(stacks(), (std::vector<std::string>{"bar", "bar"}));
   EXPECT_TRUE(land_visited & LAND_VISITED_BAR);
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   Widget* iar = window_getwgt(land_getWid(LAND_WINDOW_BAR), "iarMissions");
   ASSERT_NE(iar, nullptr);
   EXPECT_EQ(iar->dat.iar.images[0].caption, "News");
   EXPECT_TRUE(window_getwgt(land_getWid(LAND_WINDOW_BAR), "btnApproach")->dat.btn.disabled);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("land_bar.png");

   // A GUI reload rebuilds the window on the bar, without a new landing.
   hook_runs.clear();
   unsigned int old = land_wid;
   gui_load(player_guiChoice());
   EXPECT_NE(land_wid, old);
   EXPECT_EQ(window_tabWinGetActive(land_wid, "tabLand"), land_windowsMap[LAND_WINDOW_BAR]);
   EXPECT_EQ(stacks(), (std::vector<std::string>{"bar"}));
   EXPECT_NE(mission_portrait, nullptr) << "the rebuild keeps the news picture";

   // Take-off: a jump chosen while landed stays chosen.
   player.p->nav_hyperspace = 0;
   const vtime_t t0 = velk_time;
   const int saves = save_allCalls;
   hook_runs.clear();
   land_buttonTakeoff(land_wid, "btnTakeoff");
   EXPECT_FALSE(landed);
   EXPECT_EQ(land_wid, 0u);
   EXPECT_EQ(window_get("wdwLand"), 0u);
   EXPECT_EQ(mission_portrait, nullptr);
   EXPECT_EQ(velk_time - t0, (vtime_t)(100000. * player.p->stats.land_delay) * 1000);
   EXPECT_LE(vect_dist(&player.p->solid.pos, &planet()->pos), planet()->radius + 1e-9);
   EXPECT_EQ(player.p->nav_hyperspace, 0);
   EXPECT_EQ(player.p->nav_planet, -1);
   EXPECT_TRUE(pilot_isFlag(player.p, PILOT_TAKINGOFF));
   EXPECT_EQ(save_allCalls, saves + 1);
   EXPECT_EQ(stacks(), (std::vector<std::string>{"takeoff", "enter"}));
   auto lines = test_messageLines();
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ(lines.back().rfind("#oTaking off from " PLANET " on ", 0), 0u) << lines.back();
   player.p->nav_hyperspace = -1;
}

TEST_F(Land, ServicesDecideTheTabsAndALoadedGameRunsLoad) {
   Planet* p = planet();
   const unsigned int services = p->services;
   const uint64_t pop = p->population;
   const struct {
      unsigned int services;
      std::vector<std::string> tabs;
      bool refuel_note;
   } cases[] = {
      {PLANET_SERVICE_LAND | PLANET_SERVICE_INHABITED, {"Landing Main"}, true},
      {PLANET_SERVICE_LAND | PLANET_SERVICE_REFUEL | PLANET_SERVICE_BAR | PLANET_SERVICE_MISSIONS,
       {"Landing Main", "Spaceport Bar", "Missions"},
       false},
      {PLANET_SERVICE_LAND | PLANET_SERVICE_SHIPYARD, {"Landing Main", "Shipyard", "Equipment"}, true},
      {0x1ff,
       {"Landing Main", "Spaceport Bar", "Missions", "Outfits", "Shipyard", "Equipment", "Commodity"},
       false},
   };
   for (const auto& c : cases) {
      p->services = c.services;
      land(p, 0);
      ASSERT_TRUE(landed);
      EXPECT_EQ(tabCaptions(), c.tabs) << c.services;
      EXPECT_EQ(text(LAND_WINDOW_MAIN, "txtRefuel") == "No refueling services.", c.refuel_note) << c.services;
      for (int i = 1; i < LAND_NUMWINDOWS; i++) {
         if (land_windowsMap[i] >= 0) { // every present tab was built
            EXPECT_NE(window_wget(land_getWid(i))->widgets, nullptr) << c.services << " tab " << i;
         }
      }
      land_cleanup();
   }
   p->services = services;

   // Populations as the summary prints them.
   p->population = 999;
   land(p, 0);
   EXPECT_NE(text(LAND_WINDOW_MAIN, "txtDInfo").find("#nPopulation:#0 999\n"), std::string::npos);
   land_cleanup();
   p->population = pop;

   // A loaded game: "load" after the window, never "land".
   hook_runs.clear();
   land(p, 1);
   EXPECT_EQ(stacks(), (std::vector<std::string>{"load"}));
   land_cleanup();

   // A landing hook's take-off request leaves at once, without time passing.
   const vtime_t t0 = velk_time;
   land_takeoff = 1;
   land(p, 0);
   EXPECT_FALSE(landed);
   EXPECT_EQ(velk_time, t0);
   EXPECT_EQ(land_takeoff, 0);
}

TEST_F(Land, AnUnfitShipStaysDownUntilTheRescueScriptFixesIt) {
   landWithKey();
   // Too little CPU for the outfits aboard: the next refit of the stats clears it.
   const int before = array_size(player_outfits);
   player.p->cpu = -5;
   ASSERT_NE(pilot_reportSpaceworthy(player.p, nullptr, 0), 0);

   std::vector<std::string> seen;
   unsigned int last = 0;
   dialogue_frameHook = modal_frameHook;
   modal_frames = 0;
   modal_script = [&] {
      Window* t = modal_newWindow(last);
      if (t == nullptr)
         return;
      seen.push_back(t->name + ":" + t->displayname);
      if (t->name == "dlgChoice") {
         // Take an outfit off (the first option that is not selling cargo).
         for (Widget* w = t->widgets; w != nullptr; w = w->next)
            if (w->type == WIDGET_BUTTON && w->name == "Take an outfit off the ship") {
               w->dat.btn.fptr(t->id, w->name.c_str());
               return;
            }
         ADD_FAILURE() << "no outfit to take off was offered";
         harness_pushKey(SDLK_ESCAPE, 1);
         harness_pushKey(SDLK_ESCAPE, 0);
      } else {
         harness_pushKey(SDLK_RETURN, 1);
         harness_pushKey(SDLK_RETURN, 0);
      }
   };
   const vtime_t t0 = velk_time;
   takeoff(1);
   ASSERT_TRUE(landed) << "an unfit ship took off";
   EXPECT_EQ(velk_time, t0);
   ASSERT_GE(seen.size(), 4u);
   EXPECT_EQ(seen[0], "dlgMsg:Ship not fit for flight");
   EXPECT_EQ(seen[1], "dlgChoice:Port Authority");
   EXPECT_EQ(seen[2], "dlgListPanel:Port Authority");
   EXPECT_EQ(seen.back(), "dlgMsg:Port Authority");
   EXPECT_EQ(pilot_reportSpaceworthy(player.p, nullptr, 0), 0);
   EXPECT_EQ(array_size(player_outfits), before + 1) << "the outfit went to storage";
   EXPECT_NE(rescue_env, VLUA_NOENV);
   const vlua_env env = rescue_env;

   // Fit now: the take-off goes through and the rescue environment is gone.
   seen.clear();
   takeoff(1);
   EXPECT_FALSE(landed);
   EXPECT_TRUE(seen.empty());
   EXPECT_EQ(rescue_env, VLUA_NOENV);
   (void)env;
   EXPECT_EQ(harness_stderr().find("Rescue:"), std::string::npos) << harness_stderr();
}

// The rescue script's sale of the hold: the port pays the planet's price for
// the cargo and says how much as every price of the game reads ("1.23 k¢"). (A
// ship still unfit after the sale is offered the choice again; the player
// stays docked.)
TEST_F(Land, TheRescueSaleOfTheHoldSaysWhatItPaid) {
   landWithKey();
   std::string expect;
   ASSERT_TRUE(harness_lua("local pp = player.pilot() "
                           "local q = pp:cargoAdd('Medigel', math.min(20, pp:cargoFree())) "
                           "return math.floor(q * commodity.get('Medigel'):priceAt(planet.cur()))",
                           &expect))
      << expect;
   const int64_t amount = std::stoll(expect);
   ASSERT_GE(amount, 1000) << "too little to show the thousands";
   char written[ECON_CRED_STRLEN];
   credits2str(written, amount, 2);
   const std::string text = "The dock hands empty your hold. The buyer pays " + std::string(written) + ".";

   player.p->cpu = -5;
   ASSERT_NE(pilot_reportSpaceworthy(player.p, nullptr, 0), 0);
   const int64_t before = player.p->credits;
   std::vector<std::string> msgs;
   unsigned int last = 0;
   int choices = 0;
   dialogue_frameHook = modal_frameHook;
   modal_frames = 0;
   modal_script = [&] {
      Window* t = modal_newWindow(last);
      if (t == nullptr)
         return;
      if (t->name == "dlgChoice") {
         // The sale first, then stay docked.
         const char* pick = choices++ == 0 ? "Sell the cargo in the hold" : "Stay docked for now";
         for (Widget* w = t->widgets; w != nullptr; w = w->next)
            if (w->type == WIDGET_BUTTON && w->name == pick) {
               w->dat.btn.fptr(t->id, w->name.c_str());
               return;
            }
         ADD_FAILURE() << "no choice \"" << pick << "\"";
         harness_pushKey(SDLK_ESCAPE, 1);
         harness_pushKey(SDLK_ESCAPE, 0);
         return;
      }
      if (t->name == "dlgMsg" && t->displayname == "Port Authority")
         msgs.push_back(window_getwgt(t->id, "txtMsg")->dat.txt.text);
      harness_pushKey(SDLK_RETURN, 1);
      harness_pushKey(SDLK_RETURN, 0);
   };
   takeoff(1);
   EXPECT_GE(choices, 1);
   ASSERT_FALSE(msgs.empty()) << "nothing said about the sale";
   EXPECT_EQ(msgs[0], text);
   EXPECT_EQ(player.p->credits, before + amount);
   std::string left;
   ASSERT_TRUE(harness_lua("return player.pilot():cargoHas('Medigel')", &left));
   EXPECT_EQ(left, "0");
   player.p->cpu = 0;
   pilot_calcStats(player.p);
   EXPECT_EQ(harness_stderr().find("Rescue:"), std::string::npos) << harness_stderr();
}
