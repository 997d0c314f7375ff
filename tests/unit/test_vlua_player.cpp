// The Lua player module on a player pilot made in code: read-only refusals
// naming each binding, money with the "pay" hook, fuel, saving permission,
// autonav's destination, the mission and event queries, owned ships and
// outfits, and the rows of landing, cinematics and overlay messages that need
// no universe. Teleporting and landing run on dat/ in tests/e2e.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "board.hpp"
#include "colour.hpp"
#include "comm.hpp"
#include "commodity.hpp"
#include "conf.hpp"
#include "event.hpp"
#include "fresh_process.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "mission.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "space.hpp"
#include "velk.hpp"
#include "vlua_pilot_test.hpp"
#include "vlua_colour.hpp"
#include "vlua_ship.hpp"

namespace {

// The credit limit that pay clamps to. Beyond 2^53 a double no longer holds every whole number.
const double MAXC = 9007199254740992.; // 2^53

// An error text without the chunk position Lua puts in front ("test:1: ").
std::string bare(const std::string& e) {
   // Cuts at the first ": ", so "test:1: bad: x" gives "bad: x". A text without the "test:" start,
   // such as the empty string run returns on success, is returned unchanged.
   size_t p = e.find(": ");
   return (e.rfind("test:", 0) == 0 && p != std::string::npos) ? e.substr(p + 2) : e;
}

// Fixture: a player pilot named Flown on a bare hull, with player name Tester and messages
// switched on. Tests that build stored ships, inventories or landing state rely on TearDown to
// free them.
struct PlayerLua : LuaPilotFixture {
   Ship* hull = nullptr;
   Pilot* me = nullptr;

