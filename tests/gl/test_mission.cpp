// Missions: reading definitions, offers and requirements, the result codes of
// script calls, the slots, and the marks missions put on the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>

#include <physfs.h>

#include <libxml/xmlwriter.h>

#include "claim.hpp"
#include "gui_osd.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "mission_test.hpp"
#include "npc.hpp"
#include "vlua_hook.hpp"
#include "vtime.hpp"
#include "vxml_persist.hpp"
#include "pilot_cargo.hpp"
#include "rng.hpp"

using Missions = MissionTest;

/*
 * Definitions.
 */

TEST_F(Missions, HeaderTableGivesDefinitionsWarningsAndOrder) {
   ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/mission/headers", nullptr, 1), 0);
   missions_load();
   PHYSFS_unmount(VELK_TEST_DATA "/mission/headers");
   std::string w = warnings();

   // Shared code, a file of 9 bytes or fewer: skipped without a word.
   EXPECT_EQ(mission_getID("shared"), -1);
   EXPECT_EQ(w.find("shared.lua"), std::string::npos) << w;
   EXPECT_EQ(w.find("tiny.lua"), std::string::npos) << w;
   // Broken headers: skipped with their warning.
   EXPECT_NE(w.find("Mission file 'missions/noclose.lua' has missing XML header!"), std::string::npos) << w;
   EXPECT_NE(w.find("Unable to parse document XML header for Mission 'missions/unparsable.lua'"), std::string::npos)
      << w;
   EXPECT_EQ(mission_getID("No Close"), -1);
   EXPECT_EQ(mission_getID("Unparsable"), -1);

   struct Row {
      const char* name;
      int loc, chance, priority;
      unsigned int flags;
      const char* planet;
      const char* warning; // a warning naming the mission, or none
   };
   const Row rows[] = {
      {"Plain Space", MIS_AVAIL_SPACE, 40, 50, 0, "", nullptr},
      {"Unique Start", MIS_AVAIL_NONE, 0, 10, MISSION_UNIQUE, "", nullptr},
      {"No Location", MIS_AVAIL_NONE, 50, 50, 0, "", nullptr},
      {"Lower Bar", MIS_AVAIL_UNSET, 30, 50, 0, "", "Mission 'Lower Bar' missing/invalid 'location' element"},
      {"No Chance", MIS_AVAIL_BAR, 0, 50, 0, "", "Mission 'No Chance' missing/invalid 'chance' element"},
      {"Empty Priority", MIS_AVAIL_COMPUTER, 100, 0, 0, "", nullptr},
      {"With Notes", MIS_AVAIL_LAND, 100, 50, 0, "", nullptr},
      {"Two Planets", MIS_AVAIL_BAR, 100, 50, 0, "Barren",
       "Node 'planet' already loaded and being replaced from 'Aster' to 'Barren'"},
      {"Bad Faction", MIS_AVAIL_COMPUTER, 100, 50, 0, "", "Faction 'Nobody' not found in stack."},
      {"Odd Nodes", MIS_AVAIL_BAR, 20, 50, MISSION_UNIQUE, "", "Mission 'Odd Nodes' has unknown flag node 'sticky'."},
   };
   for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      const MissionDef* d = mission_get(mission_getID(r.name));
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->loc, r.loc);
      EXPECT_EQ(d->chance, r.chance);
      EXPECT_EQ(d->priority, r.priority);
      EXPECT_EQ(d->flags, r.flags);
      EXPECT_EQ(d->planet, r.planet);
      // The whole file is kept, header and code.
      EXPECT_EQ(d->lua.rfind("--[[\n<?xml", 0), 0u);
      EXPECT_NE(d->lua.find("function create() end"), std::string::npos);
      if (r.warning != nullptr) {
         EXPECT_NE(w.find(r.warning), std::string::npos) << w;
      }
   }
   EXPECT_NE(w.find("Mission 'Odd Nodes' has unknown avail node 'weather'."), std::string::npos) << w;
   // No warning for notes, for a missing location, for a header without chance at None.
   for (const char* quiet : {"With Notes", "No Location", "Unique Start", "Plain Space", "Empty Priority"})
      EXPECT_EQ(w.find(std::string("'") + quiet + "'"), std::string::npos) << quiet << "\n" << w;

   // Lists and texts.
   const MissionDef* plain = mission_get(mission_getID("Plain Space"));
   ASSERT_EQ(array_size(plain->factions), 2);
   EXPECT_EQ(plain->factions[0], faction("Red"));
   EXPECT_EQ(plain->factions[1], faction("Blue"));
   EXPECT_EQ(plain->sourcefile, "missions/plain.lua");
   const MissionDef* bad = mission_get(mission_getID("Bad Faction"));
   ASSERT_EQ(array_size(bad->factions), 1);
   EXPECT_EQ(bad->factions[0], 0);
   const MissionDef* uniq = mission_get(mission_getID("Unique Start"));
   EXPECT_EQ(uniq->cond, "true");
   EXPECT_EQ(uniq->done, "Plain Space");

   // A header without a name is kept, with its warning.
   EXPECT_NE(w.find("Mission in missions/ has invalid or no name"), std::string::npos) << w;

   // Order: priority, then name.
   std::vector<std::string> order;
   for (int i = 0; i < array_size(mission_stack); i++)
      order.push_back(mission_stack[i].name);
   std::vector<std::string> want = {"Empty Priority", "Unique Start", "",          "Bad Faction",
                                    "Lower Bar",      "No Chance",    "No Location", "Odd Nodes",
                                    "Plain Space",    "Two Planets",  "With Notes"};
   EXPECT_EQ(order, want);
}

/*
 * Offers, self-starting missions and requirements.
 */

static const char* const offer_script = "function create() record('create', misn.factions and 'ok') end\n";

