// Boarding: what an AI boarder takes from its target (credits, cargo, fuel,
// scaled by loot_mod), what it may take from the player, and the loot
// operations of the player's boarding window.
#include <gtest/gtest.h>

#include <string>

#include "board.hpp"
#include "commodity.hpp"
#include "hook.hpp"
#include "pilot_cargo.hpp"
#include "pilot_test.hpp"
#include "player.hpp"

namespace {

struct BoardTest : PilotFixture {
   Ship* hull = nullptr;
   Commodity ore, food;

   void SetUp() override {
      PilotFixture::SetUp();
      hull = ship("Hull");
      hull->cargo = 100.;
      ore.name = "Ore";
      food.name = "Food";
   }
   void TearDown() override {
      board_boarded = 0;
      board_stopboard = 0;
      PilotFixture::TearDown();
   }
   // A boarder with loot_mod and a disabled target it aims at.
   std::pair<Pilot*, Pilot*> pair(double loot_mod) {
      Pilot* b = make(hull, id("Alpha"));
      Pilot* t = make(hull, id("Beta"));
      b->stats.loot_mod = loot_mod;
      b->target = t->id;
      pilot_setFlag(t, PILOT_DISABLED);
      pilot_setFlag(b, PILOT_BOARDING);
      return {b, t};
   }
   static int held(const Pilot* p, const Commodity* c, unsigned int mission = 0) {
      for (int i = 0; i < array_size(p->commodities); i++)
         if (p->commodities[i].commodity == c && p->commodities[i].id == mission)
            return p->commodities[i].quantity;
      return 0;
   }
};

TEST_F(BoardTest, AiBoardingScalesCreditsCargoAndFuelByLootMod) {
   struct {
      double mod;
      int64_t creds;   // boarder gains
      int ore;         // boarder gains
      double fuel;     // boarder gains
   } cases[] = {
      {1., 5, 20, 40.},
      {1.5, 7, 30, 60.}, // the target loses only what it had
      {0.5, 2, 20, 20.}, // shrinking rounds take the whole entry
   };
   for (const auto& c : cases) {
      auto [b, t] = pair(c.mod);
      t->credits = 5;
      pilot_cargoAddRaw(t, &ore, 20, 0);
      pilot_cargoAddRaw(t, &food, 3, 77); // mission cargo is never taken
      b->fuel = b->fuel_max - 40.;
      t->fuel = 100.;
      pilot_boardComplete(b);
      EXPECT_EQ(b->credits, c.creds) << c.mod;
      EXPECT_EQ(t->credits, 0) << c.mod;
      EXPECT_EQ(held(b, &ore), c.ore) << c.mod;
      EXPECT_EQ(held(t, &ore), 0) << c.mod;
      EXPECT_EQ(held(t, &food, 77), 3) << c.mod;
      EXPECT_EQ(held(b, &food), 0) << c.mod;
      EXPECT_DOUBLE_EQ(b->fuel, std::min(b->fuel_max, b->fuel_max - 40. + c.fuel)) << c.mod;
      EXPECT_DOUBLE_EQ(t->fuel, 100. - 40. * c.mod) << c.mod;
      EXPECT_FALSE(pilot_isFlag(b, PILOT_BOARDING));
      pilots_clean();
   }
}

TEST_F(BoardTest, AiBoardingStopsAtFullHoldAndCreditLimit) {
   auto [b, t] = pair(1.);
   b->credits = 9007199254740990LL;
   t->credits = 100;
   pilot_cargoAddRaw(b, &food, 95, 0); // room for 5
   pilot_cargoAddRaw(t, &ore, 20, 0);
   pilot_boardComplete(b);
   EXPECT_EQ(b->credits, 9007199254740992LL);
   EXPECT_EQ(held(b, &ore), 5);
   EXPECT_EQ(held(t, &ore), 15);
   // A target gone (marked for deletion): nothing happens, boarding stays set.
   auto [b2, t2] = pair(1.);
   t2->credits = 9;
   pilot_setFlag(b2, PILOT_BOARDING);
   pilot_delete(t2);
   pilot_boardComplete(b2);
   EXPECT_EQ(b2->credits, 0);
   EXPECT_TRUE(pilot_isFlag(b2, PILOT_BOARDING));
}

TEST_F(BoardTest, AiBoardingThePlayerTakesAtMostFivePercentOfWorth) {
   Pilot* pp = make(hull, FACTION_PLAYER, 0., 0., 1);
   player.p = pp;
   Pilot* b = make(hull, id("Alpha"));
   b->target = pp->id;
   b->stats.loot_mod = 2.;
   pp->fuel = 100.;
   int64_t worth = pilot_worth(pp);
   ASSERT_GT(worth, 0);
   for (int64_t have : {(int64_t)1000000, worth / 100}) {
      pp->credits = have;
      b->credits = 0;
      pilot_boardComplete(b);
      int64_t d = (0.05 * worth > have) ? have : (int64_t)(0.05 * worth);
      EXPECT_EQ(pp->credits, have - d);
      EXPECT_EQ(b->credits, 2 * d);
   }
   EXPECT_EQ(pp->fuel, 100.); // the player's fuel is not taken
   player.p = nullptr;
}

TEST_F(BoardTest, WindowLootOperations) {
   Pilot* pp = make(hull, FACTION_PLAYER, 0., 0., 1);
   player.p = pp;
   Pilot* t = make(hull, id("Beta"));
   pp->target = t->id;
   pilot_setFlag(t, PILOT_DISABLED);

   // Credits: 5 at loot_mod 1.5 give 7; the target is emptied.
   pp->stats.loot_mod = 1.5;
   pp->credits = 0;
   t->credits = 5;
   board_stealCreds(0, nullptr);
   EXPECT_EQ(pp->credits, 7);
   EXPECT_EQ(t->credits, 0);
   // Near the limit the player's credits stop there.
   pp->credits = 9007199254740990LL;
   t->credits = 100;
   board_stealCreds(0, nullptr);
   EXPECT_EQ(pp->credits, 9007199254740992LL);
   // loot_mod 0: the target's credits go, the player gains nothing.
   pp->stats.loot_mod = 0.;
   pp->credits = 10;
   t->credits = 100;
   board_stealCreds(0, nullptr);
   EXPECT_EQ(pp->credits, 10);
   EXPECT_EQ(t->credits, 0);

   // Fuel: a player needing 10 from a target with 30.
   pp->stats.loot_mod = 1.;
   pp->fuel = pp->fuel_max - 10.;
   t->fuel = 30.;
   board_stealFuel(0, nullptr);
   EXPECT_DOUBLE_EQ(pp->fuel, pp->fuel_max);
   EXPECT_DOUBLE_EQ(t->fuel, 20.);
   board_stealFuel(0, nullptr); // full: nothing moves
   EXPECT_DOUBLE_EQ(t->fuel, 20.);

   // Cargo: only mission cargo aboard: nothing is taken.
   pilot_cargoAddRaw(t, &food, 4, 12);
   board_stealCargo(0, nullptr);
   EXPECT_EQ(held(pp, &food), 0);
   EXPECT_EQ(held(t, &food, 12), 4);
   pilot_cargoAddRaw(t, &ore, 6, 0);
   board_stealCargo(0, nullptr);
   EXPECT_EQ(held(pp, &ore), 6);

   // A target that vanished: the operations do nothing.
   t->credits = 50;
   pilot_delete(t);
   board_stealCreds(0, nullptr);
   EXPECT_EQ(t->credits, 50);
   player.p = nullptr;
}

TEST_F(BoardTest, HookRunsAllThreeHooksAndACancelKeepsTheWindowShut) {
   Pilot* pp = make(hull, FACTION_PLAYER, 0., 0., 1);
   player.p = pp;
   Pilot* t = make(hull, id("Beta"));
   pp->target = t->id;
   board_pilot_id = t->id;
   board_boarded = 1;
   board_stopboard = 1; // a hook script cancelled
   hook_recording = 1;
   hook_runs.clear();
   EXPECT_EQ(board_hook(nullptr), 0);
   hook_recording = 0;
   // The "board" stack, the player's "boarding" hooks and the target's "board" hooks.
   ASSERT_EQ(hook_runs.size(), 3u);
   EXPECT_EQ(hook_runs[0].stack, "board");
   EXPECT_EQ(hook_runs[1].stack, "pilot:" + std::to_string(PILOT_HOOK_BOARDING));
   EXPECT_EQ(hook_runs[1].params[0].u.lp, pp->id);
   EXPECT_EQ(hook_runs[1].params[1].u.lp, t->id);
   EXPECT_EQ(hook_runs[2].stack, "pilot:" + std::to_string(PILOT_HOOK_BOARD));
   EXPECT_EQ(hook_runs[2].params[0].u.lp, t->id);
   EXPECT_EQ(hook_runs[2].params[1].u.lp, (unsigned int)PLAYER_ID);
   EXPECT_EQ(board_boarded, 0);
   EXPECT_EQ(board_hook_id, 0u);
   // A target gone before the hook runs: nothing at all happens.
   board_boarded = 1;
   board_stopboard = 0;
   pilot_delete(t);
   hook_recording = 1;
   hook_runs.clear();
   board_hook(nullptr);
   hook_recording = 0;
   EXPECT_TRUE(hook_runs.empty());
   EXPECT_EQ(board_boarded, 1);
   player.p = nullptr;
}

} // namespace
