// The end of the game step on dat/: a route of three jumps chosen with
// map_select, flown by autonav started with its key, arriving jump by jump in
// the fixed order (progress messages, calendar, fuel, hook stacks), and a
// pending landing at the destination. Scripts that set themselves off again
// through the engine stop at a bounded depth.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "event.hpp"
#include "harness.hpp"
#include "input.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "script_record.hpp"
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
class NestedRuns : public QuietSuite {};
class HookModule : public QuietSuite {};

// Occurrences of `what` in `text`.
int occurrences(const std::string& text, const std::string& what) {
   int n = 0;
   for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
      n++;
   return n;
}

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

// A mission whose "enter" hook moves the player into the system they are in
// runs "enter" again from inside its hook; an event started on entering a
// system that does the same from its create starts itself again. Both stop at
// a bounded depth with a warning that names the script, and the game goes on.
// The fixtures stop by themselves after forty levels, so that without the bound
// the test fails by its count instead of never ending.
TEST_F(NestedRuns, ScriptsSettingThemselvesOffThroughTheEngineStop) {
   ASSERT_TRUE(harness_newGame("Nester"));
   for (int i = 0; i < 4; i++)
      harness_step(16);
   ASSERT_FALSE(landed);
   ASSERT_NE(cur_system, nullptr);
   mission_installRecord();
   // The run at the top and one per level below it, fewer than the forty at
   // which the fixtures stop by themselves.
   const int runs = HOOK_NEST_MAX + 1;
   static_assert(HOOK_NEST_MAX + 1 < 40, "the fixtures stop by themselves at forty");

   // The mission's hook.
   MissionDef def;
   def.name = "Re-entry";
   def.lua = hostile_script("reentry_mission.lua");
   def.sourcefile = "missions/reentry.lua";
   // The mission and the event go however the test ends: the pack's own
   // tests run after this one.
   struct Leftovers {
      const MissionDef* def;
      ~Leftovers() { clear(); }
      void clear() {
         for (Mission* m : player_missions)
            if (m->data == def) {
               mission_cleanup(m);
               mission_shiftSlots(m);
            }
         for (int d = array_size(event_data) - 1; d >= 0; d--) {
            if (event_data[d].name != "Re-entry Event")
               continue;
            for (int i = array_size(event_active) - 1; i >= 0; i--)
               if (event_active[i].data == d)
                  event_remove(event_active[i].id);
            array_erase(&event_data, &event_data[d], &event_data[d + 1]);
         }
         harness_lua("var.pop('reentry_starts')");
      }
   } leftovers{&def};
   Mission offer;
   ASSERT_EQ(mission_init(&offer, &def, 1, 1), MISN_RUN_ACCEPTED);
   Mission* slot = nullptr;
   for (Mission* m : player_missions)
      if (m->data == &def)
         slot = m;
   ASSERT_NE(slot, nullptr);
   mission_records().clear();
   size_t from = harness_stderr().size();
   ASSERT_TRUE(harness_lua("player.teleport(system.cur())"));
   EXPECT_EQ((int)mission_records().size(), runs);
   // The script's own count: the bound stopped it, not the fixture.
   vlua_getenv(slot->env, "runs");
   EXPECT_EQ(lua_tonumber(velkL, -1), runs);
   lua_pop(velkL, 1);
   std::string log = harness_stderr().substr(from);
   EXPECT_EQ(occurrences(log, "Mission 'Re-entry' -> 'entered': its hook on 'enter' nests more than 32 runs deep"), 1)
      << log;
   EXPECT_EQ(hook_nestDepth, 0);
   mission_cleanup(slot);
   mission_shiftSlots(slot);
   ASSERT_EQ(slot->data, nullptr);

   // The event's create.
   EventDef& edef = array_grow(&event_data);
   edef.name = "Re-entry Event";
   edef.lua = hostile_script("reentry_event.lua");
   edef.sourcefile = "events/reentry.lua";
   edef.trigger = EVENT_TRIGGER_ENTER;
   edef.chance = 1.;
   const int dataid = array_size(event_data) - 1;
   mission_records().clear();
   from = harness_stderr().size();
   ASSERT_TRUE(harness_lua("player.teleport(system.cur())"));
   EXPECT_EQ((int)mission_records().size(), runs);
   log = harness_stderr().substr(from);
   EXPECT_EQ(occurrences(log, "Starting 'Re-entry Event' nests more than 32 starts deep."), 1) << log;
   EXPECT_EQ(hook_nestDepth, 0);
   int instances = 0;
   for (int i = 0; i < array_size(event_active); i++)
      instances += event_active[i].data == dataid;
   EXPECT_EQ(instances, runs);

   // The game goes on, without them.
   leftovers.clear();
   for (int i = 0; i < 4; i++)
      harness_step(16);
   EXPECT_NE(player.p, nullptr);
   EXPECT_FALSE(player_isFlag(PF_DESTROYED));
}

