// The Lua pilot value and the rows for leaders, followers, hooks, messages,
// hails and the relation prefix, in the real program on dat/: pilots of the
// pack's ship classes and factions, scripts in a read-write environment with the
// standard libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "messages.hpp"
#include "ai.hpp"
#include "array.hpp"
#include "pilot_ew.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "lua_test.hpp"
#include "outfit.hpp"
#include "vlua_outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "commodity.hpp"
#include "pilot_cargo.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "vlua_jump.hpp"
#include "vlua_planet.hpp"
#include "vlua_pilot.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Fixture for every test below: each test gets its own Lua state whose environment is read-write,
// since `LuaTestState(false)` is what gives the read-only refusals checked further down.
class VluaPilot : public ::testing::Test {
 protected:
   void SetUp() override {
      lua = new LuaTestState(true);
      // Loads the standard libraries into the environment, so scripts can reach `pilot`, `vec2`,
      // `system`, `planet` and `faction`.
      vlua_loadStandard(lua->env);
   }
   void TearDown() override {
      delete lua;
      // The Lua state is deleted first, then the pilots are cleaned, so pilots made by one test
      // are not left behind for the next.
      pilots_clean();
   }
   // A new pilot of a pack ship class and faction, named after its Lua name.
   Pilot* make(const char* name, const char* faction = "Bastion", const char* ship = "Wisp",
               unsigned int dockpilot = 0, int dockslot = -1) {
      // Flags are cleared raw so the new pilot starts with none set; `dockpilot` and `dockslot`
      // pass straight through, which lets a fighter be created as launched from a carrier's bay.
      PilotFlags flags;
      pilot_clearFlagsRaw(flags);
      unsigned int id = pilot_create(ship_get(ship), name, faction_get(faction), nullptr, 0., nullptr, nullptr,
                                     flags, dockpilot, dockslot);
      // An id of 0 means creation failed; the expectation records that and the pilot is still
      // bound, so later checks in the test show the failure too.
      EXPECT_NE(id, 0u);
      bind(name, id);
      return pilot_get(id);
   }
   // A global of the test's environment holding a new pilot value of id.
   void bind(const char* name, unsigned int id) {
      // Pushes a new pilot value for the id and stores it in the environment under `name`; several
      // names may hold values of one id.
      lua_pushpilot(lua->L, id);
      vlua_setenv(lua->env, name);
   }
   // `eval` gives the result as text, with errors reported as text starting with `"ERROR: "`,
   // which `raises` relies on.
   std::string eval(const std::string& e) { return lua->eval(e); }
   // Whether evaluating e raises an error whose text contains msg.
   ::testing::AssertionResult raises(const std::string& e, const std::string& msg) {
      std::string got = eval(e);
      // `rfind(prefix, 0) == 0` is a starts-with test; both the prefix and the wanted message must
      // be present.
      if (got.rfind("ERROR: ", 0) == 0 && got.find(msg) != std::string::npos)
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << e << " -> " << got;
   }
   // `run` executes a chunk and gives an empty string when it succeeds, which is why tests compare
   // its result with `""`.
   std::string run(const std::string& c) { return lua->run(c); }
   // Number of messages in a pilot's message table.
   int messages(const Pilot* p) {
      // `p->messages` is a registry reference to the pilot's message table; it is pushed, measured
      // with `lua_objlen` and popped, leaving the stack as it was.
      lua_rawgeti(lua->L, LUA_REGISTRYINDEX, p->messages);
      int n = (int)lua_objlen(lua->L, -1);
      lua_pop(lua->L, 1);
      return n;
   }
   LuaTestState* lua = nullptr;
};

TEST_F(VluaPilot, ValuesCompareByIdAndFailOnceTheirPilotIsGone) {
   Pilot* a = make("a");
   make("b");
   // `a2` is a second Lua value of `a`'s id, so equality must compare ids rather than the values
   // themselves.
   bind("a2", a->id);
   EXPECT_EQ(eval("a == a2"), "true");
   EXPECT_EQ(eval("a == b"), "false");
   EXPECT_EQ(eval("a == 'a'"), "false"); // Lua compares only two values of one type
   // Calling `__eq` directly bypasses Lua's same-type rule, so the argument check itself reports
   // the table.
   EXPECT_TRUE(raises("pilot.__eq(a, {})", "bad argument #2 to '__eq' (pilot expected, got table)"));
   // A new pilot has no electronic-warfare figure yet: 0.
   EXPECT_EQ(eval("a:ew()"), "0");

   // Once the pilot is deleted, equality still works because it needs only the stored ids, while
   // every method that looks the pilot up fails.
   pilot_delete(a);
   EXPECT_EQ(eval("a == a2"), "true"); // still comparable
   for (const char* f : {"a:dir()", "a:ew()", "a:temp()", "a:mass()", "a:lockon()", "a:cargoFree()", "a:credits()",
                         "a:getPrefix()", "a:leader()", "a:followers()", "b:setLeader(a)", "a:hailPlayer()",
                         "a:hookClear()", "a:msg(b, 'x')", "b:msg(a, 'x')"})
      EXPECT_TRUE(raises(f, "Pilot is invalid.")) << f;
   // Id 1 names the player's pilot, and there is none outside a game.
   bind("me", PLAYER_ID);
   EXPECT_TRUE(raises("me:dir()", "Pilot is invalid."));
   // A plain number is not taken as a pilot id: methods accept only pilot values.
   EXPECT_TRUE(raises("pilot.dir(5)", "pilot expected, got number"));
}

TEST_F(VluaPilot, PlainQueries) {
   Pilot* a = make("a");
   // The direction is stored in radians and `dir()` answers in degrees: π/2 reads 90.
   a->solid.dir = M_PI / 2.;
   a->heat_T = 300.;
   a->lockons = 2;
   a->credits = 1234;
   a->cargo_free = 7;
   a->solid.mass = 42.5;
   EXPECT_EQ(eval("a:mass()"), "42.5");
   EXPECT_EQ(eval("a:dir()"), "90");
   EXPECT_EQ(eval("a:temp()"), "300");
   EXPECT_EQ(eval("a:lockon()"), "2");
   EXPECT_EQ(eval("a:credits()"), "1234");
   EXPECT_EQ(eval("a:cargoFree()"), "7");
}

