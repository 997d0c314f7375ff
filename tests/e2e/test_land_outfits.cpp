// The outfitter on dat/: the slot-kind filters and the name filter, the shop's
// order, the buying and selling rules with their texts, the quantity modifiers
// and their exceptions, "None" cells, per-tab positions, the tooltip text, and
// merchant windows (a script's list in its order, freed with the window).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "commodity.hpp"
#include "land_err.hpp"
#include "land_outfits.hpp"
#include "map.hpp"
#include "npc.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "shops_test.hpp"
#include "vdata.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Formats an amount with credits2str at precision 2, so that expected messages match the text the
// shop builds for the same amount.
std::string credits(int64_t c) {
   char buf[ECON_CRED_STRLEN];
   credits2str(buf, c, 2);
   return buf;
}

// A name that isn't found is recorded as a non-fatal failure naming it, and the null result is
// still handed back to the caller.
const Outfit* O(const char* name) {
   const Outfit* o = outfit_get(name);
   EXPECT_NE(o, nullptr) << name;
   return o;
}

// Collects the captions of an image array in display order. If the widget doesn't exist, the loop
// never runs and the vector is empty.
std::vector<std::string> captions(unsigned int wid, const char* iar) {
   std::vector<std::string> v;
   Widget* w = window_getwgt(wid, iar);
   for (int i = 0; w != nullptr && i < w->dat.iar.nelements; i++)
      v.push_back(w->dat.iar.images[i].caption);
   return v;
}

// The Amber Pedlar's own list, in her order, as her script lays it out: the
// quoted names of its `stock` table.
std::vector<std::string> pedlarStock(void) {
   // Reads the script through vdata_read, copies it into a string and releases the raw buffer with
   // free. A missing file gives an empty list.
   std::vector<std::string> names;
   size_t len = 0;
   char* buf = vdata_read("missions/merchants/amber_pedlar.lua", &len);
   if (buf == nullptr)
      return names;
   const std::string src(buf, len);
   std::free(buf);
   // The table runs from its opening text up to the first '}' after it, and every double-quoted
   // string in between counts, in the order written. For `local stock = { "A", "B" }` the result
   // is {"A", "B"}. If the opening is absent, close is set to npos as well and the list stays
   // empty.
   const size_t open = src.find("local stock = {");
   const size_t close = open == std::string::npos ? open : src.find('}', open);
   if (close == std::string::npos)
      return names;
   const std::string table = src.substr(open, close - open);
   const std::regex quoted("\"([^\"]+)\"");
   for (auto it = std::sregex_iterator(table.begin(), table.end(), quoted); it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1].str());
   return names;
}

// Shared fixture for the outfitter tests. TearDown takes back whatever a test may have given, so
// each test starts from the same inventory and 25000 credits.
class LandOutfits : public ShopSuite {
 protected:
   void TearDown() override {
      // 1 << 24 is a count large enough to remove every copy these tests can leave behind.
      for (const char* n : {"Lodestar Compass", "Ordnance License", "Kindle Afterburner", "Swarm Rocket"})
         player_rmOutfit(outfit_get(n), 1 << 24);
      // Walks the licence list backwards, so erasing an entry only shifts entries already visited.
      // Each matching string is freed before its slot is erased.
      for (int i = array_size(player_licenses) - 1; i >= 0; i--)
         if (strcmp(player_licenses[i], "Ordnance License") == 0) {
            free(player_licenses[i]);
            array_erase(&player_licenses, &player_licenses[i], &player_licenses[i + 1]);
         }
      player.p->credits = 25000;
      ShopSuite::TearDown();
   }
   // Selects the cell of that caption in the outfitter's array.
   static void select(unsigned int wid, const char* caption) {
      // A failed ASSERT here returns from this helper only, and the calling test carries on. The
      // second check confirms the array's current caption, so a test acts only on the cell it
      // named.
      ASSERT_TRUE(shop_select(wid, "iarOutfits", caption)) << caption;
      ASSERT_STREQ(toolkit_getImageArray(wid, "iarOutfits"), caption);
   }
};

