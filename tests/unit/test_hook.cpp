// Hooks: stack runs and their queue, the claims pass, one-shot and nested runs,
// timers and dates on a stepped clock, owners that fail or vanish, and the
// "hooks" section of saved games with crafted fragments.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "hook.hpp"
#include "log.hpp"
#include "lua_test.hpp"
#include "menu.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vlua_pilot.hpp"

namespace {

// Every call a script or native hook made, as "name arg arg ...".
std::vector<std::string> calls;

// rec(name, ...): appends the call with its arguments to `calls`.
int rec(lua_State* L) {
   std::string s;
   for (int i = 1; i <= lua_gettop(L); i++) {
      if (i > 1)
         s += " ";
      if (vlua_isudata(L, i, PILOT_METATABLE))
         s += "pilot" + std::to_string(*(unsigned int*)lua_touserdata(L, i));
      else if (lua_isboolean(L, i))
         s += lua_toboolean(L, i) ? "true" : "false";
      else if (lua_isnil(L, i))
         s += "nil";
      else
         s += lua_tostring(L, i) ? lua_tostring(L, i) : luaL_typename(L, i);
   }
   calls.push_back(s);
   return 0;
}

// A mission or event standing in for the real ones: its environment, whether
// its claim holds the current system and whether it is saved.
struct Owner {
   vlua_env env = VLUA_NOENV;
   int claims = 0;
   int saved = 1;
};
std::map<unsigned int, Owner> misns, events;

vlua_env envOf(std::map<unsigned int, Owner>& m, unsigned int id) {
   auto it = m.find(id);
   return it == m.end() ? VLUA_NOENV : it->second.env;
}

int runIn(vlua_env env, int nargs) {
   if (vlua_pcall(env, nargs, 0) != 0) {
      lua_pop(velkL, 1);
      return -1;
   }
   return 0;
}

// runstack(stack): runs the stack at once, from inside the hook that calls it.
int runStack(lua_State* L) {
   hooks_run(luaL_checkstring(L, 1));
   return 0;
}

// trigger(stack, text): queues a run of the stack with the text, as a script's
// hookTrigger does (also outside a game step).
int trigger(lua_State* L) {
   HookParam p[2];
   p[0].type = HOOK_PARAM_STRING;
   p[0].u.str = luaL_checkstring(L, 2);
   p[1].type = HOOK_PARAM_SENTINEL;
   hook_qadd(luaL_checkstring(L, 1), p);
   return 0;
}

// addhook(parent, stack, func): a hook of mission parent, as its script's
// hook.custom makes one.
int addHook(lua_State* L) {
   Hook* h = hook_new(HOOK_TYPE_MISN, luaL_checkstring(L, 2));
   h->parent = (unsigned int)luaL_checkinteger(L, 1);
   h->func = luaL_checkstring(L, 3);
   return 0;
}

const char* kScript = R"(
__hook_arg = { __save = true }
function f(...) rec("f", ...) end
function g(...) rec("g", ...) end
function bad() error("boom") end
-- Runs its own stack again from inside (forty runs at most, so that a fault
-- shows as a count rather than a run that never ends).
again_runs = 0
function again()
   again_runs = again_runs + 1
   if again_runs < 40 then runstack("enter") end
end
-- Runs its own stack twice from inside, two hundred runs in all: the nested
-- runs past the bound are refused again and again.
twice_runs, twice_asked = 0, 0
function twice()
   twice_runs = twice_runs + 1
   if twice_runs < 200 then
      twice_asked = twice_asked + 2
      runstack("pay")
      runstack("pay")
   end
end
-- On its n-th run, acts on its stack as plan[n] says: "make" adds the hook g
-- on "enter", "move" runs "enter" again from inside (as moving the player does).
plan, planned_runs = {}, 0
function planned()
   planned_runs = planned_runs + 1
   local step = plan[planned_runs] or ""
   if step:find("make") then addhook(1, "enter", "g") end
   if step:find("move") then runstack("enter") end
end
-- A create that triggers a stack, then hooks it.
function trigger_then_hook()
   trigger("s", "first")
   addhook(1, "s", "f")
end
-- A run that starts counting deaths.
function arm() addhook(1, "death", "f") end
)";

struct HookTest : ::testing::Test {
   LuaTestState lua;
   Pilot pilot;
   size_t seen = 0;

