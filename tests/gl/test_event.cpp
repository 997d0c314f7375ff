// Events: reading definitions, triggering, running instances and their result
// codes, the evt library, removal and cleanup, and the saved "events" section.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <physfs.h>

#include "claim.hpp"
#include "event.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "mission_test.hpp"
#include "npc.hpp"
#include "rng.hpp"
#include "xml_section.hpp"

// Every fixture script defines `run`, which runs a chunk of the test in the event's
// environment and records an error it raised.
static const char* const evt_harness =
   "function run(f) local ok, err = pcall(f) if not ok then record('error: ' .. tostring(err)) end end\n"
   "function create() end\n";

class EventTest : public MissionTest {
 protected:
   void SetUp() override {
      MissionTest::SetUp();
      events_exit();
      // Room enough that adding a definition never moves the others.
      event_data = array_create_size<EventDef>(def_room);
      hook_cleanup();
   }
   void TearDown() override {
      events_exit();
      hook_cleanup();
      npc_clear();
      landed = 0;
      array_free(events_done);
      events_done = nullptr;
      MissionTest::TearDown();
   }
   // Adds a definition running `lua`.
   int edef(const char* name, const std::string& lua, int trigger = EVENT_TRIGGER_NONE, double chance = 1.,
            unsigned int flags = 0, const char* cond = "") {
      EXPECT_LT(array_size(event_data), def_room);
      EventDef& d = array_grow(&event_data);
      d.name = name;
      d.lua = lua;
      d.trigger = trigger;
      d.chance = chance;
      d.flags = flags;
      d.cond = cond;
      d.sourcefile = std::string("events/") + name + ".lua";
      return array_size(event_data) - 1;
   }
   // Starts an instance of the definition of that name; its id (0 on failure).
   unsigned int start(const char* name) {
      unsigned int id = 0;
      if (event_create(event_dataID(name), &id) != 0)
         return 0;
      return id;
   }
   // Runs code as a chunk of event id (through its function `run`): the records.
   std::vector<std::string> in(unsigned int id, const std::string& code, int* ret = nullptr) {
      records().clear();
      EXPECT_EQ(event_runStart(id, "run"), 0);
      EXPECT_EQ(vlua_loadbuffer(velkL, code.data(), code.size(), "=run"), 0) << code;
      lua_rawgeti(velkL, LUA_REGISTRYINDEX, event_get(id)->env);
      lua_setfenv(velkL, -2);
      int r = event_runFunc(id, "run", 1);
      if (ret != nullptr)
         *ret = r;
      return records();
   }
   // Calls a function of the event's script with no argument: its result code.
   int call(unsigned int id, const char* func) {
      EXPECT_EQ(event_runStart(id, func), 0);
      return event_runFunc(id, func, 0);
   }
   static int running(const char* name) {
      int n = 0;
      for (int i = 0; i < array_size(event_active); i++)
         n += event_data[event_active[i].data].name == name;
      return n;
   }
};

/*
 * Definitions.
 */

