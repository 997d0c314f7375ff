// Lists: height in whole rows, selection and view rules, keys, clicks, the
// scroll bar, the wheel, double clicks, and the empty list that never reports a
// row. Run under ASan, freeing shows that the widget frees every row.
#include <cstdlib>
#include <cstring>

#include "font.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
constexpr char kSel[] = "sel";
constexpr char kDbl[] = "dbl";

char** rows(int n) {
   char** r = (char**)malloc(sizeof(char*) * (n > 0 ? n : 1));
   for (int i = 0; i < n; i++) {
      char buf[32];
      snprintf(buf, sizeof(buf), "Row %d", i);
      r[i] = strdup(buf);
   }
   return r;
}

class List : public WidgetTest {
 protected:
   unsigned int w = 0;
   void SetUp() override {
      WidgetTest::SetUp();
      gl_smallFont.h = 12; // rows of 20 pixels
      w = window_create("wdwLst", "L", 50, 50, 500, 500);
   }
   const WidgetListData& lst(const char* name = "lstA") { return window_getwgt(w, name)->dat.lst; }
   void wheel(const char* name, int dy) {
      // The wheel carries no position: the pointer is read from SDL, so hand
      // the event to the widget's slot as the routing would.
      SDL_MouseWheelEvent e{};
      e.y = dy;
      Widget* g = window_getwgt(w, name);
      EXPECT_TRUE(g->mouse_wheel_event(g, e));
   }
};
}  // namespace

TEST_F(List, ShortListSizeAndAddingCallbacks) {
   window_addList(w, 20, 20, 200, 100, "lstA", rows(3), 3, 0, record<kSel>, record<kDbl>);
   Widget* g = window_getwgt(w, "lstA");
   EXPECT_EQ(g->h, 82);
   EXPECT_EQ(lst().height, 0);
   EXPECT_EQ(lst().selected, 0);
   EXPECT_EQ(calls, std::vector<std::string>(2, "sel lstA"));
   EXPECT_STREQ(toolkit_getList(w, "lstA"), "Row 0");

   // Below the last row: nothing; a double click there reports the selection.
   calls.clear();
   int x, y;
   at(w, "lstA", 50, 5, &x, &y);
   EXPECT_TRUE(click(w, x, y));
   EXPECT_TRUE(calls.empty());
   clock_ms += 100;
   EXPECT_TRUE(click(w, x, y));
   EXPECT_EQ(calls, std::vector<std::string>({"dbl lstA"}));

   // A click on row 2 selects it; clicking it again soon is a double click.
   calls.clear();
   clock_ms += 2000;
   at(w, "lstA", 50, 82 - 2 * 20 - 10, &x, &y);
   click(w, x, y);
   clock_ms += 100;
   click(w, x, y);
   EXPECT_EQ(lst().selected, 2);
   // The second press reselects the same row (a selection move), then reports the double click.
   EXPECT_EQ(calls, std::vector<std::string>({"sel lstA", "sel lstA", "dbl lstA"}));
}

TEST_F(List, KeysOnFiftyRows) {
   window_addList(w, 20, 20, 200, 202, "lstA", rows(50), 50, 0, nullptr, nullptr);
   Widget* g = window_getwgt(w, "lstA");
   ASSERT_EQ(g->h, 202); // ten rows
   EXPECT_EQ(lst().height, 1000);
   struct {
      SDL_Keycode key;
      int selected, pos;
   } steps[] = {
      {SDLK_END, 49, 40},     // the last row shows at the bottom
      {SDLK_HOME, 0, 0},      //
      {SDLK_PAGEDOWN, 8, 0},  // still in view
      {SDLK_PAGEDOWN, 16, 7}, // brought up to the bottom row
      {SDLK_UP, 15, 7},       //
      {SDLK_PAGEUP, 7, 7},    // the top row
      {SDLK_UP, 6, 6},        // above the view: it becomes the first
   };
   for (const auto& s : steps) {
      EXPECT_TRUE(key(w, s.key));
      EXPECT_EQ(lst().selected, s.selected) << SDL_GetKeyName(s.key);
      EXPECT_EQ(lst().pos, s.pos) << SDL_GetKeyName(s.key);
   }
   EXPECT_FALSE(key(w, SDLK_a));

   // Scroll bar: below the knob moves five rows down, above it five up.
   toolkit_setListPos(w, "lstA", 0);
   int x, y;
   at(w, "lstA", 195, 5, &x, &y);
   click(w, x, y);
   EXPECT_EQ(lst().selected, 5);
   at(w, "lstA", 195, 200, &x, &y);
   EXPECT_EQ(lst().pos, 0);
   click(w, x, y); // the knob is at the top: a drag starts
   EXPECT_EQ(lst().selected, 5);
   wheel("lstA", -1);
   EXPECT_EQ(lst().selected, 6);
   wheel("lstA", 1);
   EXPECT_EQ(lst().selected, 5);
}

TEST_F(List, EmptyListNeverReportsARow) {
   window_addList(w, 20, 20, 200, 100, "lstA", rows(0), 0, 0, record<kSel>, nullptr);
   EXPECT_EQ(lst().selected, -1);
   EXPECT_EQ(lst().pos, 0);
   for (SDL_Keycode k : {SDLK_UP, SDLK_DOWN, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_HOME, SDLK_END}) {
      key(w, k);
      EXPECT_EQ(lst().selected, -1) << SDL_GetKeyName(k);
   }
   wheel("lstA", 1);
   wheel("lstA", -1);
   int x, y;
   at(w, "lstA", 50, 70, &x, &y);
   click(w, x, y);
   toolkit_setListPos(w, "lstA", 3);
   EXPECT_EQ(lst().selected, -1);
   EXPECT_EQ(toolkit_getList(w, "lstA"), nullptr);
}

TEST_F(List, SettersAndLookups) {
   window_addList(w, 20, 20, 200, 202, "lstA", rows(30), 30, 99, nullptr, nullptr);
   EXPECT_EQ(lst().selected, 29); // clamped
   toolkit_setList(w, "lstA", "Row 12");
   EXPECT_EQ(toolkit_getListPos(w, "lstA"), 12);
   toolkit_setList(w, "lstA", "Nope");
   EXPECT_EQ(toolkit_getListPos(w, "lstA"), 12);
   toolkit_setListOffset(w, "lstA", 100);
   EXPECT_EQ(toolkit_getListOffset(w, "lstA"), 20);
   EXPECT_EQ(toolkit_getListPos(w, "lstA"), 12);

   window_addRect(w, 0, 0, 5, 5, "rctX", &cRed, 0);
   std::string err = warnings([&] {
      EXPECT_EQ(toolkit_getList(w, "rctX"), nullptr);
      EXPECT_EQ(toolkit_getList(w, "lstNone"), nullptr);
   });
   EXPECT_NE(err.find("[lst_getWgt] Widget 'rctX' is not a list"), std::string::npos) << err;
   EXPECT_NE(err.find("[lst_getWgt] Widget 'lstNone' not found"), std::string::npos) << err;
   // A refused list still frees the rows it was given.
   warnings([&] { window_addList(w, 0, 0, 10, 10, "rctX", rows(4), 4, 0, nullptr, nullptr); });
}