// Each outfit must pass exactly one of the five slot-kind filters. outfits_filter must keep, in
// their original order, the outfits that pass the optional kind filter and contain the text in any
// letter case.
TEST_F(LandOutfits, FiltersKeepTheirKindAndTheNameAnywhereInAnyCase) {
   // Which of the tabs W, U, S, Core, Other keeps each outfit.
   const struct {
      const char* name;
      int tab; // 1..5
   } cases[] = {
      {"Sparrow Cannon", 1}, {"Wisp Fighter Bay", 1},  {"Kindle Afterburner", 2},
      {"Wideband Sensors", 2}, {"Layered Hull Plating", 3}, {"Glowcell Reactor", 4},
      {"Skipjack Drive", 4},       {"Swarm Rocket", 5},       {"Ordnance License", 5},
      {"System Survey", 5},
   };
   int (*const filters[])(const Outfit*) = {outfit_filterWeapon, outfit_filterUtility, outfit_filterStructure,
                                            outfit_filterCore, outfit_filterOther};
   // Every outfit is checked against all five filters. For example, Kindle Afterburner (tab 2)
   // must pass outfit_filterUtility (f = 1) and fail the other four.
   for (const auto& c : cases)
      for (int f = 0; f < 5; f++)
         EXPECT_EQ(filters[f](O(c.name)) != 0, f + 1 == c.tab) << c.name << " in tab " << f + 1;

   const Outfit* list[] = {O("Ember Cannon"), O("Kindle Afterburner"), O("Sparrow Cannon"),
                           O("Hammerhead Gun"), O("Swarm Rocket")};
   // "ARROW" keeps Sparrow Cannon because the match ignores case and may start mid-name.
   // outfit_filterUtility with "cannon" keeps nothing, since both conditions must hold. A null
   // filter with null text keeps all five.
   const struct {
      int (*filter)(const Outfit*);
      const char* text;
      std::vector<std::string> kept;
   } texts[] = {
      {nullptr, "cannon", {"Ember Cannon", "Sparrow Cannon"}},
      {nullptr, "ARROW", {"Sparrow Cannon"}},
      {outfit_filterOther, "ROCK", {"Swarm Rocket"}},
      {outfit_filterUtility, "cannon", {}},
      {nullptr, nullptr, {"Ember Cannon", "Kindle Afterburner", "Sparrow Cannon", "Hammerhead Gun",
                          "Swarm Rocket"}},
   };
   for (const auto& t : texts) {
      // outfits_filter rewrites the array it is given and returns how many it kept, with kept
      // entries first. Each row therefore works on a fresh copy and reads only l[0..n).
      const Outfit* l[5];
      std::copy(std::begin(list), std::end(list), l);
      int n = outfits_filter(l, 5, t.filter, t.text);
      std::vector<std::string> kept;
      for (int i = 0; i < n; i++)
         kept.push_back(l[i]->name);
      // Streaming a null char pointer isn't allowed, so the row without text is labelled "(none)".
      EXPECT_EQ(kept, t.kept) << (t.text ? t.text : "(none)");
   }
}

// Checks the shop's order pairwise with outfit_compareTech, which takes pointers to the outfit
// pointers like a qsort comparator. Each neighbouring pair must compare at most 0.
TEST_F(LandOutfits, TheShopListsItsTechInShopOrder) {
   unsigned int wid = landOn("Pellow", LAND_WINDOW_OUTFITS);
   std::vector<std::string> all = captions(wid, "iarOutfits");
   // Requires more than ten cells, so a near-empty shop fails here instead of passing the order
   // loop trivially.
   ASSERT_GT(all.size(), 10u);
   for (size_t i = 1; i < all.size(); i++) {
      const Outfit* a = O(all[i - 1].c_str());
      const Outfit* b = O(all[i].c_str());
      EXPECT_LE(outfit_compareTech(&a, &b), 0) << all[i - 1] << " before " << all[i];
   }
   // Maps and licences come last; the cores after the other fittings.
   EXPECT_TRUE(outfit_isMap(O(all.back().c_str())) || outfit_isLicense(O(all.back().c_str())) ||
               outfit_isLocalMap(O(all.back().c_str())));
   EXPECT_TRUE(outfit_filterWeapon(O(all.front().c_str())));
}

