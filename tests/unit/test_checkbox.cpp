// Checkboxes: presses strictly inside the box toggle and call back, the
// bottom row and left column only consume; the setter never calls back.
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
constexpr char kToggle[] = "toggle";
}

TEST_F(WidgetTest, CheckboxPressesAndSetter) {
   unsigned int w = window_create("wdwChk", "C", 100, 100, 300, 200);
   window_addCheckbox(w, 20, 50, 150, 20, "chkA", "Option", record<kToggle>, 0);
   EXPECT_FALSE(wgt_isFlag(window_getwgt(w, "chkA"), WGT_FLAG_CANFOCUS));
   int x, y;

   // Bottom row (wy 0) and left column (wx 0): consumed, no toggle.
   at(w, "chkA", 10, 0, &x, &y);
   EXPECT_TRUE(click(w, x, y));
   at(w, "chkA", 0, 10, &x, &y);
   EXPECT_TRUE(click(w, x, y));
   EXPECT_EQ(window_checkboxState(w, "chkA"), 0);
   EXPECT_TRUE(calls.empty());

   // Inside, with any button.
   at(w, "chkA", 10, 10, &x, &y);
   EXPECT_TRUE(click(w, x, y));
   EXPECT_TRUE(click(w, x, y, SDL_BUTTON_RIGHT));
   EXPECT_TRUE(click(w, x, y));
   EXPECT_EQ(window_checkboxState(w, "chkA"), 1);
   EXPECT_EQ(calls, std::vector<std::string>(3, "toggle chkA"));

   calls.clear();
   window_checkboxSet(w, "chkA", 0);
   EXPECT_EQ(window_checkboxState(w, "chkA"), 0);
   EXPECT_TRUE(calls.empty());

   window_addRect(w, 0, 0, 5, 5, "rctX", &cRed, 0);
   EXPECT_EQ(window_checkboxState(w, "rctX"), -1);
   warnings([&] { EXPECT_EQ(window_checkboxState(w, "chkNone"), -1); });
}
