// Image arrays: the grid from the cell size, the hit test and its spacing,
// scrolling, keys, right and double clicks, and the tooltip cell.
#include "array.hpp"
#include "font.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
constexpr char kSel[] = "sel";
constexpr char kRight[] = "right";
constexpr char kDbl[] = "dbl";

ImageArrayCell* cells(int n) {
   ImageArrayCell* c = array_create_size<ImageArrayCell>((size_t)n);
   for (int i = 0; i < n; i++) {
      ImageArrayCell& cell = array_grow(&c);
      cell.caption = "Cell " + std::to_string(i);
      if (i % 2 == 0)
         cell.alt = "About cell " + std::to_string(i);
   }
   return c;
}

class ImageArray : public WidgetTest {
 protected:
   unsigned int w = 0;
   void SetUp() override {
      WidgetTest::SetUp();
      gl_smallFont.h = 12;
      w = window_create("wdwIar", "I", 10, 10, 600, 500);
   }
   const WidgetImageArrayData& iar() { return window_getwgt(w, "iarA")->dat.iar; }
   // Screen point in cell (c, r), 20 pixels in from its top-left corner.
   void cellPoint(int c, int r, int* x, int* y) {
      const WidgetImageArrayData& d = iar();
      Widget* g = window_getwgt(w, "iarA");
      int rp = d.ih + gl_smallFont.h + 12;
      at(w, "iarA", c * (d.iw + 10) + 20, g->h + (int)d.pos - r * rp - 20, x, y);
   }
   void wheel(int dy) {
      SDL_MouseWheelEvent e{};
      e.y = dy;
      Widget* g = window_getwgt(w, "iarA");
      EXPECT_TRUE(g->mouse_wheel_event(g, e));
   }
};
}  // namespace

TEST_F(ImageArray, LayoutFromTheCellSize) {
   // 4 columns of 100 fill the 400 pixels left of the bar exactly: no spacing.
   window_addImageArray(w, 0, 0, 410, 200, "iarA", 90, 90, cells(10), 10, nullptr, nullptr, nullptr);
   EXPECT_EQ(iar().xelem, 4);
   EXPECT_EQ(iar().yelem, 3);
   EXPECT_EQ(iar().selected, 0);
   // Three rows of 114 in 200 pixels: the maximum offset is 142.
   toolkit_setImageArrayOffset(w, "iarA", 1000.);
   EXPECT_DOUBLE_EQ(toolkit_getImageArrayOffset(w, "iarA"), 3 * 114. - 200.);
   toolkit_setImageArrayPos(w, "iarA", 1);
   EXPECT_DOUBLE_EQ(toolkit_getImageArrayOffset(w, "iarA"), 0.) << "row 0 brought back into view";
}

TEST_F(ImageArray, ShortArrayDoesNotScrollButCallsBack) {
   window_addImageArray(w, 0, 0, 410, 400, "iarA", 90, 90, cells(5), 5, record<kSel>, nullptr, nullptr);
   wheel(-1);
   wheel(1);
   EXPECT_EQ(iar().pos, 0.);
   EXPECT_EQ(calls, std::vector<std::string>(2, "sel iarA"));
}

TEST_F(ImageArray, KeysAndClicks) {
   window_addImageArray(w, 0, 0, 410, 400, "iarA", 90, 90, cells(6), 6, record<kSel>, record<kRight>,
                        record<kDbl>);
   toolkit_setImageArrayPos(w, "iarA", 5);
   calls.clear();
   EXPECT_TRUE(key(w, SDLK_RIGHT));
   EXPECT_EQ(iar().selected, 5);
   EXPECT_EQ(calls, std::vector<std::string>({"sel iarA"}));
   key(w, SDLK_UP);
   EXPECT_EQ(iar().selected, 1);
   EXPECT_FALSE(key(w, SDLK_RETURN)) << "no accept callback";

   // A right click selects first, then reports.
   calls.clear();
   int x, y;
   cellPoint(1, 1, &x, &y);
   EXPECT_TRUE(click(w, x, y, SDL_BUTTON_RIGHT));
   EXPECT_EQ(iar().selected, 5);
   EXPECT_EQ(calls, std::vector<std::string>({"sel iarA", "right iarA"}));

   // Double click: the first press selects cell 0, the second one reports.
   calls.clear();
   clock_ms += 2000;
   cellPoint(0, 0, &x, &y);
   click(w, x, y);
   clock_ms += 100;
   click(w, x, y);
   EXPECT_EQ(iar().selected, 0);
   EXPECT_EQ(calls, std::vector<std::string>({"sel iarA", "dbl iarA"}));
   EXPECT_STREQ(toolkit_getImageArray(w, "iarA"), "Cell 0");
   toolkit_unsetSelection(w, "iarA");
   EXPECT_EQ(toolkit_getImageArray(w, "iarA"), nullptr);
}

TEST_F(ImageArray, TooltipCellAndSpacing) {
   // 3 columns of 100 in 320 pixels leave 20 pixels of slack: spacing 5.
   window_addImageArray(w, 0, 0, 330, 400, "iarA", 90, 90, cells(6), 6, nullptr, nullptr, nullptr);
   ASSERT_EQ(iar().xelem, 3);
   int x, y;
   cellPoint(0, 0, &x, &y);
   motion(w, x, y);
   EXPECT_EQ(iar().alt, 0);
   cellPoint(1, 0, &x, &y);
   motion(w, x, y);
   EXPECT_EQ(iar().alt, 1);
   // The pixel just left of column 1's cell lies in the spacing.
   at(w, "iarA", 107, 380, &x, &y);
   motion(w, x, y);
   EXPECT_EQ(iar().alt, -1);
   // Outside the widget: no cell, and none shown.
   motion(w, 590, 490);
   EXPECT_EQ(iar().alt, -1);
}