TEST_F(VluaPilot, LeadersSkipGonePilotsAndClimbToTheLastThatCounts) {
   Pilot* p = make("p");
   Pilot* q = make("q");
   Pilot* r = make("r");
   // A fresh pilot has no leader and answers nil rather than raising.
   EXPECT_EQ(eval("p:leader()"), "nil");
   // This builds the chain p → q → r.
   ASSERT_EQ(run("p:setLeader(q) q:setLeader(r)"), "");
   EXPECT_EQ(eval("p:leader() == q"), "true");
   // With `true` the walk climbs to the top of the chain: from p through q to r.
   EXPECT_EQ(eval("p:leader(true) == r"), "true");
   // Once r is dead it no longer counts, so climbing from p stops at q; q itself now reports no
   // leader at all.
   pilot_setFlag(r, PILOT_DEAD);
   EXPECT_EQ(eval("p:leader(true) == q"), "true");
   EXPECT_EQ(eval("q:leader()"), "nil");
   // A hidden q is skipped too, and since it is p's first link both the plain and the climbing
   // forms give nil.
   pilot_setFlag(q, PILOT_HIDE);
   EXPECT_EQ(eval("p:leader()"), "nil");
   EXPECT_EQ(eval("p:leader(true)"), "nil");
   (void)p;
}

TEST_F(VluaPilot, SetLeaderKeepsOneEscortEntryAndRefusesLoops) {
   Pilot* p = make("p");
   Pilot* q = make("q");
   Pilot* r = make("r");
   // Setting the same leader twice must not add a second escort entry to q.
   ASSERT_EQ(run("p:setLeader(q) p:setLeader(q)"), "");
   ASSERT_EQ(array_size(q->escorts), 1);
   EXPECT_EQ(q->escorts[0].id, p->id);
   // The escort entry records the follower as a mercenary and keeps its ship class name.
   EXPECT_EQ(q->escorts[0].type, ESCORT_TYPE_MERCENARY);
   EXPECT_EQ(q->escorts[0].ship, "Wisp");
   EXPECT_EQ(p->parent, q->id);

   // Moving p to r takes its entry out of q's escort list and puts one into r's.
   ASSERT_EQ(run("p:setLeader(r)"), "");
   EXPECT_EQ(array_size(q->escorts), 0);
   EXPECT_EQ(array_size(r->escorts), 1);
   // `nil` clears the parent and the entry; calling with no argument at all is a different case
   // and raises.
   ASSERT_EQ(run("p:setLeader(nil)"), "");
   EXPECT_EQ(p->parent, 0u);
   EXPECT_EQ(array_size(r->escorts), 0);
   EXPECT_TRUE(raises("p:setLeader()", "pilot expected, got no value"));

   // A leader that is the pilot itself or one of its followers, at any depth,
   // would make every leader and follower walk go round for ever.
   ASSERT_EQ(run("q:setLeader(p) r:setLeader(q)"), "");
   for (const char* c : {"p:setLeader(p)", "p:setLeader(q)", "p:setLeader(r)"}) {
      EXPECT_TRUE(raises(c, "A pilot cannot be led by itself or by one of its followers.")) << c;
      // Each refusal leaves p without a leader.
      EXPECT_EQ(p->parent, 0u) << c;
   }
   // The refused calls changed nothing, so climbing from r still ends at p.
   EXPECT_EQ(eval("r:leader(true) == p"), "true");

   // The refusal needs a read-write environment first of all.
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   lua_pushpilot(ro.L, p->id);
   vlua_setenv(ro.env, "p");
   // `setLeader(nil)` would succeed in a read-write environment, so the only error possible here
   // is the read-only refusal.
   std::string ro_err = ro.eval("p:setLeader(nil)");
   EXPECT_NE(ro_err.find("Cannot call pilotL_setLeader in read-only environment."), std::string::npos) << ro_err;
}

TEST_F(VluaPilot, SetLeaderFreesALaunchedFightersBayPlace) {
   // The carrier's first outfit slot is taken as the fighter bay the fighter is launched from.
   Pilot* carrier = make("carrier", "Bastion", "Citadel");
   ASSERT_GT(array_size(carrier->outfits), 0);
   // Creating f docked to the carrier's slot 0 counts one fighter as deployed from that slot.
   Pilot* f = make("f", "Bastion", "Wisp", carrier->id, 0);
   EXPECT_EQ(carrier->outfits[0]->deployed, 1);
   Pilot* q = make("q");
   // Taking a new leader releases the bay place: the deployed count drops back to 0 and the dock
   // link is reset to 0 and -1.
   ASSERT_EQ(run("f:setLeader(q)"), "");
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
   EXPECT_EQ(f->dockpilot, 0u);
   EXPECT_EQ(f->dockslot, -1);
   EXPECT_EQ(f->parent, q->id);
   // The place comes back once: deleting the fighter later gives nothing more.
   pilot_delete(f);
   EXPECT_EQ(carrier->outfits[0]->deployed, 0);
}

TEST_F(VluaPilot, FollowersSkipGonePilotsAndRecurse) {
   make("p");
   make("a");
   Pilot* b = make("b");
   make("c");
   // p leads a and b directly, and a leads c.
   ASSERT_EQ(run("a:setLeader(p) b:setLeader(p) c:setLeader(a)"), "");
   EXPECT_EQ(eval("#p:followers()"), "2");
   // Followers come back in the order in which they joined.
   EXPECT_EQ(eval("p:followers()[1] == a and p:followers()[2] == b"), "true");
   // With `true` the list recurses into followers of followers: a, b and c.
   EXPECT_EQ(eval("#p:followers(true)"), "3");
   // After b is deleted it is skipped: one direct follower (a), and two recursively (a and c).
   pilot_delete(b);
   EXPECT_EQ(eval("#p:followers()"), "1");
   EXPECT_EQ(eval("#p:followers(true)"), "2");
}

