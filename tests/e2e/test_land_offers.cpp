// The spaceport's offers on dat/ in the real program: the Lantern Line's relay job
// offered by a character in the bar (portrait, exclamation mark, approach, accept,
// the list rebuilt), delivered to the keeper who waits in the destination's bar;
// the mission computer's Guild contracts (the list, the map's marks and
// highlights, stepping through the offers with clicks on the map, a contract
// refused for want of cargo space staying on the board, one accepted and
// delivered on landing; freight loads sized for the player's hold; a beacon
// survey paid, and its systems not surveyed again for a while).
// Screenshots: land_bar_offers.png and land_mission_computer.png in the test's
// working directory. Orison's harbour pilot, a landing's dialogue-only mission,
// speaks now and then.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "land.hpp"
#include "land_misn.hpp"
#include "load.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "mission.hpp"
#include "news.hpp"
#include "opengl_tex.hpp"
#include "modal_script.hpp"
#include "npc.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "quiet_systems.hpp"
#include "rng.hpp"
#include "save.hpp"
#include "space.hpp"
#include "tk/widget/imagearray.hpp"
#include "tk/widget/list.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

#define HOME "Lumen Hollow" // Tessaly: Driftborn, bar and mission computer

std::string lua(const std::string& code) {
   std::string res;
   EXPECT_TRUE(harness_lua(code, &res)) << code << ": " << res;
   return res;
}

Planet* planetHere(const char* name) {
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->name == name)
         return cur_system->planets[i];
   return nullptr;
}
int planetIndexHere(const Planet* p) {
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i] == p)
         return i;
   return -1;
}

Mission* activeMission(const char* name) {
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->data->name == name)
         return m;
   return nullptr;
}

int cargoOf(const char* name) {
   int n = 0;
   for (int i = 0; i < array_size(player.p->commodities); i++)
      if (player.p->commodities[i].commodity->name == name)
         n += player.p->commodities[i].quantity;
   return n;
}

// A number the mission's script keeps in its environment.
double envNumber(const Mission* m, const char* name) {
   vlua_getenv(m->env, name);
   double v = lua_tonumber(velkL, -1);
   lua_pop(velkL, 1);
   return v;
}

std::string creditsText(void) {
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, player.p->credits, 2);
   return buf;
}

std::string mainInfo(void) {
   return window_getwgt(land_getWid(LAND_WINDOW_MAIN), "txtDInfo")->dat.txt.text;
}

std::vector<std::string> rows(void) {
   std::vector<std::string> v;
   Widget* w = window_getwgt(land_getWid(LAND_WINDOW_MISSION), "lstMission");
   if (w != nullptr)
      for (int i = 0; i < w->dat.lst.noptions; i++)
         v.push_back(w->dat.lst.options[i]);
   return v;
}

class LandOffers : public QuietSuite {
 protected:
   // What was logged since the new game began (a pack of more content may warn of
   // its own start data and start event, which are no concern here).
   static inline size_t err0 = 0;
   static std::string warningsSinceStart() { return harness_stderr().substr(err0); }

   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Lamplighter"));
      err0 = harness_stderr().size();
      for (int i = 0; i < 4; i++)
         harness_frame(16);
      // The thread's start done: the relay job is on offer from now on.
      lua("var.push('lantern_intro_done', true)");
      int intro = mission_getID("Lantern Intro");
      ASSERT_GE(intro, 0);
      if (missions_done == nullptr)
         missions_done = array_create<int>();
      array_push_back(&missions_done, intro);
   }
   void SetUp() override {
      dialogue_frameHook = modal_frameHook;
      modal_frames = 0;
      seen.clear();
      modal_script = [this] {
         Window* t = modal_newWindow(last);
         if (t == nullptr)
            return;
         seen.push_back(t->name + ":" + t->displayname);
         const bool yes = t->name == "dlgYesNo";
         harness_pushKey(yes ? SDLK_y : SDLK_RETURN, 1);
         harness_pushKey(yes ? SDLK_y : SDLK_RETURN, 0);
      };
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      if (landed)
         land_cleanup();
      pilot_rmFlag(player.p, PILOT_LANDING);
      player_rmFlag(PF_LAND_CLEARED);
   }

   // Over the planet at rest, then the flight's land key; the game steps until the
   // landing completes.
   void landWithKey(const char* name) {
      Planet* p = planetHere(name);
      ASSERT_NE(p, nullptr) << name << " is not in " << cur_system->name;
      Pilot* pp = player.p;
      pp->solid.pos = p->pos;
      pp->solid.vel = vec2{};
      player_targetPlanetSet(planetIndexHere(p), 1);
      int frames = 0;
      while (!landed && frames++ < 600) {
         if (!pilot_isFlag(pp, PILOT_LANDING) && !player_isFlag(PF_AUTONAV) && frames % 10 == 1) {
            harness_pushKey(SDLK_l, 1);
            harness_pushKey(SDLK_l, 0);
            harness_frame(16);
         }
         update_routine(1. / 30.);
      }
      ASSERT_TRUE(landed) << "the landing on " << name << " never completed";
      ASSERT_EQ(land_planet, p);
      // The landing's queued hook runs are carried out by the next steps.
      for (int i = 0; i < 3; i++)
         update_routine(0.);
   }
   // Out of the spaceport and over to a planet of another system.
   void travelTo(const Planet* p) {
      if (landed)
         takeoff(0);
      ASSERT_FALSE(landed);
      lua("player.teleport(planet.get('" + p->name + "'))");
      for (int i = 0; i < 3; i++)
         update_routine(1. / 30.);
   }
   void selectTab(int tab) { window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[tab]); }

   std::vector<std::string> seen;
   unsigned int last = 0;
};

} // namespace