TEST_F(EventTest, HeaderTableGivesDefinitionsWarningsAndOrder) {
   ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/event/headers", nullptr, 1), 0);
   events_load();
   PHYSFS_unmount(VELK_TEST_DATA "/event/headers");
   std::string w = warnings();
   auto has = [&](const std::string& s) { return w.find(s) != std::string::npos; };

   // Silent skips: shared code, a file of 7 bytes.
   EXPECT_FALSE(has("shared.lua")) << w;
   EXPECT_FALSE(has("tiny.lua")) << w;
   // Broken headers and a wrong root: skipped with their warning, loading goes on.
   EXPECT_TRUE(has("Event file 'events/noheader.lua' has missing XML header!")) << w;
   EXPECT_TRUE(has("Unable to parse document XML header for Event 'events/unparsable.lua'")) << w;
   EXPECT_TRUE(has("Malformed 'events/wrongroot.lua' file: missing root element 'event'")) << w;
   warnings();
   EXPECT_EQ(event_dataID("Wrong Root"), -1);
   EXPECT_EQ(event_dataID("Unparsable"), -1);
   EXPECT_TRUE(warnings().find("No event data found matching name 'Wrong Root'.") != std::string::npos);
   EXPECT_GE(event_dataID("After Wrong"), 0);

   struct Row {
      const char* name;
      int trigger;
      double chance;
      int priority;
      unsigned int flags;
      const char* cond;
   };
   const Row rows[] = {
      {"Land Half", EVENT_TRIGGER_LAND, 0.5, 40, 0, ""},
      {"Fraction", EVENT_TRIGGER_ENTER, 0.125, 50, 0, ""},
      {"Upper Land", EVENT_TRIGGER_NULL, 1., 50, 0, ""},
      {"Empty Priority", EVENT_TRIGGER_NONE, 0., 0, 0, ""},
      {"No Chance", EVENT_TRIGGER_LOAD, 0., 50, 0, ""},
      {"With Notes", EVENT_TRIGGER_ENTER, 1., 50, EVENT_FLAG_UNIQUE, "true"},
      {"", EVENT_TRIGGER_LOAD, 1., 50, 0, ""},
   };
   for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      int id = -1;
      for (int i = 0; i < array_size(event_data); i++)
         if (event_data[i].name == r.name)
            id = i;
      ASSERT_GE(id, 0);
      const EventDef& d = event_data[id];
      EXPECT_EQ(d.trigger, r.trigger);
      EXPECT_DOUBLE_EQ(d.chance, r.chance);
      EXPECT_EQ(d.priority, r.priority);
      EXPECT_EQ(d.flags, r.flags);
      EXPECT_EQ(d.cond, r.cond);
      EXPECT_NE(d.lua.find("function create() end"), std::string::npos);
      EXPECT_EQ(d.sourcefile.rfind("events/", 0), 0u);
   }
   // "Land" is not "land": two warnings, and the event is never triggered.
   EXPECT_TRUE(has("Event 'Upper Land' has invalid 'trigger' parameter: Land")) << w;
   EXPECT_TRUE(has("Event 'Upper Land' missing/invalid 'trigger' element")) << w;
   EXPECT_TRUE(has("Event 'No Chance' missing/invalid 'chance' element")) << w;
   EXPECT_TRUE(has("Event 'With Notes' has unknown flag node 'sticky'.")) << w;
   EXPECT_TRUE(has("Node 'cond' already loaded and being replaced from 'var.peek(\"a\")' to 'true'")) << w;
   EXPECT_TRUE(has("Event in events/ has invalid or no name")) << w;
   for (const char* quiet : {"'Land Half'", "'Fraction'", "'Empty Priority'", "weather", "tier"})
      EXPECT_FALSE(has(quiet)) << quiet << "\n" << w;

   // Order: priority, then name.
   std::vector<std::string> order;
   for (int i = 0; i < array_size(event_data); i++)
      order.push_back(event_data[i].name);
   std::vector<std::string> want = {"Empty Priority", "Land Half", "",          "After Wrong", "Fraction",
                                    "No Chance",      "Upper Land", "With Notes"};
   EXPECT_EQ(order, want);

   // An unset trigger never starts, whatever its chance.
   for (int k = 0; k < 5; k++)
      events_trigger(EVENT_TRIGGER_NULL);
   EXPECT_EQ(array_size(event_active), 0);
}

/*
 * Triggering.
 */