   void SetUp() override {
      LuaPilotFixture::SetUp();
      hull = ship("Hull");
      me = make(hull, FACTION_PLAYER, 0., 0., 1);
      me->name = "Flown";
      player.p = me;
      player.name = "Tester";
      // PF_CREATING is left as it was. Every other flag starts cleared, so tests can read
      // PF_NO_SAVE, PF_NO_LAND and the cinematics flags from a known state.
      for (int f = 0; f < PLAYER_FLAGS_MAX; f++)
         if (f != PF_CREATING)
            player_rmFlag(f);
      gui_clearMessages();
      // With gui_getMessage at 0, player.msg adds no line, as the messages test shows.
      gui_getMessage = 1;
      landed = 0;
   }
   void TearDown() override {
      // The stored ships' pilots are freed before the array that holds them.
      for (int i = 0; i < array_size(player_stack); i++)
         pilot_free(player_stack[i].p);
      array_free(player_stack);
      player_stack = nullptr;
      array_free(player_outfits);
      player_outfits = nullptr;
      gui_clearMessages();
      land_cleanup();
      player.name.clear();
      LuaPilotFixture::TearDown();
   }
   // The number of results the expression gives.
   std::string count(const std::string& e) { return eval("select('#', " + e + ")"); }
   // A "pay" hook run's amount and reason ("nil" for none).
   std::string payRun(size_t i) {
      // Param 0 is the amount, cut to an integer, and param 1 is the reason when it is a string. A
      // run of player.pay(100, false, 'reward') reads "pay 100 reward".
      const HookRun& r = hook_runs.at(i);
      std::string reason = (r.params.at(1).type == HOOK_PARAM_STRING) ? r.strs.at(1) : "nil";
      return r.stack + " " + std::to_string((int64_t)r.params.at(0).u.num) + " " + reason;
   }
   // A stored ship of the player's.
   Pilot* store(const char* name, const Ship* s) {
      // Creates an empty pilot flagged as the player's for ship s and appends it to player_stack,
      // making the array on first use. TearDown frees the pilot.
      PilotFlags f;
      flagsOf(f);
      f[PILOT_PLAYER] = 1;
      Pilot* p = pilot_createEmpty(s, name, FACTION_PLAYER, f);
      if (player_stack == nullptr)
         player_stack = array_create<PlayerShip>();
      array_grow(&player_stack).p = p;
      return p;
   }
};

TEST_F(PlayerLua, ReadOnlyEnvironmentRefusesEveryChangeByItsBindingName) {
   // A read-only environment with the standard modules, the player module among them, loaded into
   // it.
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   me->credits = 10;
   me->fuel = 5.;
   const struct {
      const char* code;
      const char* binding;
   } cases[] = {
      {"player.pay(100)", "playerL_pay"},
      {"player.msg('x')", "playerL_msg"},
      {"player.msgClear()", "playerL_msgClear"},
      {"player.allowSave(false)", "playerL_allowSave"},
      {"player.refuel()", "playerL_refuel"},
      {"player.outfitAdd('x')", "playerL_addOutfit"},
      {"player.outfitRm('all')", "playerL_rmOutfit"},
      {"player.shipOutfitAdd('Flown', 'x')", "playerL_shipOutfitAdd"},
      {"player.shipOutfitRm('Flown', 'all')", "playerL_shipOutfitRm"},
      {"player.addShip('x')", "playerL_addShip"},
      {"player.swapShip('x')", "playerL_swapShip"},
      {"player.takeoff()", "playerL_takeoff"},
      {"player.land('x')", "playerL_land"},
      {"player.allowLand(false)", "playerL_allowLand"},
      {"player.landWindow('bar')", "playerL_landWindow"},
      {"player.commClose()", "playerL_commclose"},
      {"player.unboard()", "playerL_unboard"},
      {"player.teleport('x')", "playerL_teleport"},
      {"player.cinematics()", "playerL_cinematics"},
      {"player.omsgAdd('x', 1)", "playerL_omsgAdd"},
      {"player.omsgChange(1, 'x', 1)", "playerL_omsgChange"},
      {"player.omsgRm(1)", "playerL_omsgRm"},
   };
   // The message names the C binding, which can differ from the Lua name: outfitAdd reports
   // playerL_addOutfit, and commClose reports playerL_commclose.
   for (const auto& c : cases)
      EXPECT_EQ(bare(ro.run(c.code)), std::string("Cannot call ") + c.binding + " in read-only environment.") << c.code;
   // None of the refused calls changed credits or fuel, set the save, land or cinematics flags, or
   // ran a hook.
   EXPECT_EQ(me->credits, 10);
   EXPECT_EQ(me->fuel, 5.);
   EXPECT_FALSE(player_isFlag(PF_NO_SAVE) || player_isFlag(PF_NO_LAND) || player_isFlag(PF_CINEMATICS));
   EXPECT_TRUE(hook_runs.empty());
   // Readers answer there.
   EXPECT_EQ(ro.eval("player.credits()"), "10");
   EXPECT_EQ(ro.eval("player.name() .. '/' .. player.ship()"), "Tester/Flown");
   EXPECT_EQ(ro.eval("player.isLanded()"), "false");
}

// Halves round away from zero, so 1.5 pays 2 and −1.5 takes 2. Credits stop at 0 and at MAXC, but
// the hook gets the amount asked, rounded and held to ±MAXC. So 4 − 10 leaves 0 and hooks −10, and
// MAXC − 1 + 5 leaves MAXC and hooks 5. A payment of 0.4 rounds to 0 and still runs the hook.
TEST_F(PlayerLua, PayRoundsHalvesAwayClampsAtTheCreditLimitAndRunsTheHook) {
   const struct {
      int64_t start;
      const char* code;
      int64_t after;
      int64_t hooked;
   } cases[] = {
      {0, "player.pay(1.5)", 2, 2},
      {10, "player.pay(-1.5)", 8, -2},
      {4, "player.pay(-10)", 0, -10},
      {0, "player.pay(1e300)", (int64_t)MAXC, (int64_t)MAXC},
      {5, "player.pay(-1e300)", 0, -(int64_t)MAXC},
      {(int64_t)MAXC - 1, "player.pay(5)", (int64_t)MAXC, 5},
      {7, "player.pay(0.4)", 7, 0},
   };
   for (const auto& c : cases) {
      me->credits = c.start;
      hook_runs.clear();
      ASSERT_EQ(run(c.code), "") << c.code;
      EXPECT_EQ(me->credits, c.after) << c.code;
      ASSERT_EQ(hook_runs.size(), 1u) << c.code;
      EXPECT_EQ(payRun(0), "pay " + std::to_string(c.hooked) + " nil") << c.code;
   }
   me->credits = 3;
   hook_runs.clear();
   // NaN is refused before any change or hook runs, so credits stay at 3.
   EXPECT_EQ(bare(run("player.pay(0/0)")), "Invalid parameter for playerL_pay.");
   EXPECT_TRUE(raises("player.pay('lots')", "bad argument #1"));
   EXPECT_EQ(me->credits, 3);
   // A true second argument pays without running the hook, and the third argument is the reason
   // passed to it. Three payments of 100 from 3 leave 303.
   ASSERT_EQ(run("player.pay(100, true)"), "");
   EXPECT_TRUE(hook_runs.empty());
   ASSERT_EQ(run("player.pay(100, false, 'reward') player.pay(100)"), "");
   ASSERT_EQ(hook_runs.size(), 2u);
   EXPECT_EQ(payRun(0), "pay 100 reward");
   EXPECT_EQ(payRun(1), "pay 100 nil");
   EXPECT_EQ(me->credits, 303);
}

TEST_F(PlayerLua, CreditsFuelAndJumps) {
   me->credits = 1234;
   EXPECT_EQ(count("player.credits()"), "1");
   // Given an argument, credits also returns a text form with that many decimals. 2.9 is read as
   // 2, and 1234 shows as 1.23.
   EXPECT_EQ(count("player.credits(2)"), "2");
   EXPECT_EQ(eval("select(2, player.credits(2))"), eval("select(2, player.credits(2.9))"));
   EXPECT_NE(eval("select(2, player.credits(2))").find("1.23"), std::string::npos);

   me->fuel_max = 300.;
   me->fuel = 250.;
   me->fuel_consumption = 100.;
   // 250 fuel at 100 per jump gives 2 jumps, rounded down, and fuel returns both the fuel and the
   // consumption. With zero consumption, jumps gives no result.
   EXPECT_EQ(eval("player.jumps()"), "2");
   EXPECT_EQ(eval("table.concat({player.fuel()}, ' ')"), "250 100");
   me->fuel_consumption = 0.;
   EXPECT_EQ(count("player.jumps()"), "0");

   // No argument fills to fuel_max, a negative amount stops at 0, and a full tank stays at 300; 15
   // from 10 gives 25. Each case sets its start fuel first.
   const struct {
      double start;
      const char* code;
      double after;
   } fuel[] = {
      {10., "player.refuel()", 300.},
      {10., "player.refuel(-1e9)", 0.},
      {300., "player.refuel(5)", 300.},
      {10., "player.refuel(15)", 25.},
   };
   for (const auto& c : fuel) {
      me->fuel = c.start;
      ASSERT_EQ(run(c.code), "") << c.code;
      EXPECT_EQ(me->fuel, c.after) << c.code;
   }
   EXPECT_EQ(bare(run("player.refuel(0/0)")), "Invalid parameter for playerL_refuel.");
   // The refused NaN call leaves the 25 from the last case.
   EXPECT_EQ(me->fuel, 25.);
}

TEST_F(PlayerLua, WithoutAPilotReadersGiveNothingButThePilotValue) {
   // With no player pilot, each call listed gives no results and pay runs no hook. Yet
   // player.pilot() still returns the same userdata on every call.
   player.p = nullptr;
   for (const char* e : {"player.name()", "player.ship()", "player.pos()", "player.credits()", "player.fuel()",
                         "player.jumps()", "player.autonav()", "player.pay(5)", "player.shipOutfits('Flown')",
                         "player.omsgAdd('x', 1)", "player.teleport('x')", "player.land('x')"})
      EXPECT_EQ(count(e), "0") << e;
   EXPECT_EQ(eval("type(player.pilot())"), "userdata");
   EXPECT_EQ(eval("player.pilot() == player.pilot()"), "true");
   EXPECT_TRUE(hook_runs.empty());
}

TEST_F(PlayerLua, MessagesAndSavingPermission) {
   gui_getMessage = 0;
   ASSERT_EQ(run("player.msg('unheard')"), "");
   EXPECT_TRUE(test_messageLines().empty());
   gui_getMessage = 1;
   ASSERT_EQ(run("player.msg('one') player.msg('two')"), "");
   EXPECT_EQ(test_messageLines().size(), 2u);
   EXPECT_TRUE(raises("player.msg()", "bad argument #1"));
   ASSERT_EQ(run("player.msgClear()"), "");
   EXPECT_TRUE(test_messageLines().empty());

   // Each case starts from the flag the previous one left. An explicit nil forbids saving like
   // false does, while no argument and 0, which Lua counts as true, allow it.
   const struct {
      const char* code;
      bool no_save;
   } save[] = {
      {"player.allowSave(false)", true}, {"player.allowSave()", false},  {"player.allowSave(nil)", true},
      {"player.allowSave(true)", false}, {"player.allowSave(0)", false},
   };
   for (const auto& c : save) {
      ASSERT_EQ(run(c.code), "") << c.code;
      EXPECT_EQ(player_isFlag(PF_NO_SAVE), c.no_save) << c.code;
   }
}

TEST_F(PlayerLua, AutonavDestinationAndReset) {
   EXPECT_EQ(count("player.autonavDest()"), "0");
   systems_stack = array_create<StarSystem>();
   // Three systems, Aa, Bb and Cc, with ids 0..2. map_path takes their addresses only once
   // systems_stack has stopped growing.
   for (const char* n : {"Aa", "Bb", "Cc"}) {
      StarSystem& s = array_grow(&systems_stack);
      s.name = n;
      s.id = array_size(systems_stack) - 1;
   }
   map_path = array_create<StarSystem*>();
   for (int i = 0; i < 3; i++)
      array_push_back(&map_path, &systems_stack[i]);
   // The destination is the path's last system, Cc, and the second result is the number of jumps,
   // 3.
   EXPECT_EQ(eval("(function() local s, n = player.autonavDest() return s:nameRaw() .. n end)()"), "Cc3");
   // The path holds pointers into systems_stack, so it is freed first.
   array_free(map_path);
   map_path = nullptr;
   array_free(systems_stack);
   systems_stack = nullptr;

   EXPECT_EQ(eval("player.autonav()"), "false");
   // autonavReset sets the timer to its argument, or to 0 without one.
   ASSERT_EQ(run("player.autonavReset(3)"), "");
   EXPECT_EQ(player.autonav_timer, 3.);
   ASSERT_EQ(run("player.autonavReset()"), "");
   EXPECT_EQ(player.autonav_timer, 0.);
   EXPECT_EQ(eval("player.dt_mod()"), std::to_string((int)dt_mod));
}

TEST_F(PlayerLua, MissionsAndEventsByDefinitionName) {
   // Definition indices are Courier 0 and Escort 1. The active mission m points at Escort, and
   // Courier's index 0 is done. Events follow the same scheme: Parade (1) is active and Storm (0)
   // is done.
   mission_stack = array_create<MissionDef>();
   array_grow(&mission_stack).name = "Courier";
   array_grow(&mission_stack).name = "Escort";
   Mission m;
   m.id = 7;
   m.data = &mission_stack[1];
   player_missions[4] = &m;
   missions_done = array_create<int>();
   array_push_back(&missions_done, 0);
   event_data = array_create<EventDef>();
   array_grow(&event_data).name = "Storm";
   array_grow(&event_data).name = "Parade";
   event_active = array_create<Event>();
   array_grow(&event_active).data = 1;
   events_done = array_create<int>();
   array_push_back(&events_done, 0);

   const struct {
      const char* expr;
      const char* result;
   } cases[] = {
      {"player.misnActive('Escort')", "true"}, {"player.misnActive('Courier')", "false"},
      {"player.misnDone('Courier')", "true"},  {"player.misnDone('Escort')", "false"},
      {"player.evtActive('Parade')", "true"},  {"player.evtActive('Storm')", "false"},
      {"player.evtDone('Storm')", "true"},     {"player.evtDone('Parade')", "false"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(eval(c.expr), c.result) << c.expr;
   // Names match exactly, so 'courier' is not found and an error is raised.
   EXPECT_EQ(bare(run("player.misnActive('courier')")), "Mission 'courier' not found in stack");
   EXPECT_EQ(bare(run("player.misnDone('Nope')")), "Mission 'Nope' not found in stack");
   // Empties the warnings gathered so far, so the check below sees only evtDone's.
   warnings();
   EXPECT_EQ(bare(run("player.evtDone('Nope')")), "Event 'Nope' not found in stack");
   EXPECT_NE(warnings().find("No event data found matching name 'Nope'."), std::string::npos);

   // m is a local, so its entry in player_missions is cleared before the test returns, along with
   // every array built above.
   player_missions[4] = nullptr;
   array_free(mission_stack);
   mission_stack = nullptr;
   array_free(missions_done);
   missions_done = nullptr;
   array_free(event_data);
   event_data = nullptr;
   array_free(event_active);
   event_active = nullptr;
   array_free(events_done);
   events_done = nullptr;
}

TEST_F(PlayerLua, ShipsListsStoredOnesAndOutfitsTheInventory) {
   Outfit* laser = outfit("Laser", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Outfit* chart = outfit("Chart", OUTFIT_TYPE_MAP);
   Ship* other = ship("Other");
   store("Spare", other);
   // The stored ship is listed with its name and ship class, and the flown ship is not counted.
   EXPECT_EQ(eval("#player.ships()"), "1");
   EXPECT_EQ(eval("player.ships()[1].name .. '/' .. player.ships()[1].ship:nameRaw()"), "Spare/Other");
   EXPECT_EQ(eval("#player.shipOutfits('Spare')"), "0");
   EXPECT_EQ(bare(run("player.shipOutfits('Nobody')")), "Player does not own a ship named 'Nobody'");

   player_outfits = array_create<PlayerOutfit>();
   array_push_back(&player_outfits, PlayerOutfit{laser, 3});
   array_push_back(&player_outfits, PlayerOutfit{chart, 1});
   bindOutfit("laser", laser);
   EXPECT_EQ(eval("#player.outfits()"), "2");
   EXPECT_EQ(eval("player.outfits()[1] == laser"), "true");

   // Asking to remove 5 when 3 are held removes all of them and the laser's entry, leaving only
   // Chart.
   ASSERT_EQ(run("player.outfitRm(laser, 5)"), "");
   EXPECT_EQ(array_size(player_outfits), 1); // both held gone, and the entry
   // Without a count, outfitAdd adds one: 2 + 1 = 3.
   ASSERT_EQ(run("player.outfitAdd(laser, 2) player.outfitAdd(laser)"), "");
   EXPECT_EQ(eval("player.numOutfit(laser, true)"), "3");
   ASSERT_EQ(run("player.outfitRm('all')"), "");
   EXPECT_EQ(array_size(player_outfits), 0);
   EXPECT_EQ(bare(run("player.outfitRm()")), "Too few arguments for playerL_rmOutfit.");
   EXPECT_EQ(bare(run("player.outfitAdd(laser, 0/0)")), "Invalid parameter for playerL_addOutfit.");
   // The count stays in range however much is asked: the inventory stops at
   // the one cap a saved game also keeps, and counting the mounted copies
   // on top never wraps.
   ASSERT_EQ(run("player.outfitAdd(laser, 2^40) player.outfitAdd(laser, 1e18)"), "");
   EXPECT_EQ(player_outfitOwned(laser), PLAYER_OUTFIT_MAX);
   EXPECT_EQ(player_addOutfit(laser, 5), 0);
   // Runs only when the hull has a slot. Mounting one laser there lifts numOutfit one above the
   // cap, and the laser is taken out again before the final check.
   if (array_size(me->outfits) > 0) {
      me->outfits[0]->outfit = laser;
      EXPECT_EQ(eval("player.numOutfit(laser)"), std::to_string(PLAYER_OUTFIT_MAX + 1));
      me->outfits[0]->outfit = nullptr;
   }
   EXPECT_EQ(eval("player.numOutfit(laser)"), std::to_string(PLAYER_OUTFIT_MAX));
}

TEST_F(PlayerLua, ShipOutfitAddFillsFittingSlotsWithinCpuUnlessBypassed) {
   // Two small utility slots and a small structure slot are added, and the player pilot is made
   // again so that it has them.
   for (int i = 0; i < 2; i++)
      slot(hull, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL);
   slot(hull, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_SMALL);
   Outfit* plain = outfit("Plain", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Outfit* hungry = outfit("Hungry", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY, 1., -30.);
   bindOutfit("plain", plain);
   bindOutfit("hungry", hungry);
   me = make(hull, FACTION_PLAYER, 0., 0., 1);
   me->name = "Flown";
   player.p = me;

   // Asking for 3 fits 2, one per free utility slot; the structure slot takes no utility outfit.
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', plain, 3)"), "2");
   EXPECT_EQ(eval("#player.shipOutfits('Flown')"), "2");
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', plain)"), "0"); // no free fitting slot
   EXPECT_EQ(eval("player.numOutfit(plain)"), "2");
   // Removing one takes it from the first slot that holds it.
   EXPECT_EQ(eval("player.shipOutfitRm('Flown', plain, 1)"), "1");
   EXPECT_EQ(me->outfit_utility[0].outfit, nullptr); // the first slot's
   EXPECT_EQ(me->outfit_utility[1].outfit, plain);
   EXPECT_EQ(eval("player.shipOutfitRm('Flown', 'all')"), "3"); // every slot that is not a core

   // CPU 50: one hungry outfit (30) fits, the second only with bypass.
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', hungry, 2)"), "1");
   // The bypass skips the CPU test but not the slot test. Only one utility slot is still free, so
   // this call adds 1 of 2.
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', hungry, 2, true)"), "1");
   EXPECT_EQ(eval("player.numOutfit(hungry)"), "2");
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', hungry, 1, true)"), "0"); // the fit test still holds
   EXPECT_EQ(bare(run("player.shipOutfitAdd('Nobody', hungry)")), "Player does not own a ship named 'Nobody'");
}

TEST_F(PlayerLua, MountedLauncherComesLoadedWithItsOwnCapacity) {
   slot(hull, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL);
   hull->stats_record.ammo_capacity = 3.; // room for three times the figure
   Outfit* rocket = outfit("Rocket", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   Outfit* rack = outfit("Rack", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
   rack->u.lau.ammo = rocket;
   rack->u.lau.amount = 5;
   bindOutfit("rack", rack);
   me = make(hull, FACTION_PLAYER, 0., 0., 1);
   me->name = "Flown";
   player.p = me;
   // Guards the check below. The ship could hold more than 5 rounds, so a quantity of 5 shows that
   // the rack is loaded to its own amount, not to the ship's larger maximum.
   ASSERT_GT(pilot_maxAmmoO(me, rack), 5);
   EXPECT_EQ(eval("player.shipOutfitAdd('Flown', rack)"), "1");
   EXPECT_EQ(me->outfit_weapon[0].u.ammo, rocket);
   EXPECT_EQ(me->outfit_weapon[0].quantity, 5);
}

TEST_F(PlayerLua, ShipOutfitRmAllKeepsCoresAndCoresKeepsTheRest) {
   Outfit* core = outfit("Core", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   Outfit* plain = outfit("Plain", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   // The structure slot is required and starts with Core, and two of the five utility slots start
   // with Plain, so Spare holds 3 outfits.
   slot(hull, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_SMALL, core)->required = 1;
   for (int i = 0; i < 5; i++)
      slot(hull, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_SMALL, i < 2 ? plain : nullptr);
   Pilot* spare = store("Spare", hull);
   ASSERT_EQ(spare->outfit_structure[0].outfit, core);
   EXPECT_EQ(eval("#player.shipOutfits('Spare')"), "3");
   // 'all' counts all five utility slots, empty ones included, and leaves Core; 'cores' then
   // removes it.
   EXPECT_EQ(eval("player.shipOutfitRm('Spare', 'all')"), "5");
   EXPECT_EQ(eval("#player.shipOutfits('Spare')"), "1");
   EXPECT_EQ(spare->outfit_structure[0].outfit, core);
   EXPECT_EQ(eval("player.shipOutfitRm('Spare', 'cores')"), "1");
   EXPECT_EQ(eval("#player.shipOutfits('Spare')"), "0");
   EXPECT_EQ(player_outfits, nullptr); // taken outfits are gone, not stored
}

TEST_F(PlayerLua, AddShipAndSwapShipWithCargoAndRemoval) {
   Ship* other = ship("Other");
   // Exposes ship class Other to Lua as the global other.
   lua_pushship(lua->L, other);
   vlua_setenv(lua->env, "other");
   EXPECT_EQ(eval("player.addShip(other, 'Spare', true)"), "Spare");
   // A name already taken gets " 2" added.
   EXPECT_EQ(eval("player.addShip(other, 'Spare', true)"), "Spare 2");
   ASSERT_EQ(array_size(player_stack), 2);

   // ore is a local commodity, so the cargo that points at it is cleared with pilot_cargoRmAll
   // before the test ends.
   Commodity ore;
   ore.name = "Ore";
   pilot_cargoAddRaw(me, &ore, 3, 0);
   me->credits = 77;
   // Swapping to Spare moves the 3 units of cargo onto it. With these arguments the ship flown
   // before is not kept, so only Spare 2 stays stored.
   ASSERT_EQ(run("player.swapShip('Spare', false, true)"), "");
   ASSERT_NE(player.p, me);
   Pilot* flown = player.p;
   EXPECT_EQ(flown->name, "Spare");
   ASSERT_EQ(array_size(flown->commodities), 1);
   EXPECT_EQ(flown->commodities[0].quantity, 3);
   EXPECT_EQ(array_size(player_stack), 1); // the old flown ship is gone
   EXPECT_EQ(eval("player.ships()[1].name"), "Spare 2");
   pilot_cargoRmAll(flown, 1);
   // Unknown names change nothing, and remove nothing.
   ASSERT_EQ(run("player.swapShip('Nobody', true, true)"), "");
   EXPECT_EQ(player.p, flown);
   EXPECT_EQ(array_size(player_stack), 1);
}

// A name a saved game cannot keep (a control byte, broken UTF-8, a noncharacter,
// a zero byte inside) is refused where a script names one of the player's
// ships, as the name prompts refuse it: taken, it would make every later save
// fail until the ship was renamed. The prompts refuse an empty name too: a ship
// has one.
TEST_F(PlayerLua, ShipNamesASavedGameCannotKeepAreRefused) {
   Ship* other = ship("Other");
   lua_pushship(lua->L, other);
   vlua_setenv(lua->env, "other");
   const char* holds = "(the name holds control characters or broken text";
   const struct {
      const char* name;
      const char* error;
   } bad[] = {
      {"'Bad\\1Ship'", holds},   {"'Bad\\255Ship'", holds}, {"'Bad\\239\\191\\190Ship'", holds}, // U+FFFE
      {"'Bad\\0Ship'", holds},   {"'\\237\\160\\128'", holds}, // a surrogate's bytes
      {"'Tab\\tShip'", holds},   {"'Two\\nLines'", holds},  {"''", "(the name is empty)"},
   };
   // Each bad name is refused by rename as argument 1 and by addShip as argument 2. The flown ship
   // keeps its name and nothing is stored.
   for (const auto& b : bad) {
      const char* name = b.name;
      std::string e = run(std::string("player.pilot():rename(") + name + ")");
      EXPECT_NE(e.find(std::string("bad argument #1 to 'rename' ") + b.error), std::string::npos) << name << ": " << e;
      EXPECT_EQ(me->name, "Flown") << name;
      e = run(std::string("player.addShip(other, ") + name + ", true)");
      EXPECT_NE(e.find(std::string("bad argument #2 to 'addShip' ") + b.error), std::string::npos) << name << ": " << e;
      EXPECT_EQ(array_size(player_stack), 0) << name;
   }
   // What the prompts take is taken here too: any script's letters, marks, numbers.
   const struct {
      const char* arg;
      const char* name;
   } good[] = {{"'Kestrel Mk. II'", "Kestrel Mk. II"}, {"'白鷺'", "白鷺"}, {"'Olé'", "Olé"}, {"7", "7"}};
   for (const auto& g : good) {
      EXPECT_EQ(run(std::string("player.pilot():rename(") + g.arg + ")"), "") << g.arg;
      EXPECT_EQ(me->name, g.name);
      // The flown ship holds the name now: the new one is made unique.
      EXPECT_EQ(eval(std::string("player.addShip(other, ") + g.arg + ", true)"), std::string(g.name) + " 2");
   }
   // One stored ship per good name.
   EXPECT_EQ(array_size(player_stack), 4);
}

TEST_F(PlayerLua, TakeoffAllowLandAndLandingTabs) {
   // Both calls need a landed player and raise otherwise.
   EXPECT_EQ(bare(run("player.takeoff()")), "Player must be landed to force takeoff.");
   EXPECT_EQ(bare(run("player.landWindow('bar')")), "Must be landed to set the active land window.");
   Planet pnt;
   pnt.name = "Port";
   // There is no shipyard service, which is why the shipyard tab is refused below.
   pnt.services = PLANET_SERVICE_LAND | PLANET_SERVICE_BAR | PLANET_SERVICE_OUTFITS | PLANET_SERVICE_COMMODITY;
   land(&pnt, 0);
   EXPECT_EQ(eval("player.isLanded()"), "true");
   // Takeoff is only requested: land_takeoff is set and landed stays true.
   ASSERT_EQ(run("player.takeoff()"), "");
   EXPECT_EQ(land_takeoff, 1);
   EXPECT_TRUE(landed); // only asked
   land_takeoff = 0;    // a tab change would honour it, and there is no system to take off into

   // Tab names ignore case. A tab the planet lacks returns false and leaves the last window where
   // it was.
   const struct {
      const char* code;
      const char* result;
      int tab;
   } tabs[] = {
      {"player.landWindow('BAR')", "true", LAND_WINDOW_BAR},
      {"player.landWindow('shipyard')", "false", LAND_WINDOW_BAR},
      {"player.landWindow('Equipment')", "true", LAND_WINDOW_EQUIPMENT},
      {"player.landWindow('commodity')", "true", LAND_WINDOW_COMMODITY},
      {"player.landWindow('main')", "true", LAND_WINDOW_MAIN},
   };
   for (const auto& c : tabs) {
      EXPECT_EQ(eval(c.code), c.result) << c.code;
      EXPECT_EQ(last_window, c.tab) << c.code;
   }
   // An unknown tab name raises.
   EXPECT_EQ(bare(run("player.landWindow('spaceport')")), "Invalid parameter for playerL_landWindow.");
   land_cleanup();

   // false sets PF_NO_LAND with the default message, a second argument replaces that message, and
   // no argument allows landing.
   const struct {
      const char* code;
      bool no_land;
      const char* msg;
   } allow[] = {
      {"player.allowLand(false)", true, "You are not allowed to land at this moment."},
      {"player.allowLand(true)", false, nullptr},
      {"player.allowLand(false, 'Quarantine.')", true, "Quarantine."},
      {"player.allowLand()", false, nullptr},
   };
   for (const auto& c : allow) {
      ASSERT_EQ(run(c.code), "") << c.code;
      EXPECT_EQ(player_isFlag(PF_NO_LAND), c.no_land) << c.code;
      // The message is checked only in the cases that forbid landing.
      if (c.msg != nullptr) {
         EXPECT_EQ(player_message_noland, c.msg) << c.code;
      }
   }

   comm_commClose = 0;
   board_stopboard = 0;
   // Each call sets its counter to 1, asking the comm window to close and boarding to stop.
   ASSERT_EQ(run("player.commClose() player.unboard()"), "");
   EXPECT_EQ(comm_commClose, 1);
   EXPECT_EQ(board_stopboard, 1);
   comm_commClose = 0;
   board_stopboard = 0;
   // damageSPFX accepts both of these argument lists without an error.
   ASSERT_EQ(run("player.damageSPFX() player.damageSPFX(1, 'x', {}, nil)"), "");
}

TEST_F(PlayerLua, CinematicsFormsAndGameSpeed) {
   conf.dt_mod = 1.5;
   player.speed = 2.;
   dt_mod = 3.;
   // Turning cinematics on sets both flags and puts dt_mod and player.speed to 1.
   ASSERT_EQ(run("player.cinematics()"), "");
   EXPECT_TRUE(player_isFlag(PF_CINEMATICS));
   EXPECT_TRUE(player_isFlag(PF_CINEMATICS_NO_GUI));
   EXPECT_EQ(dt_mod, 1.0);
   EXPECT_EQ(player.speed, 1.0);
   // Turning it off clears the flags and sets dt_mod again from the configured 1.5 and the speed,
   // which is now 1.
   ASSERT_EQ(run("player.cinematics(false)"), "");
   EXPECT_FALSE(player_isFlag(PF_CINEMATICS) || player_isFlag(PF_CINEMATICS_NO_GUI));
   EXPECT_DOUBLE_EQ(dt_mod, 1.5); // configured speed × time factors × speed
   // gui = true keeps the interface, so NO_GUI stays clear, and no2x sets NO_SPEEDUP.
   ASSERT_EQ(run("player.cinematics(true, {gui = true, no2x = true, abort = 'Look!'})"), "");
   EXPECT_TRUE(player_isFlag(PF_CINEMATICS));
   EXPECT_FALSE(player_isFlag(PF_CINEMATICS_NO_GUI));
   EXPECT_TRUE(player_isFlag(PF_CINEMATICS_NO_SPEEDUP));
   EXPECT_EQ(dt_mod, 1.0);
   ASSERT_EQ(run("player.cinematics(false, {})"), "");
   EXPECT_FALSE(player_isFlag(PF_CINEMATICS_NO_SPEEDUP));
   // An explicit nil for the options is refused, and cinematics stays off.
   EXPECT_EQ(bare(run("player.cinematics(true, nil)")), "Second parameter to cinematics should be a table of options or omitted!");
   EXPECT_FALSE(player_isFlag(PF_CINEMATICS));
   // conf.dt_mod and dt_mod are shared globals, so they are set back for later tests.
   conf.dt_mod = 1.;
   dt_mod = 1.;
}

// Ids count up from 1 and are never reused: each test reads the ones it got.
TEST_F(PlayerLua, OverlayMessagesIdsDurationsAndFontSizes) {
   // The program's first message, in a process where no test added one.
   fresh_check([this] {
      // Runs in a fresh process. The lambda returns an empty text on success, or else the failure
      // to report.
      const std::string first = eval("player.omsgAdd('first', 0)");
      omsg_cleanup();
      return first == "1" ? std::string() : "the first message got id " + first + "\n";
   });
   // The first line sits at 600 − 1.5 × size, as the size checks below show.
   omsg_position(400., 600., 500.);
   ASSERT_EQ(run("first = player.omsgAdd('first', 0)"), "");
   const unsigned long first = std::stoul(eval("first"));
   EXPECT_GE(first, 1ul);
   // Loads the colour module so that red can be pushed as a colour value.
   vlua_loadCol(lua->L);
   lua_settop(lua->L, 0);
   lua_pushcolour(lua->L, cRed);
   vlua_setenv(lua->env, "red");
   ASSERT_EQ(run("second = player.omsgAdd('second', 2, 20, red)"), "");
   EXPECT_EQ(eval("second"), std::to_string(first + 1));
   // Advances 5 s: the second message, lasting 2 s, expires, while the first, with duration 0,
   // stays.
   omsg_render(5.);
   EXPECT_EQ(omsg_count(), 1); // duration 0 never expires
   // Changing an expired id returns false, and removing an unknown id raises no error.
   EXPECT_EQ(eval("player.omsgChange(second, 'x', 1)"), "false");
   EXPECT_EQ(eval("player.omsgChange(first, 'changed', 1)"), "true");
   ASSERT_EQ(run("player.omsgRm(second + 99) player.omsgRm(first)"), "");
   EXPECT_EQ(omsg_count(), 0);
   // A colour given as a string is refused.
   EXPECT_TRUE(raises("player.omsgAdd('x', 1, 16, 'red')", "colour"));
   EXPECT_TRUE(raises("player.omsgAdd('x')", "bad argument #2"));
   EXPECT_TRUE(raises("player.omsgRm()", "bad argument #1"));

   // Durations that are not finite are refused: a NaN one would never run out.
   for (const char* bad : {"player.omsgAdd('x', 0/0)", "player.omsgAdd('x', 1/0)", "player.omsgChange(1, 'x', 0/0)"}) {
      EXPECT_NE(bare(run(bad)).find("Invalid parameter for playerL_omsg"), std::string::npos) << bad;
   }
   EXPECT_EQ(omsg_count(), 0);

   // Sizes are held to 6..128; sizes that are not finite are refused.
   for (const char* bad : {"1/0", "-1/0", "0/0"})
      EXPECT_EQ(bare(run(std::string("player.omsgAdd('x', 1, ") + bad + ")")), "Invalid parameter for playerL_omsgAdd.")
         << bad;
   // Size 1e9 is held to 128 and size 1 to 6, so the lines sit at 600 − 192 = 408 and 408 − 9 =
   // 399.
   ASSERT_EQ(run("player.omsgAdd('big', 1, 1e9) player.omsgAdd('small', 1, 1)"), "");
   omsg_render(0.);
   ASSERT_EQ(omsg_lastLineY.size(), 2u);
   EXPECT_DOUBLE_EQ(omsg_lastLineY[0], 600. - 1.5 * 128);
   EXPECT_DOUBLE_EQ(omsg_lastLineY[1], 600. - 1.5 * 128 - 1.5 * 6);
   omsg_cleanup();
}

// Message ids are whole numbers in their range or an error: read with a cast,
// 2^32 + id and id + 0.5 named the message id, and -1 the id 2^32 - 1.
TEST_F(PlayerLua, OverlayMessageIdsThatAreNotWholeNumbersInRangeAreRefused) {
   // Duration 0, so the message stays unless a call changes it.
   ASSERT_EQ(run("id = player.omsgAdd('stays', 0)"), "");
   const char* calls[] = {
      "player.omsgChange(2^32 + id, 'x', 1)", "player.omsgChange(id + 0.5, 'x', 1)", "player.omsgChange(-1, 'x', 1)",
      "player.omsgRm(2^32 + id)",             "player.omsgRm(id - 0.5)",             "player.omsgRm(0/0)",
      "player.omsgRm(2^64)",
   };
   for (const char* call : calls) {
      // Each call raises with the range: fractions, NaN, −1, 2^64 and ids above 2^32 − 1.
      EXPECT_TRUE(raises(call, "is not a whole number from 0 to 4294967295."));
      // Untouched: a change would have given it a duration of 1 s.
      omsg_render(2.);
      EXPECT_EQ(omsg_count(), 1) << call;
   }
   // The id itself still works after all the refused calls.
   EXPECT_EQ(eval("player.omsgChange(id, 'x', 1)"), "true");
   ASSERT_EQ(run("player.omsgRm(id)"), "");
   omsg_render(0.);
   EXPECT_EQ(omsg_count(), 0);
   omsg_cleanup();
}

} // namespace