TEST_F(LandOffers, TheRelayIsOfferedInTheBarAndTheKeeperTakesItAtTheDestination) {
   ASSERT_NO_FATAL_FAILURE(landWithKey(HOME));
   selectTab(LAND_WINDOW_BAR);
   const unsigned int bar = land_getWid(LAND_WINDOW_BAR);
   Widget* iar = window_getwgt(bar, "iarMissions");
   ASSERT_NE(iar, nullptr);
   ASSERT_GE(iar->dat.iar.nelements, 2);
   EXPECT_EQ(iar->dat.iar.images[0].caption, "News");

   // The guild's signaller first (priority 40, with the mark); the salvager who
   // may sit there too comes after her, without one (priority 60).
   int giver = -1;
   for (int i = 1; i < iar->dat.iar.nelements; i++) {
      const ImageArrayCell& c = iar->dat.iar.images[i];
      if (c.caption == "Lantern Signaller") {
         giver = i;
         EXPECT_EQ(i, 1) << "the thread's giver sorts first";
         EXPECT_NE(c.image, nullptr);
         EXPECT_GE(c.nlayers, 2) << "portrait over a background, then the exclamation mark";
      } else if (c.caption == "Drift Salvager") {
         EXPECT_GT(i, giver);
         EXPECT_EQ(c.nlayers, 1) << "portrait only: no exclamation mark at 60";
      }
   }
   ASSERT_EQ(giver, 1) << "no relay job in the bar";

   // Selecting her shows her portrait and description; approaching asks, and yes
   // takes the crate aboard.
   toolkit_setImageArrayPos(bar, "iarMissions", giver);
   EXPECT_EQ(window_getwgt(bar, "txtPortrait")->dat.txt.text, "Lantern Signaller");
   EXPECT_NE(window_getwgt(bar, "txtMission")->dat.txt.text.find("Lantern Line"), std::string::npos);
   EXPECT_NE(window_getwgt(bar, "imgPortrait"), nullptr);
   EXPECT_FALSE(window_getwgt(bar, "btnApproach")->dat.btn.disabled);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("land_bar_offers.png");
   const int chars = iar->dat.iar.nelements - 1;
   bar_approach(bar, "btnApproach");
   ASSERT_EQ(seen.size(), 2u);
   EXPECT_EQ(seen[0], "dlgYesNo:Lantern Signaller");
   EXPECT_EQ(seen[1], "dlgMsg:Lantern Signaller");

   Mission* relay = activeMission("Lantern Relay");
   ASSERT_NE(relay, nullptr);
   EXPECT_EQ(cargoOf("Relay Parts"), 3);
   EXPECT_NE(relay->osd, 0u);
   ASSERT_EQ(array_size(relay->markers), 1);
   ASSERT_EQ(array_size(relay->cargo), 1);
   iar = window_getwgt(bar, "iarMissions");
   EXPECT_EQ(iar->dat.iar.nelements - 1, chars - 1) << "the giver left the bar";
   EXPECT_EQ(toolkit_getImageArrayPos(bar, "iarMissions"), 0) << "the selection returns to the news";
   for (int i = 1; i < iar->dat.iar.nelements; i++)
      EXPECT_NE(iar->dat.iar.images[i].caption, "Lantern Signaller");

   // The destination: a bar two or more jumps away, marked on the map.
   StarSystem* dsys = &systems_stack[relay->markers[0].sys];
   Planet* dest = planet_get(relay->markers[0].planet.c_str());
   ASSERT_NE(dest, nullptr);
   EXPECT_TRUE(planet_hasService(dest, PLANET_SERVICE_BAR));
   StarSystem** path = map_getJumpPath(cur_system->name.c_str(), dsys->name.c_str(), 1, 0, nullptr);
   EXPECT_GE(array_size(path), 2) << dsys->name;
   array_free(path);
   EXPECT_TRUE(sys_isFlag(dsys, SYSTEM_MARKED));

   // Take-off: the calendar moves and the ship is over the planet.
   const vtime_t t0 = velk_time;
   const Planet* home = land_planet;
   land_buttonTakeoff(land_wid, "btnTakeoff");
   ASSERT_FALSE(landed);
   EXPECT_GT(velk_time, t0);
   EXPECT_LE(vect_dist(&player.p->solid.pos, &home->pos), home->radius + 1e-9);

   // Landing there: the keeper waits in the bar and takes the crate.
   ASSERT_NO_FATAL_FAILURE(travelTo(dest));
   ASSERT_NO_FATAL_FAILURE(landWithKey(dest->name.c_str()));
   selectTab(LAND_WINDOW_BAR);
   const unsigned int bar2 = land_getWid(LAND_WINDOW_BAR);
   iar = window_getwgt(bar2, "iarMissions");
   int keeper = -1;
   for (int i = 1; i < iar->dat.iar.nelements; i++)
      if (iar->dat.iar.images[i].caption == "Beacon Keeper")
         keeper = i;
   ASSERT_GT(keeper, 0) << "the keeper is not in the bar of " << dest->name;
   const credits_t before = player.p->credits;
   seen.clear();
   toolkit_setImageArrayPos(bar2, "iarMissions", keeper);
   bar_approach(bar2, "btnApproach");
   EXPECT_EQ(seen, (std::vector<std::string>{"dlgMsg:Beacon Keeper"}));
   EXPECT_EQ(player.p->credits, before + 32000);
   EXPECT_EQ(activeMission("Lantern Relay"), nullptr);
   EXPECT_EQ(cargoOf("Relay Parts"), 0);
   EXPECT_EQ(lua("return tostring(var.peek('lantern_relay_done'))"), "true");
   for (int i = 1; i < window_getwgt(bar2, "iarMissions")->dat.iar.nelements; i++)
      EXPECT_NE(window_getwgt(bar2, "iarMissions")->dat.iar.images[i].caption, "Beacon Keeper");
   selectTab(LAND_WINDOW_MAIN);
   EXPECT_NE(mainInfo().find("#nMoney:#0 " + creditsText()), std::string::npos) << mainInfo();

   // Done once: never offered again.
   const int id = mission_getID("Lantern Relay");
   EXPECT_FALSE(mission_meetReq(id, land_planet->faction, land_planet->name.c_str(), cur_system->name.c_str()));
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}

