// The AI engine: profile loading, tasks, the think step, hits and distress
// calls, and the ai library, with the profiles of tests/data/ai.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <string>

#include "ai.hpp"
#include "damagetype.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vlua_jump.hpp"
#include "pilot_test.hpp"
#include "velk.hpp"
#include "vlua_pilot.hpp"

namespace {

struct AiTest : PilotFixture {
   Ship* hull = nullptr;

   void SetUp() override {
      PilotFixture::SetUp();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/ai", nullptr, 1), 0);
      quit = 0;
      ai_load();
      hull = ship("Hull");
   }
   void TearDown() override {
      pilots_free();
      ai_exit();
      quit = 0;
      PilotFixture::TearDown();
   }
   // A pilot with a profile.
   Pilot* make_ai(const char* ai, int faction, double x = 0., double y = 0., int manual = 0) {
      PilotFlags f;
      flagsOf(f);
      vec2 pos;
      vect_cset(&pos, x, y);
      unsigned int pid = pilot_create(hull, nullptr, faction, ai, 0., &pos, nullptr, f, 0, -1);
      Pilot* p = pilot_get(pid);
      if (manual)
         pilot_setFlag(p, PILOT_MANUAL_CONTROL);
      return p;
   }
   vlua_env env(const char* prof = "test") { return ai_getProfile(prof)->env; }
   // Runs code in the profile's environment; "" or the error.
   std::string run(const std::string& code, const char* prof = "test") {
      lua_settop(velkL, 0);
      std::string err;
      if (vlua_dobufenv(env(prof), code.data(), code.size(), "=t") != 0)
         err = lua_tostring(velkL, -1);
      lua_settop(velkL, 0);
      return err;
   }
   std::string eval(const std::string& e, const char* prof = "test") {
      lua_settop(velkL, 0);
      std::string code = "return tostring(" + e + ")";
      std::string out;
      if (vlua_dobufenv(env(prof), code.data(), code.size(), "=t") != 0)
         out = std::string("ERROR: ") + lua_tostring(velkL, -1);
      else
         out = lua_tostring(velkL, -1);
      lua_settop(velkL, 0);
      return out;
   }
   // The calls logged since the last read.
   std::string log() {
      std::string s = eval("table.concat(log, ',')");
      run("log = {}");
      return s;
   }
   // Sets the test's step on_<name> to code run during the next AI call.
   static void bind_target(Pilot* p, const Pilot* t) { p->target = t->id; }
   void step(const char* name, const std::string& code) { ASSERT_EQ(run(std::string(name) + " = function() " + code + " end"), ""); }
};

TEST_F(AiTest, LoadsProfilesByFileName) {
   // ".lua", other endings and subfolders are skipped; the broken one is dropped.
   std::vector<std::string> names;
   for (int i = 0; i < array_size(profiles); i++)
      names.push_back(profiles[i].name);
   EXPECT_EQ(names, (std::vector<std::string>{"dummy", "nomanual", "test"}));

   std::string w = warnings();
   EXPECT_NE(w.find("Error loading AI file: ai/broken.lua"), std::string::npos) << w;
   EXPECT_NE(w.find("Error loading AI profile 'ai/broken.lua'"), std::string::npos) << w;
   // One warning per load, naming control_manual only.
   auto count = [&](const std::string& what) {
      int n = 0;
      for (size_t at = w.find(what); at != std::string::npos; at = w.find(what, at + 1))
         n++;
      return n;
   };
   EXPECT_GE(count("Error loading AI profile 'ai/broken.lua'"), 1);
   EXPECT_EQ(count("AI Profile 'ai/nomanual.lua' is missing 'control_manual' function!"),
             count("Error loading AI profile 'ai/broken.lua'"));
   EXPECT_EQ(w.find("'control' function"), std::string::npos) << w;
   EXPECT_EQ(w.find("'refuel' function"), std::string::npos) << w;
   const AI_Profile* nm = ai_getProfile("nomanual");
   ASSERT_NE(nm, nullptr);
   EXPECT_EQ(nm->control_manual, -2);
   EXPECT_NE(nm->control, -2);

   // Defaults written through mem at load are in __mem.def.
   EXPECT_EQ(eval("__mem.def.fromdef"), "default");
   // The equipment script ran.
   vlua_getenv(equip_env, "equipped");
   EXPECT_EQ(lua_tonumber(velkL, -1), 0.);
   lua_pop(velkL, 1);
}

TEST_F(AiTest, QuitStopsBeforeTheNextFileButEquipmentLoads) {
   ai_exit();
   ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
   SDL_Event ev{};
   ev.type = SDL_QUIT;
   ASSERT_EQ(SDL_PushEvent(&ev), 1);
   ai_load();
   SDL_QuitSubSystem(SDL_INIT_EVENTS);
   EXPECT_EQ(quit, 1);
   EXPECT_EQ(array_size(profiles), 0);
   vlua_getenv(equip_env, "equip_generic");
   EXPECT_TRUE(lua_isfunction(velkL, -1));
   lua_pop(velkL, 1);
}

TEST_F(AiTest, CreationBindsEquipsHealsAndRunsCreate) {
   Pilot* p = make_ai("test", id("Beta"));
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->ai, ai_getProfile("test"));
   EXPECT_EQ(log(), "create");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_CREATED_AI));
   EXPECT_EQ(aiL_status, AI_STATUS_NORMAL);
   EXPECT_EQ(eval("__mem[" + std::to_string(p->id) + "].fromdef"), "default");
   vlua_getenv(equip_env, "equipped");
   EXPECT_EQ(lua_tonumber(velkL, -1), 1.);
   lua_pop(velkL, 1);

   // An unknown profile: two warnings, "dummy", healed.
   Pilot* q = make_ai("nosuch", id("Beta"));
   std::string w = warnings();
   EXPECT_NE(w.find("AI Profile 'nosuch' not found in AI stack"), std::string::npos) << w;
   EXPECT_NE(w.find("AI Profile 'nosuch' not found, using dummy fallback."), std::string::npos) << w;
   EXPECT_EQ(q->ai, ai_getProfile("dummy"));
   q->armour = 1.;
   ai_pinit(q, "dummy");
   EXPECT_DOUBLE_EQ(q->armour, q->armour_max);

   // A freed pilot's memory goes with it.
   unsigned int pid = p->id;
   pilot_delete(p);
   pilots_update(0.);
   EXPECT_EQ(eval("__mem[" + std::to_string(pid) + "]"), "nil");
}

