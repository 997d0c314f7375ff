// Pilot cargo: merging, mission entries, removal beyond what is carried,
// overfilling, removing all but mission cargo, and the body's mass.
#include <gtest/gtest.h>

#include <climits>

#include "commodity.hpp"
#include "pilot_cargo.hpp"
#include "pilot_test.hpp"

namespace {

struct CargoTest : PilotFixture {};

TEST_F(CargoTest, AddRemoveAndBookkeeping) {
   Commodity food, ore;
   food.name = "Food";
   ore.name = "Ore";
   Ship* s = ship("Hull"); // cargo 10
   Pilot* p = make(s, id("Beta"));
   p->stats.cargo_inertia = 0.5;
   double mass = p->solid.mass;

   // Ordinary cargo merges; each mission cargo is its own entry.
   EXPECT_EQ(pilot_cargoAddRaw(p, &food, 10, 0), 10);
   EXPECT_EQ(pilot_cargoAddRaw(p, &food, 10, 0), 10);
   ASSERT_EQ(array_size(p->commodities), 1);
   EXPECT_EQ(p->commodities[0].quantity, 20);
   EXPECT_DOUBLE_EQ(p->solid.mass, mass + 10.);
   EXPECT_DOUBLE_EQ(p->mass_cargo, 20.);
   EXPECT_EQ(p->cargo_free, -10); // overfilled
   pilot_cargoAddRaw(p, &food, 3, 1);
   pilot_cargoAddRaw(p, &food, 4, 2);
   EXPECT_EQ(array_size(p->commodities), 3);
   EXPECT_EQ(pilot_cargoAddRaw(p, &ore, 0, 0), 0);
   EXPECT_EQ(array_size(p->commodities), 3);

   // More than carried removes the entry and says what it held.
   EXPECT_EQ(pilot_cargoRm(p, &food, 50), 20);
   EXPECT_EQ(pilot_cargoRm(p, &food, 5), 0); // only mission cargo left
   EXPECT_EQ(pilot_cargoRm(p, &food, -5), 0);
   EXPECT_EQ(array_size(p->commodities), 2);

   // Removing all ordinary cargo keeps mission cargo.
   pilot_cargoAddRaw(p, &ore, 6, 0);
   EXPECT_EQ(pilot_cargoRmAll(p, 0), 6);
   EXPECT_EQ(array_size(p->commodities), 2);
   EXPECT_EQ(pilot_rmMissionCargo(p, 9, 0), 1);
   EXPECT_EQ(pilot_rmMissionCargo(p, 1, 0), 0);
   EXPECT_EQ(pilot_cargoRmAll(p, 1), 4);
   EXPECT_EQ(p->commodities, nullptr);
   EXPECT_EQ(p->cargo_free, 10);
   EXPECT_DOUBLE_EQ(p->mass_cargo, 0.);
   EXPECT_DOUBLE_EQ(p->solid.mass, mass);

   // The counts never leave the int's range: what would take them past it is
   // refused whole, ordinary cargo and mission cargo alike.
   EXPECT_EQ(pilot_cargoAddRaw(p, &ore, INT_MAX, 0), INT_MAX);
   EXPECT_EQ(pilot_cargoAddRaw(p, &ore, 100, 0), 0);
   EXPECT_EQ(pilot_cargoAddRaw(p, &food, INT_MAX, 3), 0);
   EXPECT_EQ(p->cargo_free, 10 - INT_MAX);
   ASSERT_EQ(array_size(p->commodities), 1);
   EXPECT_EQ(p->commodities[0].quantity, INT_MAX);
   EXPECT_EQ(pilot_cargoRmAll(p, 1), INT_MAX);
   EXPECT_EQ(p->cargo_free, 10);
}

} // namespace