TEST_F(EventTest, TriggerChanceUniqueRuleAndCondition) {
   edef("Half", "function create() record('half') end", EVENT_TRIGGER_LAND, 0.5);
   edef("Once", "function create() record('once') end", EVENT_TRIGGER_LAND, 1., EVENT_FLAG_UNIQUE);
   edef("Broken Cond", "function create() record('broken') end", EVENT_TRIGGER_LAND, 1., 0, "nil + 1");
   edef("False Cond", "function create() record('false') end", EVENT_TRIGGER_LAND, 1., 0, "1 == 2");
   edef("True Cond", "function create() record('true') end", EVENT_TRIGGER_ENTER, 1., 0, "1 == 1");
   edef("Started Only", "function create() record('started') end", EVENT_TRIGGER_NONE, 1.);

   rng_seed(7);
   const int landings = 200;
   int half = 0;
   for (int i = 0; i < landings; i++) {
      records().clear();
      int before = claim_rebuilds;
      events_trigger(EVENT_TRIGGER_LAND);
      for (const std::string& r : records()) {
         half += r == "half";
         EXPECT_NE(r, "broken");
         EXPECT_NE(r, "false");
         EXPECT_NE(r, "started");
         EXPECT_NE(r, "true");
      }
      // The claims are rebuilt after a creation (every landing creates "Half" or not).
      if (!records().empty()) {
         EXPECT_EQ(claim_rebuilds, before + 1);
      }
   }
   EXPECT_GT(half, landings * 2 / 5);
   EXPECT_LT(half, landings * 3 / 5);
   // The unique event was created once: it is running.
   EXPECT_EQ(running("Once"), 1);
   std::string w = warnings();
   EXPECT_NE(w.find("Conditional for event 'Broken Cond' failed to run."), std::string::npos) << w;
   EXPECT_EQ(running("Broken Cond"), 0);
   EXPECT_EQ(running("False Cond"), 0);

   // Done (and no longer running): never again.
   for (int i = 0; i < array_size(event_active); i++)
      if (event_data[event_active[i].data].name == "Once")
         event_remove(event_active[i].id);
   events_done = array_create<int>();
   array_push_back(&events_done, event_dataID("Once"));
   records().clear();
   events_trigger(EVENT_TRIGGER_LAND);
   EXPECT_EQ(running("Once"), 0);

   // A condition that holds; a creation with nothing else to trigger on.
   records().clear();
   int before = claim_rebuilds;
   events_trigger(EVENT_TRIGGER_ENTER);
   EXPECT_EQ(records(), std::vector<std::string>{"true"});
   EXPECT_EQ(claim_rebuilds, before + 1);
   before = claim_rebuilds;
   events_trigger(EVENT_TRIGGER_LOAD);
   EXPECT_EQ(claim_rebuilds, before);
}

/*
 * Instances and their result codes.
 */

TEST_F(EventTest, CreateIdsAndResultCodes) {
   edef("Codes", std::string(evt_harness) +
                    "record('file', type(evt), type(hook), type(tk), type(news), type(colour))\n"
                    "function create() record('create', evt ~= nil) end\n"
                    "function boom() error('lamp out') end\n"
                    "function done() evt.finish() end\n"
                    "function plain() record('plain') end\n");
   edef("Broken", "function create( record('never') end");

   records().clear();
   unsigned int a = start("Codes");
   ASSERT_NE(a, 0u);
   EXPECT_EQ(records(), (std::vector<std::string>{"file table table table table table", "create true"}));
   unsigned int b = start("Codes");
   EXPECT_GT(b, a);
   EXPECT_EQ(event_get(a)->save, 0);

   // A restored id: the file runs, `create` does not; an id in use is refused.
   records().clear();
   unsigned int r = 900;
   EXPECT_EQ(event_create(event_dataID("Codes"), &r), 0);
   EXPECT_EQ(r, 900u);
   EXPECT_EQ(records(), std::vector<std::string>{"file table table table table table"});
   EXPECT_EQ(event_create(event_dataID("Codes"), &r), -1);
   // New ids never reuse a running one.
   unsigned int c = start("Codes");
   EXPECT_NE(c, 900u);
   EXPECT_NE(c, b);

   warnings();
   EXPECT_EQ(call(a, "plain"), EVENT_RUN_OK);
   EXPECT_EQ(call(a, "boom"), EVENT_RUN_ERROR);
   EXPECT_NE(warnings().find("Event 'Codes' -> 'boom': "), std::string::npos);
   EXPECT_NE(event_get(a), nullptr); // an error leaves the event in place
   EXPECT_EQ(call(a, "done"), EVENT_RUN_DELETED);
   EXPECT_EQ(event_get(a), nullptr);
   // An unknown id runs nothing.
   lua_pushnil(velkL);
   EXPECT_EQ(event_runFunc(a, "plain", 0), EVENT_RUN_OK);
   EXPECT_EQ(event_runStart(a, "plain"), -1);
   EXPECT_EQ(lua_gettop(velkL), 0);

   // A script that does not load: -1, and the record stays inert.
   warnings();
   unsigned int bid = 0;
   EXPECT_EQ(event_create(event_dataID("Broken"), &bid), -1);
   EXPECT_NE(warnings().find("Error loading event file: events/Broken.lua"), std::string::npos);
   EXPECT_EQ(running("Broken"), 1);

   // Removing an unknown id warns.
   event_remove(123456);
   EXPECT_NE(warnings().find("Event ID '123456' not valid."), std::string::npos);
}