TEST_F(Missions, ChanceRuleGivesOffersWithOwnIdsInOrder) {
   def("Never Fails", offer_script, MIS_AVAIL_BAR, 0, 0, 60);
   def("Thirty", offer_script, MIS_AVAIL_BAR, 30, 0, 50);
   def("Hundred", offer_script, MIS_AVAIL_BAR, 100, 0, 40);
   def("Two Half", offer_script, MIS_AVAIL_BAR, 250, 0, 50);
   def("Three", offer_script, MIS_AVAIL_BAR, 300, 0, 50);
   def("Elsewhere", offer_script, MIS_AVAIL_COMPUTER, 100);
   warnings();

   rng_seed(43);
   int counts[5] = {};
   const char* names[5] = {"Never Fails", "Thirty", "Hundred", "Two Half", "Three"};
   const int rounds = 60;
   for (int r = 0; r < rounds; r++) {
      int n = 0;
      Mission* list = missions_genList(&n, -1, nullptr, nullptr, MIS_AVAIL_BAR);
      std::set<unsigned int> ids;
      for (int i = 0; i < n; i++) {
         ids.insert(list[i].id);
         if (i > 0) {
            EXPECT_LE(mission_compare(&list[i - 1], &list[i]), 0);
         }
         EXPECT_EQ(list[i].accepted, 0);
         for (int k = 0; k < 5; k++)
            counts[k] += list[i].data->name == names[k];
         EXPECT_NE(list[i].data->name, "Elsewhere");
      }
      EXPECT_EQ((int)ids.size(), n) << "every offer has an id of its own";
      missions_freeList(list, n);
   }
   EXPECT_EQ(counts[0], rounds);     // chance 0: always, once
   EXPECT_EQ(counts[2], rounds);     // 100: always, once
   EXPECT_EQ(counts[4], 3 * rounds); // 300: three every time
   EXPECT_GT(counts[1], rounds / 10);  // 30 %: once at most, about a third of the time
   EXPECT_LT(counts[1], rounds * 6 / 10);
   EXPECT_GT(counts[3], rounds * 6 / 10); // 250: 50 % twice, about once a time
   EXPECT_LT(counts[3], rounds * 14 / 10);
   EXPECT_EQ(warnings(), "");
}

TEST_F(Missions, MeetReqTable) {
   const char* lua = "function create() end";
   MissionDef& planet = def("On Aster", lua, MIS_AVAIL_BAR, 100);
   planet.planet = "Aster";
   MissionDef& sys = def("In Beta", lua, MIS_AVAIL_BAR, 100);
   sys.system = "Beta";
   MissionDef& fac = def("Red Only", lua, MIS_AVAIL_BAR, 100);
   fac.factions = array_create<int>();
   array_push_back(&fac.factions, faction("Red"));
   def("Unique One", "function create() misn.accept() end", MIS_AVAIL_BAR, 100, MISSION_UNIQUE);
   def("Unique Done", lua, MIS_AVAIL_BAR, 100, MISSION_UNIQUE);
   def("Plain", lua, MIS_AVAIL_BAR, 100);
   def("Cond True", lua, MIS_AVAIL_BAR, 100).cond = "1 + 1 == 2";
   def("Cond Error", lua, MIS_AVAIL_BAR, 100).cond = "nosuch.thing()";
   def("Cond Stmt", lua, MIS_AVAIL_BAR, 100).cond = "x = 1";
   def("After Unique", lua, MIS_AVAIL_BAR, 100).done = "Unique Done";
   def("After Plain", lua, MIS_AVAIL_BAR, 100).done = "Plain";
   def("After Nothing", lua, MIS_AVAIL_BAR, 100).done = "No Such Mission";

   // A unique mission in a slot, one done, and the non-unique "Plain" in the done list
   // by hand: only unique missions get there, so "After Plain" can never qualify.
   ASSERT_EQ(mission_start("Unique One", nullptr), MISN_RUN_ACCEPTED);
   missions_done = array_create<int>();
   array_push_back(&missions_done, mission_getID("Unique Done"));
   warnings();

   struct Row {
      const char* name;
      int faction;
      const char* planet;
      const char* sys;
      int want;
   };
   const int red = faction("Red"), blue = faction("Blue");
   const Row rows[] = {
      {"On Aster", -1, "Aster", "Alpha", 1},   {"On Aster", -1, "Barren", "Alpha", 0},
      {"On Aster", -1, nullptr, nullptr, 0},   {"In Beta", -1, "Bluehold", "Beta", 1},
      {"In Beta", -1, "Aster", "Alpha", 0},    {"In Beta", -1, nullptr, nullptr, 0},
      {"Red Only", red, "Aster", "Alpha", 1},  {"Red Only", blue, "Bluehold", "Beta", 0},
      {"Red Only", -1, nullptr, nullptr, 1},   {"Unique One", -1, nullptr, nullptr, 0},
      {"Unique Done", -1, nullptr, nullptr, 0}, {"Plain", blue, "Aster", "Alpha", 1},
      {"Cond True", -1, nullptr, nullptr, 1},  {"Cond Error", -1, nullptr, nullptr, 0},
      {"Cond Stmt", -1, nullptr, nullptr, 0},  {"After Unique", -1, nullptr, nullptr, 1},
      {"After Plain", -1, nullptr, nullptr, 0}, {"After Nothing", -1, nullptr, nullptr, 0},
   };
   for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " at " + (r.planet ? r.planet : "-"));
      EXPECT_EQ(mission_meetReq(mission_getID(r.name), r.faction, r.planet, r.sys), r.want);
   }
   EXPECT_EQ(mission_meetReq(-1, -1, nullptr, nullptr), 0);
   EXPECT_EQ(mission_meetReq(array_size(mission_stack), -1, nullptr, nullptr), 0);
   std::string w = warnings();
   EXPECT_NE(w.find("Conditional for mission 'Cond Error' failed to run"), std::string::npos) << w;
   EXPECT_NE(w.find("Conditional for mission 'Cond Stmt' failed to run"), std::string::npos) << w;
}

TEST_F(Missions, RunStartsOnlyWhatAcceptsItselfAndNeverPlanetBoundSpaceMissions) {
   const char* accepting = "function create() record('create', misn.accept()) end";
   def("Space Job", accepting, MIS_AVAIL_SPACE, 100);
   def("Space Planet Job", accepting, MIS_AVAIL_SPACE, 100).planet = "Aster";
   def("Space Quiet", "function create() record('quiet') end", MIS_AVAIL_SPACE, 100);
   def("Land Job", accepting, MIS_AVAIL_LAND, 100);

   missions_run(MIS_AVAIL_SPACE, -1, nullptr, nullptr);
   EXPECT_EQ(records(), (std::vector<std::string>{"create true", "quiet"}));
   EXPECT_EQ(accepted(), 1);
   ASSERT_NE(slotOf("Space Job"), nullptr);
   EXPECT_EQ(slotOf("Space Job")->accepted, 1);

   records().clear();
   missions_run(MIS_AVAIL_LAND, faction("Red"), planet("Aster"), sys("Alpha"));
   EXPECT_EQ(records(), (std::vector<std::string>{"create true"}));
   EXPECT_EQ(accepted(), 2);
   EXPECT_EQ(warnings(), "");
}

/*
 * Result codes and slots.
 */

