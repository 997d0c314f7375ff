// The ship computer's Cargo, Missions and Standings tabs on dat/ with three
// missions of tests/data/info_tabs: the hold and jettisoning (ordinary cargo,
// mission cargo asking to abort), the mission rows by the map's selection and
// the clicks stepping through them, the texts laid out by their heights, the
// abort and its slot compaction, the manual-control alerts, and the standings.
#include <gtest/gtest.h>

#include <physfs.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "array.hpp"
#include "claim.hpp"
#include "commodity.hpp"
#include "dialogue.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "info.hpp"
#include "info_tabs.hpp"
#include "land.hpp"
#include "map.hpp"
#include "mission.hpp"
#include "modal_script.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "shiplog.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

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

// The texts of the top modal window.
std::string dialogueText(void) {
   Window* t = toolkit_getActiveWindow();
   std::string out;
   for (Widget* w = t ? t->widgets : nullptr; w != nullptr; w = w->next)
      if (w->type == WIDGET_TEXT)
         out += w->dat.txt.text;
   return out;
}

class InfoTabsE2E : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      ASSERT_TRUE(harness_newGame("Clerk"));
      quietBegin();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/info_tabs", nullptr, 1), 0);
      for (const char* f : {"missions/probe_a.lua", "missions/probe_b.lua", "missions/probe_c.lua"})
         mission_parseFile(f);
      for (int i = 0; i < 20 && toolkit_isOpen(); i++)
         harness_frame(16);
   }
   void SetUp() override {
      // Only the probes are accepted, in the order A, B, C; the hold is empty.
      for (Mission* m : player_missions)
         if (m != nullptr && m->id != 0)
            mission_cleanup(m);
      pilot_cargoRmAll(player.p, 1);
      pilot_rmFlag(player.p, PILOT_MANUAL_CONTROL);
      map_selected = -1;
      for (const char* n : {"Probe A", "Probe B", "Probe C"})
         ASSERT_GE(mission_start(n, nullptr), 0) << n;
      mission_sysMark();
      harness_lua("var.pop('aborted_a') var.pop('aborted_b') var.pop('aborted_c')");
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      modal_script = nullptr;
      info_close();
      for (int i = 0; i < 20 && toolkit_isOpen(); i++)
         harness_frame(16);
   }
   // Opens the window on a tab with no system selected on the map (opening
   // the embedded map selects the current one).
   static unsigned int tab(int t) {
      menu_info(t);
      map_selected = -1;
      info_update();
      return (info_windows != nullptr) ? info_windows[t] : 0;
   }
   static std::vector<std::string> rows(unsigned int wid, const char* name) {
      std::vector<std::string> out;
      Widget* w = window_getwgt(wid, name);
      for (int i = 0; w != nullptr && i < w->dat.lst.noptions; i++)
         out.push_back(w->dat.lst.options[i]);
      return out;
   }
   static std::string text(unsigned int wid, const char* name) {
      Widget* w = window_getwgt(wid, name);
      return (w != nullptr) ? w->dat.txt.text : "<missing>";
   }
   static int disabled(unsigned int wid, const char* name) {
      Widget* w = window_getwgt(wid, name);
      return w->dat.btn.disabled ? (w->dat.btn.softdisable ? 2 : 1) : 0;
   }
   // The titles of the accepted missions, in slot order.
   static std::vector<std::string> slots(void) {
      std::vector<std::string> out;
      for (Mission* m : player_missions)
         if (m != nullptr && m->id != 0)
            out.push_back(m->title);
      return out;
   }
   static bool aborted(const char* x) {
      std::string r;
      harness_lua(std::string("return tostring(var.peek('aborted_") + x + "'))", &r);
      return r == "true";
   }
   // Answers the next yes/no question with yes or no, and records what it asked.
   static void answer(bool yes, std::string* asked) {
      modal_frames = 0;
      dialogue_frameHook = modal_frameHook;
      modal_script = [yes, asked] {
         Window* t = toolkit_getActiveWindow();
         if (t == nullptr)
            return;
         if (asked != nullptr)
            *asked = t->displayname + ": " + dialogueText();
         if (t->name == "dlgYesNo")
            pressButton(yes ? "btnYes" : "btnNo");
         else
            pressButton("btnOK");
      };
   }
   static int effects(void) {
      int n = 0;
      for (Spfx* s : {spfx_stack_back, spfx_stack_middle, spfx_stack_front})
         n += array_size(s);
      return n;
   }
};

} // namespace