TEST_F(VluaPilot, MessagesGoToEachPilotOfATableUntilANonPilot) {
   Pilot* s = make("s");
   Pilot* a = make("a");
   Pilot* b = make("b");
   // A table of pilots delivers one message to each of them.
   ASSERT_EQ(run("s:msg({a, b}, 'x')"), "");
   EXPECT_EQ(messages(a), 1);
   EXPECT_EQ(messages(b), 1);
   // An extra data argument after the message type is accepted; a now holds 2 messages.
   ASSERT_EQ(run("s:msg(a, 'y', 42)"), "");
   EXPECT_EQ(messages(a), 2);
   // Entries are handled in order, so a receives the message before the number 5 raises.
   EXPECT_TRUE(raises("pilot.msg(s, {a, 5}, 'z')", "bad argument #2 to 'msg' (pilot expected, got number)"));
   EXPECT_EQ(messages(a), 3); // delivered before the bad entry
   // The type string is checked after the target, so a missing type raises as argument 3.
   EXPECT_TRUE(raises("pilot.msg(s, a)", "bad argument #3 to 'msg' (string expected, got no value)"));
   (void)s;
}

TEST_F(VluaPilot, HailNamesTheAutohailKey) {
   // The hailing pilot's faction is one of the pack's; its relation does not matter for the hail
   // itself.
   Pilot* p = make("p", "Reavers");
   input_setKeybind("autohail", KEYBIND_KEYBOARD, SDLK_a, MOD_CTRL);
   // The message log is cleared so that only the lines of this hail are counted below.
   gui_clearMessages();
   player.autonav_timer = 2.;
   // The pilot is disabled, so its name in the hail line carries the same `#I` colour code that
   // `getPrefix` gives a disabled pilot.
   pilot_setFlag(p, PILOT_DISABLED);
   ASSERT_EQ(run("p:hailPlayer()"), "");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HAILING));
   // A hail sets the hail counter to 5 and raises the autonav timer from 2 to 10.
   EXPECT_EQ(player_hailCounter, 5);
   EXPECT_EQ(player.autonav_timer, 10.);
   std::vector<std::string> log = test_messageLines();
   ASSERT_EQ(log.size(), 2u);
   EXPECT_EQ(log[0], "#Ip#0 is hailing you.");
   // The key name joins its parts with no-break spaces around `+`.
   EXPECT_EQ(log[1], "#rReceiving hail! Press Ctrl\u00a0+\u00a0A to respond.");

   // `false` clears the hailing flag without printing anything.
   ASSERT_EQ(run("p:hailPlayer(false)"), "");
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HAILING));
   EXPECT_EQ(test_messageLines().size(), 2u); // stopping says nothing
   // Restores the default key bindings so that later tests do not inherit Ctrl+A.
   input_setDefault(1);
}

TEST_F(VluaPilot, PrefixFollowsTheRelation) {
   Pilot* h = make("h", "Reavers");
   Pilot* f = make("f", "Reavers");
   make("n", "Driftborn");
   Pilot* g = make("g", "Guild");
   g->faction = FACTION_PLAYER; // the player's own side
   pilot_setFlag(h, PILOT_HOSTILE);
   pilot_setFlag(f, PILOT_FRIENDLY);
   // A hostile pilot gets the `#H` colour with `!!`, and a friendly one `#F` with `+`.
   EXPECT_EQ(eval("h:getPrefix()"), "#H!! ");
   EXPECT_EQ(eval("f:getPrefix()"), "#F+ ");
   // A pilot on the player's own faction reads as friendly without any flag.
   EXPECT_EQ(eval("g:getPrefix()"), "#F+ ");
   pilot_setFlag(g, PILOT_HOSTILE); // the player's side only when hostile and not bribed
   EXPECT_EQ(eval("g:getPrefix()"), "#H!! ");
   // A neutral pilot's prefix is `#`, then its faction's colour character, then its faction's
   // symbol.
   std::string n = std::string("#") + faction_getColourChar(faction_get("Driftborn")) +
                   faction_getSymbol(faction_get("Driftborn"));
   EXPECT_EQ(eval("n:getPrefix()"), n);
   pilot_setFlag(h, PILOT_DISABLED);
   // Being disabled outranks hostility: the prefix becomes `#I=`.
   EXPECT_EQ(eval("h:getPrefix()"), "#I= ");
}

TEST_F(VluaPilot, HookClearEmptiesThePilotsOwnList) {
   Pilot* p = make("p");
   // Gives the pilot a hook list holding one death hook, so there is something to clear.
   p->hooks = array_create<PilotHook>();
   array_push_back(&p->hooks, PilotHook{PILOT_HOOK_DEATH, 7});
   ASSERT_EQ(run("p:hookClear()"), "");
   // Clearing frees the list itself, leaving a null pointer rather than an empty array.
   EXPECT_EQ(p->hooks, nullptr);
   EXPECT_EQ(pilot_hookCleanup, 0);
}

// The weapon figures of an outfit take a pilot's statistics when one is given.
TEST_F(VluaPilot, WeapstatsUsesThePilotsStatistics) {
   Pilot* p = make("p");
   const Outfit* bolt = nullptr;
   // Takes the first bolt that is not a turret, so that the forward-weapon statistics below apply
   // to it.
   for (int i = 0; i < array_size(outfit_stack) && bolt == nullptr; i++)
      if (outfit_isBolt(&outfit_stack[i]) && !outfit_isTurret(&outfit_stack[i]))
         bolt = &outfit_stack[i];
   ASSERT_NE(bolt, nullptr);
   lua_pushoutfit(lua->L, bolt);
   vlua_setenv(lua->env, "o");
   // Doubling forward damage while the fire rate stays at 1 doubles the first figure, so the ratio
   // to the figures without a pilot is exactly 2.
   p->stats.fwd_damage = 2.;
   p->stats.fwd_firerate = 1.;
   EXPECT_EQ(eval("select(1, o:weapstats(p)) / select(1, o:weapstats())"), "2");
   pilot_delete(p);
   // A deleted pilot passed as the argument raises like any other use of it.
   EXPECT_TRUE(raises("o:weapstats(p)", "Pilot is invalid."));
}