TEST_F(Missions, ResultCodesOfScriptCalls) {
   def("Accepts", "function create() misn.accept() end");
   def("Gives Up", "function create() misn.finish(false) end");
   def("Stops", "function create() misn.finish('ok') record('not reached') end");
   def("Errs After Accept", "function create() misn.accept() error('boom') end");
   def("Errs", "function create() error('boom') end");
   def("Plain", "function create() record('plain') end");
   def("Broken", "function create( end");
   warnings();

   Mission offer;
   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Accepts")), 1, 1), MISN_RUN_ACCEPTED);
   EXPECT_EQ(offer.data, nullptr) << "the offer record is left empty";
   ASSERT_NE(slotOf("Accepts"), nullptr);
   EXPECT_EQ(player_missions[0], slotOf("Accepts"));

   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Gives Up")), 1, 1), MISN_RUN_DELETED);
   EXPECT_EQ(offer.data, nullptr);

   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Stops")), 1, 1), MISN_RUN_DONE);
   EXPECT_EQ(warnings(), "");

   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Errs After Accept")), 1, 1), MISN_RUN_ACCEPTED);
   EXPECT_NE(warnings().find("Mission 'Errs After Accept' -> 'create':"), std::string::npos);
   EXPECT_EQ(accepted(), 2);

   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Errs")), 1, 1), MISN_RUN_ERROR);
   EXPECT_NE(warnings().find("Mission 'Errs' -> 'create':"), std::string::npos);

   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Broken")), 1, 1), -1);
   EXPECT_NE(warnings().find("Error loading mission file: missions/Broken.lua"), std::string::npos);
   mission_cleanup(&offer);

   // A plain call keeps its offer; finish with a non-boolean keeps the instance.
   ASSERT_EQ(mission_init(&offer, mission_get(mission_getID("Plain")), 1, 1), MISN_RUN_OK);
   EXPECT_EQ(offer.title, "Plain");
   EXPECT_EQ(offer.desc, "No description.");
   EXPECT_EQ(records(), (std::vector<std::string>{"plain"}));
   mission_cleanup(&offer);
   EXPECT_EQ(mission_start("No Such Mission", nullptr), -1);
}

TEST_F(Missions, SlotsCompactAndTheThirteenthAcceptFails) {
   def("Worker",
       "function create() record('accept', misn.accept()) end\n"
       "function quit() misn.finish(false) end\n"
       "function again() misn.accept() end\n");
   for (int i = 0; i < MISSION_MAX; i++)
      ASSERT_EQ(mission_start("Worker", nullptr), MISN_RUN_ACCEPTED);
   EXPECT_EQ(accepted(), MISSION_MAX);

   // The thirteenth: false, the offer stays as it was.
   records().clear();
   Mission offer;
   EXPECT_EQ(mission_init(&offer, &mission_stack[0], 1, 1), MISN_RUN_OK);
   EXPECT_EQ(records(), (std::vector<std::string>{"accept false"}));
   EXPECT_NE(offer.data, nullptr);
   EXPECT_EQ(offer.accepted, 0);
   mission_cleanup(&offer);

   // A second accept in an accepted mission is an error.
   EXPECT_EQ(call(player_missions[0], "again"), MISN_RUN_ERROR);
   EXPECT_NE(warnings().find("Mission already accepted!"), std::string::npos);

   // Deleting slot 3 of 5: 4 and 5 move up, slot 5 is free, the order is kept.
   for (int i = MISSION_MAX - 1; i >= 5; i--)
      ASSERT_EQ(call(player_missions[i], "quit"), MISN_RUN_DELETED);
   ASSERT_EQ(accepted(), 5);
   unsigned int ids[5];
   Mission* recs[5];
   for (int i = 0; i < 5; i++) {
      ids[i] = player_missions[i]->id;
      recs[i] = player_missions[i];
   }
   EXPECT_EQ(call(player_missions[2], "quit"), MISN_RUN_DELETED);
   EXPECT_EQ(player_missions[0]->id, ids[0]);
   EXPECT_EQ(player_missions[1]->id, ids[1]);
   EXPECT_EQ(player_missions[2]->id, ids[3]);
   EXPECT_EQ(player_missions[3]->id, ids[4]);
   EXPECT_EQ(player_missions[4]->data, nullptr);
   EXPECT_EQ(player_missions[MISSION_MAX - 1], recs[2]) << "the emptied record goes last";
   EXPECT_EQ(accepted(), 4);
}

/*
 * The misn library.
 */

// Runs `code` as the body of a function `f` of an accepted mission and gives what
// it recorded. Errors of the body are recorded too, as "error: <text>".
static const char* const misn_harness =
   "function create() misn.accept() end\n"
   "function run(f) local ok, err = pcall(f) if not ok then record('error: ' .. tostring(err)) end end\n";

class MisnLib : public MissionTest {
 protected:
   Mission* m = nullptr;
   void SetUp() override {
      MissionTest::SetUp();
      def("Lib", misn_harness);
      def("Other", misn_harness);
      ASSERT_EQ(mission_start("Lib", nullptr), MISN_RUN_ACCEPTED);
      m = slotOf("Lib");
   }
   // Runs code as a chunk of mission mm (through its function `run`); the records
   // it left.
   std::vector<std::string> in(Mission* mm, const std::string& code) {
      records().clear();
      misn_setEnv(mm);
      vlua_getenv(mm->env, "run");
      EXPECT_EQ(vlua_loadbuffer(velkL, code.data(), code.size(), "=run"), 0) << code;
      lua_rawgeti(velkL, LUA_REGISTRYINDEX, mm->env);
      lua_setfenv(velkL, -2);
      EXPECT_GE(misn_runFunc(mm, "run", 1), 0);
      return records();
   }
   std::vector<std::string> in(const std::string& code) { return in(m, code); }
};

