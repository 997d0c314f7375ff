// The star map on dat/ in the real frame loop: the map key opens it, a click
// on a system three jumps away plans the route, Autonav flies it; a chart
// added to the player shows its systems at the next opening; each mode is kept
// as a screenshot; the find dialogue selects what it finds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "map.hpp"
#include "map_find.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

class MapE2E : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      ASSERT_TRUE(harness_newGame("Cartographer"));
      quietBegin();
   }
   static void frames(int n) {
      for (int i = 0; i < n; i++)
         harness_frame(16);
   }
   static void key(int k, uint16_t mod = 0) {
      harness_pushKey(k, 1, mod);
      harness_pushKey(k, 0, mod);
      frames(2);
   }
   // Where a system is drawn on the open map, in SDL window pixels (y down).
   static bool systemPixel(const StarSystem* sys, int* x, int* y) {
      unsigned int wid = window_get("wdwStarMap");
      if (wid == 0)
         return false;
      int wx = 0, wy = 0, cx = 0, cy = 0, cw = 0, ch = 0;
      window_posWindow(wid, &wx, &wy);
      window_posWidget(wid, "cstMap", &cx, &cy);
      window_dimWidget(wid, "cstMap", &cw, &ch);
      double px = wx + cx + cw / 2. - map_xpos + sys->pos.x * map_zoom;
      double py = wy + cy + ch / 2. - map_ypos + sys->pos.y * map_zoom;
      // The inverse of the toolkit's translation of pointer coordinates (the
      // toolkit works on the whole screen, not the flight GUI's view).
      *x = (int)lround(px / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
      *y = (int)lround((gl_screen.real_h - py / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
      return true;
   }
   static void click(const StarSystem* sys) {
      int x = 0, y = 0;
      ASSERT_TRUE(systemPixel(sys, &x, &y));
      harness_pushMouseMotion(x, y);
      harness_pushMouseButton(SDL_BUTTON_LEFT, 1, x, y);
      harness_pushMouseButton(SDL_BUTTON_LEFT, 0, x, y);
      frames(2);
   }
   // A system exactly three known jumps from here on a route through calm space.
   static StarSystem* threeJumpsAway(void) {
      for (int i = 0; i < array_size(systems_stack); i++) {
         StarSystem* s = &systems_stack[i];
         StarSystem** path = map_getJumpPath(cur_system->name.c_str(), s->name.c_str(), 0, 1, nullptr);
         int n = array_size(path);
         bool calm = true;
         for (int k = 0; k < n; k++)
            calm = calm && path[k]->nebula_volatility <= 0.;
         array_free(path);
         if (n == 3 && calm)
            return s;
      }
      return nullptr;
   }
};

} // namespace

TEST_F(MapE2E, ARegionalChartShowsAtTheNextOpening) {
   const Outfit* chart = outfit_get("Driftborn Star Notes");
   ASSERT_NE(chart, nullptr);
   StarSystem* ilvane = system_get("Ilvane");
   StarSystem* soot = system_get("Soot");
   ASSERT_FALSE(sys_isKnown(soot));
   player_addOutfit(chart, 1);
   key(SDLK_m);
   ASSERT_NE(window_get("wdwStarMap"), 0u);
   EXPECT_TRUE(sys_isKnown(ilvane));
   EXPECT_TRUE(sys_isKnown(soot));
   JumpPoint* hidden = jump_get("Soot", ilvane);
   ASSERT_NE(hidden, nullptr);
   EXPECT_TRUE(jp_isFlag(hidden, JP_KNOWN));
   harness_screenshot("map_chart.png");
   key(SDLK_m);
   EXPECT_EQ(window_get("wdwStarMap"), 0u);
}

TEST_F(MapE2E, ModesAreKeptAsScreenshots) {
   key(SDLK_m);
   unsigned int wid = window_get("wdwStarMap");
   ASSERT_NE(wid, 0u);
   harness_screenshot("map_travel.png");
   // Discovery: through the mode list.
   key(SDLK_o);
   ASSERT_TRUE(widget_exists(wid, "lstMapMode"));
   toolkit_setListPos(wid, "lstMapMode", 1);
   frames(2);
   EXPECT_EQ(map_mode, MAPMODE_DISCOVER);
   EXPECT_EQ(set_map_mode, MAPMODE_DISCOVER);
   harness_screenshot("map_discovery.png");
   // Trade, cost of the first known commodity, then its profit view.
   ASSERT_GE(array_size(map_modes), 4);
   toolkit_setListPos(wid, "lstMapMode", 2);
   frames(2);
   EXPECT_EQ(map_mode, MAPMODE_TRADE);
   EXPECT_GT(commod_av_gal_price, 0.);
   harness_screenshot("map_trade_cost.png");
   toolkit_setListPos(wid, "lstMapMode", 3);
   frames(2);
   EXPECT_EQ(cur_commod_mode, 1);
   harness_screenshot("map_trade_profit.png");
   // Minimal mode in travel.
   toolkit_setListPos(wid, "lstMapMode", 0);
   frames(2);
   window_checkboxSet(wid, "chkMinimal", 1);
   map_chkMinimal(wid, "chkMinimal");
   frames(2);
   harness_screenshot("map_minimal.png");
   window_checkboxSet(wid, "chkMinimal", 0);
   map_chkMinimal(wid, "chkMinimal");
   key(SDLK_m);
   EXPECT_EQ(window_get("wdwStarMap"), 0u);
   // The mode chosen in the list is kept for the next opening.
   EXPECT_EQ(set_map_mode, MAPMODE_TRAVEL);
}

TEST_F(MapE2E, FindSelectsAKnownSystemByName) {
   // Ilvane is known from the chart of the first test; alone, from here.
   StarSystem* ilvane = system_get("Ilvane");
   ASSERT_NE(ilvane, nullptr);
   sys_setFlag(ilvane, SYSTEM_KNOWN);
   key(SDLK_m);
   unsigned int wid = window_get("wdwStarMap");
   ASSERT_NE(wid, 0u);
   key(SDLK_SLASH);
   unsigned int fid = window_get("wdwFind");
   ASSERT_NE(fid, 0u);
   window_setInput(fid, "inpSearch", "ilvane");
   key(SDLK_RETURN);
   EXPECT_EQ(window_get("wdwFind"), 0u);
   EXPECT_EQ(map_selected, ilvane->id);
   EXPECT_DOUBLE_EQ(map_xpos, ilvane->pos.x * map_zoom);
   EXPECT_DOUBLE_EQ(map_ypos, ilvane->pos.y * map_zoom);
   key(SDLK_m);
}

TEST_F(MapE2E, ClickThreeJumpsAwayAndAutonavThere) {
   // The whole survey, so that routes of three jumps are known.
   const Outfit* atlas = outfit_get("Galactic Chart");
   ASSERT_NE(atlas, nullptr);
   ASSERT_TRUE(atlas->u.map.all);
   EXPECT_EQ(map_isUseless(atlas), 0);
   player_addOutfit(atlas, 1);
   EXPECT_EQ(map_isUseless(atlas), 1);
   key(SDLK_m);
   ASSERT_NE(window_get("wdwStarMap"), 0u);
   StarSystem* dest = threeJumpsAway();
   ASSERT_NE(dest, nullptr) << "no calm system three known jumps from " << cur_system->name;
   player.p->fuel = std::max(player.p->fuel_max, 3. * player.p->fuel_consumption);
   click(dest);
   EXPECT_EQ(map_selected, dest->id) << dest->name;
   ASSERT_EQ(array_size(map_path), 3);
   harness_screenshot("map_route.png");
   unsigned int wid = window_get("wdwStarMap");
   Widget* btn = window_getwgt(wid, "btnAutonav");
   ASSERT_NE(btn, nullptr);
   EXPECT_EQ(btn->dat.btn.disabled, 0);
   key(SDLK_a);
   EXPECT_EQ(window_get("wdwStarMap"), 0u);
   int n = 0;
   while (cur_system != dest && n++ < 60000)
      harness_step(33);
   EXPECT_EQ(cur_system, dest);
}