/*
 * The evt library.
 */

TEST_F(EventTest, FinishAndSave) {
   const std::string script = std::string(evt_harness) + "function yes() evt.finish(true) end\n"
                                                         "function no() evt.finish(false) end\n";
   edef("Unique", script, EVENT_TRIGGER_LAND, 1., EVENT_FLAG_UNIQUE);
   edef("Plain", script);

   unsigned int u = start("Unique");
   EXPECT_EQ(call(u, "no"), EVENT_RUN_DELETED);
   EXPECT_EQ(array_size(events_done), 0);
   u = start("Unique");
   EXPECT_EQ(call(u, "yes"), EVENT_RUN_DELETED);
   ASSERT_EQ(array_size(events_done), 1);
   EXPECT_EQ(events_done[0], event_dataID("Unique"));
   events_trigger(EVENT_TRIGGER_LAND);
   EXPECT_EQ(running("Unique"), 0);
   // Not unique: finished with true, never listed.
   unsigned int p = start("Plain");
   EXPECT_EQ(call(p, "yes"), EVENT_RUN_DELETED);
   EXPECT_EQ(array_size(events_done), 1);

   p = start("Plain");
   const struct {
      const char* code;
      int save;
   } rows[] = {{"evt.save()", 1}, {"evt.save(false)", 0}, {"evt.save(1)", 1}, {"evt.save(nil)", 0}};
   for (const auto& r : rows) {
      EXPECT_EQ(in(p, r.code), std::vector<std::string>{}) << r.code;
      EXPECT_EQ(event_get(p)->save, r.save) << r.code;
   }
}

TEST_F(EventTest, ClaimsAndBarCharacters) {
   edef("Claimer", evt_harness);
   def("Misn", "function create() misn.accept() end\nfunction met() end\n");
   unsigned int e = start("Claimer");

   // An empty claim holds the event's one claim; a second is refused.
   EXPECT_EQ(in(e, "record(evt.claim({}))"), std::vector<std::string>{"true"});
   std::vector<std::string> r = in(e, "record(evt.claim(system.get('Beta')))");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Event trying to claim but already has."), std::string::npos) << r[0];
   r = in(start("Claimer"), "evt.claim(true)");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Invalid parameter for evtL_claim."), std::string::npos) << r[0];

   // A second event: a test-only claim and a colliding one.
   unsigned int f = start("Claimer");
   EXPECT_EQ(in(f, "record(evt.claim('dock', true), evt.claim({system.get('Alpha'), 'dock'}))"),
             std::vector<std::string>{"true true"});
   unsigned int g = start("Claimer");
   EXPECT_EQ(in(g, "record(evt.claim('dock', true), evt.claim('dock'))"), std::vector<std::string>{"false false"});
   EXPECT_EQ(event_get(g)->claims, nullptr);
   // Removing the event releases its claim.
   event_remove(f);
   EXPECT_EQ(in(g, "record(evt.claim('dock'))"), std::vector<std::string>{"true"});

   // Bar characters: none in space; a mission's character is not the event's.
   EXPECT_EQ(in(e, "record(select('#', evt.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.')))"),
             std::vector<std::string>{"0"});
   landed = 1;
   ASSERT_EQ(mission_start("Misn", nullptr), MISN_RUN_ACCEPTED);
   unsigned int mnpc = npc_add_mission(slotOf("Misn")->id, "met", "Pilot", 50, nullptr, "A pilot.", nullptr);
   ASSERT_NE(mnpc, 0u);
   r = in(e, "evt.npcRm(" + std::to_string(mnpc) + ")");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Invalid NPC ID!"), std::string::npos);
   ASSERT_EQ(array_size(npc_array), 1);
   r = in(e, "local id = evt.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.', 20) record(id)");
   ASSERT_EQ(r.size(), 1u);
   ASSERT_EQ(array_size(npc_array), 2);
   EXPECT_EQ(npc_array[1].type, NPC_TYPE_EVENT);
   EXPECT_EQ(npc_array[1].parent, e);
   EXPECT_EQ(npc_array[1].priority, 20);
   EXPECT_EQ(in(e, "evt.npcRm(" + r[0] + ")"), std::vector<std::string>{});
   EXPECT_EQ(array_size(npc_array), 1);

   // Removing an event takes its characters and hooks with it.
   in(e, "evt.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.')");
   r = in(e, "record(hook.custom('ping', 'f'))");
   ASSERT_EQ(r.size(), 1u);
   unsigned int hid = (unsigned int)std::stoul(r[0]);
   event_remove(e);
   ASSERT_EQ(array_size(npc_array), 1);
   EXPECT_EQ(npc_array[0].type, NPC_TYPE_MISSION);
   EXPECT_TRUE(hook_get(hid) == nullptr || hook_get(hid)->is_delete);
}