TEST_F(MisnLib, MarkerIdsTypesAndMarks) {
   EXPECT_EQ(in("for i = 1, 4 do misn.markerAdd(system.get('Beta'), 'low') end\n"
                "misn.markerRm(1) misn.markerRm(2)\n"
                "local a = misn.markerAdd(system.get('Alpha'), 'plot', planet.get('Aster'))\n"
                "misn.markerRm(a) record(misn.markerAdd(system.get('Alpha'), 'plot', 'Aster'))\n"
                "misn.markerRm(nil) misn.markerRm(99)"),
             (std::vector<std::string>{"4"}));
   EXPECT_EQ(in("misn.markerAdd(system.get('Alpha'), 'High')"),
             (std::vector<std::string>{"error: run:1: Unknown marker type: High"}));
   std::vector<std::string> r = in("misn.markerAdd('Alpha')");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("system expected"), std::string::npos) << r[0];
   EXPECT_EQ(in("misn.markerMove(7, system.get('Alpha'))"),
             (std::vector<std::string>{"error: run:1: Mission does not have a marker with id '7'"}));

   // Marks: counts per type and the marked flag, for accepted missions only.
   StarSystem* alpha = sys("Alpha");
   StarSystem* beta = sys("Beta");
   EXPECT_EQ(beta->marker_counts[SYSMARKER_LOW], 2);
   EXPECT_EQ(alpha->marker_counts[SYSMARKER_PLOT], 1);
   EXPECT_TRUE(sys_isFlag(alpha, SYSTEM_MARKED));
   EXPECT_FALSE(sys_isFlag(sys("Gamma"), SYSTEM_MARKED));
   in("misn.markerMove(3, system.get('Gamma')) misn.markerAdd(system.get('Gamma'), 'computer')");
   EXPECT_EQ(beta->marker_counts[SYSMARKER_LOW], 1);
   EXPECT_EQ(sys("Gamma")->marker_counts[SYSMARKER_LOW], 1);
   EXPECT_EQ(sys("Gamma")->marker_counts[SYSMARKER_COMPUTER], 1);
   mission_cleanup(m);
   mission_sysMark();
   EXPECT_FALSE(sys_isFlag(alpha, SYSTEM_MARKED));
   EXPECT_EQ(sys("Gamma")->marker_counts[SYSMARKER_LOW], 0);
}

TEST_F(MisnLib, CargoOwnedByTheMission) {
   // Shadowing and reuse of temporary commodities.
   std::vector<std::string> r = in("misn.cargoNew('Ore', 'x')");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Trying to create new cargo 'Ore' that would shadow existing non-temporary cargo!"),
             std::string::npos);
   EXPECT_EQ(in("local c = misn.cargoNew('Relay Key', 'A sealed key.')\n"
                "local d = misn.cargoNew('Relay Key', 'Another text.')\n"
                "record(c == d, d:name())"),
             (std::vector<std::string>{"true Relay Key"}));
   Commodity* key = commodity_getW("Relay Key");
   ASSERT_NE(key, nullptr);
   EXPECT_EQ(key->description, "A sealed key.");

   // Ids above the largest the hold carries.
   pilot_cargoAddRaw(player.p, key, 1, 40);
   EXPECT_EQ(in("record(misn.cargoAdd('Relay Key', 3)) record(misn.cargoAdd('Ore', 2))"),
             (std::vector<std::string>{"41", "42"}));
   ASSERT_EQ(array_size(m->cargo), 2);
   // A hold that carried the last id there is: no id is left above it, and 0
   // (ordinary cargo) is never handed out.
   Pilot spare;
   spare.id = PLAYER_ID;
   Pilot* flown = player.p;
   player.p = &spare;
   pilot_cargoAddRaw(player.p, key, 1, UINT_MAX);
   std::vector<std::string> none = in("record(misn.cargoAdd('Relay Key', 1))");
   ASSERT_EQ(none.size(), 1u);
   EXPECT_NE(none[0].find("No mission cargo id is left"), std::string::npos) << none[0];
   EXPECT_EQ(array_size(spare.commodities), 1);
   pilot_cargoRmAll(&spare, 1);
   player.p = flown;
   ASSERT_EQ(array_size(m->cargo), 2);

   // Another mission's cargo: removed from the hold, but false.
   Mission* other = nullptr;
   ASSERT_EQ(mission_start("Other", nullptr), MISN_RUN_ACCEPTED);
   other = slotOf("Other");
   EXPECT_EQ(in(other, "record(misn.cargoRm(41), misn.cargoRm(41))"), (std::vector<std::string>{"false false"}));
   EXPECT_EQ(array_size(m->cargo), 2) << "the owner's list keeps what the other removed";
   EXPECT_EQ(in("record(misn.cargoJet(42), misn.cargoRm(41))"), (std::vector<std::string>{"true false"}));
   // Cleaning the mission takes its cargo out of the hold; foreign cargo stays.
   in("misn.cargoAdd('Relay Key', 1)");
   mission_cleanup(m);
   int left = 0;
   for (int i = 0; i < array_size(player.p->commodities); i++)
      left += player.p->commodities[i].id != 0;
   EXPECT_EQ(left, 1) << "only the cargo of id 40 that no mission owns";
   // 41 left the hold through the other mission but stayed on the owner's list.
   std::string w = warnings();
   EXPECT_NE(w.find("Failed to remove mission cargo '41' for mission 'Lib'."), std::string::npos) << w;
   EXPECT_EQ(w.find("Failed to remove mission cargo '43'"), std::string::npos) << w;
}

TEST_F(MisnLib, ObjectiveListsTitlesAndFactions) {
   EXPECT_EQ(in("misn.osdCreate('Job', {'a', 2}) record(misn.osdGetActive())\n"
                "misn.osdActive(2) record(misn.osdGetActive())\n"
                "misn.setTitle('T') misn.setDesc('D') misn.setReward('R') record(#misn.factions())"),
             (std::vector<std::string>{"a", "2", "0"}));
   ASSERT_NE(m->osd, 0u);
   const std::vector<std::string>* items = osd_getItems(m->osd);
   ASSERT_NE(items, nullptr);
   EXPECT_EQ(*items, (std::vector<std::string>{"a", "2"}));
   EXPECT_EQ(m->title, "T");
   EXPECT_EQ(m->desc, "D");
   EXPECT_EQ(m->reward, "R");
   std::vector<std::string> r = in("misn.osdCreate('Job', {'a', {}})");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("string expected, got table"), std::string::npos) << r[0];
   unsigned int osd = m->osd;
   in("misn.osdDestroy()");
   EXPECT_EQ(m->osd, 0u);
   EXPECT_EQ(osd_get(osd), nullptr);

   // Before acceptance: a warning and no list.
   def("Early", "function create() misn.osdCreate('Early', {'x'}) record('osd', __misn ~= nil) end");
   Mission offer;
   warnings();
   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Early")), 1, 1), MISN_RUN_OK);
   EXPECT_NE(warnings().find("Can't create an OSD on an unaccepted mission!"), std::string::npos);
   EXPECT_EQ(offer.osd, 0u);
   mission_cleanup(&offer);
}

TEST_F(MisnLib, BarCharactersNeedALanding) {
   // In space nothing is added; a portrait name too long for a path is refused.
   EXPECT_EQ(in("local id = misn.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.') record(id)"), (std::vector<std::string>{"nil"}));
   std::string longname(300, 'k');
   EXPECT_EQ(in("misn.setNPC('Keeper', '" + longname + "', 'A keeper.')"), std::vector<std::string>{});
   EXPECT_EQ(m->npc, "Keeper");
   EXPECT_EQ(m->portrait, nullptr);
   EXPECT_NE(warnings().find("is too long"), std::string::npos);
   in("misn.setNPC()");
   EXPECT_EQ(m->npc, "");
   std::vector<std::string> r = in("misn.npcRm(5)");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Invalid NPC ID!"), std::string::npos);
}