TEST_F(AiTest, TasksPushPopAndData) {
   Pilot* p = make_ai("test", id("Beta"));
   log();
   // pushtask twice then poptask: the second is done, the first current next time.
   step("on_control", "ai.pushtask('t1', 1) ai.pushtask('t2', 2) ai.poptask() on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(log(), "control,t1:1:1");
   ASSERT_NE(p->task, nullptr);
   EXPECT_EQ(p->task->name, "t1");
   EXPECT_EQ(p->task->next, nullptr); // the done task was removed at the end of the think

   // Data nil versus absent.
   step("on_t1", "ai.pushtask('t2') ai.pushtask('t2', nil) on_t1 = nil");
   p->tcontrol = 1.;
   ai_think(p, 0.);
   EXPECT_NE(p->task->dat, -2);
   EXPECT_EQ(p->task->next->dat, -2);
   log();
   ai_think(p, 0.);
   EXPECT_EQ(log(), "t2:1:nil");
   step("on_t2", "ai.poptask() on_t2 = nil");
   ai_think(p, 0.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "t2:1:nil,t2:0:nil");

   // A subtask without data gets its parent's data; subtaskdata returns nothing.
   step("on_t2", "ai.poptask() on_t2 = nil");
   ai_think(p, 0.); // pops the dataless t2
   log();
   step("on_t1", "ai.pushsubtask('st') on_t1 = nil");
   ai_think(p, 0.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "t1:1:1,st:1:1:0");
   ASSERT_NE(p->task->subtask, nullptr);
}

TEST_F(AiTest, TaskErrors) {
   Pilot* p = make_ai("test", id("Beta"));
   log();
   step("on_control", "local ok, e = pcall(ai.pushsubtask, 't1') err = e on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("err"), "Trying to add subtask 't1' to non-existent task.");
   EXPECT_EQ(p->task, nullptr);
   step("on_control", "local ok, e = pcall(ai.poptask) err = e on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("err"), "Trying to pop task when there are no tasks on the stack.");
   step("on_control", "local ok, e = pcall(ai.pushtask, 'nofunc') err = e on_control = nil");
   ai_think(p, 0.);
   EXPECT_NE(eval("err").find("function expected"), std::string::npos) << eval("err");
   step("on_control", "ai.pushtask('t1') local ok, e = pcall(ai.popsubtask) err = e on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("err"), "Trying to pop subtask when there are no subtasks for the task 't1'.");
   // Subtask popped at once.
   step("on_t1", "ai.pushsubtask('st') ai.popsubtask() n = ai.subtaskname() on_t1 = nil");
   p->tcontrol = 1.;
   ai_think(p, 0.);
   EXPECT_EQ(eval("n"), "nil");
   EXPECT_EQ(p->task->subtask, nullptr);
}

TEST_F(AiTest, ControlRateAndThePlayersPilot) {
   Pilot* p = make_ai("test", id("Beta"));
   log();
   // No control_rate: control every frame; with a task and a rate it waits.
   ai_think(p, 0.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "control,control");
   run("control_rate = 5");
   step("on_control", "ai.pushtask('t1') on_control = nil");
   ai_think(p, 0.);
   EXPECT_DOUBLE_EQ(p->tcontrol, 5.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "control,t1:0:nil,t1:0:nil");
   // An empty task list: control every frame, whatever the timer says.
   ai_freetask(p->task);
   p->task = nullptr;
   ai_think(p, 0.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "control,control");
   run("control_rate = nil");

   // The player's pilot without manual control runs only control_manual: no
   // task, no firing, no distress.
   pilot_setFlag(p, PILOT_PLAYER);
   step("on_manual", "ai.pushtask('t1') ai.shoot() ai.settarget(ai.pilot())");
   p->tcontrol = -1.;
   ai_think(p, 0.);
   EXPECT_EQ(log(), "manual");
   ASSERT_NE(p->task, nullptr);
   EXPECT_EQ(p->task->name, "t1");
   pilot_rmFlag(p, PILOT_PLAYER);
   ai_freetask(p->task);
   p->task = nullptr;
   run("on_manual = nil");

   // Manual control without tasks: control_manual, then the idle hooks each frame.
   pilot_setFlag(p, PILOT_MANUAL_CONTROL);
   hook_runs.clear();
   ai_think(p, 0.);
   ai_think(p, 0.);
   EXPECT_EQ(log(), "manual,manual");
   int idle = 0;
   for (const HookRun& r : hook_runs)
      idle += (r.stack == "pilot:" + std::to_string(PILOT_HOOK_IDLE));
   EXPECT_EQ(idle, 2);
}

TEST_F(AiTest, AttackedWithAStaleAttacker) {
   Pilot* p = make_ai("test", id("Beta"));
   log();
   hook_runs.clear();
   ai_attacked(p, 9999, 5.);
   EXPECT_EQ(log(), "attacked");
   lua_settop(velkL, 0);
   vlua_getenv(env(), "last_attacker");
   EXPECT_EQ(luaL_checkpilot(velkL, -1), 9999u);
   lua_settop(velkL, 0);
   ASSERT_GE(hook_runs.size(), 2u);
   EXPECT_EQ(hook_runs[0].params[1].type, HOOK_PARAM_NIL);
   EXPECT_EQ(hook_runs[1].stack, "attacked");
   // Under manual control the profile is not called.
   pilot_setFlag(p, PILOT_MANUAL_CONTROL);
   ai_attacked(p, 9999, 5.);
   EXPECT_EQ(log(), "");
}

TEST_F(AiTest, DistressCostsStandingOnceAndOnlyWithAWitness) {
   int alpha = id("Alpha"), gamma = id("Gamma");
   Pilot* caller = make_ai("test", alpha);
   // With the player by leadership; an enemy of the caller, so no witness itself.
   Pilot* attacker = make_ai("dummy", gamma, 100., 0.);
   attacker->parent = PLAYER_ID;
   caller->target = attacker->id;
   caller->base_mass = 32.;
   player.p = &pilot; // standing changes need a player
   double before = faction_getPlayer(alpha);

   // No witness: no change, the flag stays clear.
   step("on_control", "ai.distress('help')");
   ai_think(caller, 0.);
   EXPECT_DOUBLE_EQ(faction_getPlayer(alpha), before);
   EXPECT_FALSE(pilot_isFlag(caller, PILOT_DISTRESSED));

   // An enemy hearer is no witness; a neutral one is.
   make_ai("test", gamma, 50., 0.);
   ai_think(caller, 0.);
   EXPECT_DOUBLE_EQ(faction_getPlayer(alpha), before);
   Pilot* witness = make_ai("test", id("Beta"), 50., 0.);
   ASSERT_NE(witness, nullptr);
   log();
   ai_think(caller, 0.);
   EXPECT_EQ(log(), "control,distress,distress");
   EXPECT_NEAR(faction_getPlayer(alpha), before + 1. - std::pow(32., 0.2), 1e-9);
   EXPECT_TRUE(pilot_isFlag(caller, PILOT_DISTRESSED));
   double after = faction_getPlayer(alpha);
   ai_think(caller, 0.);
   EXPECT_DOUBLE_EQ(faction_getPlayer(alpha), after);

   // An attacker outside the player's side never costs standing.
   pilot_rmFlag(caller, PILOT_DISTRESSED);
   Pilot* other = make_ai("dummy", gamma, 100., 0.);
   caller->target = other->id;
   ai_think(caller, 0.);
   EXPECT_DOUBLE_EQ(faction_getPlayer(alpha), after);
   EXPECT_FALSE(pilot_isFlag(caller, PILOT_DISTRESSED));
   player.p = nullptr;
}

// A kill by the player's side costs standing with the victim's faction unless
// the victim's memory holds a true "nofactionhit".
TEST_F(AiTest, KillStandingHonoursNofactionhit) {
   ASSERT_EQ(dtype_load(), 0);
   int alpha = id("Alpha");
   Pilot* shooter = make_ai("dummy", FACTION_PLAYER, 100., 0.);
   player.p = &pilot;
   unsigned int kills = player.ships_destroyed;
   struct Case {
      const char* mem; // Lua value of the key
      bool costs;
   } cases[] = {{"nil", true}, {"false", true}, {"true", false}, {"1", false}};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.mem);
      Pilot* victim = make_ai("test", alpha);
      victim->base_mass = 50.;
      victim->shield = 0.;
      victim->armour = 5.;
      ASSERT_EQ(run("__mem[" + std::to_string(victim->id) + "].nofactionhit = " + c.mem), "");
      double before = faction_getPlayer(alpha);
      Damage d;
      d.type = dtype_get("plain");
      d.damage = 10.;
      pilot_hit(victim, nullptr, shooter->id, &d, 0);
      ASSERT_TRUE(pilot_isFlag(victim, PILOT_DEAD));
      double loss = c.costs ? -std::trunc(2. * (std::pow(50., 0.4) - 1.)) : 0.;
      EXPECT_DOUBLE_EQ(faction_getPlayer(alpha) - before, loss);
   }
   EXPECT_EQ(player.ships_destroyed - kills, 4u); // the kills count all the same
   player = Player{};
   dtype_free();
}

TEST_F(AiTest, NestedEntryKeepsTheOuterPilot) {
   int alpha = id("Alpha");
   Pilot* carrier = make_ai("test", alpha);
   Pilot* attacker = make_ai("dummy", FACTION_PLAYER, 100., 0.);
   make_ai("test", id("Beta"), 50., 0.); // a witness
   carrier->target = attacker->id;
   player.p = &pilot;
   double before = faction_getPlayer(alpha);
   // The carrier's task fires, calls for help and pops itself, then launches a
   // fighter whose create runs nested and does the same for itself.
   step("on_create", "if launching then ai.pushtask('t2') ai.settimer(1, 7) end");
   run("launching = true");
   step("on_control", "on_control = nil ai.pushtask('t1')");
   ai_think(carrier, 0.);
   std::string launch = "ai.shoot(true) ai.distress('help') ai.poptask() "
                        "launched = fighter_launch() mine = ai.pilot():id() on_t1 = nil";
   step("on_t1", launch);
   // The launch: a C call out of Lua that creates a pilot.
   lua_pushcfunction(velkL, [](lua_State* L) -> int {
      PilotFlags f;
      std::memset(f, 0, sizeof(f));
      unsigned int fid = pilot_create(cur_pilot->ship, "Fighter",
                                      cur_pilot->faction, "test", 0., nullptr, nullptr, f, 0, -1);
      lua_pushnumber(L, fid);
      return 1;
   });
   vlua_setenv(env(), "fighter_launch");
   log();
   ai_think(carrier, 0.);
   EXPECT_EQ(eval("mine"), std::to_string(carrier->id));
   Pilot* fighter = pilot_get((unsigned int)std::stoul(eval("launched")));
   ASSERT_NE(fighter, nullptr);
   EXPECT_NE(fighter, carrier);
   // The carrier's own task list was cleaned; the fighter keeps its task.
   EXPECT_EQ(carrier->task, nullptr);
   ASSERT_NE(fighter->task, nullptr);
   EXPECT_EQ(fighter->task->name, "t2");
   EXPECT_DOUBLE_EQ(fighter->timer[1], 7.);
   // The carrier's call for help went out for the carrier.
   EXPECT_TRUE(pilot_isFlag(carrier, PILOT_DISTRESSED));
   EXPECT_FALSE(pilot_isFlag(fighter, PILOT_DISTRESSED));
   EXPECT_LT(faction_getPlayer(alpha), before);
   EXPECT_EQ(cur_pilot, nullptr);
   player.p = nullptr;
}

TEST_F(AiTest, LibraryRefusedOutsideAnAiCall) {
   EXPECT_NE(run("ai.pilot()").find("only be used while the engine runs"), std::string::npos);
   // A profile function kept and called later from elsewhere is refused too.
   EXPECT_NE(run("st()").find("only be used"), std::string::npos) << run("st()");
}

TEST_F(AiTest, MemoryMessagesCreditsTimers) {
   Pilot* p = make_ai("test", id("Beta"));
   Pilot* q = make_ai("test", id("Beta"), 10., 0.);
   log();
   // messages: the first call returns them, the second an empty table.
   lua_pushnumber(velkL, 3);
   pilot_msg(q, p, "hello", -1);
   lua_pop(velkL, 1);
   step("on_control", "local a = ai.messages() local b = ai.messages() na, nb = #a, #b "
                      "kind = a[1][2] on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("na"), "1");
   EXPECT_EQ(eval("nb"), "0");
   EXPECT_EQ(eval("kind"), "hello");

   // setcredits only while created.
   step("on_control", "ai.setcredits(500) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(p->credits, 0);
   step("on_create", "ai.setcredits(700) on_create = nil");
   Pilot* r = make_ai("test", id("Beta"));
   EXPECT_EQ(r->credits, 700);

   // Timers: settimer(0, 0) never times out; settimer(0, 2) after 2 s.
   step("on_control", "ai.settimer(0, 0) on_control = nil");
   ai_think(p, 0.);
   EXPECT_DOUBLE_EQ(p->timer[0], 0.);
   step("on_control", "up = ai.timeup(0) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("up"), "false");
   step("on_control", "ai.settimer(0, 2) on_control = nil");
   ai_think(p, 0.);
   EXPECT_DOUBLE_EQ(p->timer[0], 2.);
   p->timer[0] -= 2.5; // the frame update's count-down past the end
   step("on_control", "up = ai.timeup(0) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("up"), "true");

   // Other indices are refused.
   for (const char* c : {"ai.settimer(2, 1)", "ai.settimer(-1, 1)", "ai.timeup(2)"}) {
      step("on_control", std::string("local ok, e = pcall(function() ") + c + " end) err = e on_control = nil");
      ai_think(p, 0.);
      EXPECT_NE(eval("err").find("Invalid parameter for aiL_"), std::string::npos) << c << " " << eval("err");
   }
}

TEST_F(AiTest, PilotQueries) {
   Pilot* p = make_ai("test", id("Alpha"));
   // Alone: rndpilot gives nothing; with one other pilot always that one.
   step("on_control", "r = ai.rndpilot() on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("r"), "nil");
   Pilot* far = make_ai("dummy", FACTION_PLAYER, 1000., 0.);
   for (int i = 0; i < 20; i++) {
      step("on_control", "r = ai.rndpilot():id() n = ai.nearestpilot() s = ai.getstanding(ai.rndpilot()) on_control = nil");
      ai_think(p, 0.);
      EXPECT_EQ(eval("r"), std::to_string(far->id));
   }
   // nearestpilot ignores a pilot at exactly 1000.
   EXPECT_EQ(eval("n"), "nil");
   // getstanding toward the player's side: the player's standing with cur's faction.
   EXPECT_EQ(std::stod(eval("s")), faction_getPlayer(id("Alpha")));
   Pilot* near = make_ai("dummy", id("Gamma"), 999., 0.);
   step("on_control", "n = ai.nearestpilot():id() s = ai.getstanding(ai.nearestpilot()) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("n"), std::to_string(near->id));
   EXPECT_EQ(eval("s"), "-100");
}

TEST_F(AiTest, Steering) {
   Pilot* p = make_ai("test", id("Beta"));
   auto think = [&](const std::string& code) {
      step("on_control", code + " on_control = nil");
      ai_think(p, 0.);
   };
   // turn is limited to 0 .. 1.
   think("ai.turn(-1)");
   EXPECT_DOUBLE_EQ(p->solid.dir_vel, 0.);
   think("ai.turn(2)");
   EXPECT_DOUBLE_EQ(p->solid.dir_vel, p->turn);

   // face on its own position without compensation: 0, heading untouched.
   p->solid.dir = 1.;
   think("r = ai.face(ai.pilot():pos())");
   EXPECT_EQ(eval("r"), "0");
   EXPECT_DOUBLE_EQ(p->solid.dir_vel, 0.);

   // Compensation on a target flying straight in aims exactly at it.
   p->solid.dir = 0.;
   vect_cset(&p->solid.vel, 30., 40.);
   think("r = ai.face(vec2.new(300, 400), nil, true)");
   EXPECT_NEAR(p->solid.dir_target, std::atan2(400., 300.), 1e-12);

   // careful_face(-1) without enemies: toward heading 0.
   think("r = ai.careful_face(-1)");
   EXPECT_NEAR(p->solid.dir_target, 0., 1e-12);
   think("local ok, e = pcall(ai.careful_face, 0) err = e");
   EXPECT_EQ(eval("err"), "Invalid parameter for aiL_careful_face.");

   // iface on a point behind: 180 at full rate.
   vect_cset(&p->solid.vel, 0., 0.);
   p->solid.dir = 0.;
   think("r = ai.iface(vec2.new(-100, 10))");
   EXPECT_EQ(eval("r"), "180");
   EXPECT_DOUBLE_EQ(p->solid.dir_vel, p->turn);
   think("local ok, e = pcall(ai.iface) err = e");
   EXPECT_EQ(eval("err"), "Too few arguments for aiL_iface.");

   // follow_accurate with an unknown method is the default (relative to p's velocity).
   Pilot* q = make_ai("dummy", id("Beta"), 100., 0.);
   vect_cset(&q->solid.vel, 0., 10.);
   lua_pushpilot(velkL, q->id);
   vlua_setenv(env(), "q");
   think("a = ai.follow_accurate(q, 50, 0, 1, 0, 'nonsense') b = ai.follow_accurate(q, 50, 0, 1, 0)");
   EXPECT_EQ(eval("a:get()"), eval("b:get()"));
   EXPECT_NEAR(std::stod(eval("select(2, a:get())")), 50., 1e-9);

   // minbrakedist at rest is 0.
   think("r = ai.minbrakedist()");
   EXPECT_EQ(eval("r"), "0");

   // stop: 4.9 zeroes the velocity, 5 does nothing.
   vect_cset(&p->solid.vel, 4.9, 0.);
   think("ai.stop()");
   EXPECT_EQ(p->solid.vel.x, 0.);
   vect_cset(&p->solid.vel, 5., 0.);
   think("ai.stop()");
   EXPECT_EQ(p->solid.vel.x, 5.);
}


TEST_F(AiTest, CombatRows) {
   Pilot* p = make_ai("test", id("Alpha"));
   auto think = [&](const std::string& code) {
      step("on_control", "ok, err = pcall(function() " + code + " end) on_control = nil");
      ai_think(p, 0.);
      return eval("ok and 'ok' or err");
   };
   // The step's outputs as the engine sees them before acting on them.
   lua_pushcfunction(velkL, [](lua_State* L) {
      lua_pushnumber(L, pilot_flags);
      lua_pushstring(L, aiL_distressmsg);
      return 2;
   });
   vlua_setenv(env(), "outputs");
   // Firing: both levels in one step; nothing while cooling down.
   EXPECT_EQ(think("ai.shoot(true) ai.shoot() f = outputs()"), "ok");
   EXPECT_EQ(eval("f"), std::to_string(AI_PRIMARY | AI_SECONDARY));
   pilot_setFlag(p, PILOT_COOLDOWN);
   EXPECT_EQ(think("ai.shoot(true) ai.shoot() f = outputs()"), "ok");
   EXPECT_EQ(eval("f"), "0");
   pilot_rmFlag(p, PILOT_COOLDOWN);

   think("ai.combat()");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_COMBAT));
   think("ai.combat(nil)");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COMBAT));

   // Distress with nil still calls, without text; with nothing at all it is refused.
   EXPECT_EQ(think("ai.distress('x') ai.distress(nil) f, m = outputs()"), "ok");
   EXPECT_EQ(eval("f .. '[' .. m .. ']'"), std::to_string(AI_DISTRESS) + "[]");
   EXPECT_NE(think("ai.distress()").find("Invalid parameter for aiL_distress."), std::string::npos);

   struct {
      const char* code;
      const char* err;
   } bad[] = {
      {"ai.getenemy_size(10, 5)", "Invalid Bounds"},
      {"ai.getenemy_size(-1, 5)", "Invalid Bounds"},
      {"ai.getenemy_size(1)", "Too few arguments for aiL_getenemy_size."},
      {"ai.weapset('bogus')", "'bogus' is not a valid weapon set name."},
      {"ai.weapset({})", "Invalid parameter for aiL_weapSet."},
      {"ai.getweaprange(nil, 2)", "Invalid parameter for aiL_getweaprange."},
      {"ai.getweapspeed(0, 5)", "Invalid parameter for aiL_getweapspeed."},
      {"ai.getweapammo(true)", "Invalid parameter for aiL_getweapammo."},
      // Arguments of the wrong kind, or missing, name the binding.
      {"ai.turn('left')", "Invalid parameter for aiL_turn."},
      {"ai.turn()", "Too few arguments for aiL_turn."},
      {"ai.rotate({})", "Invalid parameter for aiL_rotate."},
      {"ai.relsize(5)", "Invalid parameter for aiL_relsize."},
      {"ai.isenemy()", "Too few arguments for aiL_isenemy."},
      {"ai.settarget('x')", "Invalid parameter for aiL_settarget."},
      {"ai.pushtask({})", "Invalid parameter for aiL_pushtask."},
      {"ai.pushtask()", "Too few arguments for aiL_pushtask."},
      {"ai.getenemy_size('a', 5)", "Invalid parameter for aiL_getenemy_size."},
      {"ai.getenemy_heuristic(1, 2, 3)", "Too few arguments for aiL_getenemy_heuristic."},
      {"ai.planetfrompos(3)", "Invalid parameter for aiL_planetfrompos."},
      {"ai.sethyptarget()", "Too few arguments for aiL_sethyptarget."},
      {"ai.sethyptarget(1)", "Invalid parameter for aiL_sethyptarget."},
      {"ai.setasterotarget(0/0, 1)", "Invalid parameter for aiL_setasterotarget."},
      {"ai.getgatherable('far')", "Invalid parameter for aiL_getgatherable."},
   };
   for (const auto& b : bad)
      EXPECT_NE(think(b.code).find(b.err), std::string::npos) << b.code;
   // Set numbers outside the 15 sets are kept within them.
   EXPECT_EQ(think("ai.weapset(99) ai.weapset(-3, false) r = ai.getweaprange(1000)"), "ok");

   // Ranges and speeds: a level alone, or both summed.
   p->active_set = 3;
   p->weapon_sets[3].range[0] = 100.;
   p->weapon_sets[3].range[1] = 50.;
   p->weapon_sets[14].speed[0] = 7.;
   think("r = ai.getweaprange() r0 = ai.getweaprange(nil, 0) s = ai.getweapspeed(99, 0) a = ai.getweapammo()");
   EXPECT_EQ(eval("r .. ' ' .. r0 .. ' ' .. s .. ' ' .. a"), "150 100 7 0");
   EXPECT_EQ(think("r = ai.getweaprange('all_seek', -1)"), "ok");
}

TEST_F(AiTest, EnemiesBySizeAndHostility) {
   Pilot* p = make_ai("test", id("Alpha"));
   Pilot* small = make_ai("dummy", id("Gamma"), 300., 0.);
   Pilot* big = make_ai("dummy", id("Gamma"), 200., 0.);
   make_ai("dummy", id("Beta"), 100., 0.); // not an enemy
   small->solid.mass = 10.;
   big->solid.mass = 500.;
   step("on_control", "a = ai.getenemy_size(0, 100) b = ai.getenemy_size(0, 1000) c = ai.getenemy_size(600, 900) "
                      "h = ai.getenemy_heuristic(0, 0, 0, 1000) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("a:id()"), std::to_string(small->id));
   EXPECT_EQ(eval("b:id()"), std::to_string(big->id)); // the nearer one
   EXPECT_EQ(eval("c"), "nil");
   EXPECT_NE(eval("h"), "nil");
   // A disabled enemy is no candidate.
   pilot_setFlag(big, PILOT_DISABLED);
   step("on_control", "b = ai.getenemy_size(0, 1000) on_control = nil");
   ai_think(p, 0.);
   EXPECT_EQ(eval("b:id()"), std::to_string(small->id));

   // Hostility: only toward the player's side.
   int enemies = player.enemies;
   bind_target(p, small);
   step("on_control", "ai.hostile(ai.pilot():target()) on_control = nil");
   ai_think(p, 0.);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HOSTILE));
   Pilot* ours = make_ai("dummy", FACTION_PLAYER, 50., 0.);
   pilot_setFlag(p, PILOT_FRIENDLY);
   bind_target(p, ours);
   ai_think(p, 0.);
   step("on_control", "ai.hostile(ai.pilot():target()) ai.hostile(ai.pilot():target()) on_control = nil");
   ai_think(p, 0.);
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HOSTILE));
   EXPECT_FALSE(pilot_isFlag(p, PILOT_FRIENDLY));
   EXPECT_EQ(player.enemies, enemies + 1);
   player.enemies = enemies;
}


// A current system made in code: a hidden, an exit-only and a plain jump, a
// port of Alpha and two pickups.
struct AiTravelTest : AiTest {
   StarSystem sys;
   Planet port;
   Gatherable* saved_gatherables = nullptr;

   void SetUp() override {
      AiTest::SetUp();
      sys.name = "Here";
      sys.jumps = array_create<JumpPoint>();
      for (unsigned int flags : {(unsigned int)JP_HIDDEN, (unsigned int)JP_EXITONLY, 0u}) {
         JumpPoint& j = array_grow(&sys.jumps);
         j.from = &sys;
         j.flags = flags;
         j.radius = 100.;
         vect_cset(&j.pos, 1000. * array_size(sys.jumps), 0.);
      }
      port.name = "Port";
      port.faction = id("Alpha");
      port.radius = 200.;
      port.services = PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND;
      vect_cset(&port.pos, 0., 0.);
      sys.planets = array_create<Planet*>();
      array_push_back(&sys.planets, &port);
      cur_system = &sys;
      saved_gatherables = gatherable_stack;
      gatherable_stack = array_create<Gatherable>();
      for (double x : {5000., 90000.}) {
         Gatherable& g = array_grow(&gatherable_stack);
         vect_cset(&g.pos, x, 0.);
         vect_cset(&g.vel, 1., 2.);
      }
   }
   void TearDown() override {
      cur_system = nullptr;
      array_free(sys.jumps);
      array_free(sys.planets);
      array_free(gatherable_stack);
      gatherable_stack = saved_gatherables;
      AiTest::TearDown();
   }
   // Runs code as p's AI; "ok" or the error.
   std::string as(Pilot* p, const std::string& code) {
      step("on_control", "ok, err = pcall(function() " + code + " end) on_control = nil");
      ai_think(p, 0.);
      return eval("ok and 'ok' or err");
   }
};

TEST_F(AiTravelTest, JumpsSkipHiddenAndExitOnlyAndHyperspaceChecks) {
   Pilot* p = make_ai("test", id("Alpha"));
   p->nav_hyperspace = -1;
   for (int i = 0; i < 10; i++) {
      ASSERT_EQ(as(p, "n = ai.nearhyptarget() r = ai.rndhyptarget()"), "ok");
      for (const char* g : {"n", "r"}) {
         vlua_getenv(env(), g);
         ASSERT_TRUE(lua_isjump(velkL, -1)) << g;
         lua_pop(velkL, 1);
      }
   }
   EXPECT_EQ(p->nav_hyperspace, -1); // nearhyptarget only names it
   sys.jumps[2].flags = JP_HIDDEN;
   ASSERT_EQ(as(p, "n = ai.nearhyptarget() r = ai.rndhyptarget()"), "ok");
   EXPECT_EQ(eval("tostring(n) .. tostring(r)"), "nilnil");

   // hyperspace: nojump before fuel, fuel before distance.
   pilot_setFlag(p, PILOT_NOJUMP);
   p->fuel = 0.;
   p->fuel_consumption = 100.;
   as(p, "h = ai.hyperspace()");
   EXPECT_EQ(eval("h"), "-2");
   pilot_rmFlag(p, PILOT_NOJUMP);
   as(p, "h = ai.hyperspace()");
   EXPECT_EQ(eval("h"), "-3");
   p->fuel = 100.;
   as(p, "h = ai.hyperspace()");
   EXPECT_EQ(eval("h"), "-1");
   // Exactly on the scaled radius counts as inside.
   p->nav_hyperspace = 2;
   p->stats.jump_distance = 1.5;
   vect_cset(&p->solid.pos, 3000. - 150., 0.);
   as(p, "h = ai.hyperspace()");
   EXPECT_EQ(eval("h"), "nil");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HYP_PREP));
   // The frame update carries it out: braking, turning, charging, gone.
   unsigned int pid = p->id;
   for (int i = 0; i < 30 * 30 && pilot_get(pid) != nullptr; i++)
      pilots_update(1. / 30.);
   EXPECT_EQ(pilot_get(pid), nullptr);

   // A local jump is refused while disabled, changing nothing.
   Pilot* q = make_ai("test", id("Alpha"));
   q->fuel = 1000.;
   pilot_setFlag(q, PILOT_DISABLED);
   as(q, "l = ai.localjump()");
   EXPECT_EQ(eval("l"), "0");
   EXPECT_FALSE(pilot_isFlag(q, PILOT_LOCALJUMP));
   pilot_rmFlag(q, PILOT_DISABLED);
   as(q, "l = ai.localjump()");
   EXPECT_EQ(eval("l"), "1");
   EXPECT_TRUE(pilot_isFlag(q, PILOT_HYPERSPACE));
   EXPECT_GE(q->ptimer, 3.75);
   EXPECT_LE(q->ptimer, 5.);
}

