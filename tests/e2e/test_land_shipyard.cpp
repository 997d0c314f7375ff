// The shipyard on dat/: buying with exactly enough credits or one short, the
// licence against a black market, trade-ins with their three confirmations and
// credit moves (and never the "ship_buy" stack), a hold too full for the new
// class, the characteristics text, and the slot rows' hover boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commodity.hpp"
#include "land_err.hpp"
#include "land_shipyard.hpp"
#include "ship.hpp"
#include "shops_test.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Same formatting helper as the other shop tests: credits2str at precision 2, so expected texts
// match the shipyard's own.
std::string credits(int64_t c) {
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, c, 2);
   return buf;
}

// Every test starts landed at Tarrow Yard with the shipyard tab open. select requires both the
// array's caption and shipyard_selected to name the class, so the details a test reads belong to
// that ship.
class LandShipyard : public ShopSuite {
 protected:
   void SetUp() override {
      ShopSuite::SetUp();
      wid = landOn("Tarrow Yard", LAND_WINDOW_SHIPYARD);
      ASSERT_NE(wid, 0u);
   }
   void select(const char* cls) {
      ASSERT_TRUE(shop_select(wid, "iarShipyard", cls)) << cls;
      ASSERT_STREQ(toolkit_getImageArray(wid, "iarShipyard"), cls);
      ASSERT_EQ(shipyard_selected, ship_get(cls));
   }
   // Counts the ships in player_stack. A purchase adds one; a trade-in leaves the count unchanged.
   static int fleet(void) { return array_size(player_stack); }
   unsigned int wid = 0;
};

TEST_F(LandShipyard, BuyingTakesExactlyThePrice) {
   const Ship* skiff = ship_get("Skiff");
   const int64_t price = ship_buyPrice(skiff);
   select("Skiff");
   const std::string info = text(wid, "txtDDesc");
   // rfind at position 0 can only match at the start, so this checks that the details begin with
   // the model, class and fabricator lines.
   EXPECT_EQ(info.rfind("#nModel:#0 Skiff\n#nClass:#0 " + skiff->class_ + "\n#nFabricator:#0 " + skiff->fabricator, 0),
             0u)
      << info;
   EXPECT_NE(info.find("\n#nLicense:#0 None\n"), std::string::npos) << info;
   EXPECT_EQ(text(wid, "txtStats"), skiff->stats_desc);

   // One credit short: refused, with the one credit named.
   player.p->credits = price - 1;
   shipyard_update(wid, nullptr);
   // The buy button is soft-disabled at price − 1, meaning it stays clickable so the purchase can
   // explain its refusal.
   EXPECT_TRUE(button(wid, "btnBuyShip")->dat.btn.softdisable);
   const int before = fleet();
   shipyard_buy(wid, nullptr);
   EXPECT_EQ(shop_alerts(), std::vector<std::string>{"You need " + credits(1) + " more."});
   EXPECT_EQ(fleet(), before);

   // Exactly the price: asked, named, bought, nothing left. The equipment
   // tab, made before, lists the new ship at once.
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_EQUIPMENT]);
   // Visiting the equipment tab and coming back creates its window before the purchase. The later
   // check then shows that an already built list is refreshed.
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_SHIPYARD]);
   const unsigned int eq = land_getWid(LAND_WINDOW_EQUIPMENT);
   ASSERT_NE(eq, 0u);
   EXPECT_FALSE(shop_select(eq, "iarAvailShips", "Tern"));
   shop_seen.clear();
   player.p->credits = price;
   // shop_name is the answer the harness gives to the name dialog. The purchase shows a
   // confirmation and then that input, two dialogs in all.
   shop_name = "Tern";
   shipyard_buy(wid, nullptr);
   ASSERT_EQ(shop_seen.size(), 2u);
   EXPECT_EQ(shop_seen[0].title, "Are you sure?");
   EXPECT_EQ(shop_seen[0].text, "Do you really want to spend " + credits(price) + " on a new ship?");
   EXPECT_EQ(shop_seen[1].kind, "dlgInput");
   EXPECT_EQ(player.p->credits, 0);
   EXPECT_EQ(fleet(), before + 1);
   ASSERT_NE(player_getShip("Tern"), nullptr);
   EXPECT_EQ(player_getShip("Tern")->ship, skiff);
   EXPECT_EQ(shop_hookRuns("ship_buy"), std::vector<std::string>{"ship_buy(Skiff)"});
   EXPECT_TRUE(shop_select(eq, "iarAvailShips", "Tern"));

   // Saying no, or giving no name, changes nothing.
   player.p->credits = price;
   // shop_yes 0 declines the confirmation, and an empty name is the other way out. Both leave
   // credits at price and the fleet at before + 1.
   shop_yes = 0;
   shipyard_buy(wid, nullptr);
   shop_yes = 1;
   shop_name.clear();
   shipyard_buy(wid, nullptr);
   EXPECT_EQ(player.p->credits, price);
   EXPECT_EQ(fleet(), before + 1);
   // Removing Tern also drops it from the equipment list, restoring the fleet for later tests.
   player_rmShip("Tern");
   EXPECT_FALSE(shop_select(eq, "iarAvailShips", "Tern"));
   player.p->credits = 25000;
}

