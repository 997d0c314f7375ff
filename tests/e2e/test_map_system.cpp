// The system map and the overlay map on dat/ in the real frame loop: the
// overlay key opens the overlay over the flight view with its labels clear of
// the indicators; the star map's "System Info" opens the system map of a
// known system whose planet's wares are read. Both are kept as screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "map.hpp"
#include "map_system.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "space.hpp"
#include "tk/widget/imagearray.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

class SystemMapE2E : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      ASSERT_TRUE(harness_newGame("Surveyor"));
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
};

} // namespace

TEST_F(SystemMapE2E, OverlayLabelsClearTheIndicators) {
   ASSERT_NE(cur_system, nullptr);
   // The new game's prompts are gone once the toolkit has purged them.
   for (int i = 0; i < 20 && toolkit_isOpen(); i++)
      frames(1);
   ASSERT_FALSE(toolkit_isOpen());
   // A spot of the sky inside the overlay area: the backdrop darkens it.
   auto sky = [] {
      std::vector<uint8_t> px = harness_readPixels(450, 420, 1, 1);
      return px.size() >= 3 ? px[0] + px[1] + px[2] : -1;
   };
   frames(1);
   int before = sky();
   harness_pushKey(SDLK_TAB, 1);
   harness_pushKey(SDLK_TAB, 0);
   frames(2);
   ASSERT_TRUE(ovr_open);
   EXPECT_LT(sky(), before);
   EXPECT_GT(ovr_res, 0.);
   harness_screenshot("overlay_map.png");
   // Every label of a known planet or usable jump keeps off every indicator.
   struct Obj {
      vec2 pos;
      const OverlayLabelPos* l;
   };
   std::vector<Obj> objs;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* p = cur_system->planets[i];
      if (p->real && planet_isKnown(p))
         objs.push_back({p->pos, &p->overlay_label});
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* j = &cur_system->jumps[i];
      if (jp_isFlag(j, JP_KNOWN) && !jp_isFlag(j, JP_EXITONLY))
         objs.push_back({j->pos, &j->overlay_label});
   }
   ASSERT_GE(objs.size(), 2u);
   for (size_t i = 0; i < objs.size(); i++) {
      EXPECT_EQ(objs[i].l->skip, 0);
      double x0 = objs[i].pos.x / ovr_res + objs[i].l->text_x, y0 = objs[i].pos.y / ovr_res + objs[i].l->text_y;
      double x1 = x0 + objs[i].l->text_width, y1 = y0 + gl_smallFont.h;
      for (size_t j = 0; j < objs.size(); j++) {
         double cx = objs[j].pos.x / ovr_res, cy = objs[j].pos.y / ovr_res, r = objs[j].l->radius;
         EXPECT_FALSE(x0 < cx + r && x1 > cx - r && y0 < cy + r && y1 > cy - r) << i << " over " << j;
      }
   }
   harness_pushKey(SDLK_TAB, 1);
   harness_pushKey(SDLK_TAB, 0);
   frames(2);
   EXPECT_FALSE(ovr_open);
}

TEST_F(SystemMapE2E, SystemInfoShowsAPlanetsWares) {
   // Marrow, known through the map, has a shipyard world and a binary sky.
   size_t log_at = harness_stderr().size();
   StarSystem* marrow = system_get("Marrow");
   ASSERT_NE(marrow, nullptr);
   sys_setFlag(marrow, SYSTEM_KNOWN);
   for (int i = 0; i < array_size(marrow->planets); i++)
      planet_setFlag(marrow->planets[i], PLANET_KNOWN);
   key(SDLK_m);
   ASSERT_NE(window_get("wdwStarMap"), 0u);
   map_select(marrow, 0);
   key(SDLK_s);
   unsigned int wid = window_get("wdwSystemMap");
   ASSERT_NE(wid, 0u);
   EXPECT_EQ(cur_sys_sel, marrow);
   EXPECT_EQ(array_size(bgImages), 3);
   frames(2);
   harness_screenshot("system_map_marrow.png");

   // Down to the first planet that sells ships; its ship cell gives details.
   const Planet* yard = nullptr;
   for (int row = 1; row < map_system_rows() && yard == nullptr; row++) {
      key(SDLK_DOWN);
      if (widget_exists(wid, "mapSysShips"))
         yard = map_system_selectedPlanet();
   }
   ASSERT_NE(yard, nullptr);
   toolkit_setImageArrayPos(wid, "mapSysShips", 0);
   std::string details = map_system_infobuf();
   EXPECT_NE(details.find("#nFabricator:#0 "), std::string::npos) << details;
   EXPECT_NE(details.find("#nPrice:#0 "), std::string::npos) << details;
   frames(2);
   harness_screenshot("system_map_yard.png");

   key(SDLK_m);
   EXPECT_EQ(window_get("wdwSystemMap"), 0u);
   EXPECT_EQ(bgImages, nullptr);
   key(SDLK_m);
   EXPECT_EQ(window_get("wdwStarMap"), 0u);
   std::string err = harness_stderr().substr(log_at);
   EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
}

TEST_F(SystemMapE2E, CrossingMarksItsRendezvousOnTheOverlay) {
   std::string active;
   ASSERT_TRUE(harness_lua("corv.missionStart('Lantern Crossing')"));
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   ASSERT_EQ(active, "true");
   ASSERT_TRUE(harness_lua("player.teleport('Soot')"));
   harness_step(16);
   ASSERT_EQ(cur_system->name, "Soot");
   ASSERT_EQ(array_size(ovr_markers), 1);
   EXPECT_EQ(ovr_markers[0].text, "Lantern rendezvous");
   EXPECT_NEAR(ovr_markers[0].x, player.p->solid.pos.x, 2000.);
   EXPECT_NEAR(ovr_markers[0].y, player.p->solid.pos.y, 2000.);

   // On the open overlay the marker is laid out with its label.
   ovr_setOpen(1);
   ovr_refresh();
   EXPECT_EQ(ovr_markers[0].label.skip, 0);
   EXPECT_FLOAT_EQ(ovr_markers[0].label.radius, 15.f);
   frames(2);
   harness_screenshot("overlay_rendezvous.png");
   ovr_setOpen(0);

   // Once the buoy is lit the marker goes.
   for (int i = 0; i < 12 * 30; i++)
      update_routine(1. / 30.);
   ASSERT_TRUE(harness_lua("return player.misnActive('Lantern Crossing')", &active));
   EXPECT_EQ(active, "false");
   EXPECT_EQ(array_size(ovr_markers), 0);
}
