// The flight GUI's geometry without a display: corner angles and border
// points, radar rim ticks, the radar resolution steps, marker sizes; and the
// objective display's merging, ordering and shortening (one line per item
// without a font).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui.hpp"
#include "gui_osd.hpp"
#include "messages.hpp"
#include "player.hpp"

TEST(GuiLayout, CornerAnglesFollowTheViewAndCornersGoRight) {
   gui_setViewport(0., 0., 1200., 600.);
   double a = atan2(300., 600.);
   EXPECT_DOUBLE_EQ(gui_tr, a);
   EXPECT_DOUBLE_EQ(gui_tl, M_PI - a);
   EXPECT_DOUBLE_EQ(gui_bl, M_PI + a);
   EXPECT_DOUBLE_EQ(gui_br, 2. * M_PI - a);
   struct {
      double x, y, cx, cy;
   } cases[] = {
      {600., 300., 1193., 300. + 300. * 593. / 600.},  // top-right corner angle: right edge
      {600., -300., 1193., 300. - 300. * 593. / 600.}, // bottom-right corner angle: right edge
      {0., 900., 600., 593.},                           // straight up
      {-2000., 0., 7., 300.},                           // left
      {0., -900., 600., 7.},                            // straight down
   };
   for (const auto& c : cases) {
      double cx, cy;
      gui_borderIntersection(&cx, &cy, c.x, c.y, 600., 300.);
      EXPECT_NEAR(cx, c.cx, 1e-9) << c.x << "," << c.y;
      EXPECT_NEAR(cy, c.cy, 1e-9) << c.x << "," << c.y;
   }
}

TEST(GuiRadar, RimTicksOnCircleAndRectangle) {
   struct {
      int shape, w, h, x, y;
      double ex, ey;
   } cases[] = {
      {RADAR_CIRCLE, 60, 60, 100, 0, 60., 0.},
      {RADAR_CIRCLE, 60, 60, 0, -5, 0., -60.},
      {RADAR_RECT, 100, 50, 0, 100, 0., 25.},
      {RADAR_RECT, 100, 50, 100, 10, 50., 2.5},
      {RADAR_RECT, 100, 50, -100, 10, -50., 2.5},
      {RADAR_RECT, 100, 50, 10, -100, 5., -25.},
   };
   for (const auto& c : cases) {
      double ex, ey;
      gui_radarEdgePoint(c.shape, c.w, c.h, c.x, c.y, &ex, &ey);
      EXPECT_NEAR(ex, c.ex, 1e-9) << c.x << "," << c.y;
      EXPECT_NEAR(ey, c.ey, 1e-9) << c.x << "," << c.y;
   }
}

TEST(GuiRadar, ResolutionStepsStayWithinTheirLimitsAndSaySo) {
   gui_getMessage = 1;
   gui_setRadarResolution(10.);
   gui_setRadarRel(-1);
   EXPECT_EQ(gui_radarGetRes(), 10.);
   EXPECT_EQ(test_messageLines().back(), "#oRadar set to 10×.");
   gui_setRadarResolution(300.);
   gui_setRadarRel(1);
   EXPECT_EQ(gui_radarGetRes(), 300.);
   EXPECT_EQ(test_messageLines().back(), "#oRadar set to 300×.");
   gui_setRadarResolution(100.);
   gui_setRadarRel(1);
   EXPECT_EQ(gui_radarGetRes(), 110.);
   gui_setRadarResolution(5000.);
   EXPECT_EQ(gui_radarGetRes(), 300.);
}

TEST(GuiRadar, MarkersHaveMinimumSizes) {
   EXPECT_EQ(gui_pilotMarkerSize(300., 0.1), 4.);
   EXPECT_EQ(gui_playerMarkerSize(300., 0.1, 0), 12.);
   EXPECT_EQ(gui_playerMarkerSize(300., 0.1, 1), 14.);
   // Large ships grow with the scale: s = (100 / 10 + 1) x 2 = 22.
   EXPECT_EQ(gui_pilotMarkerSize(10., 2.), 24.);
   EXPECT_EQ(gui_playerMarkerSize(10., 2., 0), 27.5);
   EXPECT_EQ(gui_playerMarkerSize(10., 2., 1), 33.);
}

/*
 * Objectives.
 */
struct Osd : ::testing::Test {
   std::vector<unsigned int> ids;
   void SetUp() override {
      osd_exit();
      osd_setup(30, 600, 150, 300);
   }
   void TearDown() override {
      osd_exit();
   }
   unsigned int make(const char* title, std::vector<const char*> items, int priority = 5) {
      unsigned int id = osd_create(nullptr, title, (int)items.size(), items.data(), priority);
      ids.push_back(id);
      return id;
   }
   std::vector<std::string> drawn() {
      osd_render();
      return osd_lastPrinted;
   }
};

TEST_F(Osd, IdenticalListsMergeAndPartWhenOneAdvances) {
   unsigned int a = make("Courier", {"Fly to Tarn", "Land"});
   make("Courier", {"Fly to Tarn", "Land"});
   EXPECT_EQ(drawn(), (std::vector<std::string>{"Courier (2)", "- Fly to Tarn", "- Land"}));
   osd_active(a, 1);
   EXPECT_EQ(drawn(), (std::vector<std::string>{"Courier", "- Land", "Courier", "- Fly to Tarn", "- Land"}));
}

TEST_F(Osd, OrderActiveItemsAndEmptyItems) {
   make("Zeta", {"z1"});
   make("Alpha", {"a1", "", "\tdetail", "a2"});
   unsigned int first = make("Last", {"l1", "l2", "l3"}, 1); // lower priority first
   osd_active(first, 2);
   std::vector<std::string> want = {"Last", "- l3", "Alpha", "- a1", "   - detail", "- a2", "Zeta", "- z1"};
   EXPECT_EQ(drawn(), want);
   // Out of range: a warning, the active item stays.
   EXPECT_EQ(osd_active(first, 3), -1);
   EXPECT_EQ(osd_getActive(first), 2);
   EXPECT_EQ(osd_active(first, -1), -1);
   EXPECT_EQ(osd_getActive(first), 2);
}

TEST_F(Osd, OverflowShortensThenCapsTheBox) {
   // A line is 5 pixels without a font: 20 pixels hold four lines.
   osd_setup(30, 600, 150, 22);
   EXPECT_EQ(osd_lines, 4);
   make("A", {"a1", "\tsub", "a2", "a3"});
   EXPECT_EQ(osd_abbreviated, 1);
   EXPECT_EQ(osd_rh, 10); // title and active item; the sub-item is drawn but not counted
   EXPECT_EQ(drawn(), (std::vector<std::string>{"A", "- a1", "   - sub"}));
   make("B", {"b1", "b2"});
   make("C", {"c1"});
   EXPECT_EQ(osd_abbreviated, 1);
   EXPECT_EQ(osd_rh, 20); // even shortened it does not fit: the usable height
   EXPECT_EQ(drawn(), (std::vector<std::string>{"A", "- a1", "   - sub", "B"}));
}

TEST_F(Osd, NoBoxAfterTheLastList) {
   unsigned int a = make("A", {"a1"});
   unsigned int b = make("B", {"b1"});
   osd_destroy(a);
   osd_destroy(b);
   EXPECT_TRUE(drawn().empty());
   EXPECT_EQ(osd_getTitle(a), nullptr);
   unsigned int c = make("C", {"c1"});
   EXPECT_GT(c, b); // ids are never reused
}