// The Citadel is refused at Tarrow Yard with its licence named, allowed at Lumen Hollow with its
// black market, while the Skiff needs no licence here.
TEST_F(LandShipyard, TheLicenceAndTheBlackMarket) {
   const Ship* citadel = ship_get("Citadel");
   ASSERT_FALSE(citadel->license.empty());
   player.p->credits = ship_buyPrice(citadel);
   const struct {
      const char* cls;
      const char* planet;
      std::string reason;
   } cases[] = {
      {"Citadel", "Tarrow Yard", "License needed: " + citadel->license + "."},
      {"Citadel", "Lumen Hollow", ""},
      {"Skiff", "Tarrow Yard", ""},
   };
   for (const auto& c : cases) {
      land_errDialogue("", "");
      EXPECT_EQ(shipyard_canBuy(c.cls, planet_get(c.planet)), c.reason.empty() ? 1 : 0) << c.cls << " " << c.planet;
      EXPECT_EQ(land_errList(), c.reason);
   }
   // The details mark a licence the player lacks here.
   select("Citadel");
   // In the details, a licence the player lacks is marked with "#X* ".
   EXPECT_NE(text(wid, "txtDDesc").find("\n#nLicense:#0 #X* " + citadel->license + "#0\n"), std::string::npos);
   player.p->credits = 25000;
}

TEST_F(LandShipyard, TradeInsConfirmMoveCreditsAndRunNoHook) {
   const Commodity* ore = commodity_get("Raw Ore");
   // A hold too full for the new class is refused, whatever the money.
   setHold();
   // Loads the Skiff's whole cargo capacity plus 2 of ore, so the refusal names exactly 2 t over,
   // even with CREDITS_MAX.
   pilot_cargoAddRaw(player.p, ore, (int)ship_get("Skiff")->cargo + 2, 0);
   player.p->credits = CREDITS_MAX;
   select("Skiff");
   shipyard_trade(wid, nullptr);
   EXPECT_EQ(shop_alerts(), std::vector<std::string>{"You have 2 t more cargo than the new ship can hold."});
   EXPECT_EQ(player.p->ship, ship_get("Dart"));
   setHold();

   // Dart for a Dart (worth as much), for a Skiff (worth more), for a Drover
   // (cheaper than it).
   const struct {
      const char* cls;
      const char* form; // %1 old class, %2 worth, %3 new class, %4 difference
   } cases[] = {
      {"Dart", "Your %1 is worth %2, exactly as much as the new ship, so no credits need be exchanged. Are you sure "
               "you want to trade your ship in?"},
      {"Skiff", "Your %1 is worth %2, more than the new ship. For your ship, you will get the new %3 and %4. Are you "
                "sure you want to trade your ship in?"},
      {"Drover", "Your %1 is worth %2, so the new ship will cost %4. Are you sure you want to trade your ship in?"},
   };
   player.p->credits = 1000000;
   int n = 0;
   for (const auto& c : cases) {
      SCOPED_TRACE(c.cls);
      select(c.cls);
      const int64_t worth = player_shipPrice(player.p->name.c_str());
      const int64_t price = ship_buyPrice(ship_get(c.cls));
      const int64_t before = player.p->credits;
      const std::string old = player.p->ship->name;
      std::string want = c.form;
      // Fills each placeholder from values read before the trade. Only the first occurrence of a
      // two-character key is replaced, and keys a form doesn't use are skipped.
      auto put = [&](const char* k, const std::string& v) {
         size_t at = want.find(k);
         if (at != std::string::npos)
            want.replace(at, 2, v);
      };
      put("%1", old);
      put("%2", credits(worth));
      put("%3", c.cls);
      // The difference is always positive. With worth 120 and price 100, the Skiff text names 20
      // and credits end 20 higher.
      put("%4", credits(worth > price ? worth - price : price - worth));
      shop_seen.clear();
      hook_runs.clear();
      // Each trade gets a different name, so player.p->name shows the rename took effect.
      shop_name = "Trade " + std::to_string(++n);
      const int ships = fleet();
      shipyard_trade(wid, nullptr);
      ASSERT_FALSE(shop_seen.empty());
      EXPECT_EQ(shop_seen[0].title, "Trade-In Confirmation");
      EXPECT_EQ(shop_seen[0].text, want);
      EXPECT_EQ(player.p->ship, ship_get(c.cls));
      EXPECT_EQ(player.p->name, shop_name);
      // before + worth − price covers all three cases: no change for the Dart, a gain for the
      // Skiff and a cost for the Drover.
      EXPECT_EQ(player.p->credits, before + worth - price);
      EXPECT_EQ(fleet(), ships) << "the old ship is gone";
      EXPECT_EQ(player.p->fuel, player.p->fuel_max);
      EXPECT_TRUE(shop_hookRuns("ship_buy").empty());
   }
   // The first case trades the starting Dart for another Dart, which is the even exchange.
   EXPECT_EQ(cases[0].cls, std::string("Dart"));
   player.p->credits = 25000;
}

