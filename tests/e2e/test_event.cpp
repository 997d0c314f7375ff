// Events and news on dat/ in the real program: a new game's newswire publishes
// once a period, a bar's "News" cell shows its articles in the ticker, and the
// Lantern Line's land event places its keeper, who starts the thread's last
// mission, whose reminders follow where the player is and whose end publishes
// the closing article.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "console.hpp"
#include "dialogue.hpp"
#include "event.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "land.hpp"
#include "load.hpp"
#include "messages.hpp"
#include "mission.hpp"
#include "modal_script.hpp"
#include "news.hpp"
#include "npc.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "quiet_systems.hpp"
#include "save.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "tk/widget/imagearray.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

#define BAR_PLANET "Lumen Hollow" // Tessaly's bar

Planet* startPlanet(void) {
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->name == BAR_PLANET)
         return cur_system->planets[i];
   return nullptr;
}

// The number of articles whose title, text, faction or tag is `what`.
int articles(const std::string& what) {
   std::string n;
   EXPECT_TRUE(harness_lua("return #news.get('" + what + "')", &n));
   return std::stoi(n);
}

int runningEvent(const char* name) {
   for (int i = 0; i < array_size(event_active); i++)
      if (event_data[event_active[i].data].name == name)
         return 1;
   return 0;
}

int npcIndex(const std::string& name) {
   for (int i = 0; i < array_size(npc_array); i++)
      if (npc_array[i].name == name)
         return i;
   return -1;
}

// Whether a bar character's name shows whole in its cell of the bar's grid.
bool fitsItsCell(unsigned int bar, const std::string& name) {
   const Widget* iar = window_getwgt(bar, "iarMissions");
   return iar != nullptr && gl_printWidthRaw(&gl_smallFont, name.c_str()) <= iar->dat.iar.iw;
}

// Presses a button of the top window (a modal dialogue) by name.
bool pressButton(const char* name) {
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr)
      return false;
   for (Widget* w = t->widgets; w != nullptr; w = w->next)
      if (w->type == WIDGET_BUTTON && w->name == name) {
         w->dat.btn.fptr(t->id, w->name.c_str());
         return true;
      }
   return false;
}

class EventsPack : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Lamplighter"));
      for (int i = 0; i < 4; i++)
         harness_frame(16);
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
   }
   // Lands on the start system's bar planet (the landing of a fresh arrival).
   void landAtBar(void) {
      if (landed)
         land_cleanup();
      Planet* p = startPlanet();
      ASSERT_NE(p, nullptr);
      land(p, 0);
      ASSERT_TRUE(landed);
      harness_frame(16);
   }
};

} // namespace

TEST_F(EventsPack, NewswirePublishesAndTheBarTickerShowsIt) {
   // The start event runs for the whole game and is saved with it.
   ASSERT_TRUE(runningEvent("Reach Newswire"));
   for (int i = 0; i < array_size(event_active); i++)
      if (event_data[event_active[i].data].name == "Reach Newswire") {
         EXPECT_EQ(event_active[i].save, 1);
      }
   const int before = articles("newswire");
   EXPECT_GE(before, 1);

   // One period later the wire has published again.
   ASSERT_TRUE(harness_lua("time.inc(time.create(0, 1, 0))"));
   harness_step(16);
   EXPECT_EQ(articles("newswire"), before + 1);

   // At the bar, the "News" cell's ticker carries the newest article.
   landAtBar();
   unsigned int wid = land_getWid(LAND_WINDOW_BAR);
   ASSERT_NE(wid, 0u);
   // The newest of the wire's articles meant for this planet's faction or for all.
   std::string newest;
   ASSERT_TRUE(harness_lua("for _i, a in ipairs(news.get('newswire')) do\n"
                           "   if a:faction() == 'Generic' or a:faction() == planet.cur():faction():nameRaw() then\n"
                           "      return a:title()\n"
                           "   end\n"
                           "end",
                           &newest));
   ASSERT_FALSE(newest.empty());
   toolkit_setImageArrayPos(wid, "iarMissions", 0);
   bar_update(wid, nullptr);
   ASSERT_TRUE(widget_exists(wid, "cstNews"));
   std::string all;
   for (int i = 0; i < array_size(news_lines); i++)
      all += std::string(news_lines[i]) + "\n";
   EXPECT_NE(all.find(newest), std::string::npos) << all;
   EXPECT_EQ(std::string(news_getText()).find("Sorry, no news today"), std::string::npos);
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("events_bar_news.png");
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
}