TEST_F(InfoTabsE2E, EmptyHoldAndOrdinaryCargo) {
   unsigned int wid = tab(INFO_WIN_CARGO);
   ASSERT_NE(wid, 0u);
   // Probe C's crate is mission cargo.
   EXPECT_EQ(rows(wid, "lstCargo"), std::vector<std::string>{"Probe Crate* (1\u00A0kt)"});
   mission_cleanup(player_missions[2]);
   cargo_genList(wid);
   EXPECT_EQ(rows(wid, "lstCargo"), std::vector<std::string>{"None"});
   EXPECT_EQ(disabled(wid, "btnJettisonCargo"), 1);
   EXPECT_EQ(text(wid, "txtCargoName"), "");

   // In space the cargo goes out with the effect; landed it only goes.
   const Commodity* ore = commodity_get("Raw Ore");
   ASSERT_NE(ore, nullptr);
   for (int land : {0, 1}) {
      pilot_cargoAddRaw(player.p, ore, 5, 0);
      cargo_genList(wid);
      EXPECT_EQ(rows(wid, "lstCargo"), std::vector<std::string>{"Raw Ore (5\u00A0kt)"});
      EXPECT_EQ(disabled(wid, "btnJettisonCargo"), 0);
      EXPECT_EQ(text(wid, "txtCargoName"), "Raw Ore (5\u00A0kt)");
      EXPECT_EQ(map_mode, MAPMODE_TRADE);
      int before = effects();
      landed = land;
      cargo_jettison(wid, "btnJettisonCargo");
      landed = 0;
      EXPECT_EQ(array_size(player.p->commodities), 0);
      if (land)
         EXPECT_EQ(effects(), before);
      else
         EXPECT_GT(effects(), before);
      EXPECT_EQ(rows(wid, "lstCargo"), std::vector<std::string>{"None"});
   }
}

TEST_F(InfoTabsE2E, MissionCargoAsksToAbortItsMission) {
   unsigned int wid = tab(INFO_WIN_CARGO);
   std::string asked;
   answer(false, &asked);
   cargo_jettison(wid, "btnJettisonCargo");
   EXPECT_EQ(asked, "Abort Mission: Are you sure you want to abort this mission?");
   EXPECT_EQ(array_size(player.p->commodities), 1);
   EXPECT_EQ(slots(), (std::vector<std::string>{"Probe A", "Probe B", "Probe C"}));

   int rebuilds = claim_rebuilds;
   answer(true, nullptr);
   cargo_jettison(wid, "btnJettisonCargo");
   EXPECT_TRUE(aborted("c"));
   EXPECT_EQ(array_size(player.p->commodities), 0);
   EXPECT_EQ(slots(), (std::vector<std::string>{"Probe A", "Probe B"}));
   EXPECT_GT(claim_rebuilds, rebuilds);
   EXPECT_EQ(rows(wid, "lstCargo"), std::vector<std::string>{"None"});
   EXPECT_EQ(rows(info_windows[INFO_WIN_MISN], "lstMission"), (std::vector<std::string>{"#wProbe A#0", "#wProbe B#0"}));
}

TEST_F(InfoTabsE2E, RowsFollowTheMapAndClicksStepThroughThem) {
   unsigned int wid = tab(INFO_WIN_MISN);
   EXPECT_EQ(rows(wid, "lstMission"), (std::vector<std::string>{"#wProbe A#0", "#wProbe B#0", "#wProbe C#0"}));
   // Ilvane is marked by A and C: each click on it steps on, wrapping around.
   StarSystem* ilvane = system_get("Ilvane");
   std::vector<int> seen;
   for (int i = 0; i < 3; i++) {
      map_select(ilvane, 0);
      seen.push_back(toolkit_getListPos(wid, "lstMission"));
   }
   EXPECT_EQ(seen, (std::vector<int>{2, 0, 2}));
   EXPECT_EQ(rows(wid, "lstMission"), (std::vector<std::string>{"#wProbe A#0", "#nProbe B#0", "#wProbe C#0"}));
   // A plain refresh keeps the selection.
   info_update();
   EXPECT_EQ(toolkit_getListPos(wid, "lstMission"), 2);
}