TEST_F(VluaPilot, CargoRows) {
   Pilot* a = make("a");
   a->cargo_free = 10;
   // The fractional part is dropped: 2.9 adds 2, which also fits in the free space of 10.
   EXPECT_EQ(eval("a:cargoAdd('Hull Alloy', 2.9)"), "2");
   EXPECT_EQ(eval("a:cargoHas('Hull Alloy')"), "2");
   Commodity* c = commodity_get("Hull Alloy");
   ASSERT_NE(c, nullptr);
   // Adds a second entry of 5 units of the same commodity, marked as mission cargo.
   pilot_cargoAddRaw(a, c, 5, 7); // mission cargo
   // The plain 2 units and the mission 5 units stay separate entries; only the second has `m`
   // true.
   EXPECT_EQ(eval("#a:cargoList()"), "2");
   EXPECT_EQ(eval("a:cargoList()[2].m"), "true");
   EXPECT_EQ(eval("a:cargoList()[1].nameRaw"), "Hull Alloy");
   // The hold is overfull now: nothing more fits.
   a->cargo_free = -1;
   // With free space below zero, adding gives 0 rather than a negative amount.
   EXPECT_EQ(eval("a:cargoAdd('Hull Alloy', 3)"), "0");
   EXPECT_TRUE(raises("a:cargoAdd('Hull Alloy', -1)", "Quantity must be positive for pilot.cargoAdd"));
   EXPECT_TRUE(raises("a:cargoRm('Hull Alloy', -1)", "Quantity must be positive for pilot.cargoRm"));
   // "all" keeps mission cargo.
   EXPECT_EQ(eval("a:cargoRm('all')"), "2");
   EXPECT_EQ(eval("#a:cargoList()"), "1");
   EXPECT_EQ(eval("a:cargoHas('Hull Alloy')"), "0");
}

// Amounts past the int's range: one above any hold adds what fits and removes
// what is held; below zero, or not a number, the script hears why.
TEST_F(VluaPilot, CargoAmountsBeyondTheIntRange) {
   Pilot* a = make("a");
   a->cargo_free = 10;
   // Rows run in order against one hold: add 1e10 fills all 10 free units; add 2^31 fits nothing;
   // remove 1e10 takes back the 10 held; add 2^31+0.5 fills 10 again; remove 2^32+3 takes all 10,
   // not 3; negatives and NaN raise.
   const struct {
      const char* code;
      const char* result; // what it returns, or none when it raises
      const char* error;
   } rows[] = {
      {"a:cargoAdd('Hull Alloy', 1e10)", "10", nullptr},
      {"a:cargoAdd('Hull Alloy', 2^31)", "0", nullptr}, // the hold is full now
      {"a:cargoRm('Hull Alloy', 1e10)", "10", nullptr},
      {"a:cargoAdd('Hull Alloy', 2^31 + 0.5)", "10", nullptr},
      {"a:cargoRm('Hull Alloy', 2^32 + 3)", "10", nullptr}, // no wrap to 3
      {"a:cargoAdd('Hull Alloy', -1e10)", nullptr, "Quantity must be positive for pilot.cargoAdd"},
      {"a:cargoRm('Hull Alloy', -2^31 - 1)", nullptr, "Quantity must be positive for pilot.cargoRm"},
      {"a:cargoAdd('Hull Alloy', 0/0)", nullptr, "Quantity must be positive for pilot.cargoAdd"},
      {"a:cargoRm('Hull Alloy', 0/0)", nullptr, "Quantity must be positive for pilot.cargoRm"},
   };
   for (const auto& r : rows) {
      if (r.result != nullptr)
         EXPECT_EQ(eval(r.code), r.result) << r.code;
      else
         EXPECT_TRUE(raises(r.code, r.error)) << r.code;
   }
   // After the last successful removal the hold is empty again and its free space is back to 10.
   EXPECT_EQ(eval("a:cargoHas('Hull Alloy')"), "0");
   EXPECT_EQ(a->cargo_free, 10);
}