   void SetUp() override {
      log_copy(1);
      warnings();
      hook_cleanup();
      hook_id = 0;
      hook_atomic = 0;
      hook_time_accum = 0;
      calls.clear();
      player = Player{};
      player.p = &pilot;
      claim_rebuilds = 0;
      hook_misnOps.env = [](unsigned int id) { return envOf(misns, id); };
      hook_misnOps.claimsSys = [](unsigned int id, int) {
         return misns.count(id) ? misns[id].claims : -1;
      };
      hook_misnOps.run = [](unsigned int id, const char*, int nargs) { return runIn(envOf(misns, id), nargs); };
      hook_eventOps.env = [](unsigned int id) { return envOf(events, id); };
      hook_eventOps.claimsSys = [](unsigned int id, int) {
         return events.count(id) ? events[id].claims : -1;
      };
      hook_eventOps.run = [](unsigned int id, const char*, int nargs) { return runIn(envOf(events, id), nargs); };
      hook_eventOps.saved = [](unsigned int id) { return events.count(id) ? events[id].saved : 0; };
   }
   void TearDown() override {
      hook_cleanup();
      for (auto* m : {&misns, &events}) {
         for (auto& o : *m)
            vlua_freeEnv(o.second.env);
         m->clear();
      }
      hook_misnOps = HookOwnerOps{};
      hook_eventOps = HookOwnerOps{};
      hook_recording = 0;
      hook_runs.clear();
      menu_open = 0;
      player = Player{};
      log_copy(0);
   }
   std::string warnings() {
      std::string all = log_copyText(stderr);
      std::string fresh = all.substr(seen < all.size() ? seen : all.size());
      seen = all.size();
      return fresh;
   }
   Owner& owner(std::map<unsigned int, Owner>& m, unsigned int id) {
      Owner& o = m[id];
      if (o.env == VLUA_NOENV) {
         o.env = vlua_newEnv(1);
         vlua_loadStandard(o.env);
         lua_pushcfunction(velkL, rec);
         vlua_setenv(o.env, "rec");
         lua_pushcfunction(velkL, runStack);
         vlua_setenv(o.env, "runstack");
         lua_pushcfunction(velkL, trigger);
         vlua_setenv(o.env, "trigger");
         lua_pushcfunction(velkL, addHook);
         vlua_setenv(o.env, "addhook");
         EXPECT_EQ(vlua_dobufenv(o.env, kScript, strlen(kScript), "=owner"), 0);
         lua_settop(velkL, 0);
      }
      return o;
   }
   Hook* misnHook(unsigned int parent, const char* stack, const char* func) {
      owner(misns, parent);
      Hook* h = hook_new(HOOK_TYPE_MISN, stack);
      h->parent = parent;
      h->func = func;
      return h;
   }
   Hook* eventHook(unsigned int parent, const char* stack, const char* func) {
      owner(events, parent);
      Hook* h = hook_new(HOOK_TYPE_EVENT, stack);
      h->parent = parent;
      h->func = func;
      return h;
   }
   // Stores an argument for the hook in its owner's "__hook_arg".
   void setArg(std::map<unsigned int, Owner>& m, const Hook* h, const std::string& value) {
      std::string code = "__hook_arg[" + std::to_string(h->id) + "] = '" + value + "'";
      ASSERT_EQ(vlua_dobufenv(m[h->parent].env, code.c_str(), code.size(), "=arg"), 0);
      lua_settop(velkL, 0);
   }
   // A number the owner's script holds.
   double global(std::map<unsigned int, Owner>& m, unsigned int id, const char* name) {
      vlua_getenv(m[id].env, name);
      double v = lua_tonumber(velkL, -1);
      lua_pop(velkL, 1);
      return v;
   }
   // Calls the owner's function without arguments, as its owner would.
   void call(std::map<unsigned int, Owner>& m, unsigned int id, const char* func) {
      vlua_getenv(m[id].env, func);
      ASSERT_EQ(runIn(m[id].env, 0), 0) << func;
   }
   int count(const char* stack) {
      int n = 0;
      for (Hook* h = hook_list; h != nullptr; h = h->next)
         if (!h->is_delete && h->stack == stack)
            n++;
      return n;
   }
};

// Native hooks for the re-entrancy cases: each records its name, then acts.
int nativeDepth = 0;
int nativeRunB(void* data) {
   calls.push_back(std::string("a>") + (const char*)data);
   hooks_run("b");
   calls.push_back("a<");
   return 0;
}
int nativeRec(void* data) {
   calls.push_back((const char*)data);
   return 0;
}
int nativeCount(void* data) {
   ++*(int*)data;
   return 0;
}
// Triggers the stack "b" twice a run.
int nativeTwoB(void*) {
   hook_qadd("b", nullptr);
   hook_qadd("b", nullptr);
   return 0;
}
int nativeAdd(void* data) {
   calls.push_back((const char*)data);
   Hook* h = hook_new(HOOK_TYPE_FUNC, "land");
   h->native = nativeRec;
   h->data = (void*)"new";
   return 0;
}
int nativeNested(void* data) {
   calls.push_back((const char*)data);
   if (nativeDepth++ == 0)
      hooks_run("x");
   return 0;
}
// Triggers its own stack twice a run, as a script's hookTrigger would.
int nativeFork(void*) {
   hook_qadd("fork", nullptr);
   hook_qadd("fork", nullptr);
   return 0;
}
int queueLength() {
   int n = 0;
   for (const HookQueue_t* q = hook_queue; q != nullptr; q = q->next)
      n++;
   return n;
}
int occurrences(const std::string& text, const std::string& what) {
   int n = 0;
   for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
      n++;
   return n;
}
int callsOf(const std::string& call) {
   return (int)std::count(calls.begin(), calls.end(), call);
}
int callsStarting(const std::string& prefix) {
   return (int)std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}
Hook* native(const char* stack, int (*fn)(void*), const char* name) {
   Hook* h = hook_new(HOOK_TYPE_FUNC, stack);
   h->native = fn;
   h->data = (void*)name;
   return h;
}

} // namespace

TEST_F(HookTest, QueuedRunsKeepTheirParametersAndOrder) {
   misnHook(1, "a", "f");
   misnHook(1, "b", "g");
   hook_atomic = 1;
   std::string text = "cargo";
   HookParam p[5];
   p[0].type = HOOK_PARAM_NUMBER;
   p[0].u.num = 2.5;
   p[1].type = HOOK_PARAM_STRING;
   p[1].u.str = text.c_str();
   p[2].type = HOOK_PARAM_PILOT;
   p[2].u.lp = 42;
   p[3].type = HOOK_PARAM_BOOL; // a fourth is dropped
   p[4].type = HOOK_PARAM_SENTINEL;
   EXPECT_EQ(hooks_runParam("b", nullptr), 0);
   EXPECT_EQ(hooks_runParam("a", p), 0);
   text = "changed"; // the queue holds its own copy
   EXPECT_TRUE(calls.empty());
   hook_exclusionEnd(0.);
   EXPECT_EQ(hook_atomic, 0);
   EXPECT_EQ(calls, (std::vector<std::string>{"g nil", "f 2.5 cargo pilot42 nil"}));
}

TEST_F(HookTest, RunRequestedWhileTheQueueDrainsRunsAtOnce) {
   native("a", nativeRunB, "1");
   native("b", nativeRec, "b");
   hook_atomic = 1;
   hooks_run("a");
   hook_exclusionEnd(0.);
   EXPECT_EQ(calls, (std::vector<std::string>{"a>1", "b", "a<"}));
}

