// The commodity exchange on dat/: batches chosen by the modifier keys, a batch
// cut to the free hold, the refusals, the last purchase price, credits at both
// ends of their range, the hook stacks and a script's take-off, the batch
// display following the keys while the tab is shown, and a planet without goods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commodity.hpp"
#include "economy.hpp"
#include "land_err.hpp"
#include "land_trade.hpp"
#include "shops_test.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// All tests here land on this planet, and SetUp requires it to sell goods.
#define PLANET "Lumen Hollow"

std::string credits(int64_t c) {
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, c, 2);
   return buf;
}

// Lands on the commodity tab, selects the first good and reads its price at velk_time. TearDown
// resets the hold, that good's purchase price and the credits.
class LandTrade : public ShopSuite {
 protected:
   void SetUp() override {
      ShopSuite::SetUp();
      wid = landOn(PLANET, LAND_WINDOW_COMMODITY);
      ASSERT_NE(wid, 0u);
      ASSERT_GT(array_size(land_planet->commodities), 0);
      toolkit_setImageArrayPos(wid, "iarTrade", 0);
      good = land_planet->commodities[0];
      price = economy_getPriceAtTime(good, land_planet, velk_time);
      ASSERT_GT(price, 0);
   }
   void TearDown() override {
      setHold();
      good->purchase_price = 0;
      player.p->credits = 25000;
      ShopSuite::TearDown();
   }
   // Counts only the entry for the tested good with id 0. An absent entry gives 0.
   int held(void) const {
      for (int i = 0; i < array_size(player.p->commodities); i++)
         if (player.p->commodities[i].commodity == good && player.p->commodities[i].id == 0)
            return player.p->commodities[i].quantity;
      return 0;
   }
   unsigned int wid = 0;
   Commodity* good = nullptr;
   int64_t price = 0;
};

// Batches by key: none 10, Ctrl 50, Shift 100, Shift with Ctrl 500. With only 60 free, Shift still
// buys, but just 60, and the hook gets 60.
TEST_F(LandTrade, BatchesFollowTheModifierKeysAndTheFreeHold) {
   const struct {
      SDL_Keymod mods;
      int free, bought;
   } cases[] = {
      {KMOD_NONE, 1000, 10}, {KMOD_LCTRL, 1000, 50}, {KMOD_RSHIFT, 1000, 100},
      {(SDL_Keymod)(KMOD_LSHIFT | KMOD_RCTRL), 1000, 500}, {KMOD_LSHIFT, 60, 60},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.bought);
      setHold(c.free);
      player.p->credits = 100000000;
      hook_runs.clear();
      shop_mods(c.mods);
      // commodity_getMod follows the keys alone, so for the 60 row it still reports Shift's 100.
      EXPECT_EQ(commodity_getMod(), c.free >= 1000 ? c.bought : 100);
      commodity_buy(wid, "btnCommodityBuy");
      EXPECT_EQ(held(), c.bought);
      EXPECT_EQ(player.p->credits, 100000000 - c.bought * price);
      EXPECT_EQ(good->purchase_price, price);
      // The hook is told what was actually bought; so is selling.
      EXPECT_EQ(shop_hookRuns("comm_buy"),
                std::vector<std::string>{"comm_buy(" + good->name + ", " + std::to_string(c.bought) + ")"});
      shop_mods(KMOD_NONE);
      // All but four units are removed outside the shop. An unmodified sale (batch 10) then sells
      // just those four, and the hook is told 4.
      pilot_cargoRm(player.p, good, c.bought - 4);
      commodity_sell(wid, "btnCommoditySell");
      EXPECT_EQ(held(), 0);
      EXPECT_EQ(shop_hookRuns("comm_sell"), std::vector<std::string>{"comm_sell(" + good->name + ", 4)"});
   }
   EXPECT_TRUE(shop_alerts().empty());
}