// Identity and state: existence, targets, navigation, health, renaming.
TEST_F(VluaPilot, IdentityAndState) {
   Pilot* a = make("a");
   Pilot* b = make("b");
   EXPECT_EQ(eval("a:name()"), "a");
   EXPECT_EQ(eval("a:id()"), std::to_string(a->id));
   // A new pilot's active weapon set reads 1.
   EXPECT_EQ(eval("a:activeWeapset()"), "1");
   // `nav()` always gives two results, both nil here for a pilot with nothing to navigate to.
   EXPECT_EQ(eval("select('#', a:nav()) .. tostring(a:nav()) .. tostring(select(2, a:nav()))"), "2nilnil");

   // Targets: none for itself, set and cleared, a removed one reads nil.
   EXPECT_EQ(eval("a:target()"), "nil");
   EXPECT_EQ(run("a:setTarget(b)"), "");
   EXPECT_EQ(a->target, b->id);
   EXPECT_EQ(eval("a:target() == b"), "true");
   EXPECT_EQ(run("a:setTarget()"), "");
   // `setTarget()` with no argument points the target at the pilot's own id, which reads as nil.
   EXPECT_EQ(a->target, a->id);
   EXPECT_EQ(run("a:setTarget(b)"), "");

   // Health with no maximum shield and no armour.
   a->shield_max = 0.;
   a->shield = 0.;
   a->armour = 0.;
   a->stress = 5.;
   // With a zero maximum shield the shield figure is 0 rather than a division error; with no
   // armour the third figure reads 100.
   EXPECT_EQ(eval("table.concat({a:health()}, ',', 1, 3)"), "0,0,100");
   a->armour = a->armour_max = 100.;
   a->stress = 25.;
   // With 100 armour and stress 25 the third figure is 25.
   EXPECT_EQ(eval("table.concat({a:health()}, ',', 1, 3)"), "100,0,25");
   EXPECT_EQ(eval("a:health(true)"), "100");

   // exists: false for the dying, the hidden and the removed, without error.
   EXPECT_EQ(eval("a:exists()"), "true");
   pilot_setFlag(a, PILOT_DEAD);
   EXPECT_EQ(eval("a:exists()"), "false");
   EXPECT_EQ(eval("a:name()"), "a"); // other methods still accept it
   pilot_rmFlag(a, PILOT_DEAD);
   pilot_setFlag(a, PILOT_HIDE);
   EXPECT_EQ(eval("a:exists()"), "false");
   pilot_rmFlag(a, PILOT_HIDE);
   // `b2` is bound before b goes, so equality of two stale values can be checked.
   bind("b2", b->id);
   pilot_delete(b);
   EXPECT_EQ(eval("b:exists()"), "false");
   EXPECT_EQ(eval("b == b2"), "true");
   // a still targets b's id, but a removed target reads nil rather than raising.
   EXPECT_EQ(eval("a:target()"), "nil");
   EXPECT_TRUE(raises("a:setTarget(b)", "Pilot is invalid."));

   // Renaming changes state: refused in a read-only environment.
   EXPECT_EQ(run("a:rename('c')"), "");
   // Renaming changes the name stored on the pilot.
   EXPECT_EQ(a->name, "c");
   {
      LuaTestState ro(false);
      vlua_loadStandard(ro.env);
      lua_pushpilot(ro.L, a->id);
      vlua_setenv(ro.env, "a");
      EXPECT_NE(ro.run("a:rename('d')").find("Cannot call pilotL_rename in read-only environment."),
                std::string::npos);
   }
   // The refused rename left the name unchanged.
   EXPECT_EQ(a->name, "c");
}

// A point of entry by a jump comes back as "system": the neighbour the pilot
// would jump in from.
TEST_F(VluaPilot, ChoosePointNamesTheNeighbourOfAJumpIn) {
   StarSystem* sys = nullptr;
   // Uses the first system in the stack that has at least one jump, so a jump-in point is
   // possible.
   for (int i = 0; i < array_size(systems_stack) && sys == nullptr; i++)
      if (array_size(systems_stack[i].jumps) > 0)
         sys = &systems_stack[i];
   ASSERT_NE(sys, nullptr);
   space_init(sys->name.c_str());
   // `choosePoint` picks at random, so 300 draws are made and every neighbour name seen for a
   // "system" result is collected.
   std::string got = run(R"(
      seen = {}
      for i = 1, 300 do
         local v, kind = pilot.choosePoint("Bastion", true)
         if kind == "system" then seen[v:nameRaw()] = true end
      end)");
   EXPECT_EQ(got, "");
   // Joins the collected names in sorted order with commas so that C++ can check each of them.
   std::string listed = eval("(function() local t = {} for k in pairs(seen) do t[#t + 1] = k end "
                             "table.sort(t) return table.concat(t, ',') end)()");
   ASSERT_FALSE(listed.empty());
   size_t start = 0;
   // Splits the list at commas; the last name has no comma after it, and the loop ends there.
   while (start <= listed.size()) {
      size_t end = listed.find(',', start);
      std::string name = listed.substr(start, end == std::string::npos ? std::string::npos : end - start);
      bool neighbour = false;
      for (int i = 0; i < array_size(sys->jumps); i++)
         neighbour |= sys->jumps[i].target != nullptr && sys->jumps[i].target->name == name;
      EXPECT_TRUE(neighbour) << name << " is not a neighbour of " << sys->name;
      if (end == std::string::npos)
         break;
      start = end + 1;
   }
}

} // namespace

/*
 * Spawning and listing, in a system of the pack entered with its spawning off.
 */
class VluaPilotSpawn : public VluaPilot {
 protected:
   // Enters Sefari, then cleans away whatever pilots entering created and turns spawning off, so
   // only the pilots a test adds exist.
   void SetUp() override {
      VluaPilot::SetUp();
      ASSERT_EQ(space_init("Sefari"), 0);
      pilots_clean();
      space_spawn = 0;
   }
   void TearDown() override {
      // Spawning is switched back on before the base teardown cleans the pilots.
      space_spawn = 1;
      VluaPilot::TearDown();
   }
   // Adds a pilot through Lua and returns it; on an error the failure is recorded and id 0 is
   // looked up instead, so callers must check for null.
   Pilot* added(const std::string& args) {
      std::string got = eval("pilot.add(" + args + "):id()");
      EXPECT_EQ(got.rfind("ERROR", 0), std::string::npos) << args << " -> " << got;
      return pilot_get((unsigned int)std::stoul(got.rfind("ERROR", 0) == 0 ? "0" : got));
   }
};