TEST_F(HookTest, HookMadeDuringItsStacksRunWaits) {
   native("land", nativeAdd, "adder");
   hooks_run("land");
   EXPECT_EQ(calls, (std::vector<std::string>{"adder"}));
   calls.clear();
   hooks_run("land");
   // Newest first: the hook the first run made, then the adder (which adds another).
   EXPECT_EQ(calls, (std::vector<std::string>{"new", "adder"}));
}

// A hook made during a run of its stack waits for the next run, also when a
// run of the same stack nested in that run (the hook moved the player, which
// runs "enter" again) has run it: the outer run goes on with its own marks. A
// hook made during the nested run was made during the outer run too.
TEST_F(HookTest, AHookMadeDuringARunWaitsForTheNextAlsoAfterANestedRun) {
   const struct Case {
      const char* what;
      int claims; // the planned hook's owner claims the system: it runs in the claims pass
      const char* plan;
      int g; // runs of the made hook in the run
   } cases[] = {
       {"claimed: make, then move", 1, "{'make move'}", 1},
       {"unclaimed: make, then move", 0, "{'make move'}", 1},
       {"claimed: move, then make and move in the nested run", 1, "{'move', 'make move'}", 1},
       {"unclaimed: move, then make and move in the nested run", 0, "{'move', 'make move'}", 1},
       {"claimed: move, then make in the nested run", 1, "{'move', 'make'}", 0},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      hook_cleanup();
      calls.clear();
      const std::string code = std::string("plan, planned_runs = ") + c.plan + ", 0";
      ASSERT_EQ(vlua_dobufenv(owner(misns, 1).env, code.c_str(), code.size(), "=plan"), 0);
      lua_settop(velkL, 0);
      misns[1].claims = c.claims;
      misnHook(1, "enter", "planned");
      hooks_run("enter");
      EXPECT_EQ(callsOf("g nil"), c.g);
      EXPECT_EQ(count("enter"), 2);
      // The next run runs it once.
      hooks_run("enter");
      EXPECT_EQ(callsOf("g nil"), c.g + 1);
      EXPECT_EQ(hook_nestDepth, 0);
   }
   misns[1].claims = 0;
}

TEST_F(HookTest, NestedRunOfTheSameStackRunsItAgain) {
   nativeDepth = 0;
   native("x", nativeNested, "x");
   hooks_run("x");
   EXPECT_EQ(calls, (std::vector<std::string>{"x", "x"}));
}

// A hook that runs its own stack again from inside goes on until the nesting
// bound refuses it, and every hook of that stack with it at that level. The
// runs further out still give the other hooks their turns, whichever of them
// runs first.
TEST_F(HookTest, ARefusedNestedRunCostsTheOtherHooksOnlyThatLevel) {
   const struct Case {
      const char* what;
      unsigned int again, counter; // owners, the newer runs first
   } cases[] = {
       {"the re-running hook first", 2, 1},
       {"the counting hook first", 3, 4},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      hook_cleanup();
      calls.clear();
      if (c.again > c.counter) {
         misnHook(c.counter, "enter", "f");
         misnHook(c.again, "enter", "again");
      } else {
         misnHook(c.again, "enter", "again");
         misnHook(c.counter, "enter", "f");
      }
      hooks_run("enter");
      // The top run and one per level below it; the next level is refused.
      EXPECT_EQ(global(misns, c.again, "again_runs"), HOOK_NEST_MAX + 1);
      EXPECT_EQ(callsOf("f nil"), HOOK_NEST_MAX + 1);
      EXPECT_EQ(hook_nestDepth, 0);
   }
}

// A hook that runs its own stack twice from inside is refused at the bound
// again and again: the first refusal warns, the others are counted, and the
// count is told once, when the nesting has unwound.
TEST_F(HookTest, RepeatedRefusalsWarnOnceThenWithTheirCount) {
   misnHook(1, "pay", "twice");
   warnings();
   hooks_run("pay");
   const int runs = (int)global(misns, 1, "twice_runs");
   ASSERT_GE(runs, 200);
   // Every run asked for but the first was either run or refused.
   const int refused = (int)global(misns, 1, "twice_asked") - (runs - 1);
   ASSERT_GT(refused, 2);
   const std::string w = warnings();
   EXPECT_EQ(occurrences(w, "its hook on 'pay' nests more than 32 runs deep"), 1) << w.substr(0, 2000);
   EXPECT_EQ(occurrences(w, "Warning:"), 2) << w.substr(0, 2000);
   EXPECT_EQ(occurrences(w, "Hooks on 'pay' were refused " + std::to_string(refused - 1) + " more runs"), 1) << w;
   EXPECT_EQ(hook_nestDepth, 0);
   // A later refusal warns again.
   ASSERT_EQ(vlua_dobufenv(misns[1].env, "twice_runs = 100", 16, "=reset"), 0);
   lua_settop(velkL, 0);
   hooks_run("pay");
   EXPECT_EQ(occurrences(warnings(), "its hook on 'pay' nests more than 32 runs deep"), 1);
}

// While a stack that triggers itself twice a run keeps the queue full, it
// loses its own runs: the runs of every other stack are carried out, and only
// the forking stack is warned of, once, then with the count of the rest once
// it has stopped. A step of 5,000 deaths is carried out whole.
TEST_F(HookTest, AStackFillingTheQueueLosesItsOwnRunsFirst) {
   const struct Case {
      const char* what;
      bool fork;
      int deaths; // "death" runs asked for in each step
      int steps;
   } cases[] = {
       {"5,000 deaths in one step", false, 5000, 1},
       {"ten deaths a step beside a forking stack", true, 10, 16}, // 2^16 runs it would queue
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      hook_cleanup();
      calls.clear();
      warnings();
      Hook* fork = nullptr;
      if (c.fork) {
         fork = native("fork", nativeFork, "fork");
         hook_qadd("fork", nullptr);
      }
      misnHook(1, "death", "f");
      misnHook(1, "ping", "g");
      for (int step = 0; step < c.steps; step++) {
         hook_atomic = 1;
         for (int i = 0; i < c.deaths; i++)
            hooks_run("death");
         hook_qadd("ping", nullptr); // a script's own trigger
         hook_exclusionEnd(0.);
         EXPECT_LE(queueLength(), HOOK_QUEUE_MAX);
      }
      EXPECT_EQ(callsOf("f nil"), c.deaths * c.steps);
      EXPECT_EQ(callsOf("g nil"), c.steps);
      std::string w = warnings();
      EXPECT_EQ(w.find("Hook stack 'death'"), std::string::npos) << w;
      EXPECT_EQ(w.find("Hook stack 'ping'"), std::string::npos) << w;
      EXPECT_EQ(occurrences(w, "Hook stack 'fork' is not run"), c.fork ? 1 : 0) << w;
      if (fork != nullptr) {
         hook_rm(fork->id);
         hook_exclusionEnd(0.);
         hook_exclusionEnd(0.);
         w = warnings();
         EXPECT_EQ(occurrences(w, "Hook stack 'fork' lost "), 1) << w;
         EXPECT_EQ(queueLength(), 0);
      }
   }
}