TEST_F(InfoTabsE2E, TextsStackByTheirHeights) {
   unsigned int wid = tab(INFO_WIN_MISN);
   auto top = [wid](const char* name) {
      int x, y, w, h, ww, wh;
      window_posWidget(wid, name, &x, &y);
      window_dimWidget(wid, name, &w, &h);
      window_dimWindow(wid, &ww, &wh);
      return wh - (y + h); // pixels below the window's top
   };
   // A: reward and objective; the description below both.
   toolkit_setListPos(wid, "lstMission", 0);
   EXPECT_EQ(text(wid, "txtReward"), "#nReward:#0 1,000 credits");
   EXPECT_EQ(text(wid, "txtActiveOSD"), "#nCurrent Objective:#0 Reach Ilvane");
   int rh = gl_defFont.h; // one line
   EXPECT_EQ(top("txtReward"), 60);
   EXPECT_EQ(top("txtActiveOSD"), 81 + rh);
   EXPECT_EQ(top("txtDesc"), 81 + rh + rh + 21);
   EXPECT_EQ(text(wid, "txtDesc"), "The description of Probe A.");
   EXPECT_EQ(disabled(wid, "btnAbortMission"), 0);
   harness_frame(16);
   harness_screenshot("info_missions.png");
   // B: no reward, no objective: the description moves up.
   toolkit_setListPos(wid, "lstMission", 1);
   EXPECT_EQ(text(wid, "txtReward"), "#nReward:#0 None");
   EXPECT_EQ(text(wid, "txtActiveOSD"), "");
   EXPECT_EQ(top("txtDesc"), 81 + rh);
   // The description ends above the buttons, inside the window.
   int x, y;
   window_posWidget(wid, "txtDesc", &x, &y);
   EXPECT_GE(y, 60);
}

TEST_F(InfoTabsE2E, AbortClosesUpTheSlots) {
   unsigned int wid = tab(INFO_WIN_MISN);
   toolkit_setListPos(wid, "lstMission", 1);
   int rebuilds = claim_rebuilds;
   answer(true, nullptr);
   mission_menu_abort(wid, "btnAbortMission");
   EXPECT_TRUE(aborted("b"));
   EXPECT_FALSE(aborted("a"));
   EXPECT_EQ(slots(), (std::vector<std::string>{"Probe A", "Probe C"}));
   EXPECT_EQ(player_missions[MISSION_MAX - 1]->id, 0u);
   EXPECT_GT(claim_rebuilds, rebuilds);
   EXPECT_EQ(rows(wid, "lstMission"), (std::vector<std::string>{"#wProbe A#0", "#wProbe C#0"}));
   // Soot lost its only marker.
   EXPECT_FALSE(sys_isFlag(system_get("Soot"), SYSTEM_MARKED));

   // With every mission gone the placeholder row aborts nothing, whatever its text.
   for (int i = 0; i < 2; i++) {
      toolkit_setListPos(wid, "lstMission", 0);
      answer(true, nullptr);
      mission_menu_abort(wid, "btnAbortMission");
   }
   EXPECT_TRUE(slots().empty());
   EXPECT_EQ(rows(wid, "lstMission"), std::vector<std::string>{"No Missions"});
   EXPECT_EQ(disabled(wid, "btnAbortMission"), 1);
   EXPECT_EQ(text(wid, "txtDesc"), "You currently have no active missions.");
   modal_frames = 0;
   mission_menu_abort(wid, "btnAbortMission");
   EXPECT_EQ(modal_frames, 0); // no question asked
}