// Each row sets the credits, clears the error list and asks outfit_canBuy. It must answer 1 only
// when no reason is expected, and land_errList must hold the reasons joined by newlines, with the
// money line before the licence line.
TEST_F(LandOutfits, BuyingAndSellingRules) {
   landOn("Pellow", LAND_WINDOW_OUTFITS);
   const Outfit* driver = O("Cinder Driver");
   const Outfit* licence = O("Ordnance License");
   const Outfit* chart = O("Meridian Chart");
   const Outfit* compass = O("Lodestar Compass");
   player_addOutfit(compass, 1);
   player_addOutfit(chart, 1); // now every system it names is known
   player.p->credits = 1000;
   Planet* pellow = planet_get("Pellow");
   Planet* market = planet_get("Lumen Hollow");
   // These two checks pin down the premise of the rows below: the licence rule differs between the
   // two planets only by the black market.
   ASSERT_TRUE(planet_hasService(market, PLANET_SERVICE_BLACKMARKET));
   ASSERT_FALSE(planet_hasService(pellow, PLANET_SERVICE_BLACKMARKET));

   // A null planet means buying in space, where the licence is required just as at Pellow. Of
   // these planets only Lumen Hollow waives it. At price - 1 credits, the shortfall named is
   // exactly one credit.
   const struct {
      const char* name;
      const Planet* planet;
      int64_t credits;
      std::vector<std::string> buy;
   } buys[] = {
      {"Lodestar Compass", pellow, CREDITS_MAX, {"You can only own one of this outfit."}},
      {"Meridian Chart", pellow, CREDITS_MAX, {"You already know of everything this map contains."}},
      {"Cinder Driver", pellow, driver->price, {"License needed: Ordnance License."}},
      {"Cinder Driver", market, driver->price, {}},
      {"Cinder Driver", nullptr, driver->price, {"License needed: Ordnance License."}},
      {"Cinder Driver", market, driver->price - 1, {"You need " + credits(1) + " more."}},
      {"Cinder Driver", pellow, 0,
       {"You need " + credits(driver->price) + " more.", "License needed: Ordnance License."}},
      {"Ordnance License", pellow, licence->price, {}},
   };
   for (const auto& b : buys) {
      SCOPED_TRACE(std::string(b.name) + (b.planet ? " at " + b.planet->name : " in space"));
      player.p->credits = b.credits;
      land_errDialogue("", ""); // an empty list
      EXPECT_EQ(outfit_canBuy(b.name, b.planet), b.buy.empty() ? 1 : 0);
      std::string want;
      for (const std::string& s : b.buy)
         want += (want.empty() ? "" : "\n") + s;
      EXPECT_EQ(land_errList(), want);
   }
   // Once the licence is held, buying it again is refused, and the Cinder Driver is allowed even
   // with a null planet when credits equal its price.
   player_addOutfit(licence, 1);
   land_errDialogue("", "");
   EXPECT_EQ(outfit_canBuy("Ordnance License", pellow), 0);
   EXPECT_STREQ(land_errList(), "You already have this license.");
   player.p->credits = driver->price;
   land_errDialogue("", "");
   EXPECT_EQ(outfit_canBuy("Cinder Driver", nullptr), 1) << "a licence held is good anywhere";

   // Each sale is refused with 0 and exactly one message. Unique outfits, maps and licences can't
   // be sold, and nothing can be sold that isn't owned.
   const struct {
      const char* name;
      std::string sell;
   } sells[] = {
      {"Lodestar Compass", "You can't sell a unique outfit."},
      {"Meridian Chart", "You can't sell a map."},
      {"Ordnance License", "You can't sell a license."},
      {"Kindle Afterburner", "You can't sell something you don't have!"},
   };
   for (const auto& s : sells) {
      land_errDialogue("", "");
      EXPECT_EQ(outfit_canSell(s.name), 0) << s.name;
      EXPECT_EQ(land_errList(), s.sell) << s.name;
   }
}

