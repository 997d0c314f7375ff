// Custom widgets: owner drawing clipped to the area, every mouse event of the
// window with coordinates relative to the area, never any focus, and the Lua
// bridge for mouse handlers.
#include <gtest/gtest.h>

#include "font.hpp"
#include "gl_fixture.hpp"
#include "lua_test.hpp"
#include "opengl_render.hpp"
#include "toolkit.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
// The record<kPress> callback adds "press" and the widget's name to calls, as the "press btnB"
// check shows. presses holds the area-relative points the custom handler saw on button-down, and
// consume is the value it returns; SetUp resets both.
constexpr char kPress[] = "press";
std::vector<std::pair<double, double>> presses;
int consume = 0;

// Draws far beyond the area it is given.
void drawWide(double x, double y, double w, double h, void*) {
   // The rectangle runs 100 pixels past each edge of the area, so any pixel just outside the area
   // shows whether clipping held.
   gl_renderRect(x - 100, y - 100, w + 200, h + 200, &cRed);
}
int custMouse(unsigned int, SDL_Event* e, double x, double y, double, double, double, double, void*) {
   // Only button-down events are recorded, but every event gets the current consume value back.
   if (e->type == SDL_MOUSEBUTTONDOWN)
      presses.push_back({x, y});
   return consume;
}

class Cust : public GLTest {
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
      calls.clear();
      presses.clear();
      consume = 0;
      // The window sits at 100,100, so each screen point checked below is 100 plus the point
      // inside the window.
      w = window_create("wdwCust", "C", 100, 100, 500, 400);
   }
   void TearDown() override {
      // Closes the windows, runs one update while the toolkit still reports open, then initialises
      // again so the next test starts from the suite's setup.
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      toolkit_init();
      GLTest::TearDown();
   }
};
}  // namespace

TEST_F(Cust, ClippedDrawingAndUnclippedWidgetsAfter) {
   window_addCust(w, 200, 150, 100, 80, "cstA", 0, drawWide, nullptr, nullptr);
   window_addRect(w, 20, 20, 40, 40, "rctAfter", &cBlue, 0);
   toolkit_render(0.);
   // The area spans x 200 to 300 and y 150 to 230 in the window; 190 lies 10 pixels left of it and
   // 240 lies 10 pixels past its y range.
   EXPECT_GT(gl_fixturePixel(100 + 250, 100 + 190).r, 150) << "inside: drawn";
   EXPECT_LT(gl_fixturePixel(100 + 190, 100 + 190).r, 100) << "left of the area: cut";
   EXPECT_LT(gl_fixturePixel(100 + 250, 100 + 240).r, 100) << "above the area: cut";
   // The blue rectangle is added after the custom widget, so it is drawn after the clip and must
   // still show at 40,40.
   EXPECT_GT(gl_fixturePixel(100 + 40, 100 + 40).b, 150) << "a later widget is not clipped";

   window_custSetClipping(w, "cstA", 0);
   toolkit_render(0.);
   EXPECT_GT(gl_fixturePixel(100 + 190, 100 + 190).r, 150) << "without clipping the owner draws anywhere";
}

TEST_F(Cust, EveryPressRelativeToTheAreaAndNoFocus) {
   window_addButton(w, 20, 20, 80, 30, "btnA", "A", record<kPress>);
   window_addCust(w, 200, 150, 100, 80, "cstA", 1, drawWide, custMouse, nullptr);
   window_addButton(w, 120, 20, 80, 30, "btnB", "B", record<kPress>);
   // A press on button B, left of and below the area.
   click(w, 100 + 130, 100 + 30);
   ASSERT_EQ(presses.size(), 1u);
   // The click at window 130,30 minus the area origin 200,150 gives -70,-120, though the click
   // misses the area.
   EXPECT_EQ(presses[0].first, -70.);
   EXPECT_EQ(presses[0].second, -120.);
   EXPECT_EQ(calls, std::vector<std::string>({"press btnB"})) << "not consumed: the button still gets it";
   // Consuming handlers stop the walk.
   consume = 1;
   click(w, 100 + 130, 100 + 30);
   // With consume set to 1 the handler takes the press, so button B's callback is not reached and
   // calls keeps one entry.
   EXPECT_EQ(calls.size(), 1u);
   // Tab skips the custom widget.
   window_setFocus(w, "btnA");
   key(w, SDLK_TAB);
   // Tab moves focus from A straight to B, although the custom widget was added between them.
   EXPECT_EQ(window_getFocus(w), "btnB");
}

TEST_F(Cust, LuaMouseHandlers) {
   LuaTestState lua;
   struct {
      const char* body;
      int consumed;
   } cases[] = {
      {"return function() end", 0},
      {"return function() return nil end", 0},
      {"return function() return false end", 0},
      {"return function() error('broken') end", 0},
      {"return function() return 0 end", 1}, // Lua's truth: only nil and false are false
      {"return function(x, y, kind, button) return x == 3 and y == -4 and kind == 2 and button == 3 end", 1},
   };
   for (const auto& c : cases) {
      ASSERT_EQ(lua.run(c.body), "");
      // Keeps only the chunk's returned function on the stack so luaL_ref pops and stores exactly
      // that value.
      lua_settop(lua.L, 1);
      int ref = luaL_ref(lua.L, LUA_REGISTRYINDEX);
      int top = lua_gettop(lua.L);
      ::testing::internal::CaptureStderr();
      // stderr is captured so the 'broken' case's error report stays out of the output; that error
      // counts as not consumed.
      EXPECT_EQ(cust_mouse(2, SDL_BUTTON_MIDDLE, 3., -4., lua.L, ref), c.consumed) << c.body;
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(lua_gettop(lua.L), top) << "the stack is left as it was";
      luaL_unref(lua.L, LUA_REGISTRYINDEX, ref);
   }
}