// A bar character's priority orders the bar: one past the int's range comes
// first or last. Read with a cast, 2^32 + 10 stood before every character of
// priority 11 and up (and had the mark of an important one); NaN is refused.
TEST_F(MisnLib, BarCharacterPrioritiesPastTheIntsRangeAreClamped) {
   struct Landed {
      Landed() { landed = 1; }
      ~Landed() {
         npc_clear();
         landed = 0;
      }
   } at_bar;
   struct Case {
      const char* priority;
      int stored;
   } cases[] = {
      {"", 50},          {", 60.9", 60},          {", 2^32 + 10", INT_MAX}, {", 1e300", INT_MAX},
      {", 1/0", INT_MAX}, {", -2^32 + 10", INT_MIN}, {", -1/0", INT_MIN},
   };
   for (const Case& c : cases) {
      std::vector<std::string> r =
         in(std::string("record(misn.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.'") + c.priority + "))");
      ASSERT_EQ(r.size(), 1u) << c.priority;
      ASSERT_GT(array_size(npc_array), 0) << c.priority;
      EXPECT_EQ(npc_array[array_size(npc_array) - 1].priority, c.stored) << c.priority;
   }
   const int n = array_size(npc_array);
   std::vector<std::string> r = in("misn.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.', 0/0)");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Invalid parameter for misnL_npcAdd."), std::string::npos) << r[0];
   EXPECT_EQ(array_size(npc_array), n);
}

TEST_F(MisnLib, FinishDoneListsUniqueMissionsOnce) {
   def("Once", "function create() misn.accept() end\nfunction done() misn.finish(true) end", MIS_AVAIL_NONE, 0,
       MISSION_UNIQUE);
   ASSERT_EQ(mission_start("Once", nullptr), MISN_RUN_ACCEPTED);
   EXPECT_EQ(call(slotOf("Once"), "done"), MISN_RUN_DELETED);
   ASSERT_EQ(array_size(missions_done), 1);
   EXPECT_EQ(missions_done[0], mission_getID("Once"));
   EXPECT_EQ(slotOf("Once"), nullptr);
   EXPECT_EQ(mission_meetReq(mission_getID("Once"), -1, nullptr, nullptr), 0);
   // A script starting a mission that accepts itself is told it started.
   def("Self Starter", "function create() misn.accept() end", MIS_AVAIL_NONE, 0, 0);
   EXPECT_EQ(in("record(corv.missionStart('Self Starter'))"), (std::vector<std::string>{"true"}));
   EXPECT_NE(slotOf("Self Starter"), nullptr);
   // A non-unique mission finished with true is not listed.
   in("misn.finish(true)");
   EXPECT_EQ(array_size(missions_done), 1);
}

/*
 * The hook library.
 */

TEST_F(MisnLib, HookRegistrationsWithTheirStacks) {
   const struct {
      const char* code;
      const char* stack;
   } rows[] = {
      {"hook.load('f')", "load"},         {"hook.land('f')", "land"},
      {"hook.land('f', 'bar', {})", "bar"}, {"hook.takeoff('f')", "takeoff"},
      {"hook.jumpout('f')", "jumpout"},   {"hook.jumpin('f')", "jumpin"},
      {"hook.enter('f')", "enter"},       {"hook.hail('f')", "hail"},
      {"hook.death('f')", "death"},       {"hook.attacked('f')", "attacked"},
      {"hook.board('f')", "board"},       {"hook.timer(5, 'f')", "timer"},
      {"hook.date(time.create(0, 1, 0), 'f')", "date"}, {"hook.comm_buy('f')", "comm_buy"},
      {"hook.gather('f')", "gather"},     {"hook.comm_sell('f')", "comm_sell"},
      {"hook.outfit_buy('f')", "outfit_buy"}, {"hook.outfit_sell('f')", "outfit_sell"},
      {"hook.ship_buy('f')", "ship_buy"}, {"hook.ship_sell('f')", "ship_sell"},
      {"hook.input('f')", "input"},       {"hook.mouse('f')", "mouse"},
      {"hook.safe('f')", "safe"},         {"hook.update('f')", "update"},
      {"hook.renderbg('f')", "renderbg"}, {"hook.renderfg('f')", "renderfg"},
      {"hook.standing('f')", "standing"}, {"hook.discover('f')", "discover"},
      {"hook.pay('f')", "pay"},           {"hook.custom('beacon_lit', 'f')", "beacon_lit"},
      {"hook.pilot(nil, 'exploded', 'f')", "p_exploded"},
   };
   std::set<unsigned int> ids;
   for (const auto& r : rows) {
      SCOPED_TRACE(r.code);
      std::vector<std::string> rec = in(std::string("record(") + r.code + ")");
      ASSERT_EQ(rec.size(), 1u);
      unsigned int id = (unsigned int)std::stoul(rec[0]);
      ids.insert(id);
      Hook* h = hook_get(id);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->stack, r.stack);
      EXPECT_EQ(h->type, HOOK_TYPE_MISN);
      EXPECT_EQ(h->parent, m->id);
      EXPECT_EQ(h->func, "f");
   }
   EXPECT_EQ(ids.size(), sizeof(rows) / sizeof(rows[0])) << "every registration has an id of its own";
   // The library has exactly the functions of the table above, and rm.
   EXPECT_EQ(in("local n = 0 for k in pairs(hook) do n = n + (k:sub(1, 2) ~= '__' and 1 or 0) end record(n)"), std::vector<std::string>{"31"});

   // Timers count seconds; dates keep their interval; a zero date is a timer of 0 s.
   std::vector<std::string> rec = in("record(hook.timer(2.5, 'f'), hook.date(time.create(0, 1, 0), 'f'),"
                                     " hook.date(time.create(0, 0, 0), 'f'))");
   ASSERT_EQ(rec.size(), 1u);
   unsigned int t, d, z;
   ASSERT_EQ(sscanf(rec[0].c_str(), "%u %u %u", &t, &d, &z), 3);
   EXPECT_TRUE(hook_get(t)->is_timer);
   EXPECT_DOUBLE_EQ(hook_get(t)->seconds, 2.5);
   EXPECT_TRUE(hook_get(d)->is_date);
   EXPECT_EQ(hook_get(d)->resolution, vtime_create(0, 1, 0));
   EXPECT_EQ(hook_get(d)->acc, 0);
   // A date made while calendar time is queued for the date hooks (a take-off's
   // delay, before the missions it starts) does not count that time.
   hook_time_accum = vtime_create(0, 1, 0);
   rec = in("record(hook.date(time.create(0, 2, 0), 'f'))");
   hook_time_accum = 0;
   ASSERT_EQ(rec.size(), 1u);
   EXPECT_EQ(hook_get((unsigned int)std::stoul(rec[0]))->acc, -vtime_create(0, 1, 0));
   EXPECT_TRUE(hook_get(z)->is_timer);
   EXPECT_EQ(hook_get(z)->stack, "timer");
   EXPECT_DOUBLE_EQ(hook_get(z)->seconds, 0.);

   // Pilot hooks: bound to every pilot with nil, to the pilot otherwise.
   int globals = array_size(pilot_globalHooks);
   rec = in("record(hook.pilot(nil, 'death', 'f'), hook.pilot(player.pilot(), 'hail', 'f'))");
   ASSERT_EQ(rec.size(), 1u);
   unsigned int g, own;
   ASSERT_EQ(sscanf(rec[0].c_str(), "%u %u", &g, &own), 2);
   ASSERT_EQ(array_size(pilot_globalHooks), globals + 1);
   EXPECT_EQ(pilot_globalHooks[globals].id, g);
   EXPECT_EQ(pilot_globalHooks[globals].type, PILOT_HOOK_DEATH);
   ASSERT_GE(array_size(player.p->hooks), 1);
   EXPECT_EQ(player.p->hooks[array_size(player.p->hooks) - 1].id, own);
   EXPECT_EQ(player.p->hooks[array_size(player.p->hooks) - 1].type, PILOT_HOOK_HAIL);
   array_free(player.p->hooks);
   player.p->hooks = nullptr;
}