// A run of a stack that no hook is on waits in the queue like any other (a
// hook may yet be made before its turn) and has nothing to run when its turn
// comes; an observer sees every run once, when it is carried out.
TEST_F(HookTest, ARunOfAStackWithoutAHookWaitsAndIsRecordedOnce) {
   hook_recording = 1;
   hook_atomic = 1;
   hooks_run("attacked");
   EXPECT_EQ(queueLength(), 1);
   EXPECT_TRUE(hook_runs.empty());
   hook_exclusionEnd(0.);
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(hook_runs.size(), 1u);
   Hook* h = misnHook(1, "attacked", "f");
   hook_atomic = 1;
   hooks_run("attacked");
   hook_exclusionEnd(0.);
   EXPECT_EQ(calls, std::vector<std::string>{"f nil"});
   // Once its last hook is freed, the stack has none again.
   hook_rm(h->id);
   hook_purge();
   hook_atomic = 1;
   hooks_run("attacked");
   EXPECT_EQ(queueLength(), 1);
   hook_exclusionEnd(0.);
   EXPECT_EQ(calls.size(), 1u);
   EXPECT_EQ(queueLength(), 0);
   ASSERT_EQ(hook_runs.size(), 3u);
   for (const HookRun& r : hook_runs)
      EXPECT_EQ(r.stack, "attacked");
}

// Every run waits in the queue until the end of step carries it out, whether
// its stack has a hook yet or not: a hook made before its turn comes runs.
TEST_F(HookTest, ARunWaitsForAHookMadeBeforeItsTurn) {
   HookParam death[2];
   death[0].type = HOOK_PARAM_PILOT;
   death[0].u.lp = 7;
   death[1].type = HOOK_PARAM_SENTINEL;
   auto deaths = [&](int n) {
      for (int i = 0; i < n; i++)
         hooks_runParam("death", death);
   };
   const struct Case {
      const char* what;
      std::function<void()> act;
      const char* call; // f's call
      int runs;         // of f
   } cases[] = {
       {"a create triggers its stack, then hooks it",
        [&] {
           call(misns, 1, "trigger_then_hook");
           EXPECT_TRUE(calls.empty()); // not before the end of the step
           hook_exclusionEnd(0.);
        },
        "f first nil", 1},
       {"a run queued before the step hooks the step's ten deaths",
        [&] {
           misnHook(1, "arming", "arm");
           hook_qadd("arming", nullptr);
           hook_atomic = 1;
           deaths(10);
           hook_exclusionEnd(0.);
        },
        "f pilot7 nil", 10},
       {"ten deaths queued before the run that hooks them",
        [&] {
           misnHook(1, "arming", "arm");
           hook_atomic = 1;
           deaths(10);
           hook_qadd("arming", nullptr);
           hook_exclusionEnd(0.);
        },
        "f pilot7 nil", 0},
       {"a hook made after the end of the step",
        [&] {
           hook_atomic = 1;
           deaths(3);
           hook_exclusionEnd(0.);
           misnHook(1, "death", "f");
           hook_exclusionEnd(0.);
        },
        "f pilot7 nil", 0},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      hook_cleanup();
      calls.clear();
      owner(misns, 1);
      c.act();
      EXPECT_EQ(callsStarting("f "), c.runs);
      EXPECT_EQ(callsOf(c.call), c.runs);
      EXPECT_EQ(queueLength(), 0);
   }
}

// When the queue is full, the stack with the most runs queued gives up its
// newest for a run of another stack, whether the fuller stack has a hook or
// not: the other stack's runs are carried out.
TEST_F(HookTest, AFullQueueTakesRunsOfOtherStacksInPlaceOfTheFullestStacksNewest) {
   const struct Case {
      const char* what;
      int a, c;    // runs queued first, of a (hooked or not) then of c
      bool hooked; // a has a hook
      int b;       // runs of b queued onto them
      int a_runs, c_runs;
   } cases[] = {
       {"one stack fills the queue", HOOK_QUEUE_MAX, 0, true, 5, HOOK_QUEUE_MAX - 5, 0},
       {"a stack without a hook fills it", HOOK_QUEUE_MAX, 0, false, 5, 0, 0},
       {"the fuller of two stacks gives up its runs", 5000, HOOK_QUEUE_MAX - 5000, true, 10, 4990,
        HOOK_QUEUE_MAX - 5000},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      hook_cleanup();
      warnings();
      int a = 0, b = 0, cc = 0;
      if (c.hooked)
         native("a", nativeCount, nullptr)->data = &a;
      native("b", nativeCount, nullptr)->data = &b;
      native("c", nativeCount, nullptr)->data = &cc;
      hook_atomic = 1;
      for (int i = 0; i < c.a; i++)
         hook_qadd("a", nullptr);
      for (int i = 0; i < c.c; i++)
         hook_qadd("c", nullptr);
      ASSERT_EQ(queueLength(), HOOK_QUEUE_MAX);
      for (int i = 0; i < c.b; i++)
         hook_qadd("b", nullptr);
      EXPECT_EQ(queueLength(), HOOK_QUEUE_MAX);
      hook_exclusionEnd(0.);
      EXPECT_EQ(b, c.b);
      EXPECT_EQ(a, c.a_runs);
      EXPECT_EQ(cc, c.c_runs);
      hook_exclusionEnd(0.); // tells the count of the lost runs
      const std::string w = warnings();
      EXPECT_EQ(occurrences(w, "Hook stack 'a' is not run"), 1) << w;
      EXPECT_EQ(occurrences(w, "Hook stack 'a' lost " + std::to_string(c.b - 1) + " more runs"), 1) << w;
      EXPECT_EQ(w.find("Hook stack 'b'"), std::string::npos) << w;
      EXPECT_EQ(w.find("Hook stack 'c'"), std::string::npos) << w;
   }
}