TEST_F(AiTravelTest, PlanetsAndLanding) {
   Pilot* p = make_ai("test", id("Alpha"));
   p->nav_planet = -1;
   EXPECT_NE(as(p, "ai.land()").find("Pilot '"), std::string::npos); // no target: an error
   EXPECT_EQ(as(p, "c = ai.canLand() n = ai.landplanet()"), "ok");
   EXPECT_EQ(eval("c"), "false");
   EXPECT_EQ(p->nav_planet, 0);
   struct {
      double speed;
      const char* landed;
   } cases[] = {{25.01, "false"}, {25., "true"}};
   for (const auto& c : cases) {
      vect_cset(&p->solid.vel, c.speed, 0.);
      as(p, "l = ai.land()");
      EXPECT_EQ(eval("l"), c.landed) << c.speed;
   }
   EXPECT_TRUE(pilot_isFlag(p, PILOT_LANDING));
   EXPECT_DOUBLE_EQ(p->ptimer, 2. * hull->time_mod);
   // An enemy of the port finds none to land on or to head for.
   Pilot* e = make_ai("test", id("Gamma"));
   as(e, "n = ai.nearestplanet() l = ai.landplanet() f = ai.planetfrompos(vec2.new(0, 0))");
   EXPECT_EQ(eval("tostring(n) .. tostring(l) .. tostring(f)"), "nilnilnil");
   EXPECT_NE(as(e, "ai.planetfrompos(3)").find("Invalid parameter for aiL_planetfrompos."), std::string::npos);
}