TEST_F(MisnLib, HookArgumentsErrorsAndOwners) {
   // Stored arguments follow the id; "land" with a place stores the place.
   EXPECT_EQ(in("local a = hook.land('f', 'bar', {1}) local b = hook.timer(5, 'f', {x = 3})\n"
                "local c = hook.load('f') local d = hook.enter('f', 7)\n"
                "record(__hook_arg[a], __hook_arg[b].x, __hook_arg[b].__save, __hook_arg[c],"
                " __hook_arg[d], __hook_arg.__save)"),
             (std::vector<std::string>{"bar 3 true nil 7 true"}));

   // rm: -1 or nothing does nothing; a real id drops its stored argument here.
   EXPECT_EQ(in("local d = hook.enter('f', 'kept') hook.rm(-1) hook.rm() record(__hook_arg[d])\n"
                "hook.rm(d) record(__hook_arg[d])"),
             (std::vector<std::string>{"kept", "nil"}));

   // Errors of the arguments.
   const struct {
      const char* code;
      const char* error;
   } bad[] = {
      {"hook.pilot(nil, 'explode', 'f')", "Invalid pilot hook type: 'explode'"},
      {"hook.pilot(3, 'death', 'f')", "Invalid parameter #1 for hook.pilot, expecting pilot or nil."},
      {"hook.timer('soon', 'f')", "number expected"},
      {"hook.date(5, 'f')", "time expected"},
      {"hook.land({})", "string expected"},
      {"hook.custom(nil, 'f')", "string expected"},
   };
   for (const auto& b : bad) {
      std::vector<std::string> rec = in(b.code);
      ASSERT_EQ(rec.size(), 1u) << b.code;
      EXPECT_NE(rec[0].find(b.error), std::string::npos) << b.code << ": " << rec[0];
   }

   // An offer that is not accepted gets 0 and no hook.
   def("Eager", "function create() record(hook.land('f')) end");
   Mission offer;
   warnings();
   records().clear();
   EXPECT_EQ(mission_init(&offer, mission_get(mission_getID("Eager")), 1, 1), MISN_RUN_OK);
   EXPECT_EQ(records(), std::vector<std::string>{"0"});
   EXPECT_NE(warnings().find("Mission not in stack trying to hook, forgot to run misn.accept()?"),
             std::string::npos);
   mission_cleanup(&offer);

   // Outside missions and events: an error.
   lua->run("hook = nil");
   vlua_loadHook(lua->env);
   EXPECT_NE(run("hook.land('f')").find("Attempting to set a hook outside of a mission or event."),
             std::string::npos);
}

TEST_F(MisnLib, StoredTablesAreSavedWithTheEnvironment) {
   in("t = hook.timer(5, 'f', {beacon = 'Sefari'})");
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "lua");
   ASSERT_EQ(vxml_persistLua(m->env, w), 0);
   xmlTextWriterEndElement(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   std::string xml = (const char*)xmlBufferContent(buf);
   xmlBufferFree(buf);
   EXPECT_NE(xml.find("__hook_arg"), std::string::npos) << xml;
   EXPECT_NE(xml.find("Sefari"), std::string::npos) << xml;
}

/*
 * Map marks toward the current system's exits.
 */

TEST_F(MisnLib, DestinationHighlightsTheJumpTowardAMarkAndMarkedPlanets) {
   // Everything known but the hidden jumps (Alpha and Gamma's), so that the
   // route search may use every other jump.
   for (int i = 0; i < array_size(systems_stack); i++) {
      sys_setFlag(&systems_stack[i], SYSTEM_KNOWN);
      for (int j = 0; j < array_size(systems_stack[i].jumps); j++) {
         JumpPoint* jp = &systems_stack[i].jumps[j];
         if (jp_isFlag(jp, JP_HIDDEN))
            jp_rmFlag(jp, JP_KNOWN);
         else
            jp_setFlag(jp, JP_KNOWN);
      }
   }
   // From Delta, Alpha lies two jumps away through Beta.
   cur_system = sys("Delta");
   in("misn.markerAdd(system.get('Alpha'), 'high', 'Aster')");
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint& jp = cur_system->jumps[i];
      EXPECT_EQ(jp_isFlag(&jp, JP_HILIGHT), jp.target == sys("Beta")) << jp.target->name;
   }
   EXPECT_TRUE(planet_isFlag(planet("Aster"), PLANET_MARKED));
   EXPECT_FALSE(planet_isFlag(planet("Barren"), PLANET_MARKED));

   // Entering Beta: its jump to Alpha; Delta's highlight is left as it was, but
   // recomputing there after the marker goes clears it.
   cur_system = sys("Beta");
   mission_destHilight();
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint& jp = cur_system->jumps[i];
      EXPECT_EQ(jp_isFlag(&jp, JP_HILIGHT), jp.target == sys("Alpha")) << jp.target->name;
   }
   in("misn.markerRm(0)");
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      EXPECT_FALSE(jp_isFlag(&cur_system->jumps[i], JP_HILIGHT));
   EXPECT_TRUE(planet_isFlag(planet("Aster"), PLANET_MARKED)) << "only planets of the current system are cleared";
   EXPECT_EQ(warnings().find("Jump point to"), std::string::npos);
}
/*
 * Mission hooks on the hook system.
 */

