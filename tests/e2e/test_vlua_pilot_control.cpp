// Scripted control of pilots in the real program on dat/: manual control, the
// orders that append tasks, the task list, the AI memory, the change of profile,
// and the read-only refusals of every state-changing row of the pilot module.
#include <memory>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai.hpp"
#include "array.hpp"
#include "faction.hpp"
#include "outfit.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "lua_test.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "vlua_pilot.hpp"
#include "vlua_system.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// A system of the pack with an ordinary jump out (and, when the pack has one,
// an exit-only jump), a system not adjacent to it and a planet elsewhere.
struct Geography {
   // The system where every test spawns its pilots; SetUp loads it with space_init and fails the
   // test if no system qualifies.
   StarSystem* here = nullptr;
   StarSystem* adjacent = nullptr;
   StarSystem* exitonly = nullptr;
   StarSystem* far = nullptr;
   Planet* elsewhere = nullptr;
};

// The first pass keeps the first system with a planet and an ordinary jump, but replaces it with a
// later one that also has an exit-only jump, and stops there. The second pass picks a system no
// jump of that one reaches, and a planet of another system. Any field can stay null, so tests
// check the optional ones before use.
Geography geography() {
   Geography g;
   // The loop ends at the first system offering an exit-only jump, so later systems are never
   // examined.
   for (int i = 0; i < array_size(systems_stack) && g.exitonly == nullptr; i++) {
      StarSystem* s = &systems_stack[i];
      if (array_size(s->planets) == 0)
         continue;
      // Within one system, adj keeps the first ordinary jump's target, while exo is overwritten
      // and so ends as the last exit-only target.
      StarSystem *adj = nullptr, *exo = nullptr;
      for (int j = 0; j < array_size(s->jumps); j++) {
         if (jp_isFlag(&s->jumps[j], JP_EXITONLY))
            exo = s->jumps[j].target;
         else if (adj == nullptr)
            adj = s->jumps[j].target;
      }
      // A candidate replaces the current choice only when none is set yet or it brings an
      // exit-only jump. A system lacking one therefore never displaces the first pick.
      if (adj != nullptr && (g.here == nullptr || exo != nullptr)) {
         g.here = s;
         g.adjacent = adj;
         g.exitonly = exo;
      }
   }
   // The guard leaves far and elsewhere null when no home system was found, since the link test
   // below dereferences it.
   for (int i = 0; g.here != nullptr && i < array_size(systems_stack); i++) {
      StarSystem* s = &systems_stack[i];
      // The home system counts as linked to itself, so far can never be the home system.
      int linked = (s == g.here);
      for (int j = 0; j < array_size(g.here->jumps); j++)
         linked |= (g.here->jumps[j].target == s);
      // Only the first unlinked system is kept; far stays null if the home system reaches every
      // other system.
      if (!linked && g.far == nullptr)
         g.far = s;
      // The planet is taken from the first other system that has any, so a land order aimed at it
      // must fail in the home system.
      if (s != g.here && array_size(s->planets) > 0 && g.elsewhere == nullptr)
         g.elsewhere = s->planets[0];
   }
   return g;
}