TEST_F(LandOutfits, QuantitiesFollowTheModifiersWithTheirExceptions) {
   unsigned int wid = landOn("Pellow", LAND_WINDOW_OUTFITS);
   const Outfit* licence = O("Ordnance License");
   const Outfit* kindle = O("Kindle Afterburner");

   // Shift buys one licence, but only with the money for ten.
   select(wid, "Ordnance License");
   shop_mods(KMOD_LSHIFT);
   // Worked numbers with licence price p: Shift needs ten units' money, so with 5p the shortfall
   // shown is 10p − 5p = 5p and nothing is bought. With 10p one licence is bought, leaving 9p, and
   // the hook is told 1.
   player.p->credits = 5 * licence->price;
   outfits_buy(wid, nullptr);
   EXPECT_EQ(shop_alerts(), std::vector<std::string>{"You need " + credits(5 * licence->price) + " more."});
   EXPECT_FALSE(land_hasLicense(licence->name.c_str()));
   player.p->credits = 10 * licence->price;
   outfits_buy(wid, nullptr);
   EXPECT_TRUE(land_hasLicense(licence->name.c_str()));
   EXPECT_EQ(player.p->credits, 9 * licence->price);
   // shop_hookRuns returns the recorded runs of the named hook, each written as name(outfit,
   // count).
   EXPECT_EQ(shop_hookRuns("outfit_buy"), std::vector<std::string>{"outfit_buy(Ordnance License, 1)"});

   // Ctrl buys five; Ctrl and Shift sell the three left and tell the hook 50.
   hook_runs.clear();
   // hook_runs was cleared just above, so the buy-hook check at the end sees only the Afterburner
   // purchase.
   select(wid, "Kindle Afterburner");
   shop_mods(KMOD_LCTRL);
   player.p->credits = 5 * kindle->price;
   outfits_buy(wid, nullptr);
   EXPECT_EQ(player_outfitOwned(kindle), 5);
   EXPECT_EQ(player.p->credits, 0);
   // Two of the five are removed outside the shop, leaving three to sell. Credits therefore go
   // from 0 to 3 times the price, not 50 times.
   player_rmOutfit(kindle, 2);
   shop_mods((SDL_Keymod)(KMOD_LCTRL | KMOD_LSHIFT));
   outfits_sell(wid, nullptr);
   EXPECT_EQ(player_outfitOwned(kindle), 0);
   EXPECT_EQ(player.p->credits, 3 * kindle->price);
   EXPECT_EQ(shop_hookRuns("outfit_sell"), std::vector<std::string>{"outfit_sell(Kindle Afterburner, 50)"});
   // The buy hook saw what was asked for.
   EXPECT_EQ(shop_hookRuns("outfit_buy"), std::vector<std::string>{"outfit_buy(Kindle Afterburner, 5)"});
}