// An event's bar character orders the bar as a mission's does: a priority past
// the int's range comes first or last (read with a cast, 2^32 + 10 was 10).
TEST_F(EventTest, BarCharacterPrioritiesPastTheIntsRangeAreClamped) {
   edef("Keeper", evt_harness);
   unsigned int e = start("Keeper");
   landed = 1;
   struct Case {
      const char* priority;
      int stored;
   } cases[] = {
      {"", 50}, {", 2^32 + 10", INT_MAX}, {", -2^32 + 10", INT_MIN}, {", 1/0", INT_MAX}, {", 20.5", 20},
   };
   for (const Case& c : cases) {
      in(e, std::string("evt.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.'") + c.priority + ")");
      ASSERT_GT(array_size(npc_array), 0) << c.priority;
      EXPECT_EQ(npc_array[array_size(npc_array) - 1].priority, c.stored) << c.priority;
   }
   std::vector<std::string> r = in(e, "evt.npcAdd('f', 'Keeper', 'keeper.webp', 'A keeper.', 0/0)");
   ASSERT_EQ(r.size(), 1u);
   EXPECT_NE(r[0].find("Invalid parameter for evtL_npcAdd."), std::string::npos) << r[0];
   EXPECT_EQ(array_size(npc_array), 5);
}

TEST_F(EventTest, FailingHooksAreDeletedAndClaimedEventsRunFirst) {
   const std::string script = std::string(evt_harness) + "function ping(a) record(name, a) end\n"
                                                         "function fail() error('lamp out') end\n";
   edef("First", "name = 'first'\n" + script);
   edef("Second", "name = 'second'\n" + script);
   unsigned int first = start("First");
   unsigned int second = start("Second");
   in(first, "hook.custom('ping', 'ping', 1)");
   in(second, "hook.custom('ping', 'ping', 2)");
   records().clear();
   hooks_runParam("ping", nullptr);
   EXPECT_EQ(records(), (std::vector<std::string>{"second 2", "first 1"}));

   EXPECT_EQ(in(first, "record(evt.claim(system.cur()))"), std::vector<std::string>{"true"});
   records().clear();
   hooks_runParam("ping", nullptr);
   EXPECT_EQ(records(), (std::vector<std::string>{"first 1", "second 2"}));

   // A failing event hook is reported and deleted; the event stays.
   std::vector<std::string> r = in(second, "record(hook.custom('lamp', 'fail'))");
   ASSERT_EQ(r.size(), 1u);
   unsigned int id = (unsigned int)std::stoul(r[0]);
   warnings();
   hooks_runParam("lamp", nullptr);
   std::string w = warnings();
   EXPECT_NE(w.find("Event 'Second' -> 'fail': "), std::string::npos) << w;
   EXPECT_NE(w.find("Hook [lamp] '" + r[0] + "' -> 'fail' failed"), std::string::npos) << w;
   EXPECT_TRUE(hook_get(id) == nullptr || hook_get(id)->is_delete);
   EXPECT_NE(event_get(second), nullptr);

   // A hook that finishes its event removes the event and its other hooks.
   in(second, "function stop() evt.finish() end\nhook.custom('stop', 'stop')");
   hooks_runParam("stop", nullptr);
   EXPECT_EQ(event_get(second), nullptr);
   records().clear();
   hooks_runParam("ping", nullptr);
   EXPECT_EQ(records(), std::vector<std::string>{"first 1"});
}