// An end of step carries out the runs that were queued when it began: one
// queued meanwhile waits for the next, also when the full queue's rule took
// one of the earlier runs away in between.
TEST_F(HookTest, ADrainCarriesOutOnlyTheRunsQueuedBeforeItBegan) {
   int fill = 0;
   native("a", nativeTwoB, "a");
   native("b", nativeRec, "b");
   native("fill", nativeCount, nullptr)->data = &fill;
   hook_atomic = 1;
   hook_qadd("a", nullptr);
   for (int i = 1; i < HOOK_QUEUE_MAX; i++)
      hook_qadd("fill", nullptr);
   // a's run frees one place and takes it with its first "b"; its second
   // takes the place of the newest "fill".
   hook_exclusionEnd(0.);
   EXPECT_EQ(fill, HOOK_QUEUE_MAX - 2);
   EXPECT_EQ(callsOf("b"), 0);
   EXPECT_EQ(queueLength(), 2);
   hook_exclusionEnd(0.);
   EXPECT_EQ(callsOf("b"), 2);
   EXPECT_EQ(fill, HOOK_QUEUE_MAX - 2);
   EXPECT_EQ(queueLength(), 0);
}

// The records of a step's runs serve the next step's: however many runs a
// step queues (up to the queue's bound), a step like the one before takes
// nothing from the heap for them.
TEST_F(HookTest, AStepReusesTheRecordsOfThePreviousStepsRuns) {
   const std::string longText(1000, 'x');
   const struct Case {
      int runs;
      bool hooked;
      const char* text; // a string parameter, or none
   } cases[] = {
       {170, false, nullptr},         {1000, true, nullptr}, {4000, true, "cargo"},
       {8000, true, longText.c_str()}, {HOOK_QUEUE_MAX, false, nullptr},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.runs);
      hook_cleanup();
      player.p = nullptr; // nothing runs: only the queue
      if (c.hooked)
         native("attacked", nativeRec, "attacked");
      HookParam p[3];
      p[0].type = HOOK_PARAM_PILOT;
      p[0].u.lp = 2;
      p[1].type = c.text != nullptr ? HOOK_PARAM_STRING : HOOK_PARAM_SENTINEL;
      p[1].u.str = c.text;
      p[2].type = HOOK_PARAM_SENTINEL;
      long long made = 0;
      for (int step = 0; step < 3; step++) {
         const long long before = hook_queueRecordsMade;
         hook_atomic = 1;
         for (int i = 0; i < c.runs; i++)
            hook_qadd("attacked", p);
         ASSERT_EQ(queueLength(), c.runs);
         if (c.text != nullptr) {
            EXPECT_STREQ(hook_queue->hparam[1].u.str, c.text);
         }
         hook_exclusionEnd(0.);
         made += hook_queueRecordsMade - before;
         EXPECT_EQ(made, c.runs) << "step " << step;
      }
      EXPECT_EQ(queueLength(), 0);
      player.p = &pilot;
   }
}

TEST_F(HookTest, SafeHookRunsOnceAndLosesItsArgument) {
   Hook* h = misnHook(1, "safe", "f");
   EXPECT_EQ(h->once, 1);
   setArg(misns, h, "stored");
   hooks_run("safe");
   hooks_run("safe");
   EXPECT_EQ(calls, (std::vector<std::string>{"f nil"})); // deleted (and its argument) before it ran
   EXPECT_EQ(count("safe"), 0);
}

TEST_F(HookTest, StoredArgumentFollowsTheParameters) {
   Hook* h = misnHook(1, "land", "f");
   setArg(misns, h, "stored");
   HookParam p[2];
   p[0].type = HOOK_PARAM_NUMBER;
   p[0].u.num = 7;
   p[1].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("land", p);
   EXPECT_EQ(calls, (std::vector<std::string>{"f 7 stored"}));
}

TEST_F(HookTest, NothingRunsOrQueuesWithoutALivePlayer) {
   misnHook(1, "land", "f");
   struct Case {
      const char* what;
      bool pilot;
      bool destroyed;
      int atomic;
   } cases[] = {
       {"no pilot", false, false, 0},
       {"no pilot, in a step", false, false, 1},
       {"destroyed", true, true, 0},
       {"destroyed, in a step", true, true, 1},
   };
   for (const Case& c : cases) {
      player.p = c.pilot ? &pilot : nullptr;
      if (c.destroyed)
         player_setFlag(PF_DESTROYED);
      else
         player_rmFlag(PF_DESTROYED);
      hook_atomic = c.atomic;
      EXPECT_EQ(hooks_run("land"), 0) << c.what;
      EXPECT_EQ(hook_queue, nullptr) << c.what;
      hook_atomic = 0;
      EXPECT_TRUE(calls.empty()) << c.what;
   }
}

TEST_F(HookTest, MainMenuRunsNothingButCountsAndRebuildsClaims) {
   misnHook(1, "land", "f");
   native("land", nativeRec, "native");
   menu_open = MENU_MAIN;
   EXPECT_GT(hooks_run("land"), 0);
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(claim_rebuilds, 1);
   EXPECT_EQ(hooks_run("nothing here"), 0);
   EXPECT_EQ(claim_rebuilds, 1);
}