TEST_F(LandOffers, TheComputerListsGuildContractsMarksThemAndTakesOneThatFits) {
   rng_seed(295);  // the landings below draw the offers: the same ones every run
   // Back home; landings until the board holds two contracts or more, one of them
   // a load bigger than the hold (the freight board draws its offers; the passage
   // is always there).
   ASSERT_NO_FATAL_FAILURE(travelTo(planet_get(HOME)));
   Planet* home = planet_get(HOME);
   const int free = player.p->cargo_free;
   auto hasBig = [free] {
      for (int i = 0; i < mission_ncomputer; i++)
         if (envNumber(&mission_computer[i], "tonnes") > free)
            return true;
      return false;
   };
   map_selected = -1;
   for (int tries = 0; tries < 30; tries++) {
      land(home, 0);
      ASSERT_TRUE(landed);
      if (mission_ncomputer >= 2 && hasBig())
         break;
      land_cleanup();
   }
   ASSERT_GE(mission_ncomputer, 2);
   ASSERT_TRUE(hasBig());
   selectTab(LAND_WINDOW_MISSION);
   const unsigned int wid = land_getWid(LAND_WINDOW_MISSION);

   // Every row white (nothing chosen on the map), the second offer selected, and the
   // map marks every offer's systems and highlights the selected one's.
   std::vector<std::string> r = rows();
   ASSERT_EQ((int)r.size(), mission_ncomputer);
   for (const std::string& s : r)
      EXPECT_EQ(s.rfind("#w", 0), 0u) << s;
   EXPECT_EQ(toolkit_getListPos(wid, "lstMission"), 1);
   for (int i = 0; i < mission_ncomputer; i++) {
      ASSERT_GE(array_size(mission_computer[i].markers), 1) << mission_computer[i].title;
      EXPECT_TRUE(sys_isFlag(&systems_stack[mission_computer[i].markers[0].sys], SYSTEM_CMARKED));
   }
   auto markedIn = [](int offer, int sys) {
      for (int k = 0; k < array_size(mission_computer[offer].markers); k++)
         if (mission_computer[offer].markers[k].sys == sys)
            return true;
      return false;
   };
   const int selsys = mission_computer[1].markers[0].sys;
   for (int s = 0; s < array_size(systems_stack); s++)
      EXPECT_EQ(sys_isFlag(&systems_stack[s], SYSTEM_PMARKED) != 0, markedIn(1, s)) << systems_stack[s].name;
   EXPECT_NE(window_getwgt(wid, "txtDesc")->dat.txt.text.find(mission_computer[1].reward), std::string::npos);
   EXPECT_FALSE(window_getwgt(wid, "btnAcceptMission")->dat.btn.disabled);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("land_mission_computer.png");

   // A click on the map at a marked system: the rows without a marker there turn
   // grey and the selection steps through those with one, wrapping around.
   std::vector<int> there;
   for (int i = 0; i < mission_ncomputer; i++)
      if (markedIn(i, selsys))
         there.push_back(i);
   map_select(&systems_stack[selsys], 0);
   r = rows();
   for (int i = 0; i < mission_ncomputer; i++) {
      const bool elig = std::find(there.begin(), there.end(), i) != there.end();
      EXPECT_EQ(r[i].rfind(elig ? "#w" : "#n", 0), 0u) << r[i];
   }
   std::vector<int> visits;
   for (size_t k = 0; k < there.size() + 1; k++) {
      visits.push_back(toolkit_getListPos(wid, "lstMission"));
      map_select(&systems_stack[selsys], 0);
   }
   const auto after = std::find(there.begin(), there.end(), 1);
   ASSERT_NE(after, there.end());
   for (size_t k = 0; k < visits.size(); k++)
      EXPECT_EQ(visits[k], there[(after - there.begin() + 1 + k) % there.size()]) << k;
   map_selected = -1;
   land_updateTabs();

   // A load bigger than the hold: the contract says why and stays on the board,
   // as its message promises.
   int big = -1, small = -1;
   for (int i = 0; i < mission_ncomputer; i++) {
      const double need = envNumber(&mission_computer[i], "tonnes");
      if (need > free && big < 0)
         big = i;
      if (need > 0 && need <= free && small < 0)
         small = i;
   }
   const int missions_before = (int)std::count_if(std::begin(player_missions), std::end(player_missions),
                                                  [](Mission* m) { return m != nullptr && m->data != nullptr; });
   ASSERT_GE(big, 0);
   {
      const int n = mission_ncomputer;
      const std::string title = mission_computer[big].title;
      toolkit_setListPos(wid, "lstMission", big);
      seen.clear();
      misn_accept(wid, "btnAcceptMission");
      EXPECT_EQ(seen, (std::vector<std::string>{"dlgYesNo:Accept Mission", "dlgMsg:Not Enough Cargo Space"}));
      EXPECT_EQ(mission_ncomputer, n);
      ASSERT_GT(mission_ncomputer, big);
      EXPECT_EQ(mission_computer[big].title, title);
      const std::vector<std::string> listed = rows();
      EXPECT_EQ((int)std::count_if(listed.begin(), listed.end(),
                                   [&title](const std::string& s) { return s.find(title) != std::string::npos; }),
                1)
         << "the refused contract is not listed once";
   }

   // One that fits: accepted, its cargo aboard, its marker now the player's.
   ASSERT_GE(small, 0) << "no contract fits a hold of " << free << " t";
   const std::string name = mission_computer[small].data->name;
   const int dsys = mission_computer[small].markers[0].sys;
   Planet* dest = planet_get(mission_computer[small].markers[0].planet.c_str());
   ASSERT_NE(dest, nullptr);
   toolkit_setListPos(wid, "lstMission", small);
   seen.clear();
   misn_accept(wid, "btnAcceptMission");
   EXPECT_EQ(seen, (std::vector<std::string>{"dlgYesNo:Accept Mission"}));
   Mission* m = activeMission(name.c_str());
   ASSERT_NE(m, nullptr);
   EXPECT_EQ((int)std::count_if(std::begin(player_missions), std::end(player_missions),
                                [](Mission* x) { return x != nullptr && x->data != nullptr; }),
             missions_before + 1);
   EXPECT_LT(player.p->cargo_free, free);
   EXPECT_NE(m->osd, 0u);
   EXPECT_TRUE(sys_isFlag(&systems_stack[dsys], SYSTEM_MARKED));

   // Another tab: the computer's marks go.
   selectTab(LAND_WINDOW_MAIN);
   for (int s = 0; s < array_size(systems_stack); s++)
      EXPECT_FALSE(sys_isFlag(&systems_stack[s], SYSTEM_CMARKED | SYSTEM_PMARKED)) << systems_stack[s].name;

   // Delivered on landing at the destination, paid, and the main tab says so.
   const credits_t before = player.p->credits;
   ASSERT_NO_FATAL_FAILURE(travelTo(dest));
   ASSERT_NO_FATAL_FAILURE(landWithKey(dest->name.c_str()));
   EXPECT_EQ(activeMission(name.c_str()), nullptr);
   EXPECT_GT(player.p->credits, before);
   EXPECT_EQ(player.p->cargo_free, free);
   EXPECT_NE(mainInfo().find("#nMoney:#0 " + creditsText()), std::string::npos) << mainInfo();
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}