/*
 * The saved game.
 */

TEST_F(EventTest, SavedSectionRoundTrip) {
   edef("Keeper", std::string(evt_harness) + "function create() record('create') end\n");
   edef("Timer Only", std::string(evt_harness) + "function create() record('create') end\n");
   unsigned int unsaved = start("Keeper");
   unsigned int kept = start("Keeper");
   unsigned int timer = start("Timer Only");
   in(kept, "evt.save() count = 41 tbl = { 'a', 'b', __save = true } hook.custom('dock', 'f') evt.claim({'berth', system.get('Beta')})");
   in(timer, "evt.save() hook.timer(5, 'f')");
   in(unsaved, "hook.custom('dock', 'f')");

   std::string xml = xml_writeSection("save", [](xmlTextWriterPtr w) {
      xmlTextWriterStartElement(w, BAD_CAST "events");
      EXPECT_EQ(events_saveActive(w), 0);
      EXPECT_EQ(hook_save(w), 0);
   });
   // Only saved events, their claims written.
   EXPECT_EQ(xml.find("id=\"" + std::to_string(unsaved) + "\""), std::string::npos) << xml;
   EXPECT_NE(xml.find("<event name=\"Keeper\" id=\"" + std::to_string(kept) + "\"><claims><sys>Beta</sys><str>berth</str>"),
             std::string::npos)
      << xml;
   EXPECT_NE(xml.find("name=\"Timer Only\""), std::string::npos) << xml;

   records().clear();
   warnings();
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) {
      EXPECT_EQ(events_parseActive(root), 0);
      hook_load(root);
      event_checkValidity();
   }));
   // `create` did not run again; the ids came back; the event with only a timer went.
   EXPECT_EQ(records(), std::vector<std::string>{});
   EXPECT_NE(warnings().find("Detected event 'Timer Only' without any hooks and is therefore invalid. Removing event."),
             std::string::npos);
   ASSERT_EQ(array_size(event_active), 1);
   Event* ev = event_get(kept);
   ASSERT_NE(ev, nullptr);
   EXPECT_EQ(ev->save, 1);
   // The claim stays behind: its systems are free until the script claims again.
   EXPECT_EQ(ev->claims, nullptr);
   EXPECT_EQ(sys("Beta")->flags & SYSTEM_CLAIMED, 0u);
   EXPECT_EQ(in(kept, "record(count, tbl[2], evt.claim('berth'))"), std::vector<std::string>{"41 b true"});
   // New ids go on above the restored ones.
   EXPECT_GT(start("Keeper"), kept);
}

TEST_F(EventTest, SavedSectionReadErrorsAndWriteFailure) {
   edef("Keeper", std::string(evt_harness));
   const std::string xml = "<save><events>"
                           "<event id=\"4\"><lua/></event>"
                           "<event name=\"Gone\" id=\"5\"><lua/></event>"
                           "<event name=\"Keeper\" id=\"0\"><lua/></event>"
                           "<event name=\"Keeper\"><lua/></event>"
                           "<event name=\"Keeper\" id=\"x7\"><lua/></event>"
                           "<event name=\"Keeper\" id=\"8\"><lua/></event>"
                           "<event name=\"Keeper\" id=\"8\"><lua/></event>"
                           "</events></save>";
   warnings();
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) { events_parseActive(root); }));
   std::string w = warnings();
   EXPECT_NE(w.find("Event has missing 'name' attribute, skipping."), std::string::npos) << w;
   EXPECT_NE(w.find("Event in save has name 'Gone' but event data not found matching name. Skipping."),
             std::string::npos)
      << w;
   size_t n = 0;
   for (size_t p = w.find("Event with data 'Keeper' has invalid 'id' attribute"); p != std::string::npos;
        p = w.find("Event with data 'Keeper' has invalid 'id' attribute", p + 1))
      n++;
   EXPECT_EQ(n, 4u) << w; // 0, none, not a number, and the second 8
   ASSERT_EQ(array_size(event_active), 1);
   EXPECT_EQ(event_active[0].id, 8u);

   // A writer that fails gives -1 to the saved-game writer.
   event_active[0].save = 1;
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr wr = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(wr, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(wr, BAD_CAST "events");
   xmlTextWriterEndDocument(wr); // closes everything: the next end element fails
   EXPECT_EQ(events_saveActive(wr), -1);
   xmlFreeTextWriter(wr);
   xmlBufferFree(buf);
}

