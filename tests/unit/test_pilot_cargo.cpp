// Pilot cargo: merging, mission entries, removal beyond what is carried,
// overfilling, removing all but mission cargo, and the body's mass.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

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

// The hold's totals never pass the int's range, whatever the split between
// ordinary and mission cargo: an add that would take the tonnes carried past it
// is refused whole, even when the free space could still count it.
TEST_F(CargoTest, HoldTotalsStayWithinTheIntRange) {
   Commodity ore;
   ore.name = "Ore";
   Ship* s = ship("Hull"); // cargo 10
   struct Add {
      int quantity;
      unsigned int id; // 0 for ordinary cargo
      int added;
   };
   struct Case {
      const char* name;
      std::vector<Add> adds;
      long long carried;
   } cases[] = {
      {"two mission cargos", {{1, 1, 1}, {INT_MAX, 2, 0}}, 1},
      {"ordinary, then mission", {{1, 0, 1}, {INT_MAX, 2, 0}}, 1},
      {"mission, then ordinary", {{INT_MAX, 1, INT_MAX}, {1, 0, 0}}, INT_MAX},
      {"up to the limit exactly", {{INT_MAX - 5, 1, INT_MAX - 5}, {5, 2, 5}, {1, 3, 0}}, INT_MAX},
      {"a negative quantity", {{3, 0, 3}, {-2, 0, 0}, {-2, 4, 0}}, 3},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Pilot* p = make(s, id("Beta"));
      for (const Add& a : c.adds)
         EXPECT_EQ(pilot_cargoAddRaw(p, &ore, a.quantity, a.id), a.added) << a.quantity << " id " << a.id;
      const PilotCargoTotals t = pilot_cargoTotals(p);
      EXPECT_EQ(t.carried, c.carried);
      EXPECT_EQ(t.capacity, 10);
      EXPECT_EQ(p->cargo_free, 10 - c.carried);
      EXPECT_DOUBLE_EQ(p->mass_cargo, (double)c.carried);
      // A recount from the outfits' capacity gives the same.
      pilot_cargoRecount(p);
      EXPECT_EQ(p->cargo_free, 10 - c.carried);
   }
   std::string w = warnings();
   EXPECT_NE(w.find("cannot count 2147483647 more tonnes of cargo"), std::string::npos) << w;

   // A capacity past the int's range (outfits of a mod) gives the nearest free
   // space the int can hold.
   Pilot* p = make(s, id("Beta"));
   pilot_cargoAddRaw(p, &ore, 4, 0);
   for (double cap : {1e12, -1e12}) {
      p->cap_cargo = cap;
      pilot_cargoRecount(p);
      EXPECT_EQ(p->cargo_free, cap > 0 ? INT_MAX : INT_MIN) << cap;
      EXPECT_DOUBLE_EQ(p->mass_cargo, 4.);
   }
}

// A move the destination's counts cannot take is refused whole: the source keeps
// its cargo rather than losing what did not fit.
TEST_F(CargoTest, MoveTheDestinationCannotCountKeepsTheCargo) {
   Commodity ore;
   ore.name = "Ore";
   Ship* s = ship("Hull");
   Pilot* dest = make(s, id("Beta"));
   Pilot* src = make(s, id("Beta"));
   pilot_cargoAddRaw(dest, &ore, 20, 0);
   dest->cargo_free = INT_MAX - 5; // a capacity far past any pack's
   ASSERT_EQ(pilot_cargoAddRaw(src, &ore, INT_MAX - 10, 0), INT_MAX - 10);
   // It fits the free space, but 20 + INT_MAX - 10 tonnes are more than the int counts.
   EXPECT_EQ(pilot_cargoMove(dest, src), -1);
   EXPECT_EQ(pilot_cargoTotals(src).carried, INT_MAX - 10);
   EXPECT_EQ(pilot_cargoTotals(dest).carried, 20);
   EXPECT_NE(warnings().find("Unable to copy cargo over"), std::string::npos);
}

} // namespace