TEST_F(EventsPack, GossipChatterAndWelcomeRunTheirCourse) {
   // A new game greets the player once.
   auto count = [](const std::string& part) {
      int n = 0;
      for (const std::string& l : test_messageLines())
         n += l.find(part) != std::string::npos;
      return n;
   };
   EXPECT_EQ(count("Ship's log opened."), 1);
   EXPECT_EQ(count("Ship's log resumed."), 0);
   EXPECT_FALSE(runningEvent("Welcome Back"));
   // A loaded game is greeted as resumed. Only a landed player is saved (the
   // test before leaves the player at the bar; alone, this one lands there).
   if (!landed) {
      ASSERT_NO_FATAL_FAILURE(landAtBar());
   }
   ASSERT_EQ(save_all(), 0);
   ASSERT_EQ(load_gameInternal(save_path(player.name.c_str()).c_str(), "0.12.0"), 0);
   EXPECT_EQ(count("Ship's log opened."), 0);
   EXPECT_EQ(count("Ship's log resumed."), 1);
   EXPECT_FALSE(runningEvent("Welcome Back"));

   // The dock hand: one rumour, then gone with the event. (The landing itself may
   // have brought one: only the one started here stays.)
   landAtBar();
   for (int i = array_size(event_active) - 1; i >= 0; i--)
      if (event_data[event_active[i].data].name == "Dock Gossip")
         event_remove(event_active[i].id);
   ASSERT_LT(npcIndex("Dock Hand"), 0);
   std::string started;
   ASSERT_TRUE(harness_lua("return corv.eventStart('Dock Gossip')", &started));
   EXPECT_EQ(started, "true");
   unsigned int wid = land_getWid(LAND_WINDOW_BAR);
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   int k = npcIndex("Dock Hand");
   ASSERT_GE(k, 0);
   EXPECT_TRUE(fitsItsCell(wid, npc_array[k].name)) << npc_array[k].name;
   std::vector<std::string> seen;
   dialogue_frameHook = modal_frameHook;
   modal_script = [&] {
      Window* t = toolkit_getActiveWindow();
      if (t != nullptr && t->name == "dlgMsg") {
         seen.push_back(t->name);
         pressButton("btnOK");
      }
   };
   toolkit_setImageArrayPos(wid, "iarMissions", k + 1);
   bar_approach(wid, nullptr);
   dialogue_frameHook = nullptr;
   EXPECT_EQ(seen, std::vector<std::string>{"dlgMsg"});
   EXPECT_LT(npcIndex("Dock Hand"), 0);
   EXPECT_FALSE(runningEvent("Dock Gossip"));

   // Chatter on the relay band: a few lines on a timer, then the event ends.
   land_cleanup();
   const int before = count("Relay band:");
   ASSERT_TRUE(harness_lua("return corv.eventStart('Beacon Chatter')", &started));
   EXPECT_EQ(started, "true");
   for (int i = 0; i < 30 * 30 && runningEvent("Beacon Chatter"); i++)
      update_routine(1. / 30.);
   EXPECT_FALSE(runningEvent("Beacon Chatter"));
   EXPECT_GT(count("Relay band:"), before);
   EXPECT_EQ(harness_stderr().find("Warning"), std::string::npos) << harness_stderr();
}

