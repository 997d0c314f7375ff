// Toolkit windows inside the running program: SDL events pushed through the
// real event queue reach the top window's widgets, and what the windows do
// not take goes on to the game; open windows pause the game and show the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf.hpp"
#include "harness.hpp"
#include "input.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

std::vector<std::string> presses;   // callbacks run
std::vector<Uint32> game_events;     // event types that reached the game

void onPress(unsigned int, const char* name) {
   presses.push_back(name);
}
void onCancel(unsigned int, const char* name) {
   presses.push_back(std::string("cancel ") + name);
}
void seeGameEvent(const SDL_Event* e) {
   game_events.push_back(e->type);
}

// Window pixels (top-left origin) of a screen point (y up).
int winX(int x) {
   return (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
}
int winY(int y) {
   return (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
}

class ToolkitE2E : public ::testing::Test {
 protected:
   // The program starts at the main menu: these tests want a bare screen.
   static void SetUpTestSuite() { harness_closeMenus(); }
   unsigned int wid = 0;
   glTexture* icon = nullptr;
   Window* wdw() { return window_wget(wid); }

   // A window with two buttons with hotkeys, a text and an image.
   void SetUp() override {
      presses.clear();
      game_events.clear();
      input_gameHook = seeGameEvent;
      icon = gl_newImage("gfx/icon.png", 0);
      wid = window_create("wdwTest", "Test Window", -1, -1, 500, 300);
      window_addButton(wid, 20, 20, 120, 30, "btnKeep", "&Keep", onPress);
      window_addButton(wid, 160, 20, 120, 30, "btnJump", "&Jump", onPress);
      window_addText(wid, 20, 100, 200, 40, 0, "txtInfo", nullptr, nullptr, "Some words");
      window_addImage(wid, -20, -40, 64, 64, "imgIcon", icon, 1);
      harness_frame(16);
   }
   void TearDown() override {
      if (window_existsID(wid))
         window_destroy(wid);
      harness_frame(16);
      harness_frame(16);
      gl_freeTexture(icon);
      input_gameHook = nullptr;
      ASSERT_FALSE(toolkit_isOpen());
   }
   // A screen point inside a widget of the window.
   void widgetPoint(const char* name, int* x, int* y) {
      Widget* w = window_getwgt(wid, name);
      *x = wdw()->x + w->x + w->w / 2;
      *y = wdw()->y + w->y + w->h / 2;
   }
   void button(int b, int down, int x, int y) { harness_pushMouseButton(b, down, winX(x), winY(y)); }
   void motion(int x, int y) { harness_pushMouseMotion(winX(x), winY(y)); }
   void keyTap(SDL_Keycode k, uint16_t mod = 0) {
      harness_pushKey(k, 1, mod);
      harness_pushKey(k, 0, mod);
      harness_frame(16);
   }
   int pressCount(const char* name) {
      int n = 0;
      for (const std::string& p : presses)
         n += p == name;
      return n;
   }
   bool gameSaw(Uint32 type) {
      for (Uint32 t : game_events)
         if (t == type)
            return true;
      return false;
   }
};

}  // namespace

TEST_F(ToolkitE2E, OpenWindowPausesShowsCursorAndStopsHeldControls) {
   // Close the fixture's window, hold controls in flight, then open one again.
   window_destroy(wid);
   harness_frame(16);
   ASSERT_FALSE(paused);
   player_acc = 1.;
   player_setFlag(PF_ACCEL);
   player_setFlag(PF_FIRE_PRIMARY);
   vtime_t before = velk_time;
   harness_frame(33);
   EXPECT_GT(velk_time, before); // the game runs

   wid = window_create("wdwTest", "Again", -1, -1, 300, 200);
   EXPECT_TRUE(paused);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
   EXPECT_EQ(player_acc, 0.);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));
   EXPECT_FALSE(player_isFlag(PF_FIRE_PRIMARY));
   before = velk_time;
   harness_frame(33);
   harness_frame(33);
   EXPECT_EQ(velk_time, before); // paused under the window

   // Closing the last window resumes the game on the next frame.
   window_destroy(wid);
   EXPECT_TRUE(paused);
   harness_frame(33);
   EXPECT_FALSE(paused);
   EXPECT_GT(velk_time, before);
   // With nothing holding it, the cursor hides 3 s later (also when the timer
   // runs out exactly).
   harness_frame(1000);
   harness_frame(1000);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
   harness_frame(1000);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(ToolkitE2E, PlayerPauseSurvivesClosingWindows) {
   player_paused = 1; // as if the player paused before the window opened
   window_destroy(wid);
   harness_frame(16);
   EXPECT_TRUE(paused);
   player_paused = 0;
   unpause_game();
}