TEST_F(LandOutfits, NoneCellsPositionsAndTooltips) {
   unsigned int wid = landOn("Pellow", LAND_WINDOW_OUTFITS);
   // A filter matching nothing leaves one "None" cell that does nothing.
   hook_runs.clear();
   window_setInput(wid, "inpFilterOutfits", "no such outfit");
   EXPECT_EQ(captions(wid, "iarOutfits"), std::vector<std::string>{"None"});
   EXPECT_EQ(text(wid, "txtOutfitName"), "None");
   EXPECT_EQ(text(wid, "txtDDesc"), "");
   // Both buttons are fully disabled rather than soft-disabled, so neither stays clickable to
   // explain a refusal.
   for (const char* b : {"btnBuyOutfit", "btnSellOutfit"}) {
      EXPECT_TRUE(button(wid, b)->dat.btn.disabled) << b;
      EXPECT_FALSE(button(wid, b)->dat.btn.softdisable) << b;
   }
   // The handlers are called directly with CREDITS_MAX to show the None cell is ignored even when
   // money is no obstacle. shop_seen and hook_runs stay empty.
   player.p->credits = CREDITS_MAX;
   outfits_buy(wid, nullptr);
   outfits_rmouse(wid, nullptr);
   outfits_sell(wid, nullptr);
   EXPECT_TRUE(shop_seen.empty());
   EXPECT_TRUE(hook_runs.empty());

   // Each tab keeps its own cell; a filter that shortens the list clamps it.
   window_setInput(wid, "inpFilterOutfits", nullptr);
   const std::vector<std::string> all = captions(wid, "iarOutfits");
   // Position 6 is set on tab 0. Tab 1 opens at 0 and is moved to 2. Returning to tab 0 restores 6
   // together with its details, and returning to tab 1 restores the cell picked there.
   toolkit_setImageArrayPos(wid, "iarOutfits", 6);
   window_tabWinSetActive(wid, "tabOutfits", 1);
   EXPECT_EQ(toolkit_getImageArrayPos(wid, "iarOutfits"), 0);
   toolkit_setImageArrayPos(wid, "iarOutfits", 2);
   const std::string weapon = toolkit_getImageArray(wid, "iarOutfits");
   window_tabWinSetActive(wid, "tabOutfits", 0);
   EXPECT_EQ(toolkit_getImageArrayPos(wid, "iarOutfits"), 6);
   EXPECT_EQ(text(wid, "txtOutfitName"), all[6]);
   window_tabWinSetActive(wid, "tabOutfits", 1);
   EXPECT_EQ(toolkit_getImageArray(wid, "iarOutfits"), weapon);
   window_tabWinSetActive(wid, "tabOutfits", 0);
   // With fewer than six cannons, the saved position 6 is out of range and is clamped to the last
   // cell. With four matches, for example, it becomes 3.
   window_setInput(wid, "inpFilterOutfits", "cannon");
   const std::vector<std::string> cannons = captions(wid, "iarOutfits");
   ASSERT_LT(cannons.size(), 6u);
   EXPECT_EQ(toolkit_getImageArrayPos(wid, "iarOutfits"), (int)cannons.size() - 1);

   // The tooltip: name, slot, mass with the loaded ammunition, price, summary.
   const Outfit* rack = O("Harrier Missile Rack");
   char mass[64], buf[4096];
   // The mass line runs from the launcher alone to the launcher full of ammunition, rounded with
   // %.0f and ending in a no-break space and "kt". A rack of mass 10 holding 20 rounds of 0.5
   // reads "10–20 kt".
   snprintf(mass, sizeof(mass), "%.0f–%.0f\u00A0kt", rack->mass,
            rack->mass + rack->u.lau.amount * rack->u.lau.ammo->mass);
   outfit_altText(buf, rack);
   // Expected layout: name, slot with its size, mass, price, a blank line, then the summary.
   EXPECT_EQ(std::string(buf), "Harrier Missile Rack\nRequires Weapon slot (Medium)\n" + std::string(mass) + "\n" +
                                  credits(rack->price) + "\n\n" + rack->summary);
   const Outfit* compass = O("Lodestar Compass");
   outfit_altText(buf, compass);
   // A unique outfit carries a "#oUnique#0" line, followed by the blank line before its summary.
   EXPECT_NE(std::string(buf).find("\n#oUnique#0\n\n"), std::string::npos) << buf;
   // The cells carry it, with the rarity overlay on top of the picture.
   window_setInput(wid, "inpFilterOutfits", "harrier missile rack");
   // Filtering by the lowercase full name leaves a single cell. Its alt text, slot-type letter and
   // layers are checked, and the rarity overlay must be the last layer, drawn over the picture.
   Widget* iar = window_getwgt(wid, "iarOutfits");
   ASSERT_EQ(iar->dat.iar.nelements, 1);
   outfit_altText(buf, rack);
   EXPECT_EQ(iar->dat.iar.images[0].alt, buf);
   EXPECT_EQ(iar->dat.iar.images[0].slottype, "W");
   ASSERT_GE(iar->dat.iar.images[0].nlayers, 1);
   // Pointer equality requires rarity_texture to return the very texture the cell holds. The
   // test's handle is released with gl_freeTexture after the check.
   glTexture* rarity = rarity_texture(rack->rarity);
   EXPECT_EQ(iar->dat.iar.images[0].layers[iar->dat.iar.images[0].nlayers - 1], rarity);
   gl_freeTexture(rarity);
   // Clears the filter and draws three 16 ms frames so the screenshot shows the full shop.
   window_setInput(wid, "inpFilterOutfits", nullptr);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("shops_outfitter.png");
}

