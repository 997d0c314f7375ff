// The shops' refusal dialogue on dat/: every reason against an action in one
// alert, in the order the checks found them; reasons a button check left behind
// never reach the next alert; the cargo texts of changing ships with their
// plural forms; selling a good held only as mission cargo; kinds without checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cargo_test.hpp"
#include "commodity.hpp"
#include "equipment.hpp"
#include "info.hpp"
#include "land_err.hpp"
#include "page_guard.hpp"
#include "pilot_cargo.hpp"
#include "ship.hpp"
#include "spfx.hpp"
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

// A mission whose script heaps cargo into the hold: what would take the tonnes
// carried past the int's range is refused, whatever the order and the kind, and
// the screens that show or check the hold give its real figures.
TEST_F(LandErr, CargoPastTheIntRangeIsRefusedAndEveryScreenAddsUp) {
   landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
   setHold();
   const long long room = player.p->cargo_free;
   Pilot* spare = player_newShip(ship_get("Skiff"), "Heaped Hull", 0, 1);
   ASSERT_NE(spare, nullptr);
   const std::string spare_name = spare->name;
   const long long spare_room = spare->cargo_free;
   const unsigned int mid = shop_startMission("Cargo Heap", "function create()\n"
                                                           "   misn.accept()\n"
                                                           "   local c = misn.cargoNew('Sealed Crate', 'Sealed.')\n"
                                                           "   local function add(q)\n"
                                                           "      local ok = pcall(misn.cargoAdd, c, q)\n"
                                                           "      var.push('heap_' .. q, ok)\n"
                                                           "   end\n"
                                                           "   add(1)\n"
                                                           "   add(2147483647)\n"
                                                           "   add(2147483646)\n"
                                                           "   add(2)\n"
                                                           "end\n");
   ASSERT_NE(mid, 0u);
   std::string err;
   for (const char* q : {"1", "2147483646"})
      EXPECT_TRUE(harness_lua(std::string("assert(var.peek('heap_") + q + "') == true)", &err)) << q << ": " << err;
   for (const char* q : {"2147483647", "2"})
      EXPECT_TRUE(harness_lua(std::string("assert(var.peek('heap_") + q + "') == false)", &err)) << q << ": " << err;
   ASSERT_EQ(cargo_listed(player.p), 2147483647LL);
   EXPECT_EQ(player.p->cargo_free, room - 2147483647LL);
   const std::string most = "2147483647";

   // Ship computer.
   menu_info(INFO_WIN_SHIP);
   ASSERT_NE(info_wid, 0u);
   const std::string desc = text(info_windows[INFO_WIN_SHIP], "txtDDesc");
   EXPECT_NE(desc.find("#nCargo:#0 " + most + " / " + std::to_string(room) + "\u00a0kt"), std::string::npos) << desc;
   info_close(info_wid, nullptr);

   // Equipment.
   char panel[8192];
   equipment_shipPanel(panel, sizeof(panel), player.p);
   EXPECT_NE(std::string(panel).find("#nCargo:#0 " + most + " / #"), std::string::npos) << panel;
   EXPECT_NE(std::string(panel).find(std::to_string(room) + "#0\u00a0kt"), std::string::npos) << panel;

   // Changing ships, by the shipyard's checks and the equipment's: the spare hull
   // is itself heaped nearly full, so the difference is no int.
   ASSERT_EQ(pilot_cargoAddRaw(spare, commodity_get("Raw Ore"), 2147483647 - 10, 0), 2147483647 - 10);
   const long long over = 2147483647LL - (spare_room - (2147483647LL - 10));
   const struct {
      std::string name, kind, alert;
   } cases[] = {
      {spare_name, "swapEquipment", "You have " + std::to_string(over) + " tonnes more cargo than the new ship can hold."},
      {"Skiff", "swap", "more cargo than the new ship can hold."},
      {"Skiff", "tradeShip", "more cargo than the new ship can hold."},
      {"Skiff", "buyShip", ""},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      shop_seen.clear();
      land_errDialogue(c.name.c_str(), c.kind.c_str());
      const std::vector<std::string> alerts = shop_alerts();
      std::string all;
      for (const std::string& a : alerts)
         all += a + "\n";
      if (c.alert.empty())
         EXPECT_EQ(all.find("cargo"), std::string::npos) << all;
      else
         EXPECT_NE(all.find(c.alert), std::string::npos) << all;
      EXPECT_EQ(all.find(" -"), std::string::npos) << "a negative figure: " << all;
   }

   // Throwing the heap overboard shows a bounded number of effects.
   const int effects = array_size(spfx_stack_back);
   Mission* m = mission_getFromID(mid);
   ASSERT_NE(m, nullptr);
   ASSERT_EQ(array_size(m->cargo), 2);
   ASSERT_EQ(pilot_rmMissionCargo(player.p, m->cargo[1], 1), 0);
   EXPECT_LE(array_size(spfx_stack_back) - effects, COMMODITY_JETTISON_MAX_EFFECTS);

   mission_cleanup(m);
   mission_shiftSlots(m);
   EXPECT_EQ(cargo_listed(player.p), 0);
   setHold();
   player_rmShip(spare_name.c_str());
}