// The default batch of 10 costs 10 × price, so 5 × price leaves a shortfall of 5 × price. With no
// free hold a second line follows, and with enough money only that line remains.
TEST_F(LandTrade, RefusalsAndThePurchasePrice) {
   const struct {
      int64_t credits;
      int free;
      std::vector<std::string> alert;
   } cases[] = {
      {5 * price, 100, {"You need " + credits(5 * price) + " more."}},
      {5 * price, 0, {"You need " + credits(5 * price) + " more.\nNo cargo space available!"}},
      {10 * price, 0, {"No cargo space available!"}},
   };
   for (const auto& c : cases) {
      setHold(c.free);
      player.p->credits = c.credits;
      shop_seen.clear();
      commodity_update(wid, nullptr);
      Widget* buy = button(wid, "btnCommodityBuy");
      // A refused buy is both disabled and soft-disabled, so the click still reaches
      // commodity_buy, which then explains why.
      EXPECT_TRUE(buy->dat.btn.disabled && buy->dat.btn.softdisable) << "a refused buy still explains itself";
      commodity_buy(wid, "btnCommodityBuy");
      EXPECT_EQ(shop_alerts(), c.alert);
      EXPECT_EQ(held(), 0);
      EXPECT_EQ(player.p->credits, c.credits);
   }

   // A purchase that spends every credit; then "Purchased for" until the last
   // unit is sold.
   setHold(100);
   // Exactly 10 × price buys the batch, leaves 0 credits and raises no dialog. The details then
   // show the price paid per kt.
   player.p->credits = 10 * price;
   shop_seen.clear();
   commodity_buy(wid, "btnCommodityBuy");
   EXPECT_EQ(player.p->credits, 0);
   EXPECT_TRUE(shop_seen.empty());
   char paid[64];
   snprintf(paid, sizeof(paid), "#nPurchased for:#0 %.0f\u00A0\u00A2/kt\n", (double)price);
   EXPECT_NE(text(wid, "txtDInfo").find(paid), std::string::npos) << text(wid, "txtDInfo");
   EXPECT_FALSE(button(wid, "btnCommoditySell")->dat.btn.disabled);
   // Selling into the top of the range stops at 2^53.
   player.p->credits = CREDITS_MAX - 1;
   // Ctrl asks for 50 while only 10 are held, so all ten go. Credits stop at CREDITS_MAX, and
   // selling the last unit resets the purchase price to 0, shown as N/A.
   shop_mods(KMOD_LCTRL);
   commodity_sell(wid, "btnCommoditySell");
   EXPECT_EQ(player.p->credits, CREDITS_MAX);
   EXPECT_EQ(held(), 0);
   EXPECT_EQ(good->purchase_price, 0);
   EXPECT_NE(text(wid, "txtDInfo").find("#nPurchased for:#0 N/A\n"), std::string::npos) << text(wid, "txtDInfo");
   Widget* sell = button(wid, "btnCommoditySell");
   EXPECT_TRUE(sell->dat.btn.disabled && sell->dat.btn.softdisable);
   commodity_sell(wid, "btnCommoditySell");
   EXPECT_EQ(shop_alerts(), std::vector<std::string>{"You can't sell something you don't have!"});
}

// Keys pressed between frames change the batch while the tab is shown. With 20 × price, Ctrl's
// batch of 50 is unaffordable and disables buying, and releasing Ctrl restores 10 and re-enables
// it.
TEST_F(LandTrade, CtrlWhileTheTabIsShownChangesTheBatchAtOnce) {
   setHold(1000);
   player.p->credits = 20 * price; // 10 units, not 50
   harness_frame(16);
   EXPECT_EQ(commodity_mod, 10);
   EXPECT_FALSE(button(wid, "btnCommodityBuy")->dat.btn.disabled);
   harness_pushKey(SDLK_LCTRL, 1);
   harness_frame(16);
   EXPECT_EQ(commodity_mod, 50);
   EXPECT_TRUE(button(wid, "btnCommodityBuy")->dat.btn.disabled);
   harness_pushKey(SDLK_LCTRL, 0);
   harness_frame(16);
   EXPECT_EQ(commodity_mod, 10);
   EXPECT_FALSE(button(wid, "btnCommodityBuy")->dat.btn.disabled);
   harness_screenshot("shops_commodity.png");
}

// The planet's goods are detached between land_cleanup calls, so the tab is built with none, and
// are put back afterwards for later tests. The tab shows one None cell, both buttons
// hard-disabled, and buying raises no dialog.
TEST_F(LandTrade, APlanetWithoutGoodsOffersNone) {
   Planet* p = land_planet;
   land_cleanup();
   Commodity** goods = p->commodities;
   p->commodities = nullptr;
   wid = landOn(PLANET, LAND_WINDOW_COMMODITY);
   Widget* iar = window_getwgt(wid, "iarTrade");
   ASSERT_NE(iar, nullptr);
   ASSERT_EQ(iar->dat.iar.nelements, 1);
   EXPECT_EQ(iar->dat.iar.images[0].caption, "None");
   EXPECT_EQ(text(wid, "txtDesc"), "No commodities available.");
   EXPECT_NE(text(wid, "txtDInfo").find("#nYou have:#0 N/A\n"), std::string::npos);
   for (const char* b : {"btnCommodityBuy", "btnCommoditySell"}) {
      EXPECT_TRUE(button(wid, b)->dat.btn.disabled) << b;
      EXPECT_FALSE(button(wid, b)->dat.btn.softdisable) << b;
   }
   commodity_buy(wid, "btnCommodityBuy");
   EXPECT_TRUE(shop_seen.empty());
   land_cleanup();
   p->commodities = goods;
}

// Last: the player leaves the planet.
TEST_F(LandTrade, AHookOnABuyCanTakeThePlayerOff) {
   // The mission's comm_buy hook calls player.takeoff, which takes effect after the purchase
   // completes: ten units are held and landed is false.
   ASSERT_NE(shop_startMission("Trade Watcher", "function create()\n"
                                                "   misn.accept()\n"
                                                "   hook.comm_buy('bought')\n"
                                                "end\n"
                                                "function bought(name, n)\n"
                                                "   player.takeoff()\n"
                                                "end\n"),
             0u);
   setHold(100);
   player.p->credits = 1000000;
   const vtime_t t0 = velk_time;
   commodity_buy(wid, "btnCommodityBuy");
   EXPECT_EQ(held(), 10);
   EXPECT_FALSE(landed) << "the hook's take-off comes right after the purchase";
   // The product is truncated before the × 1000. For example, land_delay 1 gives 100000 × 1000 =
   // 100,000,000 on velk_time.
   EXPECT_EQ(velk_time - t0, (vtime_t)(100000. * player.p->stats.land_delay) * 1000);
   EXPECT_EQ(shop_hookRuns("takeoff"), std::vector<std::string>{"takeoff"});
}

} // namespace