TEST_F(VluaPilotSpawn, AddFromEachKindOfSource) {
   // A point: exactly there, at rest.
   Pilot* p = added("'Wisp', 'Meridian', vec2.new(120, -40)");
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->solid.pos.x, 120.);
   EXPECT_EQ(p->solid.pos.y, -40.);
   EXPECT_EQ(p->solid.vel.mod, 0.);
   // The direction is some angle in [0, 2π).
   EXPECT_GE(p->solid.dir, 0.);
   EXPECT_LT(p->solid.dir, 2. * M_PI);
   EXPECT_EQ(p->name, "Wisp");

   // An adjacent system: through the jump leading there, just arrived.
   p = added("'Drover', 'Guild', system.get('Ashmere'), 'Hauler', {ai='dummy'}");
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->name, "Hauler");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HYPERSPACE_END));
   // The profile's creation place names the jump from Ashmere to here.
   vlua_getenv(p->ai->env, "__mem");
   lua_getfield(lua->L, -1, "create_jump");
   ASSERT_TRUE(lua_isjump(lua->L, -1));
   // The jump is moved into the test environment as `__cj` so that Lua can call its methods; the
   // next pop then removes only `__mem`.
   vlua_setenv(lua->env, "__cj");
   lua_pop(lua->L, 1);
   // The function clears `__cj` again before returning the jump's source and destination names.
   EXPECT_EQ(eval("(function() local j = __cj __cj = nil return j:system():name() .. '>' .. j:dest():name() end)()"),
             "Ashmere>Sefari");

   // A planet value: taking off from within its disc.
   p = added("'Wisp', 'Meridian', planet.get('Tarrow Yard'), nil, {ai='dummy'}");
   ASSERT_NE(p, nullptr);
   const Planet* yard = planet_get("Tarrow Yard");
   EXPECT_TRUE(pilot_isFlag(p, PILOT_TAKINGOFF));
   // Taking off starts inside the planet's disc; 1e-9 allows for rounding.
   EXPECT_LE(vect_dist(&p->solid.pos, &yard->pos), yard->radius + 1e-9);
   vlua_getenv(p->ai->env, "__mem");
   lua_getfield(lua->L, -1, "create_planet");
   EXPECT_TRUE(lua_isplanet(lua->L, -1));
   // Pops both the `create_planet` field and `__mem`.
   lua_pop(lua->L, 2);

   // A planet's name, a boolean or nothing: a point chosen by the rules; never an error.
   for (const char* src : {"'Tarrow Yard'", "nil", "true", "false"}) {
      p = added(std::string("'Wisp', 'Meridian', ") + src);
      EXPECT_NE(p, nullptr) << src;
   }
}

TEST_F(VluaPilotSpawn, AddFromAFarSystemWarnsAndUsesSomeJump) {
   std::string before = harness_stderr();
   // Verrin is not adjacent to Sefari, so a jump is chosen anyway and a warning goes to stderr.
   Pilot* p = added("'Wisp', 'Reavers', system.get('Verrin'), 'Far'");
   ASSERT_NE(p, nullptr);
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HYPERSPACE_END));
   // Only the stderr text written since the add is searched.
   EXPECT_NE(harness_stderr().substr(before.size()).find("Pilot 'Far' jumping in from non-adjacent system 'Verrin' to 'Sefari'."),
             std::string::npos);
   // Tessaly's only way to Brannock is exit-only: arriving from it is not adjacent either.
   ASSERT_EQ(space_init("Brannock"), 0);
   // Cleans pilots and turns spawning off again, as `SetUp` did for Sefari.
   pilots_clean();
   space_spawn = 0;
   before = harness_stderr();
   ASSERT_NE(added("'Wisp', 'Reavers', system.get('Tessaly'), 'Odd'"), nullptr);
   EXPECT_NE(harness_stderr().substr(before.size()).find("'Odd' jumping in from non-adjacent system 'Tessaly'"),
             std::string::npos);
}

TEST_F(VluaPilotSpawn, AddErrorsAndParameters) {
   // An unknown ship class raises with its name.
   EXPECT_TRUE(raises("pilot.add('Nope', 'Meridian')", "Ship 'Nope' not found!"));
   EXPECT_TRUE(raises("pilot.add('Wisp', 'Meridian', nil, nil, 'naked')",
                      "'parameters' should be a table of options or omitted!"));
   // `ai` must be a name; a table is rejected by the argument check.
   EXPECT_TRUE(raises("pilot.add('Wisp', 'Meridian', nil, nil, {ai={}})", "bad argument"));
   // An unknown faction raises with a message that names it.
   EXPECT_TRUE(raises("pilot.add('Wisp', 'Nobody')", "Nobody"));
   Pilot* naked = added("'Dart', 'Meridian', vec2.new(0,0), nil, {naked=true}");
   ASSERT_NE(naked, nullptr);
   // `naked` leaves every outfit slot empty, while the default gives the ship at least one outfit.
   for (int i = 0; i < array_size(naked->outfits); i++)
      EXPECT_EQ(naked->outfits[i]->outfit, nullptr);
   Pilot* dressed = added("'Dart', 'Meridian', vec2.new(0,0)");
   int n = 0;
   for (int i = 0; i < array_size(dressed->outfits); i++)
      n += dressed->outfits[i]->outfit != nullptr;
   EXPECT_GT(n, 0);
   Pilot* ai = added("'Dart', 'Meridian', vec2.new(0,0), nil, {ai='patrol'}");
   ASSERT_NE(ai->ai, nullptr);
   // The `ai` option picks the named AI profile.
   EXPECT_EQ(ai->ai->name, "patrol");
}