// A mission heaping thousands of cargos into the hold while landed: no add
// walks the hold (its totals are kept as it changes), and each gets an id of
// its own above those carried. The hold already holds thousands of entries,
// whose pages are kept inaccessible while the mission adds: a walk that does
// not count itself in pilot_cargoWalked is caught there.
TEST_F(LandErr, AMissionsThousandsOfCargosWalkNoEntry) {
   landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
   setHold();
   const int held = 4000;
   ASSERT_EQ(player.p->commodities, nullptr);
   // Room for every entry reserved: a reallocation would move the guarded ones.
   player.p->commodities = array_create_size<PilotCommodity>(held + 3000);
   for (unsigned int id = 1; id <= (unsigned int)held; id++)
      ASSERT_EQ(pilot_cargoAddRaw(player.p, commodity_get("Raw Ore"), 0, id), 0);
   const long long walked = pilot_cargoWalked;
   auto guard = std::make_unique<PageGuard>(&player.p->commodities[0], &player.p->commodities[held]);
   ASSERT_GT(guard->pages(), 4u);
   const unsigned int mid = shop_startMission("Cargo Pile", "function create()\n"
                                                           "   misn.accept()\n"
                                                           "   local last = 0\n"
                                                           "   for i = 1, 3000 do\n"
                                                           "      local id = misn.cargoAdd('Raw Ore', 1)\n"
                                                           "      if id <= last then error('id ' .. id) end\n"
                                                           "      last = id\n"
                                                           "   end\n"
                                                           "   var.push('pile_done', true)\n"
                                                           "end\n");
   ASSERT_NE(mid, 0u);
   const uintptr_t touched = guard->touched();
   guard.reset();
   EXPECT_EQ(touched, 0u) << "an add looked at entry "
                          << (touched - (uintptr_t)player.p->commodities) / sizeof(PilotCommodity);
   std::string err;
   EXPECT_TRUE(harness_lua("assert(var.peek('pile_done') == true)", &err)) << err;
   EXPECT_EQ(pilot_cargoWalked - walked, 0);
   EXPECT_EQ(pilot_cargoTotals(player.p).carried, 3000);
   EXPECT_EQ(array_size(player.p->commodities), held + 3000);
   Mission* m = mission_getFromID(mid);
   ASSERT_NE(m, nullptr);
   EXPECT_EQ(array_size(m->cargo), 3000);
   mission_cleanup(m);
   mission_shiftSlots(m);
   EXPECT_EQ(pilot_cargoTotals(player.p).carried, 0);
   setHold();
}

// Holds whose room passes the int's range (a mod's outfits): the screens show
// the real capacity, and changing to such a ship finds room for every tonne.
TEST_F(LandErr, ARoomPastTheIntRangeShowsWhole) {
   landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
   setHold();
   Pilot* spare = player_newShip(ship_get("Skiff"), "Vast Hull", 0, 1);
   ASSERT_NE(spare, nullptr);
   const std::string spare_name = spare->name;
   for (Pilot* p : {player.p, spare}) {
      ASSERT_EQ(pilot_cargoAddRaw(p, commodity_get("Raw Ore"), 1000000000, 0), 1000000000);
      p->intrinsic_stats.cargo_mod = 1e9; // a room of some 10^10 tonnes
      pilot_calcStats(p);                 // the free space counts to the int's end
      ASSERT_EQ(p->cargo_free, 2147483647);
   }
   const std::string room = "3147483647"; // 10^9 carried + 2^31 - 1 free

   menu_info(INFO_WIN_SHIP);
   ASSERT_NE(info_wid, 0u);
   const std::string desc = text(info_windows[INFO_WIN_SHIP], "txtDDesc");
   EXPECT_NE(desc.find("#nCargo:#0 1000000000 / " + room + "\u00a0kt"), std::string::npos) << desc;
   info_close(info_wid, nullptr);

   char panel[8192];
   equipment_shipPanel(panel, sizeof(panel), player.p);
   EXPECT_NE(std::string(panel).find("#nCargo:#0 1000000000 / #"), std::string::npos) << panel;
   EXPECT_NE(std::string(panel).find(room + "#0\u00a0kt"), std::string::npos) << panel;

   shop_seen.clear();
   land_errDialogue(spare_name.c_str(), "swapEquipment");
   for (const std::string& a : shop_alerts())
      EXPECT_EQ(a.find("cargo"), std::string::npos) << a;

   player.p->intrinsic_stats.cargo_mod = 1.;
   setHold();
   player_rmShip(spare_name.c_str());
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