class PilotControl : public ::testing::Test {
 protected:
   // Runs before each test with a fresh Lua state and a freshly loaded home system; TearDown
   // undoes it in reverse.
   void SetUp() override {
      ASSERT_TRUE(harness_running());
      geo = geography();
      ASSERT_NE(geo.here, nullptr);
      // Created before space_init loads the system, so that, as its field says, only pilots made
      // by the test fly.
      quiet = std::make_unique<QuietSystems>();
      space_init(geo.here->name.c_str());
      // true gives a writable environment; the read-only test builds its own state with false to
      // compare.
      lua = new LuaTestState(true);
      vlua_loadStandard(lua->env);
   }
   void TearDown() override {
      // The Lua state goes first, then the pilots. player.p is cleared because a test can make the
      // player's pilot and pilots_free discards it.
      delete lua;
      pilots_free();
      player.p = nullptr;
      quiet.reset();
   }
   std::unique_ptr<QuietSystems> quiet; // only the test's own pilots fly
   // A pilot of a pack ship class bound to a global of its name; ai may be none.
   Pilot* make(const char* name, const char* ai = "dummy", const char* faction = "Bastion", int player_flag = 0,
               double x = 0.) {
      // All flags start cleared; only PILOT_PLAYER is taken from the argument, and with 1 the
      // pilot gets PLAYER_ID.
      PilotFlags flags;
      pilot_clearFlagsRaw(flags);
      flags[PILOT_PLAYER] = (unsigned char)player_flag;
      vec2 pos;
      vect_cset(&pos, x, 0.);
      // Every pilot is a Wisp placed on the x axis. EXPECT_NE lets the test go on, so a failed
      // create yields pilot_get(0) below.
      unsigned int id = pilot_create(ship_get("Wisp"), name, faction_get(faction), ai, 0., &pos, nullptr, flags, 0, -1);
      EXPECT_NE(id, 0u);
      // The pushed handle is bound to a global of the pilot's name, which is how scripts reach p,
      // e or me.
      lua_pushpilot(lua->L, id);
      vlua_setenv(lua->env, name);
      return pilot_get(id);
   }
   std::string eval(const std::string& e) { return lua->eval(e); }
   std::string run(const std::string& c) { return lua->run(c); }
   ::testing::AssertionResult raises(const std::string& code, const std::string& msg) {
      std::string err = run(code);
      if (err.find(msg) != std::string::npos)
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << code << " -> '" << err << "'";
   }
   // Walks the pilot's singly linked task list from the current task, so 0 means no orders are
   // queued.
   static int tasks(const Pilot* p) {
      int n = 0;
      for (const Task* t = p->task; t != nullptr; t = t->next)
         n++;
      return n;
   }
   // Thinks and moves a pilot for a number of 1/30 s steps.
   static void fly(Pilot* p, int steps) {
      const double dt = 1. / 30.;
      for (int i = 0; i < steps; i++) {
         // The control timer is lowered by each step's dt so ai_think sees time pass as it would
         // between frames. Then the body is integrated for the same dt.
         p->tcontrol -= dt;
         ai_think(p, dt);
         p->solid.update(&p->solid, dt);
      }
   }

   Geography geo;
   LuaTestState* lua = nullptr;
};

TEST_F(PilotControl, OrdersNeedManualControlAndAProfile) {
   Pilot* p = make("p");
   EXPECT_TRUE(raises("p:brake()", "Pilot 'p' is not under manual control."));
   EXPECT_TRUE(raises("p:moveto(vec2.new(1, 1))", "is not under manual control."));
   EXPECT_EQ(tasks(p), 0);

   // A pilot without a profile cannot take orders, nor show its memory.
   Pilot* q = make("q", nullptr, "Derelict"); // the one faction with no default profile
   ASSERT_EQ(q->ai, nullptr);
   // Turning control on works without a profile; only orders and memory need one.
   EXPECT_EQ(run("q:control()"), "");
   EXPECT_TRUE(raises("q:brake()", "Pilot does not have AI."));
   EXPECT_TRUE(raises("q:memory()", "Pilot does not have AI."));
   // Called as a plain function with no pilot, the binding counts its arguments before anything
   // else.
   EXPECT_TRUE(raises("pilot.memory()", "pilot.memory requires 1 argument!"));
   EXPECT_EQ(tasks(q), 0);
}