TEST_F(EventsPack, TheLanternKeeperStartsTheCrossingAndItsEndIsNews) {
   // Without the relay done, landing brings no keeper.
   landAtBar();
   EXPECT_FALSE(runningEvent("Lantern Crossing Call"));
   EXPECT_LT(npcIndex("Keeper Maren Oss"), 0);

   // With it, the next landing does.
   ASSERT_TRUE(harness_lua("var.push('lantern_relay_done', true)"));
   landAtBar();
   ASSERT_TRUE(runningEvent("Lantern Crossing Call"));
   int k = npcIndex("Keeper Maren Oss");
   ASSERT_GE(k, 0);
   EXPECT_EQ(npc_array[k].type, NPC_TYPE_EVENT);
   EXPECT_EQ(articles("lantern_crossing_call"), 1);
   unsigned int wid = land_getWid(LAND_WINDOW_BAR);
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   bar_genList(wid);
   k = npcIndex("Keeper Maren Oss");
   EXPECT_TRUE(fitsItsCell(wid, npc_array[k].name)) << npc_array[k].name;
   harness_frame(16);
   harness_screenshot("events_keeper.png");

   // Approaching her and saying yes starts the last mission and ends the event.
   std::vector<std::string> seen;
   dialogue_frameHook = modal_frameHook;
   modal_script = [&] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr)
         return;
      seen.push_back(t->name);
      if (t->name == "dlgYesNo")
         pressButton("btnYes");
      else if (t->name == "dlgMsg")
         pressButton("btnOK");
   };
   toolkit_setImageArrayPos(wid, "iarMissions", k + 1);
   bar_approach(wid, nullptr);
   dialogue_frameHook = nullptr;
   ASSERT_FALSE(seen.empty());
   EXPECT_EQ(seen.front(), "dlgYesNo");
   std::string active;
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   EXPECT_EQ(active, "true");
   EXPECT_FALSE(runningEvent("Lantern Crossing Call"));
   EXPECT_LT(npcIndex("Keeper Maren Oss"), 0);
   int done = 0;
   for (int i = 0; i < array_size(events_done); i++)
      done += event_data[events_done[i]].name == "Lantern Crossing Call";
   EXPECT_EQ(done, 1);
   // The ship log tells the meeting, then the job it brought (newest first).
   int met = -1, took = -1;
   std::vector<ShipLogLine> lines = shiplog_lines(-1);
   for (int i = 0; i < (int)lines.size(); i++) {
      if (lines[i].text.rfind("Met Keeper Maren Oss", 0) == 0)
         met = i;
      if (lines[i].text.rfind("Took a relay buoy", 0) == 0)
         took = i;
   }
   ASSERT_GE(met, 0);
   ASSERT_GE(took, 0);
   EXPECT_LT(took, met) << "the job is logged before the meeting that brought it";
   // The chart that shows the way in came with the job.
   std::string charts;
   ASSERT_TRUE(harness_lua("return player.numOutfit('Driftborn Star Notes')", &charts));
   EXPECT_EQ(charts, "1");

   // While the crossing is ahead, the dispatch office reminds the player every
   // two periods, in words that depend on where the player is: where the
   // crossing leaves from, and at the gate itself the way on.
   land_cleanup();
   const std::string dark = "The Soot crossing is still dark.";
   auto reminders = [&dark] {
      int n = 0;
      for (const std::string& l : test_messageLines())
         n += l.find(dark) != std::string::npos;
      return n;
   };
   // The newest reminder whole: the log wraps a message into lines, each
   // continuation starting with a tab where the wrap took a blank.
   auto lastReminder = [&dark] {
      std::string last;
      bool in = false;
      for (const std::string& l : test_messageLines()) {
         if (l.find(dark) != std::string::npos) {
            last = l.substr(l.find(dark));
            in = true;
         } else if (in && !l.empty() && l[0] == '\t')
            last += " " + l.substr(1);
         else
            in = false;
      }
      return last;
   };
   auto twoPeriods = [] {
      ASSERT_TRUE(harness_lua("time.inc(time.create(0, 2, 1))"));
      for (int i = 0; i < 3; i++)
         update_routine(1. / 30.);
   };
   struct Reminder {
      const char* system;
      const char* text;
   } ways[] = {
      {"Tessaly", "The Soot crossing is still dark. The hidden jump leaves from Ilvane."},
      {"Ilvane", "The Soot crossing is still dark. Take the hidden jump from here into Soot."},
   };
   int told = 0;
   for (const Reminder& w : ways) {
      SCOPED_TRACE(w.system);
      ASSERT_TRUE(harness_lua(std::string("player.teleport('") + w.system + "')"));
      harness_step(16);
      ASSERT_EQ(cur_system->name, w.system);
      told = reminders();
      ASSERT_NO_FATAL_FAILURE(twoPeriods());
      EXPECT_EQ(reminders(), told + 1) << "no reminder on the way";
      EXPECT_EQ(lastReminder(), w.text);
   }

   // Through the crossing from Ilvane to Soot: the buoy anchors, with no reminder
   // that the crossing is dark while the player holds position for it, and it is
   // news.
   ASSERT_TRUE(harness_lua("player.teleport('Ilvane')"));
   harness_step(16);
   ASSERT_TRUE(harness_lua("player.teleport('Soot')"));
   harness_step(16);
   ASSERT_NE(cur_system, nullptr);
   EXPECT_EQ(cur_system->name, "Soot");
   told = reminders();
   ASSERT_NO_FATAL_FAILURE(twoPeriods());
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   ASSERT_EQ(active, "true") << "anchored already";
   EXPECT_EQ(reminders(), told) << "a reminder of the dark crossing while the buoy anchors";
   for (int i = 0; i < 12 * 30; i++)
      update_routine(1. / 30.);
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   EXPECT_EQ(active, "false");
   EXPECT_EQ(articles("The Lantern Line Spans the Reach"), 1);
   std::string doneMisn;
   ASSERT_TRUE(harness_lua("return player.misnDone('Lantern Crossing')", &doneMisn));
   EXPECT_EQ(doneMisn, "true");
}