TEST_F(InfoTabsE2E, ManualControlAlerts) {
   pilot_setFlag(player.p, PILOT_MANUAL_CONTROL);
   unsigned int cw = tab(INFO_WIN_CARGO);
   EXPECT_EQ(disabled(cw, "btnJettisonCargo"), 2);
   std::string asked;
   answer(true, &asked);
   cargo_jettison(cw, "btnJettisonCargo");
   EXPECT_NE(asked.find("You cannot jettison cargo right now as your ship is being controlled by a mission or "
                        "event."),
             std::string::npos)
      << asked;
   EXPECT_EQ(array_size(player.p->commodities), 1);
   unsigned int mw = info_windows[INFO_WIN_MISN];
   mission_menu_update(mw, "lstMission");
   EXPECT_EQ(disabled(mw, "btnAbortMission"), 2);
   answer(true, &asked);
   mission_menu_abort(mw, "btnAbortMission");
   EXPECT_NE(asked.find("You cannot abort missions right now as your ship is being controlled by a mission or "
                        "event."),
             std::string::npos)
      << asked;
   EXPECT_EQ(slots().size(), 3u);
}

TEST_F(InfoTabsE2E, StandingsRoundAndPlaceTheLogo) {
   struct {
      double s;
      int shown;
   } cases[] = {{-0.5, -1}, {0.49, 0}, {0.5, 1}, {-20.4, -20}, {99.6, 100}};
   for (auto& c : cases)
      EXPECT_EQ(info_standingRound(c.s), c.shown) << c.s;

   // A few standings as the list must write them.
   struct Row {
      const char* faction;
      double standing;
      const char* row;
   } want[] = {
      {"Meridian", 49.6, "Meridian   [ +50% ]"},
      {"Guild", 0.49, "Guild   [ +0% ]"},
      {"Reavers", -20.4, "Reavers   [ -20% ]"},
   };
   std::vector<double> kept;
   for (const Row& w : want) {
      int f = faction_get(w.faction);
      ASSERT_GE(f, 0) << w.faction;
      kept.push_back(faction_getPlayer(f));
      faction_setPlayer(f, w.standing);
   }
   unsigned int wid = tab(INFO_WIN_STAND);
   ASSERT_NE(wid, 0u);
   std::vector<std::string> r = rows(wid, "lstStandings");
   for (size_t i = 0; i < std::size(want); i++)
      faction_setPlayer(faction_get(want[i].faction), kept[i]);
   for (const Row& w : want)
      EXPECT_NE(std::find(r.begin(), r.end(), w.row), r.end()) << w.row;
   ASSERT_EQ((int)r.size(), array_size(info_factions));

   // The selected faction's logo on top, its long name 20 below the logo (40 below
   // the top without one), its standing 40 below the name.
   int ww, wh;
   window_dimWindow(wid, &ww, &wh);
   auto top = [wid, wh](const char* name) {
      int x, y, w, h;
      window_posWidget(wid, name, &x, &y);
      window_dimWidget(wid, name, &w, &h);
      return wh - (y + h);
   };
   auto height = [wid](const char* name) {
      int w, h;
      window_dimWidget(wid, name, &w, &h);
      return h;
   };
   // A pack may give a faction no logo (this one gives every listed faction
   // one): the second row's faction goes without its logo here, so both layouts
   // are checked.
   ASSERT_GE(array_size(info_factions), 2);
   Faction* bare = nullptr;
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->id == info_factions[1])
         bare = faction_stack[i];
   ASSERT_NE(bare, nullptr);
   glTexture* bare_logo = bare->logo_small;
   bare->logo_small = nullptr;
   bool with = false, without = false;
   for (int i = 0; i < array_size(info_factions); i++) {
      int f = info_factions[i];
      EXPECT_TRUE(faction_isKnown(f) && !faction_isInvisible(f));
      toolkit_setListPos(wid, "lstStandings", i);
      EXPECT_EQ(text(wid, "txtName"), faction_longname(f));
      const bool logo = faction_logoSmall(f) != nullptr;
      if (logo) {
         EXPECT_EQ(top("imgLogo"), 40) << r[i];
         EXPECT_GT(height("imgLogo"), 0) << r[i];
         EXPECT_EQ(top("txtName"), 40 + height("imgLogo") + 20) << r[i];
      } else {
         EXPECT_EQ(height("imgLogo"), 0) << r[i];
         EXPECT_EQ(top("txtName"), 40) << r[i];
      }
      EXPECT_EQ(top("txtStanding"), top("txtName") + 40) << r[i];
      (logo ? with : without) = true;
   }
   bare->logo_small = bare_logo;
   EXPECT_TRUE(with);
   EXPECT_TRUE(without);
   harness_frame(16);
   harness_screenshot("info_standings.png");
   // The list goes with the tab's page, when the toolkit purges it.
   info_close();
   for (int i = 0; i < 20 && toolkit_isOpen(); i++)
      harness_frame(16);
   EXPECT_EQ(info_factions, nullptr);
}