TEST_F(AiTravelTest, GatherablesAsteroidsBoardingAndRefuelling) {
   Pilot* p = make_ai("test", id("Alpha"));
   as(p, "a = ai.getgatherable() b = ai.getgatherable(1000) c = ai.gatherablepos(-1) d = ai.gatherablepos(2) "
         "e, f = ai.gatherablepos(1)");
   EXPECT_EQ(eval("a"), "0");
   EXPECT_EQ(eval("b"), "nil");
   EXPECT_EQ(eval("tostring(c) .. tostring(d)"), "nilnil");
   EXPECT_EQ(eval("select(1, e:get()) .. ' ' .. select(2, f:get())"), "90000 2");
   EXPECT_NE(as(p, "ai.setasterotarget(0, 0)").find("Invalid parameter for aiL_setasterotarget."),
             std::string::npos);

   // Boarding: canboard wants a disabled ship not boarded yet; board itself
   // only wants it disabled, near and slow.
   Pilot* t = make_ai("dummy", id("Gamma"));
   p->target = t->id;
   as(p, "b = ai.board()");
   EXPECT_EQ(eval("b"), "false");
   pilot_setFlag(t, PILOT_DISABLED);
   pilot_setFlag(t, PILOT_BOARDED);
   vect_cset(&t->solid.vel, 10., 0.);
   as(p, "c = ai.canboard(ai.pilot():target()) b = ai.board()");
   EXPECT_EQ(eval("c"), "false");
   EXPECT_EQ(eval("b"), "true");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_BOARDING));
   EXPECT_EQ(p->solid.vel.x, 10.);
   EXPECT_DOUBLE_EQ(p->ptimer, 3.);

   // Refuelling without a target clears the request; a failed test leaves it.
   Pilot* r = make_ai("test", id("Alpha"));
   pilot_setFlag(r, PILOT_REFUELING);
   r->target = t->id;
   vect_cset(&r->solid.pos, 5000., 0.);
   as(r, "x = ai.refuel()");
   EXPECT_EQ(eval("x"), "false");
   EXPECT_TRUE(pilot_isFlag(r, PILOT_REFUELING));
   r->target = 0;
   as(r, "x = ai.refuel()");
   EXPECT_FALSE(pilot_isFlag(r, PILOT_REFUELING));
}


