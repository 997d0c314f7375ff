// Image arrays drawn: cells cut at the widget's edge by the scissor, and the
// tooltip of the hovered cell.
#include <gtest/gtest.h>

#include "array.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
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