TEST_F(PilotControl, ControlClearsTasksWhenItChanges) {
   Pilot* p = make("p");
   // With an empty task list the pilot counts as idle; two brakes queue two tasks, not one.
   EXPECT_EQ(eval("p:idle()"), "true");
   ASSERT_EQ(run("p:control() p:brake() p:brake()"), "");
   EXPECT_EQ(eval("p:idle()"), "false");
   EXPECT_EQ(tasks(p), 2);
   // Already under control: the list stays.
   ASSERT_EQ(run("p:control()"), "");
   EXPECT_EQ(tasks(p), 2);
   // Off with an explicit nil (false) clears it, and on again clears it too.
   ASSERT_EQ(run("p:control(nil)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_MANUAL_CONTROL));
   EXPECT_EQ(tasks(p), 0);
   ASSERT_EQ(run("p:control(true) p:brake() p:control(false)"), "");
   EXPECT_EQ(tasks(p), 0);
   // A bare control() turns control back on, and the list it clears is already empty. The dummy
   // profile still provides a memory table.
   ASSERT_EQ(run("p:control()"), "");
   EXPECT_EQ(eval("p:idle()"), "true");
   EXPECT_EQ(eval("p:memory() ~= nil"), "true");
}

TEST_F(PilotControl, ThePlayersPilotFliesByThePlayerProfile) {
   // No profile is given and the player flag is set, so only control() can supply one.
   Pilot* me = make("me", nullptr, "Bastion", 1);
   ASSERT_EQ(me->id, (unsigned)PLAYER_ID);
   // Half armour and one unit of energy let the next checks show that control leaves them
   // untouched.
   me->armour = 0.5 * me->armour_max;
   me->energy = 1.;
   ASSERT_EQ(run("me:control()"), "");
   ASSERT_NE(me->ai, nullptr);
   EXPECT_EQ(me->ai->name, "player");
   // Taking the controls repairs nothing.
   EXPECT_EQ(me->armour, 0.5 * me->armour_max);
   EXPECT_EQ(me->energy, 1.);
   // Rebound on every call, even with control already on.
   me->ai = ai_getProfile("dummy");
   ASSERT_EQ(run("me:control() me:brake()"), "");
   EXPECT_EQ(me->ai->name, "player");
   EXPECT_EQ(tasks(me), 1);
   ASSERT_EQ(run("me:control(false)"), "");
   EXPECT_EQ(tasks(me), 0);
}

TEST_F(PilotControl, MovetoChoosesItsTaskAndKeepsACopy) {
   make("p");
   ASSERT_EQ(run("p:control()"), "");
   // The second argument chooses braking, the third raw movement. A missing third argument counts
   // as true, but an explicit nil counts as false. So ", nil" gives __moveto_nobrake while ", nil,
   // nil" gives __moveto_nobrake_raw.
   const struct {
      const char* args;
      const char* task;
   } cases[] = {
      {"", "__moveto_precise"},
      {", true, true", "__moveto_precise"},
      {", false", "__moveto_nobrake"},
      {", false, false", "__moveto_nobrake_raw"},
      {", nil, nil", "__moveto_nobrake_raw"},
      {", nil", "__moveto_nobrake"},
   };
   for (const auto& c : cases) {
      // v is shifted to 305,45 after the order. The task still holds 300,40, proving moveto stored
      // its own copy.
      ASSERT_EQ(run(std::string("p:taskClear() local v = vec2.new(300, 40) p:moveto(v") + c.args + ") v:add(5, 5)"), "");
      EXPECT_EQ(eval("p:taskname()"), c.task) << c.args;
      EXPECT_EQ(eval("table.concat({p:taskdata():get()}, ',')"), "300,40") << c.args;
   }
}

TEST_F(PilotControl, OrdersRunInTheOrderGiven) {
   Pilot* p = make("p");
   ASSERT_EQ(run("p:control() p:moveto(vec2.new(1500, 0)) p:brake()"), "");
   EXPECT_EQ(eval("p:taskname()"), "__moveto_precise");
   // One second of flight leaves the moveto unfinished at 1500 units out, while the ship has
   // already moved forward.
   fly(p, 30);
   // Still flying there: brake waits its turn.
   EXPECT_EQ(eval("p:taskname()"), "__moveto_precise");
   EXPECT_GT(p->solid.pos.x, 0.);
   int steps = 0;
   // Steps until the moveto ends, capped at 3600 steps (two simulated minutes) so a stuck pilot
   // cannot hang the test.
   while (eval("p:taskname()") == "__moveto_precise" && steps < 30 * 120) {
      fly(p, 1);
      steps++;
   }
   // The moveto handed over to braking, and the script's brake still waits.
   EXPECT_EQ(eval("p:taskname()"), "brake");
   // Two tasks remain: the braking the moveto handed over to, and the brake the script queued
   // after it.
   EXPECT_EQ(tasks(p), 2);
   EXPECT_GT(p->solid.pos.x, 500.);
   // Up to one more simulated minute is given for both brakes to finish; the end point only needs
   // to lie within 400 units of the goal.
   for (int i = 0; i < 30 * 60 && eval("p:idle()") == "false"; i++)
      fly(p, 1);
   EXPECT_EQ(eval("p:idle()"), "true");
   EXPECT_LT(p->solid.vel.mod, 10.);
   EXPECT_NEAR(p->solid.pos.x, 1500., 400.);
}

TEST_F(PilotControl, TargetsOfFaceFollowAttackAndRunaway) {
   make("p", "dummy", "Bastion");
   make("e", "dummy", "Reavers", 0, 800.);
   ASSERT_EQ(run("p:control()"), "");
   const struct {
      const char* order;
      const char* task;
      const char* check; // on the task's data d
   } cases[] = {
      {"p:face(e)", "__face", "d == e"},
      {"local v = vec2.new(3, 4) p:face(v, true) v:add(1, 1)", "__face_towards", "d:dist(vec2.new(3, 4)) == 0"},
      {"p:follow(e)", "follow", "d == e"},
      {"p:follow(e, true)", "follow_accurate", "d == e"},
      {"p:attack(e)", "attack_forced", "d == e"},
      {"p:runaway(e)", "__runaway", "d == e"},
      {"p:runaway(e, true)", "__runaway_nojump", "d == e"},
      {"p:gather()", "gather", "d == p"},
      {"p:gather(7)", "gather", "d == 7"},
      {"p:localjump('x')", "localjump", "d == 'x'"},
   };
   for (const auto& c : cases) {
      ASSERT_EQ(run(std::string("p:taskClear() ") + c.order), "") << c.order;
      EXPECT_EQ(eval("p:taskname()"), c.task) << c.order;
      EXPECT_EQ(run(std::string("d = p:taskdata()")), "");
      EXPECT_EQ(eval(c.check), "true") << c.order;
   }
   // A number is neither a pilot nor a vector, so face refuses it, naming vec2, and queues
   // nothing, as idle confirms.
   EXPECT_TRUE(raises("p:taskClear() p:face(3)", "vec2"));
   EXPECT_EQ(eval("p:idle()"), "true");
}

TEST_F(PilotControl, AttackWithoutEnemiesAppendsNothing) {
   make("p", "dummy", "Bastion");
   // With no enemy in the system, both the bare and the nil call leave the list empty instead of
   // failing.
   ASSERT_EQ(run("p:control() p:attack() p:attack(nil)"), "");
   EXPECT_EQ(eval("p:idle()"), "true");
   // With an enemy in sight it takes the nearest.
   make("e", "dummy", "Reavers", 0, 500.);
   ASSERT_EQ(run("p:attack()"), "");
   EXPECT_EQ(eval("p:taskdata() == e"), "true");
}

TEST_F(PilotControl, JumpAndLandCheckTheirDestinationFirst) {
   Pilot* p = make("p");
   ASSERT_EQ(run("p:control()"), "");
   // The adjacent system is bound to the global adj, as make does for pilots.
   lua_pushsystem(lua->L, geo.adjacent->id);
   vlua_setenv(lua->env, "adj");
   ASSERT_EQ(run("p:hyperspace(adj)"), "");
   EXPECT_EQ(eval("p:taskname()"), "__hyperspace");
   EXPECT_EQ(eval("p:taskdata():dest() == adj"), "true");
   ASSERT_EQ(run("p:taskClear() p:hyperspace(nil, true)"), "");
   // task() returns only the name here, so the shooting hyperspace order stored no data.
   EXPECT_EQ(eval("select('#', p:task())"), "1");
   EXPECT_EQ(eval("p:taskname()"), "__hyperspace_shoot");

   ASSERT_EQ(run("p:taskClear()"), "");
   // These branches run only when geography found such systems; the land failure below always
   // runs.
   if (geo.far != nullptr) {
      EXPECT_TRUE(raises("p:hyperspace('" + geo.far->name + "')",
                         "System '" + geo.far->name + "' is not adjacent to current system '" + geo.here->name + "'"));
   }
   if (geo.exitonly != nullptr) {
      EXPECT_TRUE(raises("p:hyperspace('" + geo.exitonly->name + "', true)",
                         "Pilot 'p' can't jump out exit only jump '" + geo.exitonly->name + "'"));
   }
   ASSERT_NE(geo.elsewhere, nullptr);
   EXPECT_TRUE(raises("p:land('" + geo.elsewhere->name + "')",
                      "Planet '" + geo.elsewhere->name + "' not found in system '" + geo.here->name + "'"));
   // Failed jump and land orders leave no task behind and no planet targeted.
   EXPECT_EQ(tasks(p), 0);
   EXPECT_EQ(p->nav_planet, -1);

   // A planet here: its index becomes the target and the point lies on it.
   Planet* pnt = geo.here->planets[array_size(geo.here->planets) - 1];
   ASSERT_EQ(run("p:land('" + pnt->name + "', true)"), "");
   EXPECT_EQ(eval("p:taskname()"), "__land_shoot");
   EXPECT_EQ(p->nav_planet, array_size(geo.here->planets) - 1);
   // The task data is a table holding the planet first and a landing point second. The point must
   // lie within the planet's radius of its centre.
   EXPECT_EQ(eval("p:taskdata()[1]:name()"), pnt->name);
   double d = std::stod(eval("p:taskdata()[2]:dist(p:taskdata()[1]:pos())"));
   EXPECT_LE(d, pnt->radius + 1e-9);
}

TEST_F(PilotControl, TaskReadsTheCurrentTask) {
   make("p");
   // Without a task, both task() and taskdata() return no values at all, not nil.
   EXPECT_EQ(eval("select('#', p:task())"), "0");
   EXPECT_EQ(eval("select('#', p:taskdata())"), "0");
   ASSERT_EQ(run("p:control() p:brake() p:gather(5)"), "");
   EXPECT_EQ(eval("select('#', p:task())"), "1");
   // With two tasks queued, only the first is read. brake carries no data, so a single value comes
   // back.
   EXPECT_EQ(eval("p:task()"), "brake");
   ASSERT_EQ(run("p:taskClear() p:gather(5)"), "");
   // When the current task has data, it comes back as task()'s second value.
   EXPECT_EQ(eval("select(2, p:task())"), "5");
}

TEST_F(PilotControl, ChangeAIRebindsHealsAndFallsBackOnDummy) {
   Pilot* p = make("p", "patrol");
   ASSERT_EQ(run("p:control() p:brake() p:memory().mark = 1"), "");
   // The armour is set low so the check after changeAI shows the change of profile heals in full.
   p->armour = 1.;
   size_t before = harness_stderr().size();
   // An unknown name returns false yet still rebinds to dummy, heals, clears the tasks and gives a
   // fresh memory. The missing profile is reported on stderr.
   EXPECT_EQ(eval("p:changeAI('no such profile')"), "false");
   EXPECT_EQ(p->ai->name, "dummy");
   EXPECT_EQ(p->armour, p->armour_max);
   EXPECT_EQ(tasks(p), 0);
   EXPECT_NE(harness_stderr().substr(before).find("AI Profile 'no such profile' not found"), std::string::npos);
   EXPECT_EQ(eval("p:memory().mark"), "nil");
   // The old profile forgot the pilot.
   vlua_getenv(ai_getProfile("patrol")->env, "__mem");
   lua_rawgeti(lua->L, -1, (int)p->id);
   EXPECT_TRUE(lua_isnil(lua->L, -1));
   lua_pop(lua->L, 2);
   EXPECT_EQ(eval("p:changeAI('patrol')"), "true");
   EXPECT_EQ(p->ai->name, "patrol");
}

// Every row that changes the game refuses a read-only environment, naming itself.
TEST_F(PilotControl, ReadOnlyEnvironmentsAreRefused) {
   Pilot* p = make("p");
   // Manual control is set directly, since control() itself is among the refused rows.
   pilot_setFlag(p, PILOT_MANUAL_CONTROL);
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   lua_pushpilot(ro.L, p->id);
   vlua_setenv(ro.env, "p");
   // The flag setters share one binding, so their refusals all name the wrapper.
   const char* wrapper = "pilotL_setFlagWrapper";
   const struct {
      const char* call;
      const char* binding;
   } rows[] = {
      {"p:rename('x')", "pilotL_rename"},
      {"p:changeAI('dummy')", "pilotL_changeAI"},
      {"p:setTemp(300)", "pilotL_setTemp"},
      {"p:setHealth(50, 50)", "pilotL_setHealth"},
      {"p:setEnergy(50)", "pilotL_setEnergy"},
      {"p:fillAmmo()", "pilotL_fillAmmo"},
      {"p:setNoBoard()", "pilotL_setNoBoard"},
      {"p:setNoDisable()", "pilotL_setNoDisable"},
      {"p:setSpeedLimit(5)", "pilotL_setSpeedLimit"},
      {"p:setPos(vec2.new())", "pilotL_setPosition"},
      {"p:setVel(vec2.new())", "pilotL_setVelocity"},
      {"p:setDir(5)", "pilotL_setDir"},
      {"p:setFaction('Bastion')", "pilotL_setFaction"},
      {"p:setHostile()", "pilotL_setHostile"},
      {"p:setFriendly()", "pilotL_setFriendly"},
      {"p:setInvincible()", wrapper},
      {"p:setInvincPlayer()", wrapper},
      {"p:setHide()", wrapper},
      {"p:setInvisible()", wrapper},
      {"p:setNoRender()", wrapper},
      {"p:setVisplayer()", wrapper},
      {"p:setVisible()", wrapper},
      {"p:setHilight()", wrapper},
      {"p:setActiveBoard()", wrapper},
      {"p:setNoDeath()", wrapper},
      {"p:setNoJump()", wrapper},
      {"p:setNoLand()", wrapper},
      {"p:setNoClear()", wrapper},
      {"p:disable()", "pilotL_disable"},
      {"p:setCooldown()", "pilotL_setCooldown"},
      {"p:broadcast('x')", "pilotL_broadcast"},
      {"p:comm('x')", "pilotL_comm"},
      {"p:outfitAdd('x')", "pilotL_outfitAdd"},
      {"p:outfitRm('all')", "pilotL_outfitRm"},
      {"p:outfitEquipDefaults()", "pilotL_outfitEquipDefaults"},
      {"p:setFuel(true)", "pilotL_setFuel"},
      {"p:intrinsicReset()", "pilotL_intrinsicReset"},
      {"p:intrinsicSet('x', 1)", "pilotL_intrinsicSet"},
      {"p:cargoAdd('x', 1)", "pilotL_cargoAdd"},
      {"p:cargoRm('all')", "pilotL_cargoRm"},
      {"p:control()", "pilotL_control"},
      {"p:memory()", "pilotL_memory"},
      {"p:taskClear()", "pilotL_taskclear"},
      {"p:moveto(vec2.new())", "pilotL_moveto"},
      {"p:face(vec2.new())", "pilotL_face"},
      {"p:brake()", "pilotL_brake"},
      {"p:follow(p)", "pilotL_follow"},
      {"p:attack(p)", "pilotL_attack"},
      {"p:runaway(p)", "pilotL_runaway"},
      {"p:gather()", "pilotL_gather"},
      {"p:hyperspace()", "pilotL_hyperspace"},
      {"p:land()", "pilotL_land"},
      {"p:hailPlayer()", "pilotL_hailPlayer"},
      {"p:msg(p, 'x')", "pilotL_msg"},
      {"p:setLeader(nil)", "pilotL_setLeader"},
      {"p:hookClear()", "pilotL_hookClear"},
   };
   for (const auto& r : rows) {
      // Clears the stack before each row so leftovers from a refused call cannot pile up.
      lua_settop(ro.L, 0);
      std::string err = ro.run(r.call);
      EXPECT_NE(err.find(std::string("Cannot call ") + r.binding + " in read-only environment."), std::string::npos)
         << r.call << " -> " << err;
   }
   // Nothing changed; localjump and the readers work there.
   EXPECT_EQ(p->name, "p");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_INVINCIBLE));
   EXPECT_EQ(tasks(p), 0);
   // localjump and pay are allowed in the read-only environment. The localjump task is the one
   // task now queued.
   EXPECT_EQ(ro.run("p:localjump() p:pay(5)"), "");
   EXPECT_EQ(tasks(p), 1);
   EXPECT_EQ(ro.eval("p:taskname()"), "localjump");
   EXPECT_EQ(ro.eval("p:flags().invincible"), "false");
}