TEST_F(LandOffers, EdgesOfTheBarAndTheComputer) {
   rng_seed(432);  // the landings below draw the offers: the same ones every run
   ASSERT_NO_FATAL_FAILURE(travelTo(planet_get(HOME)));
   Planet* home = planet_get(HOME);
   for (int tries = 0; tries < 30 && mission_ncomputer < 2; tries++) {
      if (landed)
         land_cleanup();
      land(home, 0);
      ASSERT_TRUE(landed);
   }
   ASSERT_GE(mission_ncomputer, 2);

   // Script characters: the mark at priority 50 and not at 51; equal priorities
   // and names in the order they came; a background drawn once and kept.
   selectTab(LAND_WINDOW_BAR);
   const unsigned int bar = land_getWid(LAND_WINDOW_BAR);
   const unsigned int parent = 4000000000u; // no mission of the game
   unsigned int ids[3];
   const int prio[3] = {51, 50, 50};
   for (int i = 0; i < 3; i++)
      ids[i] = npc_add_mission(parent, "f", "Aster", prio[i], npc_texture("lantern_keeper.webp"), "A regular.",
                               nullptr);
   bar_genList(bar);
   std::vector<int> cells; // the cells of the three, in list order
   Widget* iar = window_getwgt(bar, "iarMissions");
   for (int i = 1; i < iar->dat.iar.nelements; i++)
      if (iar->dat.iar.images[i].caption == "Aster")
         cells.push_back(i);
   ASSERT_EQ(cells.size(), 3u);
   EXPECT_EQ(npc_array[cells[0] - 1].id, ids[1]);
   EXPECT_EQ(npc_array[cells[1] - 1].id, ids[2]);
   EXPECT_EQ(npc_array[cells[2] - 1].id, ids[0]);
   EXPECT_EQ(iar->dat.iar.images[cells[0]].nlayers, 2) << "portrait and mark over the background";
   EXPECT_EQ(iar->dat.iar.images[cells[2]].nlayers, 1) << "no mark at 51";
   const glTexture* bg = npc_getBackground(cells[0] - 1);
   ASSERT_NE(bg, nullptr);
   bar_genList(bar);
   EXPECT_EQ(npc_getBackground(cells[0] - 1), bg);
   for (unsigned int id : ids)
      EXPECT_EQ(npc_rm_mission(id, parent), 0);

   // A giver started by a script at the bar; with all twelve slots taken the bar
   // and the computer only say so, and keep their offers.
   lua("corv.missionStart('Driftborn Salvage Haul')");
   iar = window_getwgt(bar, "iarMissions");
   int giver = -1;
   for (int i = 1; i < iar->dat.iar.nelements; i++)
      if (iar->dat.iar.images[i].caption == "Drift Salvager")
         giver = i;
   ASSERT_GT(giver, 0) << "the started giver is not in the bar";
   std::vector<Mission*> filled;
   for (Mission* m : player_missions)
      if (m != nullptr && m->data == nullptr) {
         m->data = mission_get(mission_getID("Guild Passage"));
         filled.push_back(m);
      }
   const int chars = window_getwgt(bar, "iarMissions")->dat.iar.nelements;
   toolkit_setImageArrayPos(bar, "iarMissions", giver);
   bar_approach(bar, "btnApproach");
   EXPECT_EQ(seen, (std::vector<std::string>{"dlgMsg:Alert"}));
   EXPECT_EQ(window_getwgt(bar, "iarMissions")->dat.iar.nelements, chars);

   selectTab(LAND_WINDOW_MISSION);
   const unsigned int wid = land_getWid(LAND_WINDOW_MISSION);
   const int offers = mission_ncomputer;
   seen.clear();
   toolkit_setListPos(wid, "lstMission", 0);
   misn_accept(wid, "btnAcceptMission");
   EXPECT_EQ(seen, (std::vector<std::string>{"dlgMsg:Alert"}));
   EXPECT_EQ(mission_ncomputer, offers);
   for (Mission* m : filled)
      m->data = nullptr;

   // An offer that happens to carry the placeholder's title is an offer like any
   // other: it can be chosen and taken, and it leaves the board; the selection
   // stays at its place.
   // (One whose load fits: a refused one stays on the board.)
   int k = 0;
   while (k < mission_ncomputer - 1 && envNumber(&mission_computer[k], "tonnes") > player.p->cargo_free)
      k++;
   mission_computer[k].title = "No Missions";
   land_updateTabs();
   toolkit_setListPos(wid, "lstMission", k);
   EXPECT_FALSE(window_getwgt(wid, "btnAcceptMission")->dat.btn.disabled);
   EXPECT_EQ(window_getwgt(wid, "txtDesc")->dat.txt.text.find("#nReward:#0 None"), std::string::npos);
   seen.clear();
   misn_accept(wid, "btnAcceptMission");
   ASSERT_FALSE(seen.empty());
   EXPECT_EQ(seen[0], "dlgYesNo:Accept Mission");
   EXPECT_EQ(mission_ncomputer, offers - 1);
   EXPECT_EQ(toolkit_getListPos(wid, "lstMission"), k);
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}