// A start typed at the console shows the bar characters it placed at once; a
// script's start leaves the bar's list alone (the characters scripts add and
// remove refresh it themselves), so a character the list does not show yet
// stays unshown.
TEST_F(EventsPack, OnlyTheConsolesStartsRebuildTheBarList) {
   if (startPlanet() == nullptr) {
      if (landed)
         land_cleanup();
      ASSERT_TRUE(harness_lua("player.teleport('Tessaly')"));
      harness_step(16);
   }
   landAtBar();
   const unsigned int bar = land_getWid(LAND_WINDOW_BAR);
   ASSERT_NE(bar, 0u);
   auto cells = [bar] {
      const Widget* iar = window_getwgt(bar, "iarMissions");
      return iar != nullptr ? iar->dat.iar.nelements : -1;
   };
   if (cli_env == VLUA_NOENV)
      cli_init();
   const unsigned int parent = 0xFFFFFFF0u; // no running event's id
   ASSERT_NE(npc_add_event(parent, "f", "Quiet Stranger", 50, npc_texture("dock_officer.webp"), "A stranger.", nullptr),
             0u);
   const int before = cells();
   ASSERT_GE(before, 1);
   const struct {
      bool console;
      const char* code;
      int shown; // cells the bar shows then
   } rows[] = {
      {false, "assert(corv.eventStart('Beacon Chatter'))", before},
      {true, "assert(corv.eventStart('Beacon Chatter'))", before + 1},
   };
   for (const auto& r : rows) {
      if (r.console)
         EXPECT_EQ(vlua_dobufenv(cli_env, r.code, strlen(r.code), "=console"), 0) << r.code;
      else
         EXPECT_TRUE(harness_lua(r.code)) << r.code;
      EXPECT_EQ(cells(), r.shown) << (r.console ? "console: " : "script: ") << r.code;
   }
   npc_rm_parentEvent(parent);
   for (int i = array_size(event_active) - 1; i >= 0; i--)
      if (event_data[event_active[i].data].name == "Beacon Chatter")
         event_remove(event_active[i].id);
}

// A pilot who has not met the Driftborn (a game started away from their space):
// the first landing at one of their ports makes them known, once.
TEST_F(EventsPack, TheFirstDriftbornLandingMakesTheCollectiveKnown) {
   if (landed)
      land_cleanup();
   ASSERT_TRUE(harness_lua("faction.get('Driftborn'):setKnown(false)"));
   if (startPlanet() == nullptr) {
      ASSERT_TRUE(harness_lua("player.teleport('Tessaly')"));
      harness_step(16);
   }
   landAtBar();
   EXPECT_TRUE(faction_isKnown(faction_get("Driftborn")));
   EXPECT_FALSE(runningEvent("Driftborn Contact"));
   auto doneCount = [] {
      int n = 0;
      for (int i = 0; i < array_size(events_done); i++)
         n += event_data[events_done[i]].name == "Driftborn Contact";
      return n;
   };
   EXPECT_EQ(doneCount(), 1);
   landAtBar();
   EXPECT_EQ(doneCount(), 1);
   land_cleanup();
}