TEST_F(HookTest, ClaimedOwnersRunFirstThenNewestFirst) {
   misnHook(1, "enter", "f");  // claimed, oldest
   misnHook(2, "enter", "g");  // unclaimed
   eventHook(3, "enter", "g"); // claimed event
   misnHook(2, "enter", "f");  // unclaimed, newest
   misns[1].claims = 1;
   events[3].claims = 1;
   hooks_run("enter");
   EXPECT_EQ(calls, (std::vector<std::string>{"g nil", "f nil", "f nil", "g nil"}));
   // The claimed event ran first (newest of the claimed), then mission 1's f;
   // mission 2's newest f then its older g.
}

TEST_F(HookTest, FailuresAndMissingOwners) {
   Hook* mbad = misnHook(1, "land", "bad");
   Hook* ebad = eventHook(2, "land", "bad");
   setArg(events, ebad, "x");
   Hook* gone = misnHook(9, "land", "f");
   misns.erase(9); // its mission ended without cleaning up
   Hook* orphan = eventHook(8, "land", "f");
   vlua_freeEnv(events[8].env);
   events.erase(8);
   Hook* zero = hook_new(HOOK_TYPE_MISN, "land");
   zero->func = "f";
   Hook* odd = hook_new(7, "land");
   warnings();
   hooks_run("land");
   std::string w = warnings();
   EXPECT_FALSE(mbad->is_delete); // a mission keeps a failing hook
   EXPECT_TRUE(ebad->is_delete);  // an event does not
   EXPECT_TRUE(gone->is_delete);
   EXPECT_TRUE(orphan->is_delete);
   EXPECT_TRUE(zero->is_delete);
   EXPECT_TRUE(odd->is_delete);
   for (const char* text : {"Hook [land] '1' -> 'bad' failed", "Hook [land] '2' -> 'bad' failed",
                            "Trying to run hook with parent not in player mission stack: deleting",
                            "Hook [land] '4' -> 'f' failed, event does not exist. Deleting hook.",
                            "Trying to run hook with nonexistent parent: deleting",
                            "Invalid hook type '7', deleting."})
      EXPECT_NE(w.find(text), std::string::npos) << text << "\n" << w;
   // The failed event's argument went with it.
   lua_settop(velkL, 0);
   ASSERT_EQ(vlua_dobufenv(events[2].env, "return __hook_arg[2]", 20, "=t"), 0);
   EXPECT_TRUE(lua_isnil(velkL, -1));
   lua_settop(velkL, 0);
   // Deleted hooks go at the next purge, and only when no run is under way.
   const auto zero_id = zero->id; // the record itself is gone after the purge
   hook_runningstack = 1;
   hook_purge();
   EXPECT_EQ(hook_get(zero_id), zero);
   hook_runningstack = 0;
   hook_purge();
   EXPECT_EQ(hook_get(zero_id), nullptr);
   EXPECT_EQ(hook_get(mbad->id), mbad);
}

TEST_F(HookTest, OnlyTheOwnersOwnFunctionsRun) {
   // Names the shared globals hold, and a non-function of the owner.
   Owner& o = owner(misns, 1);
   ASSERT_EQ(vlua_dobufenv(o.env, "notfn = 3", 9, "=t"), 0);
   lua_settop(velkL, 0);
   for (const char* fn : {"print", "os", "rec", "notfn", "__hook_arg", ""}) {
      if (std::string(fn) == "rec")
         continue; // rec is the owner's own (set in its table): it may run
      misnHook(1, "land", fn);
   }
   warnings();
   hooks_run("land");
   EXPECT_TRUE(calls.empty());
   EXPECT_NE(warnings().find("Hook [land] '1' -> 'print' failed"), std::string::npos);
   EXPECT_EQ(lua_gettop(velkL), 0);
}

TEST_F(HookTest, RemovingHooksAndParents) {
   Hook* a = misnHook(1, "land", "f");
   Hook* b = misnHook(2, "land", "f");
   Hook* c = eventHook(1, "land", "f");
   setArg(misns, a, "x");
   hook_rm(a->id);
   EXPECT_TRUE(a->is_delete);
   hookL_getarg(a->id);
   EXPECT_TRUE(lua_isnil(velkL, -1));
   lua_settop(velkL, 0);
   hook_rmMisnParent(2);
   EXPECT_TRUE(b->is_delete);
   EXPECT_FALSE(c->is_delete); // same id, other kind
   hook_rmEventParent(1);
   EXPECT_TRUE(c->is_delete);
}

TEST_F(HookTest, IdsNeverZeroAndSkipUsedOnesWhileLoading) {
   hook_id = 0xFFFFFFFFu;
   warnings();
   Hook* h = hook_new(HOOK_TYPE_FUNC, "x");
   EXPECT_EQ(h->id, 1u);
   EXPECT_NE(warnings().find("Hook id wrapped around to zero!"), std::string::npos);
   hook_new(HOOK_TYPE_FUNC, "x"); // 2
   hook_id = 0;
   hook_loadingstack = 1;
   EXPECT_EQ(hook_new(HOOK_TYPE_FUNC, "x")->id, 3u);
   hook_loadingstack = 0;
}

/*
 * Timers and dates.
 */
TEST_F(HookTest, TwoSecondTimerFiresAtStepSixtyOrSixtyOne) {
   Hook* h = misnHook(1, "timer", "f");
   h->is_timer = 1;
   h->seconds = 2.;
   int fired = 0;
   for (int step = 1; step <= 70 && fired == 0; step++) {
      hook_atomic = 1;
      hook_exclusionEnd(1. / 30.);
      if (!calls.empty())
         fired = step;
   }
   EXPECT_TRUE(fired == 60 || fired == 61) << fired;
   EXPECT_EQ(count("timer"), 0); // gone once fired
}