// The merchant opened from the bar must list exactly the names in the pedlar's script, in that
// order, and closing it removes the window. A window opened directly with outfits_open then
// applies the licence rule with no landed planet.
TEST_F(LandOutfits, AMerchantSellsItsOwnListInItsOrder) {
   // The Driftborn pedlar of the Moot Hall.
   unsigned int bar = landOn("Frostmoot", LAND_WINDOW_BAR);
   ASSERT_NE(bar, 0u);
   ASSERT_TRUE(shop_select(bar, "iarMissions", "Amber Pedlar"));
   ASSERT_STREQ(toolkit_getImageArray(bar, "iarMissions"), "Amber Pedlar");
   // Approaching the selected bar entry runs the pedlar's script, which opens the merchant window
   // that is then looked up by name.
   bar_approach(bar, nullptr);
   unsigned int wid = window_get("wdwMerchantOutfit");
   ASSERT_NE(wid, 0u);
   const std::vector<std::string> stock = pedlarStock();
   // The size check stops an empty result from pedlarStock from matching an empty window.
   ASSERT_GE(stock.size(), 2u) << "the pedlar's list was not found in her script";
   EXPECT_EQ(captions(wid, "iarOutfits"), stock);
   EXPECT_EQ(window_getwgt(wid, "btnCloseOutfits")->dat.btn.display.find("Close") != std::string::npos, true);
   for (int i = 0; i < 3; i++)
      harness_frame(16);
   harness_screenshot("shops_merchant.png");
   window_close(wid, "btnCloseOutfits");
   EXPECT_EQ(window_get("wdwMerchantOutfit"), 0u);
   // After land_cleanup there is no landed planet, so the second window is tested as in space.
   land_cleanup();

   // In space the same licence rule as anywhere without a black market.
   const Outfit** list = array_create<const Outfit*>();
   array_push_back(&list, O("Cinder Driver"));
   array_push_back(&list, O("Ember Cannon"));
   wid = window_create("wdwMerchantOutfit", "Test Merchant", -1, -1, 1280, 720);
   // The test never frees list. It is handed to outfits_open, and the window is destroyed at the
   // end.
   outfits_open(wid, list);
   EXPECT_EQ(captions(wid, "iarOutfits"), (std::vector<std::string>{"Cinder Driver", "Ember Cannon"}));
   player.p->credits = CREDITS_MAX;
   select(wid, "Cinder Driver");
   outfits_buy(wid, nullptr);
   // With unlimited credits, the licence is the only reason left to refuse. The Ember Cannon needs
   // none and is bought.
   EXPECT_EQ(shop_alerts(), std::vector<std::string>{"License needed: Ordnance License."});
   select(wid, "Ember Cannon");
   outfits_buy(wid, nullptr);
   EXPECT_EQ(player_outfitOwned(O("Ember Cannon")), 1);
   player_rmOutfit(O("Ember Cannon"), 1);
   window_destroy(wid);
   harness_step(16);
}

} // namespace