TEST_F(ToolkitE2E, ClicksFireButtonsOnce) {
   int x, y;
   widgetPoint("btnKeep", &x, &y);
   button(SDL_BUTTON_LEFT, 1, x, y);
   button(SDL_BUTTON_LEFT, 0, x, y);
   harness_frame(16);
   EXPECT_EQ(pressCount("btnKeep"), 1);

   // Sliding off before the release does not fire.
   button(SDL_BUTTON_LEFT, 1, x, y);
   motion(x, y + 200);
   button(SDL_BUTTON_LEFT, 0, x, y + 200);
   harness_frame(16);
   EXPECT_EQ(pressCount("btnKeep"), 1);

   // The right button focuses but never fires.
   int jx, jy;
   widgetPoint("btnJump", &jx, &jy);
   button(SDL_BUTTON_RIGHT, 1, jx, jy);
   button(SDL_BUTTON_RIGHT, 0, jx, jy);
   harness_frame(16);
   EXPECT_EQ(pressCount("btnJump"), 0);
   EXPECT_EQ(window_getFocus(wid), "btnJump");

   // Disabled never fires; soft-disabled does.
   window_disableButton(wid, "btnKeep");
   button(SDL_BUTTON_LEFT, 1, x, y);
   button(SDL_BUTTON_LEFT, 0, x, y);
   harness_frame(16);
   EXPECT_EQ(pressCount("btnKeep"), 1);
   window_disableButtonSoft(wid, "btnKeep");
   button(SDL_BUTTON_LEFT, 1, x, y);
   button(SDL_BUTTON_LEFT, 0, x, y);
   harness_frame(16);
   EXPECT_EQ(pressCount("btnKeep"), 2);

   // Pointer events never reach the game while a window is open.
   EXPECT_FALSE(gameSaw(SDL_MOUSEBUTTONDOWN));
   EXPECT_FALSE(gameSaw(SDL_MOUSEBUTTONUP));
   EXPECT_FALSE(gameSaw(SDL_MOUSEMOTION));
}

TEST_F(ToolkitE2E, HotkeysIgnoreModifiers) {
   keyTap(SDLK_k);
   keyTap(SDLK_j);
   // Ctrl held: the modifier comes with the event, as a real key press has it.
   harness_pushKey(SDLK_LCTRL, 1, KMOD_LCTRL);
   harness_pushKey(SDLK_k, 1, KMOD_LCTRL);
   harness_pushKey(SDLK_k, 0, KMOD_LCTRL);
   harness_pushKey(SDLK_LCTRL, 0);
   harness_frame(16);
   EXPECT_EQ(presses, std::vector<std::string>({"btnKeep", "btnJump", "btnKeep"}));
   // A key nobody takes goes on to the game.
   game_events.clear();
   keyTap(SDLK_x);
   EXPECT_TRUE(gameSaw(SDL_KEYDOWN));
}

TEST_F(ToolkitE2E, EscapeCancelsOrReachesTheGame) {
   keyTap(SDLK_ESCAPE);
   EXPECT_TRUE(gameSaw(SDL_KEYDOWN)); // no cancel or key handler: the game gets it
   EXPECT_TRUE(presses.empty());
   game_events.clear();
   window_setCancel(wid, onCancel);
   keyTap(SDLK_ESCAPE);
   EXPECT_EQ(presses, std::vector<std::string>({"cancel wdwTest"}));
   EXPECT_FALSE(gameSaw(SDL_KEYDOWN));
}

TEST_F(ToolkitE2E, TabAndShiftTabPassNoFocus) {
   ASSERT_EQ(window_getFocus(wid), "btnKeep");
   const char* forward[] = {"btnJump", "", "btnKeep"};
   for (const char* f : forward) {
      keyTap(SDLK_TAB);
      EXPECT_EQ(window_getFocus(wid), f);
   }
   const char* backward[] = {"", "btnJump", "btnKeep"};
   for (const char* f : backward) {
      keyTap(SDLK_TAB, KMOD_LSHIFT);
      EXPECT_EQ(window_getFocus(wid), f);
   }
}

TEST_F(ToolkitE2E, WheelNoWidgetTakesReachesTheGame) {
   int x, y;
   widgetPoint("txtInfo", &x, &y);
   // Wheel events carry no position: the toolkit reads the pointer.
   SDL_WarpMouseInWindow(gl_screen.window, winX(x), winY(y));
   harness_frame(16);
   SDL_Event e{};
   e.type = SDL_MOUSEWHEEL;
   e.wheel.y = 1;
   e.wheel.windowID = SDL_GetWindowID(gl_screen.window);
   SDL_PushEvent(&e);
   harness_frame(16);
   EXPECT_TRUE(gameSaw(SDL_MOUSEWHEEL));
   EXPECT_FALSE(gameSaw(SDL_MOUSEMOTION));
}

TEST_F(ToolkitE2E, WindowDrawnOverTheGame) {
   harness_frame(16);
   // The frame's toolkit pass drew the window's background in the middle of the screen.
   int x = wdw()->x + 300, y = wdw()->y + 150;
   std::vector<uint8_t> px = harness_readPixels(winX(x), (int)(y / gl_screen.mouse_scale_y), 1, 1);
   ASSERT_EQ(px.size(), 4u);
   EXPECT_NEAR(px[0], 51, 2);
}
