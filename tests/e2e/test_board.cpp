// The player's boarding window in the real program on dat/: what it shows of
// the target's credits, fuel and cargo at the player's loot_mod, its buttons,
// and its closing when the target is gone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "array.hpp"
#include "board.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "menu.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "ship.hpp"
#include "toolkit.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

class BoardWindow : public ::testing::Test {
 protected:
   Pilot* pp = nullptr;
   Pilot* t = nullptr;
   const Commodity* ice = nullptr;

   void SetUp() override {
      ASSERT_TRUE(harness_running());
      ASSERT_EQ(player.p, nullptr); // no game: the test's pilot plays the player
      PilotFlags f;
      pilot_clearFlagsRaw(f);
      f[PILOT_PLAYER] = 1;
      pp = pilot_get(pilot_create(ship_get("Drover"), "Me", FACTION_PLAYER, nullptr, 0., nullptr, nullptr, f, 0, -1));
      ASSERT_NE(pp, nullptr);
      player.p = pp;
      pilot_clearFlagsRaw(f);
      t = pilot_get(pilot_create(ship_get("Drover"), "Prize", faction_get("Guild"), nullptr, 0., nullptr, nullptr, f,
                                 0, -1));
      ASSERT_NE(t, nullptr);
      pp->target = t->id;
      pilot_setFlag(t, PILOT_DISABLED);
      ice = commodity_get("Ice Cores");
      ASSERT_NE(ice, nullptr);
      board_pilot_id = t->id;
      board_boarded = 1;
      board_stopboard = 0;
   }
   void TearDown() override {
      unsigned int wid = window_get("wdwBoarding");
      if (wid != 0)
         window_destroy(wid);
      player.p = nullptr;
      if (pilot_get(pp->id) == pp)
         pilot_rmFlag(pp, PILOT_PLAYER);
      pilots_clean();
      board_boarded = 0;
   }
   std::string text(const char* name) {
      Widget* w = window_getwgt(window_get("wdwBoarding"), name);
      return (w != nullptr) ? w->dat.txt.text : "<none>";
   }
};

TEST_F(BoardWindow, ShowsTheLootAtTheBoardersRateAndLootsIt) {
   t->credits = 5000;
   t->fuel = 30.;
   pilot_cargoAddRaw(t, ice, 12, 0);
   pilot_cargoAddRaw(t, ice, 4, 9); // mission cargo: listed, never looted

   // Nothing to gain at loot_mod 0: fuel and cargo read "none".
   pp->stats.loot_mod = 0.;
   board_hook(nullptr);
   unsigned int wid = window_get("wdwBoarding");
   ASSERT_NE(wid, 0u);
   EXPECT_EQ(text("txtDataFuel"), "none");
   EXPECT_EQ(text("txtDataCargo"), "none");
   window_destroy(wid);

   pp->stats.loot_mod = 1.;
   board_boarded = 1;
   board_hook(nullptr);
   wid = window_get("wdwBoarding");
   ASSERT_NE(wid, 0u);
   EXPECT_EQ(text("txtDataFuel"), "30 kL");
   EXPECT_EQ(text("txtDataCargo"), "16 kt (Ice Cores, Ice Cores)");
   EXPECT_NE(text("txtDataCredits").find("5"), std::string::npos);

   // Loot all takes what may be taken and closes the window.
   pp->fuel = pp->fuel_max - 10.;
   int64_t before = pp->credits;
   board_stealAll(wid, "btnStealAll");
   EXPECT_EQ(pp->credits, before + 5000);
   EXPECT_EQ(t->credits, 0);
   EXPECT_DOUBLE_EQ(t->fuel, 20.);
   int got = 0;
   for (int i = 0; i < array_size(pp->commodities); i++)
      if (pp->commodities[i].commodity == ice)
         got += pp->commodities[i].quantity;
   EXPECT_EQ(got, 12);
   EXPECT_EQ(window_get("wdwBoarding"), 0u);
   EXPECT_EQ(board_boarded, 0);
}

// Docking through the boarding request places the one-shot "safe" hook, and
// the window opens at the end of the next game step.
TEST_F(BoardWindow, TheRequestOpensTheWindowAfterTheStep) {
   board_boarded = 0;
   board_hook_id = 0;
   ASSERT_EQ(player_board(), 0);
   EXPECT_EQ(board_boarded, 1);
   EXPECT_NE(board_hook_id, 0u);
   EXPECT_EQ(window_get("wdwBoarding"), 0u);
   // In flight, as boarding is: no hook runs while the main menu is open.
   int menus = menu_open;
   menu_open &= ~MENU_MAIN;
   harness_frame(16);
   menu_open = menus;
   EXPECT_NE(window_get("wdwBoarding"), 0u);
   EXPECT_EQ(board_hook_id, 0u);
}

// The window holds the five buttons and, right of the first three, the amounts
// across the rest of its width, each first line centred on its button; nothing
// else (the player knows the ship from docking onto it). The pack's every good
// aboard still shows whole.
TEST_F(BoardWindow, TheAmountsFillTheWidthBesideTheirButtons) {
   for (int i = 0; i < array_size(commodity_stack); i++)
      pilot_cargoAddRaw(t, &commodity_stack[i], 3, 0);
   board_hook(nullptr);
   Window* wdw = window_wget(window_get("wdwBoarding"));
   ASSERT_NE(wdw, nullptr);
   std::set<std::string> names;
   for (Widget* w = wdw->widgets; w != nullptr; w = w->next)
      names.insert(w->name);
   const std::set<std::string> want = {"btnStealCredits", "btnStealFuel",   "btnStealCargo", "btnStealAll",
                                       "btnBoardingClose", "txtDataCredits", "txtDataFuel",   "txtDataCargo"};
   EXPECT_EQ(names, want);

   const char* rows[][2] = {
      {"txtDataCredits", "btnStealCredits"}, {"txtDataFuel", "btnStealFuel"}, {"txtDataCargo", "btnStealCargo"}};
   for (const auto& r : rows) {
      Widget* txt = window_getwgt(wdw->id, r[0]);
      Widget* btn = window_getwgt(wdw->id, r[1]);
      ASSERT_NE(txt, nullptr) << r[0];
      ASSERT_NE(btn, nullptr) << r[1];
      EXPECT_GT(txt->x, btn->x + btn->w) << r[0];
      EXPECT_EQ(txt->x + txt->w, wdw->w) << r[0] << ": the text ends at the window's right edge";
      EXPECT_EQ((btn->y + btn->h) - (txt->y + txt->h), (btn->h - gl_defFont.h) / 2)
         << r[0] << ": first line centred on the button";
      EXPECT_GE(txt->y, 0) << r[0];
      EXPECT_LE(gl_printHeightRaw(&gl_defFont, txt->w, txt->dat.txt.text.c_str()), txt->h) << r[0];
   }
   EXPECT_NE(text("txtDataCargo").find(commodity_stack[array_size(commodity_stack) - 1].name), std::string::npos);
}

TEST_F(BoardWindow, AVanishedTargetClosesTheWindow) {
   board_hook(nullptr);
   unsigned int wid = window_get("wdwBoarding");
   ASSERT_NE(wid, 0u);
   t->credits = 100;
   pilot_delete(t);
   board_stealCreds(wid, "btnStealCredits");
   EXPECT_EQ(window_get("wdwBoarding"), 0u);
   EXPECT_EQ(board_boarded, 0);
   EXPECT_EQ(pp->credits, 0);
}

} // namespace