/*
 * The Lua hook module, from an accepted mission's script.
 */
namespace {

// Runs chunks of Lua in an accepted mission's environment.
struct TryMission {
   MissionDef def;
   Mission* slot = nullptr;
   TryMission() {
      def.name = "Hook Trier";
      def.lua = "function create() misn.accept() end\n"
                "function got() end\n"
                "function try(code)\n"
                "   local ok, err = pcall(loadstring(code))\n"
                "   if ok then record('true') else record('false', err) end\n"
                "end\n";
      def.sourcefile = "missions/hook_trier.lua";
      Mission offer;
      EXPECT_EQ(mission_init(&offer, &def, 1, 1), MISN_RUN_ACCEPTED);
      for (Mission* m : player_missions)
         if (m->data == &def)
            slot = m;
   }
   ~TryMission() {
      if (slot != nullptr) {
         mission_cleanup(slot);
         mission_shiftSlots(slot);
      }
   }
   // What the chunk left: "true", or "false" and its error.
   std::string run(const std::string& code) {
      mission_records().clear();
      misn_setEnv(slot);
      vlua_getenv(slot->env, "try");
      lua_pushlstring(velkL, code.data(), code.size());
      misn_runFunc(slot, "try", 1);
      return mission_records().empty() ? "" : mission_records().back();
   }
};

int liveHooks() {
   int n = 0;
   for (const Hook* h = hook_list; h != nullptr; h = h->next)
      n += !h->is_delete;
   return n;
}

} // namespace

// A stack or function name a saved game could not keep as it stands would make
// every later save fail: each function that takes one refuses it with the
// argument error every name a save keeps gets, and makes no hook. A zero byte
// does not cut a name short into another.
TEST_F(HookModule, NamesASaveCannotKeepAreRefused) {
   ASSERT_TRUE(harness_newGame("Namer"));
   mission_installRecord();
   TryMission m;
   ASSERT_NE(m.slot, nullptr);
   const struct Case {
      const char* code;
      const char* error; // "" when the name is kept
   } cases[] = {
       {"hook.land('on\\1land')", "bad argument #1 to 'land' (the name holds"},
       {"hook.land('got', 'my\\1tab')", "bad argument #2 to 'land' (the name holds"},
       {"hook.land('got', '')", "bad argument #2 to 'land' (the name is empty)"},
       {"hook.custom('my\\2stack', 'got')", "bad argument #1 to 'custom' (the name holds"},
       {"hook.custom('my\\192stack', 'got')", "bad argument #1 to 'custom' (the name holds"},
       {"hook.custom('my\\239\\191\\190stack', 'got')", "bad argument #1 to 'custom' (the name holds"}, // U+FFFE
       {"hook.custom('', 'got')", "bad argument #1 to 'custom' (the name is empty)"},
       {"hook.custom('fine', 'got\\0tail')", "bad argument #2 to 'custom' (the name holds"},
       {"hook.custom('fine\\0tail', 'got')", "bad argument #1 to 'custom' (the name holds"},
       {"hook.custom('mine', 'got\\255')", "bad argument #2 to 'custom' (the name holds"},
       {"hook.timer(5, 'got\\n')", "bad argument #2 to 'timer' (the name holds"},
       {"hook.date(time.create(0, 1, 0), 'got\\t')", "bad argument #2 to 'date' (the name holds"},
       {"hook.pilot(nil, 'death', 'got\\1')", "bad argument #3 to 'pilot' (the name holds"},
       {"hook.enter('')", "bad argument #1 to 'enter' (the name is empty)"},
       {"hook.custom('caf\\195\\169 \\229\\184\\130', 'got')", ""},
       {"hook.land('got', 'bar')", ""},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      const int before = liveHooks();
      const std::string result = m.run(c.code);
      if (*c.error == '\0') {
         EXPECT_EQ(result, "true");
         EXPECT_EQ(liveHooks(), before + 1);
      } else {
         EXPECT_EQ(result.rfind("false ", 0), 0u) << result;
         EXPECT_NE(result.find(c.error), std::string::npos) << result;
         EXPECT_EQ(liveHooks(), before);
      }
   }
}

