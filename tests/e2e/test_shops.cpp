// A player's afternoon at the shops on dat/, driven like a player: land, buy a
// cheap good, plan the route on the star map to a port that pays more and fly
// it with autonav, sell at a profit, buy an outfit, buy a new ship typing its
// name, trade the flown one in; then save by quitting to the title and load
// the game again: money, hold, inventory and fleet are as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commodity.hpp"
#include "economy.hpp"
#include "faction.hpp"
#include "land_outfits.hpp"
#include "land_shipyard.hpp"
#include "land_trade.hpp"
#include "load.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "outfit.hpp"
#include "player_autonav.hpp"
#include "ship.hpp"
#include "shops_test.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

// The fixture adds nothing to ShopSuite and only gives the tests their suite name.
class Shops : public ShopSuite {};

// Counts the tonnes of c held in the entry with id 0 only, so entries of the same commodity with a
// nonzero id are not counted; it returns 0 when there is no such entry.
int held(const Commodity* c) {
   for (int i = 0; i < array_size(player.p->commodities); i++)
      if (player.p->commodities[i].commodity == c && player.p->commodities[i].id == 0)
         return player.p->commodities[i].quantity;
   return 0;
}

TEST_F(Shops, ATradeRunThenAnOutfitAndTwoShips) {
   // 1. Home port: the good that sells best at a Guild or Meridian port with a
   // shipyard, reachable by the known lanes.
   Planet* home = planet_get("Lumen Hollow");
   // The suite must already be in the home port's system, because the jump paths below start from
   // cur_system.
   ASSERT_EQ(cur_system->name, planet_getSystem(home->name.c_str()));
   const Commodity* good = nullptr;
   Planet* dest = nullptr;
   double margin = 0.;
   for (int i = 0; i < array_size(home->commodities); i++) {
      const Commodity* c = home->commodities[i];
      const double here = (double)economy_getPriceAtTime(c, home, velk_time);
      for (int k = 0; k < array_size(planet_stack); k++) {
         Planet* q = &planet_stack[k];
         // The port needs all three services; the masked comparison rejects a port that lacks any
         // one of them.
         const unsigned int need = PLANET_SERVICE_COMMODITY | PLANET_SERVICE_OUTFITS | PLANET_SERVICE_SHIPYARD;
         // A port with no faction gets an empty name, so it never matches either faction.
         const std::string f = q->faction > 0 ? faction_name(q->faction) : "";
         if ((q->services & need) != need || (f != "Guild" && f != "Meridian"))
            continue;
         // Ports that do not trade this good are skipped, since it could not be sold there.
         if (std::find(q->commodities, q->commodities + array_size(q->commodities), c) ==
             q->commodities + array_size(q->commodities))
            continue;
         StarSystem** path = map_getJumpPath(cur_system->name.c_str(), planet_getSystem(q->name.c_str()), 0, 0,
                                             nullptr);
         const int jumps = array_size(path);
         array_free(path);
         // Only destinations one to three jumps away are kept; an empty path is skipped as well.
         if (jumps < 1 || jumps > 3)
            continue;
         // Because margin starts at 0, only strictly profitable pairs are taken, and on a tie the
         // first pair found is kept.
         const double m = (double)economy_getPriceAtTime(c, q, velk_time) - here;
         if (m > margin) {
            margin = m;
            good = c;
            dest = q;
         }
      }
   }
   ASSERT_NE(dest, nullptr) << "no good of " << home->name << " sells higher at a port within three jumps";
   StarSystem* dest_sys = system_get(planet_getSystem(dest->name.c_str()));

   // Lands on the home port with the commodity tab open and returns that window's id.
   unsigned int wid = landOn(home->name.c_str(), LAND_WINDOW_COMMODITY);
   setHold();
   const int room = player.p->cargo_free;
   ASSERT_GT(room, 0);
   ASSERT_TRUE(shop_select(wid, "iarTrade", _(good->name.c_str())));
   const int64_t paid = economy_getPriceAtTime(good, home, velk_time);
   const int64_t c0 = player.p->credits;
   shop_mods(KMOD_LSHIFT); // a batch of 100: what the hold takes
   // A press and release of b buys from the selected row, and one 16 ms step processes the keys.
   harness_pushKey(SDLK_b, 1);
   harness_pushKey(SDLK_b, 0);
   harness_step(16);
   shop_mods(KMOD_NONE);
   const int n = held(good);
   // The batch is capped by the free hold: with 40 tonnes free it buys 40, with 250 free it buys
   // 100.
   EXPECT_EQ(n, std::min(room, 100));
   EXPECT_EQ(player.p->credits, c0 - n * paid);

   // 2. The route on the star map, flown by autonav.
   land_buttonTakeoff(land_wid, "btnCommodityClose");
   ASSERT_FALSE(landed);
   // About two seconds of flight in 33 ms steps before the map is opened.
   for (int i = 0; i < 60; i++)
      harness_step(33);
   map_open();
   // Selecting the destination builds map_path ending at that system and sets a hyperspace target.
   map_select(dest_sys, 0);
   ASSERT_GT(array_size(map_path), 0);
   EXPECT_EQ(map_path[array_size(map_path) - 1], dest_sys);
   EXPECT_GE(player.p->nav_hyperspace, 0);
   map_close();
   player.p->fuel = player.p->fuel_max;
   player_autonavStart();
   int frames = 0;
   // Both autonav loops are bounded at 40000 steps, so a stuck route fails the assertion instead
   // of hanging.
   while (player_isFlag(PF_AUTONAV) && frames++ < 40000)
      harness_step(33);
   ASSERT_EQ(cur_system, dest_sys);
   int target = -1;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i] == dest)
         target = i;
   ASSERT_GE(target, 0);
   planet_setFlag(dest, PLANET_KNOWN);
   // The landing target is the destination's index in its system's planet list, which was found
   // just above.
   player_targetPlanetSet(target, 1);
   // The flag is cleared so the approach to the destination can end in a landing.
   player_rmFlag(PF_AUTONAV_NO_LAND);
   player_autonavPnt(dest->name.c_str());
   frames = 0;
   while (!landed && frames++ < 40000)
      harness_step(33);
   ASSERT_TRUE(landed);
   ASSERT_EQ(land_planet, dest);

   // 3. Sold at a profit.
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_COMMODITY]);
   wid = land_getWid(LAND_WINDOW_COMMODITY);
   ASSERT_TRUE(shop_select(wid, "iarTrade", _(good->name.c_str())));
   const int64_t got = economy_getPriceAtTime(good, dest, velk_time);
   const int64_t c1 = player.p->credits;
   shop_mods(KMOD_LSHIFT);
   // Shift is held here too, so the whole batch is sold and the hold ends empty.
   commodity_sell(wid, "btnCommoditySell");
   shop_mods(KMOD_NONE);
   EXPECT_EQ(held(good), 0);
   // The payout is n tonnes at the destination's price, read at the same velk_time as the
   // purchase.
   EXPECT_EQ(player.p->credits, c1 + n * got);
   EXPECT_GT(player.p->credits, c0) << "the run paid";

   // 4. An outfit, with the money of a good season.
   std::string err;
   ASSERT_TRUE(harness_lua("player.pay(2000000)", &err)) << err;
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_OUTFITS]);
   wid = land_getWid(LAND_WINDOW_OUTFITS);
   window_setInput(wid, "inpFilterOutfits", "afterburner");
   const char* ob = toolkit_getImageArray(wid, "iarOutfits");
   ASSERT_NE(ob, nullptr);
   const Outfit* bought = outfit_get(ob);
   ASSERT_NE(bought, nullptr) << ob;
   const int64_t c2 = player.p->credits;
   outfits_buy(wid, "btnBuyOutfit");
   EXPECT_EQ(player_outfitOwned(bought), 1);
   EXPECT_EQ(player.p->credits, c2 - bought->price);

   // 5. A new ship, its name typed into the prompt; then the flown ship traded in.
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_SHIPYARD]);
   wid = land_getWid(LAND_WINDOW_SHIPYARD);
   std::string typing;
   // Runs while a modal dialog waits: it confirms yes/no dialogs and types the pending ship name
   // once the input field has focus. The name is cleared only after it was pushed, so later calls
   // do not type it twice.
   modal_script = [&] {
      Window* t = toolkit_getActiveWindow();
      if (t == nullptr)
         return;
      if (t->name == "dlgYesNo")
         shop_press(t->id, "btnYes");
      else if (t->name == "dlgInput" && !typing.empty() && window_getFocus(t->id) == "inpInput") {
         if (harness_pushText(typing.c_str())) {
            harness_pushKey(SDLK_RETURN, 1);
            harness_pushKey(SDLK_RETURN, 0);
            typing.clear();
         }
      }
   };
   const Ship* skiff = ship_get("Skiff");
   ASSERT_TRUE(shop_select(wid, "iarShipyard", "Skiff"));
   typing = "Kittiwake";
   const int64_t c3 = player.p->credits;
   shipyard_buy(wid, "btnBuyShip");
   ASSERT_NE(player_getShip("Kittiwake"), nullptr);
   EXPECT_EQ(player_getShip("Kittiwake")->ship, skiff);
   EXPECT_EQ(player.p->credits, c3 - ship_buyPrice(skiff));

   const Ship* drover = ship_get("Drover");
   ASSERT_TRUE(shop_select(wid, "iarShipyard", "Drover"));
   typing = "Long Haul";
   const std::string old = player.p->name;
   // The trade-in value is read before the trade, because afterwards the old ship is no longer in
   // the fleet.
   const int64_t worth = player_shipPrice(old.c_str());
   const int64_t c4 = player.p->credits;
   shipyard_trade(wid, "btnTradeShip");
   EXPECT_EQ(player.p->name, "Long Haul");
   EXPECT_EQ(player.p->ship, drover);
   // The credits gain the old ship's worth and lose the new class's buy price.
   EXPECT_EQ(player.p->credits, c4 + worth - ship_buyPrice(drover));
   for (int i = 0; i < array_size(player_stack); i++)
      EXPECT_NE(player_stack[i].p->name, old) << "the traded ship left the fleet";
   harness_frame(16);
   harness_frame(16);
   harness_screenshot("shops_after_trade.png");

   // 6. A hold to carry home, then quit to the title (which saves the landed
   // game) and load it from the load window.
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_COMMODITY]);
   wid = land_getWid(LAND_WINDOW_COMMODITY);
   ASSERT_TRUE(shop_select(wid, "iarTrade", _(good->name.c_str())));
   // A buy without modifiers takes 10 tonnes into the hold, which was emptied by the sale.
   commodity_buy(wid, "btnCommodityBuy");
   ASSERT_EQ(held(good), 10);
   // A snapshot of the game state as strings. Ships and outfits are sorted so that their order
   // after loading does not matter, while cargo stays in hold order.
   auto state = [] {
      std::vector<std::string> v;
      v.push_back("credits " + std::to_string(player.p->credits));
      v.push_back("flown " + player.p->name + " (" + player.p->ship->name + ")");
      for (int i = 0; i < array_size(player.p->commodities); i++)
         v.push_back("cargo " + player.p->commodities[i].commodity->name + " " +
                     std::to_string(player.p->commodities[i].quantity));
      std::vector<std::string> ships, outfits;
      for (int i = 0; i < array_size(player_stack); i++)
         ships.push_back("ship " + player_stack[i].p->name + " (" + player_stack[i].p->ship->name + ")");
      for (int i = 0; i < array_size(player_outfits); i++)
         outfits.push_back("outfit " + player_outfits[i].o->name + " " + std::to_string(player_outfits[i].q));
      std::sort(ships.begin(), ships.end());
      std::sort(outfits.begin(), outfits.end());
      v.insert(v.end(), ships.begin(), ships.end());
      v.insert(v.end(), outfits.begin(), outfits.end());
      return v;
   };
   const std::vector<std::string> before = state();
   modal_script = shop_answer;
   menu_small();
   unsigned int menu = window_get("wdwMenuSmall");
   ASSERT_NE(menu, 0u);
   // Exit goes back to the title screen, and one step lets the main menu open.
   shop_press(menu, "btnExit");
   harness_step(16);
   ASSERT_TRUE(menu_open & MENU_MAIN);
   EXPECT_FALSE(landed);
   load_loadGameMenu();
   unsigned int lw = window_get("wdwLoadGameMenu");
   ASSERT_NE(lw, 0u);
   // Loads the save the load window has selected, which must put the player back, landed at the
   // destination.
   load_menu_load(lw, "btnLoad");
   ASSERT_TRUE(landed);
   EXPECT_EQ(land_planet, dest);
   EXPECT_EQ(state(), before);
   EXPECT_NE(player_getShip("Kittiwake"), nullptr);
   EXPECT_EQ(player.p->name, "Long Haul");
}

} // namespace