TEST_F(MisnLib, ClaimedMissionsRunFirstAndFailingHooksStay) {
   def("Claimer", std::string(misn_harness) + "function ping(a) record('claimer', a) end\n");
   def("Plain", std::string(misn_harness) + "function ping(a) record('plain', a) end\n"
                                            "function fail() error('lamp out') end\n");
   ASSERT_EQ(mission_start("Claimer", nullptr), MISN_RUN_ACCEPTED);
   ASSERT_EQ(mission_start("Plain", nullptr), MISN_RUN_ACCEPTED);
   Mission* claimer = slotOf("Claimer");
   Mission* plain = slotOf("Plain");
   // The claimer's hook is the older one: newest first alone would run it last.
   in(claimer, "hook.custom('ping', 'ping', 1)");
   in(plain, "hook.custom('ping', 'ping', 2)");
   records().clear();
   hooks_runParam("ping", nullptr);
   EXPECT_EQ(records(), (std::vector<std::string>{"plain 2", "claimer 1"}));

   EXPECT_EQ(in(claimer, "record(misn.claim(system.cur()))"), std::vector<std::string>{"true"});
   records().clear();
   hooks_runParam("ping", nullptr);
   EXPECT_EQ(records(), (std::vector<std::string>{"claimer 1", "plain 2"}));

   // A failing mission hook is reported and stays registered.
   std::vector<std::string> rec = in(plain, "record(hook.custom('lamp', 'fail'))");
   ASSERT_EQ(rec.size(), 1u);
   unsigned int id = (unsigned int)std::stoul(rec[0]);
   warnings();
   hooks_runParam("lamp", nullptr);
   EXPECT_NE(warnings().find("Hook [lamp] '" + rec[0] + "' -> 'fail' failed"), std::string::npos);
   ASSERT_NE(hook_get(id), nullptr);
   EXPECT_EQ(hook_get(id)->is_delete, 0);

   // Ending a mission takes its hooks with it.
   mission_cleanup(plain);
   EXPECT_EQ(hook_get(id) == nullptr || hook_get(id)->is_delete, true);
}

/*
 * Hostile scripts.
 */

// Mission cargo comes in whole tonnes from 1 up, and never more than the hold's
// counts can hold: the rest is refused with an error and changes nothing.
TEST_F(MisnLib, CargoQuantitiesOutOfRangeAreRefused) {
   def("Cargo", hostile_script("cargo_mission.lua"));
   ASSERT_EQ(mission_start("Cargo", nullptr), MISN_RUN_ACCEPTED);
   Mission* cargo = slotOf("Cargo");
   ASSERT_NE(cargo, nullptr);
   const int free_before = player.p->cargo_free;
   struct Case {
      double quantity;
      const char* record;
      int free_change;
   } cases[] = {
       {-5, "Mission cargo quantity must be at least 1", 0},
       {0, "Mission cargo quantity must be at least 1", 0},
       {0. / 0., "Mission cargo quantity must be at least 1", 0},
       {1e300, "is too large", 0},
       {2147483648., "is too large", 0},
       {2147483647., "added", -2147483647},
       // A second one would take the free space past the int's range.
       {2147483647., "Mission cargo of 2147483647 tonnes is more than the hold can count.", 0},
   };
   long long expected = free_before;
   for (const Case& c : cases) {
      records().clear();
      EXPECT_EQ(call(cargo, "load", {c.quantity}), MISN_RUN_OK) << c.quantity;
      ASSERT_EQ(records().size(), 1u) << c.quantity;
      EXPECT_NE(records()[0].find(c.record), std::string::npos) << c.quantity << ": " << records()[0];
      expected += c.free_change;
      EXPECT_EQ(player.p->cargo_free, expected) << c.quantity;
   }
   EXPECT_EQ(array_size(cargo->cargo), 1);
   mission_cleanup(cargo);
   EXPECT_EQ(player.p->cargo_free, free_before);
}

// Ids are whole numbers in their range or an error: read with a cast, 2^32 + id
// and id + 0.5 named cargo id, and 0 named the ordinary cargo of the hold.
TEST_F(MisnLib, IdsThatAreNotWholeNumbersInRangeAreRefused) {
   Commodity* ore = commodity_getW("Ore");
   ASSERT_NE(ore, nullptr);
   ASSERT_EQ(pilot_cargoAddRaw(player.p, ore, 3, 0), 3);
   std::vector<std::string> r = in("cid = misn.cargoAdd('Ore', 2) mid = misn.markerAdd(system.get('Beta'), 'low')"
                                   " record(cid, mid)");
   ASSERT_EQ(r.size(), 1u);
   const int held = array_size(player.p->commodities);
   ASSERT_EQ(held, 2);
   const char* calls[] = {
      "misn.cargoRm(2^32 + cid)", "misn.cargoRm(cid + 0.5)", "misn.cargoJet(2^32 + cid)", "misn.cargoJet(cid - 0.5)",
      "misn.cargoRm(0)",          "misn.cargoRm(-1)",        "misn.cargoRm(2^64)",        "misn.cargoRm(0/0)",
      "misn.cargoJet(1/0)",       "misn.markerRm(2^32 + mid)", "misn.markerRm(mid + 0.5)",
      "misn.markerMove(2^32 + mid, system.get('Gamma'))",      "misn.npcRm(2^32 + 5)", "misn.npcRm(-0.5)",
   };
   for (const char* call : calls) {
      r = in(call);
      ASSERT_EQ(r.size(), 1u) << call;
      EXPECT_NE(r[0].find("is not a whole number from"), std::string::npos) << call << ": " << r[0];
      // Nothing left the hold or the map.
      EXPECT_EQ(array_size(player.p->commodities), held) << call;
      EXPECT_EQ(array_size(m->markers), 1) << call;
      EXPECT_EQ(sys("Beta")->marker_counts[SYSMARKER_LOW], 1) << call;
   }
   // The ids themselves still work.
   EXPECT_EQ(in("record(misn.cargoRm(cid)) misn.markerRm(mid)"), (std::vector<std::string>{"true"}));
   EXPECT_EQ(array_size(player.p->commodities), 1);
   EXPECT_EQ(player.p->commodities[0].quantity, 3);
   EXPECT_EQ(array_size(m->markers), 0);
   pilot_cargoRmAll(player.p, 1);
}