TEST_F(VluaPilotSpawn, RemoveClearAndTheListsThatSeeIt) {
   Pilot* a = added("'Wisp', 'Meridian', vec2.new(0, 0)");
   Pilot* r = added("'Wisp', 'Reavers', vec2.new(0, 0)");
   Pilot* r2 = added("'Wisp', 'Reavers', vec2.new(300, 400)");
   bind("a", a->id);
   bind("r", r->id);
   // Distance 0: enemies exactly on a's position; 100000 compares against 10^10.
   EXPECT_EQ(eval("#pilot.getHostiles(a, 0)"), "1");
   EXPECT_EQ(eval("#pilot.getHostiles(a, 499.99)"), "1");
   EXPECT_EQ(eval("#pilot.getHostiles(a, 500)"), "2");
   r2->solid.pos.x = 100000.;
   r2->solid.pos.y = 0.;
   EXPECT_EQ(eval("#pilot.getHostiles(a, 100000)"), "2");
   r2->solid.pos.x = 100000.001;
   EXPECT_EQ(eval("#pilot.getHostiles(a, 100000)"), "1");
   // With no distance given, every hostile counts.
   EXPECT_EQ(eval("#pilot.getHostiles(a)"), "2");
   pilot_setFlag(r2, PILOT_DISABLED);
   // With the third argument true the disabled r2 is left out; `pilot.get` likewise drops disabled
   // pilots unless asked with `true`.
   EXPECT_EQ(eval("#pilot.getHostiles(a, -1, true)"), "1");
   EXPECT_EQ(eval("#pilot.get()"), "2");
   EXPECT_EQ(eval("#pilot.get(nil, true)"), "3");
   pilot_rmFlag(r2, PILOT_DISABLED);

   // rm only marks: get forgets r at once, getHostiles still lists it this frame.
   ASSERT_EQ(run("pilot.rm(r)"), "");
   // `rm` marks the pilot for deletion, and the marked pilot already reads as invalid.
   EXPECT_TRUE(pilot_isFlag(r, PILOT_DELETE));
   EXPECT_EQ(eval("#pilot.get()"), "2");
   EXPECT_EQ(eval("#pilot.getHostiles(a)"), "2");
   EXPECT_TRUE(raises("r:name()", "Pilot is invalid."));

   pilot_setFlag(a, PILOT_PLAYER);
   // A pilot flagged as the player cannot be removed.
   EXPECT_TRUE(raises("pilot.rm(a)", "Trying to remove the bloody player!"));
   Pilot* keep = added("'Wisp', 'Guild', vec2.new(0, 0)");
   pilot_setFlag(keep, PILOT_NOCLEAR);
   // `clear` marks every pilot except the player and those flagged `NOCLEAR`.
   ASSERT_EQ(run("pilot.clear()"), "");
   EXPECT_FALSE(pilot_isFlag(a, PILOT_DELETE));
   EXPECT_FALSE(pilot_isFlag(keep, PILOT_DELETE));
   EXPECT_TRUE(pilot_isFlag(r2, PILOT_DELETE));
   // The player flag is removed again so that teardown treats a like any other pilot.
   pilot_rmFlag(a, PILOT_PLAYER);
}