/*
 * Hostile scripts.
 */

// Starts that nest without end (a script starting itself, or two starting each
// other) stop at a bounded depth: the start past it answers false, with one
// warning naming the script refused, and the game goes on. The mission starts
// are bounded where missions start: the fixture of "Echo Mission" stops by
// itself at forty, so that without the bound the test fails by its count.
TEST_F(EventTest, StartsNestingWithoutEndStopAtABoundedDepth) {
   edef("Echo", hostile_script("echo_event.lua"));
   edef("Tick", hostile_script("tick_event.lua"));
   def("Echo Mission", hostile_script("echo_mission.lua"));
   def("Tock", hostile_script("tock_mission.lua"));
   const int max_depth = 32;
   struct Case {
      const char* start;
      int is_event;
      const char* refused; // the script whose start was refused
      const char* last;    // the innermost instance's last record
   } cases[] = {
       {"Echo", 1, "Echo", "create"},
       {"Echo Mission", 0, "Echo Mission", "refused"},
       {"Tick", 1, "Tock", "tick"},
       {"Tock", 0, "Tick", "tock"},
   };
   for (const Case& c : cases) {
      records().clear();
      warnings();
      if (c.is_event)
         EXPECT_NE(start(c.start), 0u) << c.start;
      else
         EXPECT_EQ(mission_start(c.start, nullptr), MISN_RUN_OK) << c.start;
      // The start itself and one per level below it, then the refused one.
      const std::vector<std::string>& r = records();
      int creates = 0;
      for (const std::string& line : r)
         creates += line != "refused";
      EXPECT_EQ(creates, max_depth + 1) << c.start;
      ASSERT_FALSE(r.empty());
      EXPECT_EQ(r.back(), c.last) << c.start;
      std::string w = warnings();
      const std::string refusal = std::string("Starting '") + c.refused + "' nests more than 32 starts deep.";
      EXPECT_NE(w.find(refusal), std::string::npos) << c.start << "\n" << w;
      EXPECT_EQ(w.find("nests more than"), w.rfind("nests more than")) << w;
   }
   EXPECT_EQ(running("Echo"), max_depth + 1);
   // A start at the top level still works afterwards: nothing is left counted.
   records().clear();
   EXPECT_NE(start("Echo"), 0u);
   EXPECT_EQ((int)records().size(), max_depth + 1);
}

// An event that starts itself twice from its create is refused at the bound
// again and again: the first refusal warns, the others are counted, and the
// count is told once the nesting has unwound.
TEST_F(EventTest, RepeatedStartRefusalsWarnOnceThenWithTheirCount) {
   edef("Twin", hostile_script("twin_event.lua"));
   records().clear();
   warnings();
   EXPECT_NE(start("Twin"), 0u);
   const std::vector<std::string>& r = records();
   const int refused = (int)std::count(r.begin(), r.end(), "refused");
   EXPECT_GE((int)r.size() - refused, 200);
   ASSERT_GT(refused, 2);
   const std::string w = warnings();
   const std::string first = "Starting 'Twin' nests more than 32 starts deep.";
   EXPECT_NE(w.find(first), std::string::npos) << w.substr(0, 2000);
   EXPECT_EQ(w.find(first), w.rfind(first)) << w.substr(0, 2000);
   EXPECT_NE(w.find("Starting 'Twin' was refused " + std::to_string(refused - 1) + " more times"), std::string::npos)
      << w.substr(0, 2000);
   EXPECT_EQ(hook_nestDepth, 0);
}