// The bar's list through a run of changes (characters added at the front, the
// back and the middle, removed, news published): after each it holds the sorted
// store, each cell its character's pictures; the selected position stays; the
// ticker shows the newest article; and the portrait's shares all come back.
TEST_F(LandOffers, TheBarListFollowsEveryChange) {
   ASSERT_NO_FATAL_FAILURE(travelTo(planet_get(HOME)));
   land(planet_get(HOME), 0);
   ASSERT_TRUE(landed);
   selectTab(LAND_WINDOW_BAR);
   const unsigned int bar = land_getWid(LAND_WINDOW_BAR);
   glTexture* portrait = npc_texture("lantern_keeper.webp");
   glTexture* mark = gl_newImage("gfx/overlays/portrait_exclamation.webp", 0);
   const int uses = gl_texCacheUses(portrait);
   const int markUses = gl_texCacheUses(mark);
   const unsigned int parent = 4000000001u; // no mission of the game

   auto check = [&](const char* step) {
      SCOPED_TRACE(step);
      Widget* iar = window_getwgt(bar, "iarMissions");
      ASSERT_NE(iar, nullptr);
      const WidgetImageArrayData& d = iar->dat.iar;
      ASSERT_EQ(d.nelements, array_size(npc_array) + 1);
      EXPECT_EQ(d.images[0].caption, "News");
      for (int j = 0; j < array_size(npc_array); j++) {
         const NPC& npc = npc_array[j];
         const ImageArrayCell& c = d.images[j + 1];
         if (j > 0) {
            EXPECT_LT(npc_compare(&npc_array[j - 1], &npc), 0);
         }
         EXPECT_EQ(c.caption, npc.name);
         std::vector<const glTexture*> want;
         if (npc.background != nullptr)
            want.push_back(npc.portrait);
         if (npc.priority <= 50)
            want.push_back(mark);
         EXPECT_EQ(c.image, npc.background != nullptr ? npc.background : npc.portrait) << j;
         EXPECT_EQ(std::vector<const glTexture*>(c.layers, c.layers + c.nlayers), want) << j;
      }
   };
   auto add = [&](const char* name, int priority) {
      unsigned int id =
         npc_add_mission(parent, "f", name, priority, gl_dupTexture(portrait), "A regular.", nullptr);
      bar_genListIfLoaded();
      return id;
   };
   const int base = array_size(npc_array);
   add("Mira", 55);
   check("one");
   add("Aster", 40); // in front
   add("Zed", 70);   // at the back
   add("Mira", 50);  // between
   unsigned int bo = add("Bo", 51);
   check("four more");
   ASSERT_EQ(array_size(npc_array), base + 5);
   toolkit_setImageArrayPos(bar, "iarMissions", 3);
   const std::string chosen = window_getwgt(bar, "iarMissions")->dat.iar.images[3].caption;
   lua("news.add('Generic', 'Quay Bulletin', 'Berths reopen at dawn.')");
   check("news");
   EXPECT_EQ(toolkit_getImageArrayPos(bar, "iarMissions"), 3);
   EXPECT_EQ(window_getwgt(bar, "iarMissions")->dat.iar.images[3].caption, chosen);
   EXPECT_EQ(npc_rm_mission(bo, parent), 0);
   check("one removed");
   EXPECT_EQ(toolkit_getImageArrayPos(bar, "iarMissions"), 3);

   // With "News" selected the ticker shows the newest article, also after a
   // character came in.
   toolkit_setImageArrayPos(bar, "iarMissions", 0);
   lua("news.add('Generic', 'Tide Notice', 'The lower quay floods at noon.')");
   auto ticker = [] {
      std::string all;
      for (int i = 0; i < array_size(news_lines); i++)
         all += std::string(news_lines[i]) + "\n";
      return all;
   };
   const std::string text = ticker();
   EXPECT_NE(text.find("Tide Notice"), std::string::npos) << text;
   add("Aster", 45);
   check("after the news");
   EXPECT_EQ(toolkit_getImageArrayPos(bar, "iarMissions"), 0);
   EXPECT_EQ(ticker(), text);

   EXPECT_EQ(npc_rm_parentMission(parent), 0);
   check("all removed");
   EXPECT_EQ(array_size(npc_array), base);
   EXPECT_EQ(gl_texCacheUses(portrait), uses);
   EXPECT_EQ(gl_texCacheUses(mark), markUses);
   gl_freeTexture(mark);
   gl_freeTexture(portrait);
}