// weapset on a toggle set: pressed only to switch something on, or, with false,
// only when everything is on.
TEST_F(AiTest, WeapsetOnAToggleSet) {
   Outfit* mod = outfit("Boost", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_WEAPON);
   mod->u.mod.active = 1;
   mod->u.mod.duration = 5.;
   mod->group = 3;
   Ship* s = ship("Booster");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, mod);
   PilotFlags f;
   flagsOf(f);
   Pilot* p = pilot_get(pilot_create(s, nullptr, id("Alpha"), "test", 0., nullptr, nullptr, f, 0, -1));
   ASSERT_NE(p, nullptr);
   ASSERT_EQ(p->weapon_sets[3].type, WEAPSET_TYPE_ACTIVE);
   ASSERT_EQ(array_size(p->weapon_sets[3].slots), 1);
   PilotOutfitSlot* o = p->outfits[0];
   auto think = [&](const std::string& code) {
      step("on_control", code + " on_control = nil");
      ai_think(p, 0.);
   };
   think("ai.weapset(3, false)"); // something is off: nothing
   EXPECT_EQ(o->state, PILOT_OUTFIT_OFF);
   think("ai.weapset(3)");
   EXPECT_EQ(o->state, PILOT_OUTFIT_ON);
   think("ai.weapset(3)"); // all on: nothing
   think("ai.weapset(3, true)");
   EXPECT_EQ(o->state, PILOT_OUTFIT_ON);
   think("ai.weapset(3, false)");
   EXPECT_NE(o->state, PILOT_OUTFIT_ON);
}

} // namespace