// Points on a square set shipyard_mouseover to that slot, and points in gaps or off the rows clear
// it. The handler returns 0 for motion and clicks alike, leaving the event to the window.
TEST_F(LandShipyard, SlotRowsAnswerHoverOnlyOverTheirSquares) {
   select("Dart");
   const Ship* dart = ship_get("Dart");
   int w = 0, h = 0;
   window_dimWidget(wid, "cstSlots", &w, &h);
   ASSERT_EQ(h, 80);
   // At y = 50, x 26 to 38 is on the first weapon square, 39 and 42 fall in the gap, and 43 starts
   // the second. Row y = 30 holds utility slots and y = 10 structure slots.
   const struct {
      double x, y;
      const ShipOutfitSlot* slot;
   } cases[] = {
      {26, 44, &dart->slots_weapon[0]},    {38, 56, &dart->slots_weapon[0]},  {39, 50, nullptr},
      {42, 50, nullptr},                   {43, 50, &dart->slots_weapon[1]},  {30, 57, nullptr},
      {30, 30, &dart->slots_utility[0]},   {64, 30, &dart->slots_utility[2]}, {30, 10, &dart->slots_structure[0]},
      {81, 10, &dart->slots_structure[3]}, {98, 10, nullptr},                 {30, 60, nullptr},
   };
   for (const auto& c : cases) {
      SDL_Event ev{};
      ev.type = SDL_MOUSEMOTION;
      EXPECT_EQ(shipyard_mouseSlots(wid, &ev, c.x, c.y, w, h, 0, 0, nullptr), 0);
      EXPECT_EQ(shipyard_mouseover, c.slot) << c.x << ", " << c.y;
   }
   // The drive's square names its slot and the outfit fitted by default.
   char buf[4096];
   // The structure slot's alt text starts with a "#n" heading and lists the default Skipjack Drive
   // under "Equipped outfit".
   shipyard_slotAltText(buf, sizeof(buf), &dart->slots_structure[0]);
   EXPECT_EQ(std::string(buf).rfind("#n", 0), 0u) << buf;
   EXPECT_NE(std::string(buf).find("\n\n#nEquipped outfit:#0\nSkipjack Drive\n"), std::string::npos) << buf;
   // A click is never taken from the window.
   SDL_Event click{};
   click.type = SDL_MOUSEBUTTONDOWN;
   EXPECT_EQ(shipyard_mouseSlots(wid, &click, 30, 50, w, h, 0, 0, nullptr), 0);

   // A last hover over the first weapon square leaves its box showing for the screenshot.
   SDL_Event ev{};
   ev.type = SDL_MOUSEMOTION;
   shipyard_mouseSlots(wid, &ev, 30, 50, w, h, 0, 0, nullptr);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("shops_shipyard.png");
}

} // namespace