// hook.rm names a hook only by its whole id: an id that is not whole, or lies
// outside the id range, removes nothing (cut to an integer it would name
// another hook) and raises nothing.
TEST_F(HookModule, RemovingByAnIdThatIsNotWholeRemovesNothing) {
   ASSERT_TRUE(harness_newGame("Remover"));
   mission_installRecord();
   TryMission m;
   ASSERT_NE(m.slot, nullptr);
   ASSERT_EQ(m.run("k = hook.custom('near', 'got')"), "true");
   Hook* k = hook_list;
   ASSERT_NE(k, nullptr);
   ASSERT_EQ(k->stack, "near");
   for (const char* id :
        {"k + 0.5", "k - 0.25", "-1", "-k", "0/0", "2^53 + k", "2^32 + k", "math.huge", "-math.huge"}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(m.run(std::string("hook.rm(") + id + ")"), "true");
      EXPECT_FALSE(k->is_delete);
   }
   EXPECT_EQ(m.run("hook.rm(k)"), "true");
   EXPECT_TRUE(k->is_delete);
}

// A run a script triggers waits in the queue for the end of the step, so a
// hook the script makes right after the trigger gets it. A mission that
// claims its system and hooks "enter", whose hook hooks "enter" again and
// moves the player (a nested "enter" run), sees its new hook run once: in the
// nested run, not again in the run during which it was made.
TEST_F(HookModule, ATriggeredRunWaitsForItsHookAndANewHookForTheNextRun) {
   ASSERT_TRUE(harness_newGame("Waiter"));
   mission_installRecord();
   MissionDef def;
   def.name = "Hook Waiter";
   def.lua = "function create()\n"
             "   misn.accept()\n"
             "   if not misn.claim(system.cur()) then record('unclaimed') end\n"
             "   corv.hookTrigger('waiting', 'first')\n"
             "   hook.custom('waiting', 'got')\n"
             "   hook.enter('entered')\n"
             "end\n"
             "function got(a) record('got', a) end\n"
             "entered_runs = 0\n"
             "function entered()\n"
             "   entered_runs = entered_runs + 1\n"
             "   if entered_runs == 1 then\n"
             "      hook.enter('second')\n"
             "      player.teleport(system.cur())\n"
             "   end\n"
             "end\n"
             "function second() record('second') end\n";
   def.sourcefile = "missions/hook_waiter.lua";
   struct Slot {
      Mission* m = nullptr;
      ~Slot() {
         if (m != nullptr) {
            mission_cleanup(m);
            mission_shiftSlots(m);
         }
      }
   } slot;
   mission_records().clear();
   Mission offer;
   ASSERT_EQ(mission_init(&offer, &def, 1, 1), MISN_RUN_ACCEPTED);
   for (Mission* m : player_missions)
      if (m->data == &def)
         slot.m = m;
   ASSERT_NE(slot.m, nullptr);
   EXPECT_TRUE(mission_records().empty()); // the triggered run waits
   harness_step(16);
   EXPECT_EQ(mission_records(), std::vector<std::string>{"got first"});

   mission_records().clear();
   ASSERT_TRUE(harness_lua("player.teleport(system.cur())"));
   EXPECT_EQ(mission_records(), std::vector<std::string>{"second"});
   harness_step(16);
   EXPECT_EQ(mission_records(), std::vector<std::string>{"second"});
}
