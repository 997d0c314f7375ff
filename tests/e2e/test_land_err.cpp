// The shops' refusal dialogue on dat/: every reason against an action in one
// alert, in the order the checks found them; reasons a button check left behind
// never reach the next alert; the cargo texts of changing ships with their
// plural forms; selling a good held only as mission cargo; kinds without checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commodity.hpp"
#include "land_err.hpp"
#include "ship.hpp"
#include "shops_test.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

class LandErr : public ShopSuite {};

std::string credits(int64_t c) {
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, c, 2);
   return buf;
}

TEST_F(LandErr, EveryReasonOfOneActionInOneAlert) {
   landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
   const Ship* citadel = ship_get("Citadel");
   ASSERT_NE(citadel, nullptr);
   ASSERT_FALSE(citadel->license.empty());
   ASSERT_FALSE(land_hasLicense(citadel->license.c_str()));
   // A hold overfilled past the Citadel's capacity, and no money at all.
   setHold();
   const int carried = (int)citadel->cargo + 7;
   pilot_cargoAddRaw(player.p, commodity_get("Raw Ore"), carried, 0);
   player.p->credits = 0;
   const int64_t worth = player_shipPrice(player.p->name.c_str());

   EXPECT_EQ(land_errDialogue("Citadel", "tradeShip"), 1);
   ASSERT_EQ(shop_alerts().size(), 1u);
   EXPECT_EQ(shop_alerts()[0], "You lack the " + citadel->license + ".\nYou need " +
                                  credits(ship_buyPrice(citadel) - worth) + " more.\nYou have 7 t more cargo than the new ship can hold.");

   // A button check leaves its reasons behind; the next dialogue starts afresh,
   // whether it then allows the action or refuses it for reasons of its own.
   shop_seen.clear();
   land_errDialogueBuild("%s", "left by a button check");
   EXPECT_NE(std::string(land_errList()).find("left by a button check"), std::string::npos);
   EXPECT_EQ(land_errDialogue("Raw Ore", "sellCommodity"), 0);
   EXPECT_TRUE(shop_seen.empty());
   land_errDialogueBuild("%s", "left by a button check");
   EXPECT_EQ(land_errDialogue("Citadel", "buyShip"), 1);
   ASSERT_EQ(shop_alerts().size(), 1u);
   EXPECT_EQ(shop_alerts()[0],
             "License needed: " + citadel->license + ".\nYou need " + credits(ship_buyPrice(citadel)) + " more.");

   // A kind without checks is always allowed; so is a name that matches nothing.
   shop_seen.clear();
   EXPECT_EQ(land_errDialogue("Citadel", "paintShip"), 0);
   EXPECT_EQ(land_errDialogue("No Such Good", "buyCommodity"), 0);
   EXPECT_TRUE(shop_seen.empty());
   setHold();
   player.p->credits = 25000;
}

TEST_F(LandErr, ChangingShipsCountsEveryTonneCarried) {
   landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
   shop_name.clear();
   Pilot* spare = player_newShip(ship_get("Skiff"), "Spare Hull", 0, 1);
   ASSERT_NE(spare, nullptr);
   const std::string spare_name = spare->name;
   const int room = player_getShip(spare_name.c_str())->cargo_free;
   const Commodity* ore = commodity_get("Raw Ore");
   const Commodity* salts = commodity_get("Reactor Salts");
   const double skiff = ship_get("Skiff")->cargo;
   const std::string flown = player.p->name;

   const struct {
      const char* name; // "" for the spare hull
      const char* kind;
      int ordinary, mission; // tonnes carried, mission cargo counted too
      std::vector<std::string> alerts;
   } cases[] = {
      {"", "swapEquipment", room, 0, {}},
      {"", "swapEquipment", room - 1, 2, {"You have 1 tonne more cargo than the new ship can hold."}},
      {"", "swapEquipment", room + 2, 0, {"You have 2 tonnes more cargo than the new ship can hold."}},
      {nullptr, "swapEquipment", 0, 0, {"You're already onboard the " + flown + "."}},
      {"Skiff", "swap", (int)skiff, 0, {}},
      {"Skiff", "swap", (int)skiff, 3, {"You have 3 t more cargo than the new ship can hold."}},
      {nullptr, "sellShip", 0, 0, {"You can't sell the ship you're piloting!"}},
      {"", "sellShip", 0, 0, {}},
   };
   for (const auto& c : cases) {
      const std::string name = c.name == nullptr ? flown : c.name[0] == '\0' ? spare_name : c.name;
      SCOPED_TRACE(std::string(c.kind) + " " + name + " " + std::to_string(c.ordinary) + "+" +
                   std::to_string(c.mission));
      setHold();
      pilot_cargoAddRaw(player.p, ore, c.ordinary, 0);
      pilot_cargoAddRaw(player.p, salts, c.mission, 91);
      shop_seen.clear();
      EXPECT_EQ(land_errDialogue(name.c_str(), c.kind), c.alerts.empty() ? 0 : 1);
      EXPECT_EQ(shop_alerts(), c.alerts);
   }

   // The flown ship with a hold overfilled beyond its own room: both reasons.
   setHold();
   const int cap = player.p->cargo_free;
   pilot_cargoAddRaw(player.p, ore, cap + 4, 0);
   shop_seen.clear();
   EXPECT_EQ(land_errDialogue(flown.c_str(), "swapEquipment"), 1);
   EXPECT_EQ(shop_alerts(), (std::vector<std::string>{"You're already onboard the " + flown +
                                                      ".\nYou have " + std::to_string(cap + 4 + 4) +
                                                      " tonnes more cargo than the new ship can hold."}));
   setHold();
   player_rmShip(spare_name.c_str());
}

TEST_F(LandErr, OnlyOrdinaryCargoCanBeSold) {
   landOn("Tarrow Yard", LAND_WINDOW_COMMODITY);
   const Commodity* salts = commodity_get("Reactor Salts");
   const struct {
      int ordinary, mission;
      bool refused;
   } cases[] = {{0, 0, true}, {0, 6, true}, {2, 6, false}};
   for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.ordinary) + " ordinary, " + std::to_string(c.mission) + " mission");
      setHold();
      pilot_cargoAddRaw(player.p, salts, c.mission, 42);
      pilot_cargoAddRaw(player.p, salts, c.ordinary, 0);
      shop_seen.clear();
      EXPECT_EQ(land_errDialogue("Reactor Salts", "sellCommodity"), c.refused ? 1 : 0);
      EXPECT_EQ(shop_alerts(), c.refused ? std::vector<std::string>{"You can't sell something you don't have!"}
                                         : std::vector<std::string>{});
   }
   setHold();
}

// Payments never leave 0 .. 2^53, even where the product would overflow.
TEST(Credits, AddClampsToTheRange) {
   const __int128 huge = (__int128)INT64_MAX * 1000;
   const struct {
      int64_t credits;
      __int128 change;
      int64_t expect;
   } cases[] = {
      {100, -100, 0},           {100, -101, 0},          {100, -huge, 0},
      {CREDITS_MAX - 1, 1, CREDITS_MAX}, {CREDITS_MAX, 5, CREDITS_MAX}, {5, huge, CREDITS_MAX},
      {0, 7, 7},
   };
   for (const auto& c : cases)
      EXPECT_EQ(credits_add(c.credits, c.change), c.expect) << c.credits;
}

} // namespace
