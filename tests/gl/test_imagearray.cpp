// Image arrays drawn: cells cut at the widget's edge by the scissor, the
// tooltip of the hovered cell (hidden under a window above), and captions cut
// with an ellipsis.
#include <gtest/gtest.h>

#include "array.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "tk/widget/imagearray.hpp"
#include "toolkit.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {

class ImageArrayDraw : public GLTest {
 protected:
   unsigned int w = 0;
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
   }
   void SetUp() override {
      GLTest::SetUp();
      w = window_create("wdwIar", "I", 100, 100, 500, 400);
      ImageArrayCell* c = array_create<ImageArrayCell>();
      for (int i = 0; i < 10; i++) {
         ImageArrayCell& cell = array_grow(&c);
         cell.caption = "C";
         cell.bg = cRed;
         cell.alt = "A tooltip";
      }
      // Rows of 90 + 12 + 12 = 114 pixels in 150: the second row is cut.
      window_addImageArray(w, 20, 20, 410, 150, "iarA", 90, 90, c, 10, nullptr, nullptr, nullptr);
   }
   void TearDown() override {
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      toolkit_init();
      GLTest::TearDown();
   }
   static int red(int x, int y) { return gl_fixturePixel(x, y).r; }
};

}  // namespace

TEST_F(ImageArrayDraw, CellsCutAtTheEdge) {
   ASSERT_EQ(gl_smallFont.h, 12);
   toolkit_render(0.);
   // The second row's cell spans 44 .. 153 in y; the widget starts at 120.
   EXPECT_GT(red(160, 130), 150) << "inside the widget";
   EXPECT_NEAR(red(160, 110), 51, 2) << "below it: the window's background";
}

TEST_F(ImageArrayDraw, TooltipOfTheHoveredCellOnly) {
   motion(w, 130, 230); // over the first cell
   EXPECT_EQ(window_getwgt(w, "iarA")->dat.iar.alt, 0);
   toolkit_render(0.);
   int with = red(150, 210); // in the box, right of and below the pointer
   motion(w, 100 + 20 + 98, 230); // the last pixels of the first column: spacing
   EXPECT_EQ(window_getwgt(w, "iarA")->dat.iar.alt, -1);
   gl_fixtureClear();
   toolkit_render(0.);
   EXPECT_GT(red(150, 210), 150) << "no tooltip: the cell shows";
   EXPECT_LT(with, 120) << "the tooltip box covered the cell";
}

// A window opened above (an alert) hides the tooltip of the one below; closing
// it brings the tooltip back.
TEST_F(ImageArrayDraw, TooltipHiddenUnderAWindowAbove) {
   motion(w, 130, 230); // over the first cell
   unsigned int alert = window_create("wdwAlert", "A", 700, 100, 200, 100);
   toolkit_render(0.);
   EXPECT_GT(red(150, 210), 150) << "the tooltip shows beside the window above";
   window_destroy(alert);
   toolkit_update();
   gl_fixtureClear();
   toolkit_render(0.);
   EXPECT_LT(red(150, 210), 120) << "the tooltip is back";
}

// A caption wider than its cell is cut with an ellipsis that fits; one that fits
// is drawn whole.
TEST_F(ImageArrayDraw, LongCaptionsEndInAnEllipsis) {
   struct Case {
      const char* caption;
      int w;
      bool whole;
   } cases[] = {
      {"C", 90, true},
      {"Overcharge Capacitor", 90, false},
      {"Talkative Dock Hand", 60, false},
      {"Ä long näme with ümlauts", 50, false},
      {"WWWW", 1, false},
   };
   for (const Case& c : cases) {
      std::string fit = iar_captionFit(&gl_smallFont, c.caption, c.w);
      if (c.whole) {
         EXPECT_EQ(fit, c.caption);
         continue;
      }
      ASSERT_GE(fit.size(), 3u) << c.caption;
      EXPECT_EQ(fit.substr(fit.size() - 3), "\u2026") << c.caption;
      std::string kept = fit.substr(0, fit.size() - 3);
      EXPECT_EQ(std::string(c.caption).rfind(kept, 0), 0u) << fit;
      EXPECT_TRUE(kept.empty() || kept.back() != ' ') << fit;
      if (c.w > 1) {
         EXPECT_LE(gl_printWidthRaw(&gl_smallFont, fit.c_str()), c.w) << fit;
      }
   }
}