// An objective item is a whole number: read with a cast, 2^32 + 1 and 1.5 made
// item 1 active, NaN and inf were taken quietly and 2^31 + 1 warned about item
// index -2147483648. Whole numbers past the list still only warn.
TEST_F(MisnLib, ObjectiveItemsThatAreNotWholeNumbersAreRefused) {
   ASSERT_EQ(in("misn.osdCreate('Job', {'a', 'b'}) misn.osdActive(2)"), std::vector<std::string>{});
   for (const char* n : {"2^32 + 1", "2^32 + 2", "1.5", "0/0", "1/0", "-1/0", "2^31 + 1", "-2^31"}) {
      warnings();
      std::vector<std::string> r = in(std::string("misn.osdActive(") + n + ") record(misn.osdGetActive())");
      ASSERT_EQ(r.size(), 1u) << n;
      EXPECT_NE(r[0].find("Objective item"), std::string::npos) << n << ": " << r[0];
      EXPECT_NE(r[0].find("is not a whole number from -2147483647 to 2147483647."), std::string::npos)
         << n << ": " << r[0];
      EXPECT_EQ(warnings(), "") << n;
      EXPECT_EQ(in("record(misn.osdGetActive())"), std::vector<std::string>{"b"}) << n;
   }
   struct Case {
      const char* n;
      const char* warning;
   } cases[] = {
      {"3", "OSD 'Job' only has 2 items (requested 2)"},
      {"0", "OSD 'Job' only has 2 items (requested -1)"},
      {"2^31 - 1", "OSD 'Job' only has 2 items (requested 2147483646)"},
      {"-2^31 + 1", "OSD 'Job' only has 2 items (requested -2147483648)"},
   };
   for (const Case& c : cases) {
      EXPECT_EQ(in(std::string("misn.osdActive(") + c.n + ") record(misn.osdGetActive())"),
                std::vector<std::string>{"b"})
         << c.n;
      EXPECT_NE(warnings().find(c.warning), std::string::npos) << c.n;
   }
   EXPECT_EQ(in("misn.osdActive(1) record(misn.osdGetActive())"), std::vector<std::string>{"a"});
}

// A claimed name is saved with its mission: one a saved game cannot keep (taken,
// it would make every save fail while the mission runs) is refused, alone or in
// a table, tested or held, and leaves the mission free to claim.
TEST_F(MisnLib, ClaimedNamesASavedGameCannotKeepAreRefused) {
   const size_t held = claimed_strs.size();
   const char* claims[] = {
      "'dock\\1'", "{system.get('Beta'), 'ok', 'dock\\255'}", "{'\\239\\191\\191'}", "'\\0dock'", "'dock\\1', true",
   };
   for (const char* claim : claims) {
      std::vector<std::string> r = in(std::string("misn.claim(") + claim + ")");
      ASSERT_EQ(r.size(), 1u) << claim;
      EXPECT_NE(r[0].find("bad argument #1 to 'claim' (the name holds"), std::string::npos) << claim << ": " << r[0];
      EXPECT_EQ(m->claims, nullptr) << claim;
      EXPECT_EQ(claimed_strs.size(), held) << claim;
   }
   EXPECT_EQ(in("record(misn.claim({system.get('Beta'), 'dock', 7}))"), std::vector<std::string>{"true"});
   EXPECT_EQ(claimed_strs.size(), held + 2);
}

// A mission cargo's name goes into the saved hold: one a saved game cannot keep
// (taken, every save failed while the cargo was carried) is refused, as a
// ship's name is, and makes no commodity. The description is shown text that
// the writer cleans: it does not stop the cargo.
TEST_F(MisnLib, CargoNamesASavedGameCannotKeepAreRefused) {
   const int temps = array_size(commodity_temp);
   const struct {
      const char* code;
      const char* name; // of the commodity it must not make
      const char* error;
   } cases[] = {
      {"misn.cargoNew('Crate\\1x', 'desc\\1x')", "Crate\1x", "bad argument #1 to 'cargoNew' (the name holds"},
      {"misn.cargoNew('Crate\\255', 'x')", "Crate\xff", "bad argument #1 to 'cargoNew' (the name holds"},
      {"misn.cargoNew('Crate\\tx', 'x')", "Crate\tx", "bad argument #1 to 'cargoNew' (the name holds"},
      {"misn.cargoNew('Crate\\0x', 'x')", "Crate", "bad argument #1 to 'cargoNew' (the name holds"},
      {"misn.cargoNew('', 'x')", "", "bad argument #1 to 'cargoNew' (the name is empty)"},
   };
   for (const auto& c : cases) {
      std::vector<std::string> r = in(std::string("record(") + c.code + ")");
      ASSERT_EQ(r.size(), 1u) << c.code;
      EXPECT_NE(r[0].find(c.error), std::string::npos) << c.code << ": " << r[0];
      EXPECT_EQ(commodity_getW(c.name), nullptr) << c.code;
      EXPECT_EQ(array_size(commodity_temp), temps) << c.code;
   }
   EXPECT_EQ(in("local c = misn.cargoNew('Sealed Crate \\206\\169', 'desc\\1x') record(c:name())"),
             std::vector<std::string>{"Sealed Crate \u03a9"});
}

// The marks of the current system's exits honour the player's knowledge and take
// a hidden jump the player knows: from Gamma, that is the only way out.
TEST_F(MisnLib, DestinationHighlightTakesAKnownHiddenJump) {
   for (int i = 0; i < array_size(systems_stack); i++) {
      sys_setFlag(&systems_stack[i], SYSTEM_KNOWN);
      for (int j = 0; j < array_size(systems_stack[i].jumps); j++)
         jp_setFlag(&systems_stack[i].jumps[j], JP_KNOWN);
   }
   cur_system = sys("Gamma");
   in("misn.markerAdd(system.get('Beta'), 'low')");
   ASSERT_EQ(array_size(cur_system->jumps), 1);
   EXPECT_TRUE(jp_isFlag(&cur_system->jumps[0], JP_HIDDEN));
   EXPECT_TRUE(jp_isFlag(&cur_system->jumps[0], JP_HILIGHT));
   // Unknown, it is not taken.
   jp_rmFlag(&cur_system->jumps[0], JP_KNOWN);
   mission_destHilight();
   EXPECT_FALSE(jp_isFlag(&cur_system->jumps[0], JP_HILIGHT));
}