TEST_F(VluaPilotSpawn, GetByFactionsAndToggleSpawn) {
   added("'Wisp', 'Meridian', vec2.new(0, 0)");
   added("'Wisp', 'Guild', vec2.new(0, 0)");
   added("'Wisp', 'Meridian', vec2.new(0, 0)");
   struct {
      const char* expr;
      const char* want;
   } cases[] = {
      {"#pilot.get({})", "0"},
      {"#pilot.get(faction.get('Meridian'))", "2"},
      {"#pilot.get({faction.get('Guild'), 'Meridian', 7})", "1"},
      {"#pilot.get({faction.get('Guild'), faction.get('Guild')})", "2"},
      {"#pilot.get({faction.get('Guild'), faction.get('Meridian')})", "3"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(eval(c.expr), c.want) << c.expr;
   // A faction name as a plain string, outside a table, is rejected.
   EXPECT_TRUE(raises("pilot.get('Meridian')", "Invalid parameter for pilotL_getPilots."));

   // Without arguments it flips the switch; a faction alone stops that faction
   // and answers with the global switch.
   space_spawn = 1;
   // Without arguments the global spawn switch flips and the new state is returned: false, then
   // true.
   EXPECT_EQ(eval("pilot.toggleSpawn()"), "false");
   EXPECT_EQ(eval("pilot.toggleSpawn()"), "true");
   int m = getPresenceIndex(cur_system, faction_get("Meridian"));
   // A faction alone disables that faction's presence in the current system and returns the global
   // switch, which is still on.
   EXPECT_EQ(eval("pilot.toggleSpawn('Meridian')"), "true");
   EXPECT_EQ(cur_system->presences[m].disabled, 1);
   // A faction with `true` enables its presence again.
   EXPECT_EQ(eval("pilot.toggleSpawn(faction.get('Meridian'), true)"), "true");
   EXPECT_EQ(cur_system->presences[m].disabled, 0);
   // A boolean alone sets the global switch directly.
   EXPECT_EQ(eval("pilot.toggleSpawn(false)"), "false");
   EXPECT_EQ(space_spawn, 0);
   EXPECT_TRUE(raises("pilot.toggleSpawn({})", "Invalid parameter for pilotL_toggleSpawn."));
}

TEST_F(VluaPilotSpawn, VisibleAndInRange) {
   Pilot* a = added("'Wisp', 'Meridian', vec2.new(0, 0)");
   Pilot* b = added("'Wisp', 'Guild', vec2.new(0, 0)");
   bind("a", a->id);
   bind("b", b->id);
   // Find a distance at which a sees b only fuzzily.
   double fuzzy = -1.;
   // Moves b outward in 1% steps, from 10 up to 200000, until `pilot_inRangePilot` reports -1, the
   // fuzzy case.
   for (double x = 10.; x < 200000. && fuzzy < 0.; x *= 1.01) {
      b->solid.pos.x = x;
      if (pilot_inRangePilot(a, b) == -1)
         fuzzy = x;
   }
   ASSERT_GT(fuzzy, 0.);
   EXPECT_EQ(run("x, y = pilot.inrange(a, b)"), "");
   // At the fuzzy distance `inrange` gives detected but not fully seen, and b still counts as
   // visible.
   EXPECT_EQ(eval("tostring(x) .. ' ' .. tostring(y)"), "true false");
   EXPECT_EQ(eval("#a:getVisible()"), "2"); // itself and b
   // At twice that distance b is out of range: neither flag is set and only a itself is visible.
   b->solid.pos.x = fuzzy * 2.;
   EXPECT_EQ(run("x, y = pilot.inrange(a, b)"), "");
   EXPECT_EQ(eval("tostring(x) .. ' ' .. tostring(y)"), "false false");
   EXPECT_EQ(eval("#a:getVisible()"), "1");
   b->solid.pos.x = 0.;
   EXPECT_EQ(run("x, y = pilot.inrange(a, b)"), "");
   // At the same position b is both detected and seen.
   EXPECT_EQ(eval("tostring(x) .. ' ' .. tostring(y)"), "true true");
   pilot_setFlag(b, PILOT_INVISIBLE);
   // An invisible pilot is dropped from the visible list even at distance 0.
   EXPECT_EQ(eval("#a:getVisible()"), "1");
}

TEST_F(VluaPilotSpawn, StateChangingRowsRefusedReadOnly) {
   Pilot* a = added("'Wisp', 'Meridian', vec2.new(0, 0)");
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   lua_pushpilot(ro.L, a->id);
   vlua_setenv(ro.env, "a");
   struct {
      const char* call;
      const char* binding;
   } rows[] = {
      {"pilot.add('Wisp', 'Meridian')", "pilotL_add"},
      {"pilot.rm(a)", "pilotL_remove"},
      {"pilot.clear()", "pilotL_clear"},
      {"pilot.toggleSpawn()", "pilotL_toggleSpawn"},
   };
   for (const auto& r : rows) {
      // Each call must be refused by name before it has any effect.
      std::string got = ro.eval(r.call);
      EXPECT_NE(got.find(std::string("Cannot call ") + r.binding + " in read-only environment."), std::string::npos)
         << r.call << " -> " << got;
   }
   // The refused `rm` and `clear` left a unmarked, and listing still works read-only.
   EXPECT_FALSE(pilot_isFlag(a, PILOT_DELETE));
   EXPECT_EQ(ro.eval("#pilot.get()"), "1");
}

// The scheduler credits what a spawn script's table lists to each pilot's own
// faction and takes it back as the pilots go.
TEST_F(VluaPilotSpawn, SpawnTablesCreditPresenceAndGetItBack) {
   int meridian = faction_get("Meridian"), guild = faction_get("Guild");
   Faction* fm = nullptr;
   // Finds Meridian's faction record, whose spawn environment is swapped for the script below.
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->id == meridian)
         fm = faction_stack[i];
   ASSERT_NE(fm, nullptr);
   // The faction's own spawn environment is saved so that it can be restored right after the
   // scheduler runs.
   vlua_env saved = fm->spawn_env;
   // The new environment is read-write, since the script's `spawn` calls `pilot.add`.
   vlua_env env = vlua_newEnv(1);
   vlua_loadStandard(env);
   // `spawn` adds two Meridian pilots and one Guild pilot and lists presences 10, 7 and 5 for
   // them.
   const char* code = R"(
      function create(max) return 100, {} end
      function spawn(used, max)
         local a = pilot.add('Wisp', 'Meridian', vec2.new(0, 0), 'A')
         local b = pilot.add('Wisp', 'Guild', vec2.new(0, 0), 'B')
         local c = pilot.add('Wisp', 'Meridian', vec2.new(0, 0), 'C')
         return 100, { {pilot=a, presence=10}, {pilot=b, presence=7}, {pilot=c, presence=5} }
      end
      function decrease(used, max, timer) return timer end
   )";
   ASSERT_EQ(vlua_dobufenv(env, code, std::strlen(code), "=fixture"), 0);
   fm->spawn_env = env;
   // Every presence is disabled and emptied, then only Meridian's is enabled with value 100 and a
   // negative timer, so that one scheduler step of 0.5 runs the spawn script.
   for (int i = 0; i < array_size(cur_system->presences); i++) {
      cur_system->presences[i].disabled = 1;
      cur_system->presences[i].used = 0.;
   }
   int im = getPresenceIndex(cur_system, meridian);
   cur_system->presences[im].disabled = 0;
   cur_system->presences[im].value = 100.;
   cur_system->presences[im].timer = -1.;
   size_t before = harness_stderr().size();
   system_scheduler(0.5, 0);
   fm->spawn_env = saved;
   vlua_freeEnv(env);

   int ig = getPresenceIndex(cur_system, guild);
   im = getPresenceIndex(cur_system, meridian);
   // Presence is credited to each pilot's own faction: Meridian gets 10 + 5 = 15 and Guild gets 7,
   // whatever faction's script spawned them.
   EXPECT_EQ(cur_system->presences[im].used, 15.);
   EXPECT_EQ(cur_system->presences[ig].used, 7.);
   std::string w = harness_stderr().substr(before);
   EXPECT_NE(w.find("Lua spawn script for faction 'Meridian' actually spawned a 'Guild' pilot."), std::string::npos)
      << w;
   EXPECT_NE(w.find("Lua spawn script for faction 'Guild' actually spawned a 'Meridian' pilot."), std::string::npos)
      << w;

   // Finds a pilot by name in the pilot stack, or null once it has gone.
   auto named = [](const char* n) -> Pilot* {
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i]->name == n)
            return pilot_stack[i];
      return nullptr;
   };
   Pilot* a = named("A");
   Pilot* b = named("B");
   Pilot* c = named("C");
   ASSERT_TRUE(a && b && c);
   // Removed: back at the next delete pass.
   pilot_delete(a);
   pilots_update(0.);
   EXPECT_EQ(cur_system->presences[im].used, 5.);
   // Disabled: back at once.
   b->stress = b->armour + 1.;
   pilot_updateDisable(b, 0);
   ASSERT_TRUE(pilot_isDisabled(b));
   EXPECT_EQ(cur_system->presences[ig].used, 0.);
   // Destroyed, never below nothing.
   cur_system->presences[im].used = 2.;
   unsigned int cid = c->id;
   c->armour = 0.;
   pilot_dead(c, 0);
   // Lets the death run for up to 1800 frames of 1/30 s, stopping as soon as c is gone.
   for (int i = 0; i < 30 * 60 && pilot_get(cid) != nullptr; i++)
      pilots_update(1. / 30.);
   pilots_update(0.); // the delete pass
   EXPECT_EQ(named("C"), nullptr);
   EXPECT_EQ(cur_system->presences[im].used, 0.);
}