namespace {
// Answers the next text prompt with `reply` (empty: cancel) and records its title and question.
void reply(const std::string& text, std::string* asked) {
   modal_frames = 0;
   dialogue_frameHook = modal_frameHook;
   modal_script = [text, asked] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr)
         return;
      if (asked != nullptr)
         *asked = t->displayname + ": " + dialogueText();
      if (t->name == "dlgInput") {
         window_setInput(t->id, "inpInput", text.c_str());
         pressButton(text.empty() ? "btnCancel" : "btnClose");
      } else
         pressButton("btnOK");
   };
}
} // namespace

TEST_F(InfoTabsE2E, ShipLogListsAddsAndViews) {
   shiplog_clear();
   unsigned int wid = tab(INFO_WIN_SHIPLOG);
   ASSERT_NE(wid, 0u);
   EXPECT_EQ(rows(wid, "lstLogs"), std::vector<std::string>{"All"});
   EXPECT_EQ(rows(wid, "lstLogEntries"), std::vector<std::string>{"Empty"});

   // A journal line with "All" chosen makes "Journal", listed first among the logs.
   shiplog_create("patrol", "Patrol", 0, 0);
   shiplog_append("patrol", "Swept the belt.");
   std::string asked;
   reply("Quiet day.", &asked);
   info_shiplogAdd(wid, "btnAddLog");
   EXPECT_EQ(asked, "Add Log Entry: Add an entry to your journal:");
   std::vector<std::string> logs = rows(wid, "lstLogs");
   EXPECT_EQ(logs, (std::vector<std::string>{"All", "Journal", "Patrol"}));
   std::vector<std::string> lines = rows(wid, "lstLogEntries");
   ASSERT_EQ(lines.size(), 2u);
   EXPECT_NE(lines[0].find(":  Quiet day."), std::string::npos) << lines[0];
   // A cancelled prompt adds nothing.
   reply("", nullptr);
   info_shiplogAdd(wid, "btnAddLog");
   EXPECT_EQ(rows(wid, "lstLogEntries").size(), 2u);

   // A line added to the chosen log shows at the top of its lines.
   toolkit_setListPos(wid, "lstLogs", 2);
   EXPECT_EQ(info_shiplogSelected(), 2);
   reply("Found a derelict.", &asked);
   info_shiplogAdd(wid, "btnAddLog");
   EXPECT_EQ(asked, "Add Log Entry: Add an entry to the log titled 'Patrol':");
   lines = rows(wid, "lstLogEntries");
   ASSERT_EQ(lines.size(), 2u);
   EXPECT_NE(lines[0].find(":  Found a derelict."), std::string::npos) << lines[0];
   EXPECT_NE(lines[1].find(":  Swept the belt."), std::string::npos) << lines[1];
   EXPECT_EQ(text(wid, "txtLogEntry"), lines[0]);

   // A double click on a line opens the same box as "View Entry".
   std::string viewed, clicked;
   reply("", &viewed);
   info_shiplogView(wid, "btnViewLog");
   Widget* entries = window_getwgt(wid, "lstLogEntries");
   ASSERT_NE(entries->dat.lst.dfptr, nullptr);
   reply("", &clicked);
   entries->dat.lst.dfptr(wid, "lstLogEntries");
   EXPECT_EQ(viewed, "Log message: " + lines[0]);
   EXPECT_EQ(clicked, viewed);

   // A log past its removal time is gone at the next rebuild.
   for (int i = 0; i < shiplog_slotCount(); i++)
      if (shiplog_slot(i)->name == "Patrol")
         const_cast<ShipLogSlot*>(shiplog_slot(i))->removal = 1;
   shiplog_menu_genList(wid, 0);
   EXPECT_EQ(rows(wid, "lstLogs"), (std::vector<std::string>{"All", "Journal"}));
   EXPECT_EQ(info_shiplogSelected(), 0);
   shiplog_clear();
}