// A hook that triggers its own stack runs once per end of step, so the step
// ends; the triggered run waits for the next one.
TEST_F(EventTest, AHookTriggeringItsOwnStackRunsOncePerStep) {
   edef("Ping", hostile_script("ping_event.lua"));
   records().clear();
   ASSERT_NE(start("Ping"), 0u);
   EXPECT_TRUE(records().empty()); // queued by create
   for (int step = 1; step <= 3; step++) {
      hook_exclusionEnd(0.);
      EXPECT_EQ((int)records().size(), step);
   }
}

// A hook that triggers its own stack twice a run: the queue stops growing at
// its bound, with one warning, instead of doubling every step.
TEST_F(EventTest, AHookForkingItsOwnStackFillsTheQueueOnlyToItsBound) {
   edef("Fork", hostile_script("fork_event.lua"));
   ::testing::internal::CaptureStderr();
   ASSERT_NE(start("Fork"), 0u);
   for (int step = 0; step < 15; step++) // 2^15 runs queued without the bound
      hook_exclusionEnd(0.);
   const std::string err = ::testing::internal::GetCapturedStderr();
   int queued = 0;
   for (const HookQueue_t* q = hook_queue; q != nullptr; q = q->next)
      queued++;
   EXPECT_EQ(queued, HOOK_QUEUE_MAX);
   const std::string warning =
      "Hook stack 'fork' is not run: " + std::to_string(HOOK_QUEUE_MAX) + " runs are queued already.";
   const size_t at = err.find(warning);
   EXPECT_NE(at, std::string::npos) << err;
   EXPECT_EQ(err.find(warning, at + 1), std::string::npos) << "warned more than once";
}

// A NaN delay is refused; an infinite one simply never comes.
TEST_F(EventTest, TimerOfNoNumberIsRefused) {
   edef("Nan", hostile_script("nan_timer_event.lua"));
   records().clear();
   ASSERT_NE(start("Nan"), 0u);
   ASSERT_EQ(records().size(), 1u);
   EXPECT_EQ(records()[0].rfind("false ", 0), 0u) << records()[0];
   EXPECT_NE(records()[0].find("Timer delay is not a number."), std::string::npos) << records()[0];
   records().clear();
   for (int i = 0; i < 3; i++)
      hook_exclusionEnd(1000.);
   EXPECT_TRUE(records().empty());
}

// A hook whose id lies past the int range (hooks made in a long run) keeps its
// stored argument: it is stored and found under the same key, and removed with
// its hook.
TEST_F(EventTest, HookIdsPastTheIntRangeKeepTheirArguments) {
   edef("Keeper", std::string(evt_harness) + "function got(...) record('got', ...) end\n");
   const unsigned int id = start("Keeper");
   ASSERT_NE(id, 0u);
   hook_id = 3000000000u;
   EXPECT_EQ(in(id, "h = hook.custom('far', 'got', 'stored') record(h, __hook_arg[h])"),
             std::vector<std::string>{"3000000001 stored"});
   records().clear();
   hooks_run("far");
   EXPECT_EQ(records(), std::vector<std::string>{"got stored"});
   EXPECT_EQ(in(id, "hook.rm(h) record(__hook_arg[h])"), std::vector<std::string>{"nil"});
   // An id past the 32-bit range names no hook (cut down it would name another).
   hook_id = 0;
   EXPECT_TRUE(in(id, "k = hook.custom('near', 'got') hook.rm(k + 2^32)").empty());
   records().clear();
   hooks_run("near");
   EXPECT_EQ(records(), std::vector<std::string>{"got nil"});
}

// A date hook runs every time its interval has passed: a negative interval is
// never reached, so it is refused; a zero one is the timer of no delay.
TEST_F(EventTest, DateHookOfANegativeIntervalIsRefused) {
   edef("Keeper", std::string(evt_harness));
   const unsigned int id = start("Keeper");
   ASSERT_NE(id, 0u);
   std::vector<std::string> rec = in(id, "hook.date(time.create(0, 0, -5), 'f')");
   ASSERT_EQ(rec.size(), 1u);
   EXPECT_NE(rec[0].find("Date hook interval must be positive."), std::string::npos) << rec[0];
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      EXPECT_FALSE(h->is_date) << h->id;
   EXPECT_EQ(in(id, "record(hook.date(time.create(0, 0, 0), 'f') > 0)"), std::vector<std::string>{"true"});
}