TEST_F(HookTest, ZeroTimerFiresInTheFirstPassAlsoWhilePaused) {
   Hook* later = misnHook(2, "timer", "g");
   later->is_timer = 1;
   later->seconds = 0.;
   Hook* claimed = misnHook(1, "timer", "f");
   claimed->is_timer = 1;
   claimed->seconds = 0.;
   misns[1].claims = 1;
   hook_exclusionEnd(0.);
   // The claimed owner's timer runs in the claims pass, before the older one.
   EXPECT_EQ(calls, (std::vector<std::string>{"f nil", "g nil"}));
   EXPECT_EQ(count("timer"), 0);
}

TEST_F(HookTest, DateHooksKeepTheRemainder) {
   const vtime_t period = vtime_create(0, 1, 0);
   struct Case {
      vtime_t advance;
      int runs;
      vtime_t left;
   } cases[] = {
       {period + period / 2, 1, period / 2},
       {3 * period, 1, 0},
       {period / 2, 0, period / 2},
   };
   for (const Case& c : cases) {
      hook_cleanup();
      calls.clear();
      Hook* h = misnHook(1, "date", "f");
      h->is_date = 1;
      h->resolution = period;
      hook_time_accum = c.advance;
      hook_exclusionEnd(0.);
      EXPECT_EQ((int)calls.size(), c.runs) << c.advance;
      EXPECT_EQ(h->acc, c.left) << c.advance;
      EXPECT_EQ(hook_time_accum, 0);
   }
}

// Timer and date hooks run from their passes only: a run of their stack by
// name (a script may trigger any stack) runs the plain hooks on it and leaves
// them to count down.
TEST_F(HookTest, TimerAndDateHooksDoNotRunByTheirStacksName) {
   Hook* t = misnHook(1, "timer", "f");
   t->is_timer = 1;
   t->seconds = 2.;
   Hook* d = misnHook(1, "date", "f");
   d->is_date = 1;
   d->resolution = 10;
   misnHook(2, "timer", "g"); // a plain hook on the stack of that name
   for (const char* stack : {"timer", "date"}) {
      hooks_run(stack);
      hook_qadd(stack, nullptr);
   }
   hook_exclusionEnd(1.);
   EXPECT_EQ(calls, (std::vector<std::string>{"g nil", "g nil"}));
   calls.clear();
   hook_time_accum = 10;
   hook_exclusionEnd(1.);
   EXPECT_EQ(calls, (std::vector<std::string>{"f nil", "f nil"})); // the timer, then the date
   EXPECT_EQ(count("timer"), 1);
   EXPECT_EQ(count("date"), 1);
}

TEST_F(HookTest, NothingCountsWhileThePlayerIsCreated) {
   Hook* t = misnHook(1, "timer", "f");
   t->is_timer = 1;
   t->seconds = 1.;
   Hook* d = misnHook(1, "date", "g");
   d->is_date = 1;
   d->resolution = 10;
   player_setFlag(PF_CREATING);
   hook_time_accum = 100;
   hook_exclusionEnd(5.);
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(t->seconds, 1.);
   EXPECT_EQ(d->acc, 0);
   EXPECT_EQ(hook_time_accum, 0); // dropped, not made up later
   player_rmFlag(PF_CREATING);
   hook_exclusionEnd(0.);
   EXPECT_TRUE(calls.empty());
   // Without a player pilot the gathered time is dropped too.
   player.p = nullptr;
   hook_time_accum = 100;
   hook_exclusionEnd(5.);
   EXPECT_EQ(hook_time_accum, 0);
   EXPECT_TRUE(calls.empty());
}

/*
 * Saved games.
 */
namespace {
std::string saveHooks() {
   xmlBufferPtr buf = xmlBufferCreate();
   xmlTextWriterPtr w = xmlNewTextWriterMemory(buf, 0);
   xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr);
   xmlTextWriterStartElement(w, BAD_CAST "player");
   EXPECT_EQ(hook_save(w), 0);
   xmlTextWriterEndElement(w);
   xmlTextWriterEndDocument(w);
   xmlFreeTextWriter(w);
   std::string out((const char*)buf->content);
   xmlBufferFree(buf);
   return out;
}
void loadHooks(const std::string& text) {
   xmlDocPtr doc = xmlReadMemory(text.data(), (int)text.size(), "save", nullptr, 0);
   ASSERT_NE(doc, nullptr);
   hook_load(xmlDocGetRootElement(doc));
   xmlFreeDoc(doc);
}
} // namespace

TEST_F(HookTest, SavedHooksComeBackWithTheirIds) {
   Hook* land = misnHook(1, "land", "f");
   Hook* hail = misnHook(1, "p_hail", "g");
   Hook* date = eventHook(2, "date", "f");
   date->is_date = 1;
   date->resolution = 5000;
   date->acc = 100;
   for (const char* skipped : {"p_death", "p_board", "p_disable", "p_jump", "p_attacked", "p_idle", "timer"})
      misnHook(1, skipped, "f");
   misnHook(1, "land", "f")->is_delete = 1;
   native("land", nativeRec, "n");
   eventHook(3, "land", "f");
   events[3].saved = 0;
   hook_id = 500; // later ids must stay clear of the loaded ones
   Hook* high = misnHook(1, "enter", "f");
   std::string xml = saveHooks();
   EXPECT_NE(xml.find("<hook type=\"misn\"><parent>1</parent><func>f</func><id>501</id><stack>enter</stack></hook>"),
             std::string::npos)
       << xml;
   EXPECT_NE(xml.find("<resolution>5000</resolution><elapsed>100</elapsed>"), std::string::npos) << xml;
   unsigned int ids[] = {land->id, hail->id, date->id, high->id};

   hook_id = 0;
   loadHooks(xml);
   int n = 0;
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      n++;
   EXPECT_EQ(n, 4);
   for (unsigned int id : ids)
      EXPECT_NE(hook_get(id), nullptr) << id;
   EXPECT_EQ(hook_get(ids[2])->type, HOOK_TYPE_EVENT);
   EXPECT_EQ(hook_get(ids[2])->resolution, 5000);
   EXPECT_EQ(hook_get(ids[2])->acc, 100); // a deadline goes on from where it was
   EXPECT_EQ(hook_get(ids[0])->is_date, 0);
   EXPECT_EQ(hook_id, 501u);
   EXPECT_GT(hook_new(HOOK_TYPE_FUNC, "x")->id, 501u);

   // Saves from before the elapsed time was kept, and altered ones: it starts over.
   for (const char* elapsed : {"", "<elapsed>99</elapsed>", "<elapsed>-3</elapsed>"}) {
      loadHooks(std::string("<player><hooks><hook type=\"misn\"><parent>1</parent><func>f</func><id>7</id>"
                            "<stack>date</stack><resolution>10</resolution>") +
                elapsed + "</hook></hooks></player>");
      ASSERT_NE(hook_get(7), nullptr) << elapsed;
      EXPECT_EQ(hook_get(7)->acc, 0) << elapsed;
   }
}

