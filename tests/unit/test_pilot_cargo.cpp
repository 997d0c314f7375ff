// Pilot cargo: merging, mission entries, removal beyond what is carried,
// overfilling, removing all but mission cargo, the body's mass, and the hold's
// running totals.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "board.hpp"
#include "cargo_test.hpp"
#include "commodity.hpp"
#include "page_guard.hpp"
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

// Every operation that changes a hold keeps its totals, its free space and its
// cargo mass those of the list, on both sides of a move or a boarding.
TEST_F(CargoTest, EveryChangeOfTheHoldKeepsItsTotals) {
   Commodity food, ore;
   food.name = "Food";
   ore.name = "Ore";
   Ship* s = ship("Hull"); // cargo 10
   Pilot* a = make(s, id("Beta"));
   Pilot* b = make(s, id("Beta"));
   b->stats.loot_mod = 1.;
   b->target = a->id;
   pilot_setFlag(a, PILOT_DISABLED);
   const struct {
      const char* what;
      void (*change)(Pilot* a, Pilot* b, Commodity* food, Commodity* ore);
   } steps[] = {
      {"ordinary cargo", [](Pilot* a, Pilot*, Commodity* f, Commodity*) { pilot_cargoAddRaw(a, f, 4, 0); }},
      {"merged into it", [](Pilot* a, Pilot*, Commodity* f, Commodity*) { pilot_cargoAddRaw(a, f, 3, 0); }},
      {"mission cargo", [](Pilot* a, Pilot*, Commodity*, Commodity* o) { pilot_cargoAddRaw(a, o, 5, 11); }},
      {"weightless mission cargo", [](Pilot* a, Pilot*, Commodity*, Commodity* o) { pilot_cargoAddRaw(a, o, 0, 12); }},
      {"part removed", [](Pilot* a, Pilot*, Commodity* f, Commodity*) { pilot_cargoRm(a, f, 2); }},
      {"more removed than held", [](Pilot* a, Pilot*, Commodity* f, Commodity*) { pilot_cargoRm(a, f, 90); }},
      {"ordinary again", [](Pilot* a, Pilot*, Commodity* f, Commodity*) { pilot_cargoAddRaw(a, f, 6, 0); }},
      {"boarded", [](Pilot* a, Pilot* b, Commodity*, Commodity*) { pilot_boardStealCargo(b, a); }},
      {"mission cargo jettisoned", [](Pilot* a, Pilot*, Commodity*, Commodity*) { pilot_rmMissionCargo(a, 11, 1); }},
      {"recounted with more room",
       [](Pilot* a, Pilot*, Commodity*, Commodity*) {
          a->cap_cargo = 50.;
          pilot_cargoRecount(a);
       }},
      {"moved over", [](Pilot* a, Pilot* b, Commodity*, Commodity*) { pilot_cargoMove(a, b); }},
      {"ordinary removed", [](Pilot* a, Pilot*, Commodity*, Commodity*) { pilot_cargoRmAll(a, 0); }},
      {"all removed", [](Pilot* a, Pilot*, Commodity*, Commodity*) { pilot_cargoRmAll(a, 1); }},
   };
   for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      step.change(a, b, &food, &ore);
      for (Pilot* p : {a, b}) {
         const PilotCargoTotals t = pilot_cargoTotals(p);
         EXPECT_EQ(t.carried, cargo_listed(p));
         EXPECT_DOUBLE_EQ(p->mass_cargo, (double)cargo_listed(p));
         EXPECT_EQ(t.capacity, (long long)p->cap_cargo);
         EXPECT_EQ(p->cargo_free, (long long)p->cap_cargo - cargo_listed(p));
      }
   }
   EXPECT_EQ(a->commodities, nullptr);
   EXPECT_EQ(b->commodities, nullptr);
}

// Adding to a hold and asking whether more fits look at no entry, however full
// the hold: a mission's thousands of cargos cost each add the same.
TEST_F(CargoTest, AddsAndTheirChecksLookAtNoEntry) {
   Commodity crate;
   crate.name = "Crate";
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   const long long before = pilot_cargoWalked;
   for (unsigned int id = 1; id <= 5000; id++) {
      ASSERT_EQ(pilot_cargoFits(p, 2), 1);
      ASSERT_EQ(pilot_cargoAddRaw(p, &crate, 2, id), 2);
   }
   EXPECT_EQ(pilot_cargoTotals(p).carried, 10000);
   EXPECT_EQ(pilot_cargoWalked - before, 0);
   EXPECT_EQ(array_size(p->commodities), 5000);
}

// The count above sees only the walks that count themselves. Here any walk is
// caught, however it is written: the pages in the middle of a full hold are
// made inaccessible while more cargo is added, checked and totalled.
TEST_F(CargoTest, AddsAndTheirChecksTouchNoEntryOfAFullHold) {
   Commodity crate;
   crate.name = "Crate";
   Pilot* p = make(ship("Hull"), id("Beta"));
   const unsigned int held = 4000, more = 1000; // 64 kB of entries: pages to guard
   ASSERT_EQ(p->commodities, nullptr);
   // Room for every add reserved: a reallocation would move the guarded entries.
   p->commodities = array_create_size<PilotCommodity>(held + 4 * more);
   for (unsigned int id = 1; id <= held; id++)
      ASSERT_EQ(pilot_cargoAddRaw(p, &crate, 2, id), 2);
   const struct {
      const char* what;
      void (*op)(Pilot* p, Commodity* c, unsigned int id);
   } ops[] = {
      {"a check of room", [](Pilot* p, Commodity*, unsigned int) { pilot_cargoFits(p, 2); }},
      {"the totals", [](Pilot* p, Commodity*, unsigned int) { pilot_cargoTotals(p); }},
      {"an add of mission cargo", [](Pilot* p, Commodity* c, unsigned int id) { pilot_cargoAddRaw(p, c, 2, id); }},
      {"an add of weightless mission cargo",
       [](Pilot* p, Commodity* c, unsigned int id) { pilot_cargoAddRaw(p, c, 0, id); }},
   };
   unsigned int id = held;
   for (const auto& op : ops) {
      PageGuard guard(&p->commodities[0], &p->commodities[held]);
      ASSERT_GT(guard.pages(), 4u);
      for (unsigned int i = 0; i < more; i++)
         op.op(p, &crate, ++id);
      EXPECT_EQ(guard.touched(), 0u) << op.what << " looked at entry "
                                     << (guard.touched() - (uintptr_t)p->commodities) / sizeof(PilotCommodity);
   }
   EXPECT_EQ(array_size(p->commodities), (int)(held + 2 * more));
   EXPECT_EQ(pilot_cargoTotals(p).carried, cargo_listed(p));
   EXPECT_EQ(cargo_listed(p), 2 * (held + more));
}

} // namespace