TEST_F(LandOffers, TheBeaconSurveyPaysOnEnteringItsSecondSystem) {
   rng_seed(521);  // the landings below draw the offers: the same ones every run
   // Alone: what earlier tests took on would pay or mark on the way.
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr)
         mission_cleanup(m);
   ASSERT_NO_FATAL_FAILURE(travelTo(planet_get(HOME)));
   Planet* home = planet_get(HOME);
   int offer = -1;
   for (int tries = 0; tries < 40 && offer < 0; tries++) {
      if (landed)
         land_cleanup();
      land(home, 0);
      ASSERT_TRUE(landed);
      for (int i = 0; i < mission_ncomputer; i++)
         if (mission_computer[i].data->name == "Guild Beacon Survey")
            offer = i;
   }
   ASSERT_GE(offer, 0) << "no survey on the board";
   ASSERT_EQ(array_size(mission_computer[offer].markers), 2);
   const int a = mission_computer[offer].markers[0].sys, b = mission_computer[offer].markers[1].sys;
   EXPECT_NE(a, b);
   selectTab(LAND_WINDOW_MISSION);
   const unsigned int wid = land_getWid(LAND_WINDOW_MISSION);
   toolkit_setListPos(wid, "lstMission", offer);
   // The running instance, told apart from any survey an earlier test took.
   const unsigned int id = mission_computer[offer].id;
   auto running = [id] {
      for (Mission* m : player_missions)
         if (m != nullptr && m->data != nullptr && m->id == id)
            return true;
      return false;
   };
   misn_accept(wid, "btnAcceptMission");
   ASSERT_TRUE(running());
   EXPECT_TRUE(sys_isFlag(&systems_stack[a], SYSTEM_MARKED));
   EXPECT_TRUE(sys_isFlag(&systems_stack[b], SYSTEM_MARKED));

   // The first system logs its beacon and loses its mark; the second pays.
   const credits_t before = player.p->credits;
   takeoff(0);
   ASSERT_FALSE(landed);
   lua("player.teleport(system.get('" + systems_stack[a].name + "'))");
   update_routine(1. / 30.);
   ASSERT_TRUE(running());
   EXPECT_FALSE(sys_isFlag(&systems_stack[a], SYSTEM_MARKED));
   EXPECT_EQ(player.p->credits, before);
   lua("player.teleport(system.get('" + systems_stack[b].name + "'))");
   update_routine(1. / 30.);
   EXPECT_FALSE(running());
   EXPECT_GT(player.p->credits, before);

   // Their logs are fresh now: the board names neither system for a while (a
   // saved and loaded game too), then again. Without the rest, nearly every
   // second landing would name one of them.
   auto named = [a, b] {
      for (int i = 0; i < mission_ncomputer; i++)
         if (mission_computer[i].data->name == "Guild Beacon Survey")
            for (int k = 0; k < array_size(mission_computer[i].markers); k++)
               if (mission_computer[i].markers[k].sys == a || mission_computer[i].markers[k].sys == b)
                  return true;
      return false;
   };
   ASSERT_NO_FATAL_FAILURE(travelTo(home));
   int surveys = 0;
   for (int tries = 0; tries < 40; tries++) {
      if (landed)
         land_cleanup();
      land(home, 0);
      ASSERT_TRUE(landed);
      if (tries == 20) {
         ASSERT_EQ(save_all(), 0);
         ASSERT_EQ(load_gameInternal(save_path(player.name.c_str()).c_str(), "0.12.0"), 0);
         ASSERT_TRUE(landed);
      }
      for (int i = 0; i < mission_ncomputer; i++)
         surveys += mission_computer[i].data->name == "Guild Beacon Survey";
      ASSERT_FALSE(named()) << "a fresh log on the board again, landing " << tries;
   }
   EXPECT_GT(surveys, 0) << "no survey on the board at all";
   lua("time.inc(time.create(0, 20, 1))");
   bool again = false;
   for (int tries = 0; tries < 60 && !again; tries++) {
      if (landed)
         land_cleanup();
      land(home, 0);
      ASSERT_TRUE(landed);
      again = named();
   }
   EXPECT_TRUE(again) << "never named again after the cool-down";
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}