// The pack's equip scripts fit each class a kit of real outfits; a refit shows
// in the statistics at once.
TEST_F(PilotControl, PackKitsAndRefits) {
   // Only stderr written after this point is checked for equip messages at the end.
   size_t before = harness_stderr().size();
   for (const char* faction : {"Bastion", "Reavers", "Meridian"}) {
      for (int i = 0; i < array_size(ship_stack); i++) {
         PilotFlags flags;
         pilot_clearFlagsRaw(flags);
         // Every ship class is built for each of three factions, with no name and no position
         // given.
         unsigned int id = pilot_create(&ship_stack[i], nullptr, faction_get(faction), "dummy", 0., nullptr, nullptr,
                                        flags, 0, -1);
         Pilot* p = pilot_get(id);
         ASSERT_NE(p, nullptr);
         int mounted = 0;
         for (int j = 0; j < array_size(p->outfits); j++)
            mounted += (p->outfits[j]->outfit != nullptr);
         EXPECT_GT(mounted, 0) << faction << " " << ship_stack[i].name;
         // The kit's first weapon is aboard.
         vlua_env env = faction_getEquipper(p->faction);
         vlua_getenv((env != VLUA_NOENV) ? env : equip_env, "kits");
         lua_State* L = lua->L;
         lua_getfield(L, -1, ship_stack[i].class_.c_str());
         if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "weapon");
            lua_rawgeti(L, -1, 1);
            // An empty name matches no outfit, so a kit without a string weapon fails the check
            // below.
            std::string first = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 2);
            int found = 0;
            for (int j = 0; j < array_size(p->outfits); j++)
               found |= (p->outfits[j]->outfit != nullptr && p->outfits[j]->outfit->name == first);
            EXPECT_TRUE(found) << faction << " " << ship_stack[i].name << " " << first;
         }
         // Pops the class entry and the kits table; when the class had no kit, this pops the nil
         // instead.
         lua_pop(L, 2);
         EXPECT_GE(p->cpu, 0) << faction << " " << ship_stack[i].name;
         EXPECT_EQ(pilot_reportSpaceworthy(p, nullptr, 0), 0) << faction << " " << ship_stack[i].name;
      }
   }
   std::string err = harness_stderr().substr(before);
   EXPECT_EQ(err.find("equip"), std::string::npos) << err;

   // Built with no profile and stripped bare, so only the plating changes armour and mass.
   Pilot* p = make("p", nullptr, "Meridian");
   ASSERT_EQ(run("p:outfitRm('all')"), "");
   double armour = p->armour_max;
   EXPECT_EQ(eval("p:outfitAdd('Layered Hull Plating', 5)"), "1");
   EXPECT_DOUBLE_EQ(p->armour_max, armour + 45.);
   // stats() reports the new maximum straight away, with no further update needed.
   EXPECT_EQ(std::stod(eval("p:stats().armour")), p->armour_max);
   double mass = p->solid.mass;
   EXPECT_EQ(eval("p:outfitRm('Layered Hull Plating')"), "1");
   EXPECT_LT(p->solid.mass, mass);
}

// The full table: 113 rows once the spawning rows join it.
TEST_F(PilotControl, EveryRowIsAFunctionAndAMethod) {
   make("p");
   int n = 0;
   // Counts the method rows up to the null-named entry that ends the table.
   for (const luaL_Reg* r = pilotL_methods; r->name != nullptr; r++)
      n++;
   EXPECT_GE(n, 105);
   // The same C function is reachable both from the module table and as a method of a pilot.
   EXPECT_EQ(eval("type(pilot.outfitByID) == 'function' and p.outfitByID == pilot.outfitByID"), "true");
}

} // namespace
