// Faders: the value from the pointer, drags, 5 % key steps, the bounded
// setters and the callbacks.
#include <algorithm>

#include "toolkit_test.hpp"

using namespace tktest;

namespace {
// Tags for record, so each callback is logged as its tag and the widget name, such as "change
// fdrA" or "done fdrA".
constexpr char kChange[] = "change";
constexpr char kDone[] = "done";

class Fader : public WidgetTest {
 protected:
   unsigned int w = 0;
   void SetUp() override {
      WidgetTest::SetUp();
      w = window_create("wdwFad", "F", 100, 100, 400, 200);
      // Range 0 to 100, starting at 50; every value change is recorded under kChange.
      window_addFader(w, 50, 50, 215, 20, "fdrA", 0., 100., 50., record<kChange>);
      // Cleared so that each test counts only the callbacks its own actions cause.
      calls.clear();
   }
   // Left-button press (down 1) or release (down 0) at a widget-relative x, with y fixed at 10
   // inside the 20-pixel height; returns what button reports.
   int press(int wx, int down = 1) {
      int x, y;
      at(w, "fdrA", wx, 10, &x, &y);
      return button(w, SDL_BUTTON_LEFT, down, x, y);
   }
   double value() { return window_getFaderValue(w, "fdrA"); }
};
}  // namespace

TEST_F(Fader, PointerPositions) {
   struct {
      int x;
      double value;
   } cases[] = {{107, 49.75}, {7, 0.}, {0, 0.}, {208, 100.}, {214, 100.}};
   for (const auto& c : cases) {
      EXPECT_EQ(press(c.x), 0) << "a press is left to the toolkit";
      press(c.x, 0);
      EXPECT_DOUBLE_EQ(value(), c.value) << c.x;
   }
   // Five presses and releases give five change callbacks, including x 0, which leaves the value
   // at 0.
   EXPECT_EQ(calls.size(), 5u);
}

TEST_F(Fader, DragPastTheEndAndScrollDone) {
   window_faderScrollDone(w, "fdrA", record<kDone>);
   press(107);
   int x, y;
   at(w, "fdrA", 400, 10, &x, &y); // far right, outside the widget
   EXPECT_TRUE(motion(w, x, y));
   EXPECT_DOUBLE_EQ(value(), 100.);
   button(w, SDL_BUTTON_LEFT, 0, x, y);
   EXPECT_EQ(calls.back(), "done fdrA");
   // Not dragging: motion changes nothing.
   at(w, "fdrA", 20, 10, &x, &y);
   EXPECT_FALSE(motion(w, x, y));
   EXPECT_DOUBLE_EQ(value(), 100.);
}

TEST_F(Fader, KeyStepsStopAtTheEndsAndStillCallBack) {
   window_faderSetBoundedValue(w, "fdrA", -20.);
   EXPECT_DOUBLE_EQ(value(), 0.);
   calls.clear();
   // From 0 the twentieth step reaches 100; the last two stay there yet still call back, as the
   // count of 22 shows.
   for (int i = 1; i <= 22; i++) {
      EXPECT_TRUE(key(w, SDLK_RIGHT));
      EXPECT_NEAR(value(), std::min(100., 5. * i), 1e-9) << i;
   }
   EXPECT_DOUBLE_EQ(value(), 100.);
   EXPECT_EQ(calls.size(), 22u);
   // SDLK_DOWN steps down by the same 5 %.
   EXPECT_TRUE(key(w, SDLK_DOWN));
   EXPECT_NEAR(value(), 95., 1e-9);
   EXPECT_FALSE(key(w, SDLK_a));
}

TEST_F(Fader, SettersAndInitialClamp) {
   // Range 1 to 3 with a start of 9, clamped to 3.
   window_addFader(w, 50, 100, 215, 20, "fdrB", 1., 3., 9., record<kChange>);
   EXPECT_TRUE(calls.empty()) << "the adder clamps without calling back";
   EXPECT_DOUBLE_EQ(window_getFaderValue(w, "fdrB"), 3.);
   // This setter takes a fraction of the range: 1 + 0.5 × (3 − 1) = 2.
   window_faderValue(w, "fdrB", .5);
   EXPECT_DOUBLE_EQ(window_getFaderValue(w, "fdrB"), 2.);
   // This setter takes a value and clamps it, 5 to 3.
   window_faderSetBoundedValue(w, "fdrB", 5.);
   EXPECT_DOUBLE_EQ(window_getFaderValue(w, "fdrB"), 3.);
   EXPECT_EQ(calls, std::vector<std::string>(2, "change fdrB"));

   // A non-fader widget: the getter answers 0 and the setter only warns.
   window_addRect(w, 0, 0, 5, 5, "rctX", &cRed, 0);
   std::string err = warnings([&] {
      EXPECT_EQ(window_getFaderValue(w, "rctX"), 0.);
      window_faderValue(w, "rctX", 1.);
   });
   EXPECT_NE(err.find("Trying to get fader value from non-fader widget 'rctX'."), std::string::npos);
   EXPECT_NE(err.find("Not setting fader value on non-fader widget 'rctX'."), std::string::npos);
}
