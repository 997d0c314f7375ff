// The pack's landing script through the Lua planet module in the real program:
// friends land, the Bastion citadel wants a good record and takes no bribe, a
// disliked trader can buy a landing at a price that grows with the grudge, and a
// hated one cannot.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

std::string lua(const std::string& code) {
   std::string out;
   EXPECT_TRUE(harness_lua(code, &out)) << out;
   return out;
}

}  // namespace

TEST(PlanetPack, TheLandingScriptAnswersByStanding) {
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   // Permission is asked only while the player flies a ship.
   Pilot pilot;
   pilot.id = PLAYER_ID;
   player.p = &pilot;

   EXPECT_EQ(lua("return planet.canLand('Halden')"), "true");
   EXPECT_EQ(lua("return planet.canLand('Stonewatch')"), "false");
   EXPECT_EQ(lua("return select(2, planet.canLand('Stonewatch'))"), "false");
   const Planet* citadel = planet_get("Stonewatch");
   EXPECT_EQ(citadel->land_message, "Military installation. Civilian landing refused.");
   EXPECT_FALSE(citadel->bribe_message.empty());

   lua("faction.setPlayerStanding('Bastion', 25)");
   EXPECT_EQ(lua("return planet.canLand('Stonewatch')"), "true");

   // Tarrow Yard has a shipyard, so a bribe there costs twice as much.
   lua("faction.setPlayerStanding('Guild', -10)");
   EXPECT_EQ(lua("return planet.canLand('Tarrow Yard')"), "false");
   EXPECT_EQ(lua("return select(2, planet.canLand('Tarrow Yard'))"), "true");
   const Planet* yard = planet_get("Tarrow Yard");
   EXPECT_EQ(yard->bribe_price, 7000);
   EXPECT_NE(yard->bribe_message.find("7.00\u00a0k\u00a2"), std::string::npos) << yard->bribe_message;
   EXPECT_FALSE(yard->bribe_ack_message.empty());

   lua("faction.setPlayerStanding('Guild', -60)");
   EXPECT_EQ(lua("return select(2, planet.canLand('Tarrow Yard'))"), "false");
   EXPECT_EQ(yard->bribe_ack_message, "");
   EXPECT_EQ(harness_stderr().find("landing.lua"), std::string::npos) << harness_stderr();

   lua("faction.setPlayerStanding('Guild', 10) faction.setPlayerStanding('Bastion', 0)");
   player.p = nullptr;
}