// Every id the game hands out comes back from a saved game, the highest too;
// once the counter has wrapped round, new ids skip the ones in use.
TEST_F(HookTest, EveryIdTheGameHandsOutComesBack) {
   const struct Case {
      unsigned int saved, other, next;
   } cases[] = {
       {0x7FFFFFFFu, 5u, 0x80000000u},
       {0xFFFFFFFFu, 1u, 2u},
   };
   auto hook = [](unsigned int id) {
      return "<hook type=\"misn\"><parent>1</parent><func>f</func><id>" + std::to_string(id) +
             "</id><stack>land</stack></hook>";
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.saved);
      hook_id = 0;
      loadHooks("<player><hooks>" + hook(c.saved) + hook(c.other) + "</hooks></player>");
      ASSERT_NE(hook_get(c.saved), nullptr);
      ASSERT_NE(hook_get(c.other), nullptr);
      EXPECT_EQ(misnHook(1, "land", "f")->id, c.next);
      loadHooks(saveHooks());
      for (unsigned int id : {c.saved, c.other, c.next})
         EXPECT_NE(hook_get(id), nullptr) << id;
      EXPECT_EQ(warnings().find("invalid id"), std::string::npos);
   }
}

TEST_F(HookTest, CraftedHookSectionsCallNothing) {
   Owner& o = owner(misns, 1);
   // A stored argument `require` would accept: only the refusal warns.
   const char* arg = "__hook_arg[5] = 'utf8'";
   ASSERT_EQ(vlua_dobufenv(o.env, arg, strlen(arg), "=arg"), 0);
   lua_settop(velkL, 0);
   // A function of another script that the owner's table holds (handed over
   // through shared code): it belongs to that script's environment.
   vlua_getenv(owner(events, 2).env, "f");
   ASSERT_TRUE(lua_isfunction(velkL, -1));
   vlua_setenv(o.env, "borrowed");
   struct Case {
      const char* hook;
      const char* warning;
      int kept;
   } cases[] = {
       {"<hook type=\"weird\"><parent>1</parent><func>f</func><id>5</id><stack>land</stack></hook>",
        "Hook of unknown type 'weird' found, skipping.", 0},
       {"<hook><parent>1</parent><func>f</func><id>5</id><stack>kept</stack><colour>red</colour></hook>",
        "Save has unknown hook node 'colour'.", 1},
       {"<hook type=\"misn\"><func>f</func><id>5</id><stack>land</stack></hook>", "Invalid hook.", 0},
       {"<hook type=\"misn\"><parent>1</parent><func>f</func><id>5</id><stack>date</stack>"
        "<resolution>0</resolution></hook>",
        "invalid resolution", 0},
       {"<hook type=\"misn\"><parent>1</parent><func>f</func><id>5</id><stack>date</stack>"
        "<resolution>-7</resolution></hook>",
        "invalid resolution", 0},
       {"<hook type=\"misn\"><parent>1</parent><func>print</func><id>5</id><stack>land</stack></hook>",
        "Hook [land] '5' -> 'print' failed", 1},
       {"<hook type=\"misn\"><parent>1</parent><func>os</func><id>5</id><stack>land</stack></hook>",
        "Hook [land] '5' -> 'os' failed", 1},
       // The environment's setup put it in the owner's table; the script did not define it.
       {"<hook type=\"misn\"><parent>1</parent><func>require</func><id>5</id><stack>land</stack></hook>",
        "Hook [land] '5' -> 'require' failed", 1},
       {"<hook type=\"misn\"><parent>1</parent><func>borrowed</func><id>5</id><stack>land</stack></hook>",
        "Hook [land] '5' -> 'borrowed' failed", 1},
       // Ids past the 32-bit range name no hook the game made.
       {"<hook type=\"misn\"><parent>1</parent><func>f</func><id>4294967296</id><stack>land</stack></hook>",
        "Hook [land] -> 'f' has an invalid id '4294967296', skipping.", 0},
       {"<hook type=\"misn\"><parent>1</parent><func>f</func><id>-1</id><stack>land</stack></hook>",
        "Hook [land] -> 'f' has an invalid id '-1', skipping.", 0},
       {"<hook type=\"event\"><parent>77</parent><func>f</func><id>5</id><stack>land</stack></hook>",
        "Hook [land] '5' -> 'f' failed, event does not exist. Deleting hook.", 1},
       {"<hook type=\"misn\"><parent>99999999999</parent><func>f</func><id>5</id><stack>land</stack></hook>",
        "Invalid hook.", 0},
   };
   for (const Case& c : cases) {
      warnings();
      loadHooks(std::string("<player><hooks>") + c.hook + "</hooks></player>");
      int n = 0;
      for (Hook* h = hook_list; h != nullptr; h = h->next)
         n++;
      EXPECT_EQ(n, c.kept) << c.hook;
      hooks_run("land");
      hook_time_accum = 1000000;
      hook_exclusionEnd(1.);
      std::string w = warnings();
      EXPECT_NE(w.find(c.warning), std::string::npos) << c.hook << "\n" << w;
      EXPECT_TRUE(calls.empty()) << c.hook;
      EXPECT_LE(hook_id, 0x7FFFFFFFu) << c.hook;
   }
}