TEST_F(LandOffers, OrisonsHarbourPilotSometimesMeetsTheShip) {
   rng_seed(574);  // the landings below draw the meeting: the same ones every run
   Planet* orison = planet_get("Orison");
   ASSERT_NE(orison, nullptr);
   ASSERT_NO_FATAL_FAILURE(travelTo(orison));
   // A small chance per landing: land until the pilot has spoken.
   int tries = 0;
   for (; tries < 200 && seen.empty(); tries++) {
      if (landed)
         land_cleanup();
      land(orison, 0);
      ASSERT_TRUE(landed);
   }
   ASSERT_EQ(seen, (std::vector<std::string>{"dlgMsg:Port Anselm"})) << tries << " landings";
   EXPECT_EQ(activeMission("Tidewater Storm Warning"), nullptr) << "a dialogue only: nothing stays";
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}

// The Guild's freight board offers loads the ship the player flies can carry in
// most of its contracts, with some larger ones for bigger ships later; each
// offer's title and text name the load it puts aboard.
TEST_F(LandOffers, FreightLoadsAreSizedForThePlayersHold) {
   ASSERT_NO_FATAL_FAILURE(travelTo(planet_get(HOME)));
   Planet* home = planet_get(HOME);
   int offers = 0, fit = 0, larger = 0;
   for (int tries = 0; tries < 60 && offers < 40; tries++) {
      if (landed)
         land_cleanup();
      land(home, 0);
      ASSERT_TRUE(landed);
      const int free = player.p->cargo_free;
      for (int i = 0; i < mission_ncomputer; i++) {
         const Mission* m = &mission_computer[i];
         if (m->data->name != "Guild Freight Contract")
            continue;
         const int t = (int)envNumber(m, "tonnes");
         ASSERT_GE(t, 1) << m->title;
         const std::string load = std::to_string(t) + " kt";
         EXPECT_NE(m->title.find(": " + load + " of "), std::string::npos) << m->title;
         EXPECT_NE(m->desc.find("needs " + load + " of "), std::string::npos) << m->desc;
         offers++;
         fit += t <= free;
         larger += t > free;
      }
   }
   ASSERT_GE(offers, 20);
   EXPECT_GE(2 * fit, offers) << fit << " of " << offers << " loads fit a hold of " << player.p->cargo_free << " kt";
   EXPECT_GE(larger, 1) << "no load for a bigger ship";
   EXPECT_EQ(warningsSinceStart().find("Warning"), std::string::npos) << warningsSinceStart();
}
