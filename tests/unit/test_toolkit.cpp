// The toolkit without a display: window and widget lifecycle, placement and
// re-placement, focus, the pause and cursor hold of open windows, and the
// simple widgets' records. Events are handed to the routing directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf.hpp"
#include "fresh_process.hpp"
#include "input.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

// Each callback appends one line here, and tests compare the whole vector, so its order checks the
// order of the callbacks as well as how many ran.
std::vector<std::string> calls; // callbacks run, in order
// The toolkit's tick source reads this through testTicks. Tests only advance it and rely on
// differences, so its value carries over between tests.
uint32_t clock_ms = 1000;

uint32_t testTicks(void) {
   return clock_ms;
}

// Records the window name with its id, so a test can tell apart windows that share a close
// handler. It serves as both close and cancel handler.
void onClose(unsigned int wid, const char* name) {
   calls.push_back("close " + std::string(name) + " " + std::to_string(wid));
}
// Used both as a button callback and as a window accept handler. In the accept case the name
// passed is the window's name, so the record reads "press wdwKeys".
void onButton(unsigned int wid, const char* name) {
   (void)wid;
   calls.push_back("press " + std::string(name));
}
void focusLose(Widget* wgt) {
   calls.push_back("lose " + wgt->name);
}
void focusGain(Widget* wgt) {
   calls.push_back("gain " + wgt->name);
}

class Toolkit : public ::testing::Test {
 protected:
   // Each test starts on an 800x600 screen with the fake clock, an empty call record and both
   // pause flags off.
   void SetUp() override {
      setScreen(800, 600);
      velk_ticks = testTicks;
      calls.clear();
      paused = 0;
      player_paused = 0;
   }
   void TearDown() override {
      // toolkit_exit frees the windows. The extra update runs only if the toolkit still reports
      // open, so any pending resume of the pause and cursor hold is settled. The globals are then
      // reset so the next test does not inherit a double-click time or a pause.
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      conf.mouse_doubleclick = 0.;
      paused = 0;
      player_paused = 0;
   }
   static void setScreen(int w, int h) {
      // Screen, scaled and real sizes are made equal, with unit window and mouse scales. Screen,
      // view and mouse coordinates then coincide, which the placement and click tests rely on.
      gl_screen.scaled_w = gl_screen.w = gl_screen.real_w = w;
      gl_screen.scaled_h = gl_screen.h = gl_screen.real_h = h;
      gl_screen.x = gl_screen.y = 0;
      gl_screen.window_scale_x = gl_screen.window_scale_y = 1.;
      gl_screen.mouse_scale_x = gl_screen.mouse_scale_y = 1.;
      // The view covers the whole screen from the origin.
      gl_view_x = gl_view_y = 0;
      gl_view_w = w;
      gl_view_h = h;
   }
   // Runs f and returns what it wrote to standard error.
   template <class F>
   static std::string warnings(F f) {
      ::testing::internal::CaptureStderr();
      f();
      return ::testing::internal::GetCapturedStderr();
   }
   static std::vector<std::string> widgetNames(unsigned int wid) {
      std::vector<std::string> out;
      // Walks the window's widget list in link order, which is the order widgets are drawn.
      for (Widget* w = window_wget(wid)->widgets; w != nullptr; w = w->next)
         out.push_back(w->name);
      return out;
   }
   // Builds a key event and routes it straight to one window. The result is the routing's return,
   // which the tests read as 1 when the event was used and 0 when it was not.
   static int key(unsigned int wid, SDL_Keycode k, int down = 1, uint16_t mod = 0) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = k;
      e.key.keysym.mod = mod;
      return toolkit_inputWindow(window_wget(wid), &e, 0);
   }
   // A button event at screen coordinates (y up).
   static int click(unsigned int wid, int button, int down, int x, int y) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = (uint8_t)button;
      e.button.x = x;
      // Flips y, so callers give y with 0 at the bottom. For example, y 120 on the 600-high screen
      // becomes event y 480.
      e.button.y = gl_screen.real_h - y;
      return toolkit_inputWindow(window_wget(wid), &e, 0);
   }
   static std::string focused(unsigned int wid) { return window_getFocus(wid); }
   // Leaves the window without a focused widget.
   static void unfocus(unsigned int wid) {
      // Clears focus through the toolkit first, so the focus-loss callbacks run. It then stores -1
      // as the index meaning no focused widget.
      toolkit_focusClear(window_wget(wid));
      window_wget(wid)->focused_widget = -1;
   }
};

}  // namespace

// Ids count up from 1 (0 names no window) and are never reused.
TEST_F(Toolkit, LifecycleIdsAndDeferredFreeing) {
   // The program's first window, in a process where no test made one.
   fresh_check([] {
      unsigned int first = window_create("wdwA", "A", 10, 10, 100, 100);
      // An empty result means the check held; any other text is reported as the failure.
      return first == 1u ? std::string() : "the first window got id " + std::to_string(first) + "\n";
   });
   unsigned int a = window_create("wdwA", "A", 10, 10, 100, 100);
   ASSERT_NE(a, 0u);
   window_onClose(a, onClose);
   // Destroying only marks the window WINDOW_KILL. Lookups by name and existence checks treat it
   // as gone, but the struct stays until the next update purges it.
   window_destroy(a);
   window_destroy(a); // already dead: nothing
   // Readable until the purge.
   ASSERT_NE(window_wget(a), nullptr);
   EXPECT_TRUE(window_isFlag(window_wget(a), WINDOW_KILL));
   EXPECT_EQ(window_get("wdwA"), 0u);
   EXPECT_FALSE(window_existsID(a));
   EXPECT_EQ(toolkit_getActiveWindow(), nullptr);
   toolkit_update();
   // After the purge the id lookup returns null and writes a warning, which is captured so the
   // test can check it.
   EXPECT_NE(warnings([&] { EXPECT_EQ(window_wget(a), nullptr); })
                .find("Window '" + std::to_string(a) + "' not found in list!"),
             std::string::npos);
   // The freed id is not handed out again: the next window gets a+1.
   EXPECT_EQ(window_create("wdwB", "B", 10, 10, 100, 100), a + 1);
   // The close callback ran once, even though destroy was called twice.
   EXPECT_EQ(calls, std::vector<std::string>({"close wdwA " + std::to_string(a)}));
}

TEST_F(Toolkit, NoPurgeInModalLoopsThenOneDelayEach) {
   unsigned int a = window_create("wdwA", "A", 0, 0, 10, 10);
   // A live window stays open throughout, so only the dead one is purged.
   window_create("wdwKeep", "K", 0, 0, 10, 10);
   window_destroy(a);
   // With a dialogue open, the update must not free dead windows. Freeing them could pull a window
   // out from under the modal loop.
   dialogue_open = 1;
   toolkit_delay(); // the loop that started
   toolkit_update();
   EXPECT_NE(window_wget(a), nullptr);
   dialogue_open = 0;
   toolkit_update(); // the delay skips this opportunity
   EXPECT_NE(window_wget(a), nullptr);
   toolkit_update();
   // Two updates after the loop ends, the window is finally freed: the lookup now warns.
   EXPECT_NE(warnings([&] { EXPECT_EQ(window_wget(a), nullptr); }), "");
}

TEST_F(Toolkit, WidgetIdsAndTakingBackDeadNames) {
   unsigned int w = window_create("wdwW", "W", 0, 0, 300, 300);
   window_addRect(w, 0, 0, 10, 10, "rctA", &cRed, 1);
   window_addRect(w, 0, 0, 10, 10, "rctB", &cRed, 1);
   window_addText(w, 0, 0, 10, 10, 0, "txtC", nullptr, nullptr, "c");
   // Widget ids count from 0 in creation order, so the third widget has id 2.
   EXPECT_EQ(window_getwgt(w, "rctA")->id, 0);
   EXPECT_EQ(window_getwgt(w, "txtC")->id, 2);

   window_destroyWidget(w, "rctA");
   EXPECT_FALSE(widget_exists(w, "rctA"));
   EXPECT_NE(window_getwgt(w, "rctA"), nullptr); // found until the purge
   // A new widget under the dead one's name: a new id, and last (drawn last).
   window_addRect(w, 0, 0, 10, 10, "rctA", &cBlue, 1);
   // The replacement gets the next unused id, 3, rather than the dead widget's 0. It is appended
   // at the end of the list.
   EXPECT_EQ(window_getwgt(w, "rctA")->id, 3);
   EXPECT_TRUE(widget_exists(w, "rctA"));
   EXPECT_EQ(widgetNames(w), std::vector<std::string>({"rctB", "txtC", "rctA"}));

   // A live namesake is refused.
   std::string err = warnings([&] { window_addText(w, 0, 0, 5, 5, 0, "txtC", nullptr, nullptr, "other"); });
   EXPECT_NE(err.find("Trying to create widget 'txtC' over existing one that hasn't been destroyed"),
             std::string::npos);
   // The refused add leaves the existing widget's text untouched.
   EXPECT_EQ(window_getwgt(w, "txtC")->dat.txt.text, "c");

   // The purge frees dead widgets of live windows.
   window_destroyWidget(w, "rctB");
   toolkit_update();
   EXPECT_EQ(widgetNames(w), std::vector<std::string>({"txtC", "rctA"}));
}

TEST_F(Toolkit, ChildrenFirstAndCloseOnce) {
   unsigned int parent = window_create("wdwParent", "P", 0, 0, 100, 100);
   unsigned int child = window_create("wdwChild", "C", 0, 0, 50, 50);
   unsigned int grandchild = window_create("wdwGrand", "G", 0, 0, 20, 20);
   unsigned int other = window_create("wdwOther", "O", 0, 0, 20, 20);
   window_setParent(child, parent);
   window_setParent(grandchild, child);
   for (unsigned int w : {parent, child, grandchild, other})
      window_onClose(w, onClose);
   window_destroy(parent);
   window_destroy(child);
   // Destroying the parent closes its descendants deepest first: grandchild, then child, then
   // parent. Destroying the already dead child adds no second close.
   EXPECT_EQ(calls, std::vector<std::string>({"close wdwGrand " + std::to_string(grandchild),
                                              "close wdwChild " + std::to_string(child),
                                              "close wdwParent " + std::to_string(parent)}));
   // Shutdown frees dead and live windows; only the live one still closes.
   calls.clear();
   toolkit_exit();
   // The three dead windows are freed without calling their close handlers again.
   EXPECT_EQ(calls, std::vector<std::string>({"close wdwOther " + std::to_string(other)}));
}

TEST_F(Toolkit, FocusReturnsBelowWithItsWidget) {
   unsigned int below = window_create("wdwBelow", "Below", 0, 0, 300, 300);
   window_addButton(below, 10, 10, 80, 30, "btnOne", "One", onButton);
   window_addButton(below, 10, 50, 80, 30, "btnTwo", "Two", onButton);
   // The first focusable widget added takes focus.
   EXPECT_EQ(focused(below), "btnOne"); // the first button takes focus
   Widget* two = window_getwgt(below, "btnTwo");
   two->focus_lose = focusLose;
   two->focus_gain = focusGain;
   window_setFocus(below, "btnTwo");
   calls.clear();

   unsigned int top = window_create("wdwTop", "Top", 0, 0, 100, 100);
   // Opening a window on top moves focus to it. The lower window's focused widget loses its focus
   // flag and its focus_lose callback runs.
   EXPECT_EQ(window_wget(below)->focus, 0);
   EXPECT_EQ(window_wget(top)->focus, 1);
   EXPECT_FALSE(wgt_isFlag(two, WGT_FLAG_FOCUSED));
   EXPECT_EQ(calls, std::vector<std::string>({"lose btnTwo"}));

   calls.clear();
   window_destroy(top);
   // When the top window goes, focus returns to the window below, along with the widget it had.
   EXPECT_EQ(window_wget(below)->focus, 1);
   EXPECT_EQ(focused(below), "btnTwo");
   EXPECT_TRUE(wgt_isFlag(two, WGT_FLAG_FOCUSED));
   // Sanitising takes the focus and gives it back.
   EXPECT_EQ(calls, std::vector<std::string>({"lose btnTwo", "gain btnTwo"}));

   // Destroying the focused widget takes the focus from it.
   calls.clear();
   window_destroyWidget(below, "btnTwo");
   EXPECT_EQ(calls, std::vector<std::string>({"lose btnTwo"}));
}

TEST_F(Toolkit, LowerPassesFocusToNewTop) {
   unsigned int a = window_create("wdwA", "A", 0, 0, 100, 100);
   unsigned int b = window_create("wdwB", "B", 0, 0, 100, 100);
   // b, created last, was on top and active; lowering it makes a the active window.
   window_lower(b);
   EXPECT_EQ(toolkit_getActiveWindow()->id, a);
   EXPECT_EQ(window_wget(a)->focus, 1);
   EXPECT_EQ(window_wget(b)->focus, 0);
}

TEST_F(Toolkit, DuplicateWindowNameOnlyWarns) {
   unsigned int a = window_create("wdwSame", "1", 0, 0, 10, 10);
   std::string err = warnings([] { window_create("wdwSame", "2", 0, 0, 10, 10); });
   EXPECT_NE(err.find("Window with name 'wdwSame' already exists!"), std::string::npos);
   unsigned int b = window_get("wdwSame");
   // The warning does not stop creation. Lookup by name then finds the newer window, a+1.
   EXPECT_EQ(b, a + 1); // the last one
   EXPECT_TRUE(window_exists("wdwSame"));
}

TEST_F(Toolkit, UnknownIdsWarnAndChangeNothing) {
   unsigned int w = window_create("wdwKnown", "K", 5, 6, 70, 80);
   window_addText(w, 1, 2, 3, 4, 0, "txt", nullptr, nullptr, "keep");
   // bad is a constant expression, so the captureless lambdas below can name it and still convert
   // to the plain function pointer op.
   const unsigned int bad = 999;
   struct Case {
      const char* what;
      void (*op)(void);
      const char* warning;
   };
   static const Case cases[] = {
      {"resize", [] { window_resize(bad, 5, 5); }, "Window '999' not found in list!"},
      {"move", [] { window_move(bad, 5, 5); }, "Window '999' not found in list!"},
      {"cancel", [] { window_setCancel(bad, onClose); }, "Window '999' not found in list!"},
      {"lower", [] { window_lower(bad); }, "Window '999' not found in list!"},
      {"getwgt", [] { EXPECT_EQ(window_getwgt(bad, "txt"), nullptr); }, "Widget 'txt' not found in window '999'!"},
      {"exists", [] { EXPECT_EQ(widget_exists(bad, "txt"), 0); }, "window '999' does not exist"},
      {"addButton", [] { window_addButton(bad, 0, 0, 5, 5, "btn", "B", onButton); }, "Window '999' not found"},
      {"modifyText", [] { window_modifyText(bad, "txt", "x"); }, "Widget 'txt' not found in window '999'!"},
      {"missing widget", [] { window_moveWidget(window_get("wdwKnown"), "nope", 1, 1); },
       "Widget 'nope' not found in window"},
      {"destroy widget", [] { window_destroyWidget(window_get("wdwKnown"), "nope"); },
       "Widget 'nope' not found in window 'K'"},
      {"image on text", [] { window_modifyImage(window_get("wdwKnown"), "txt", nullptr, 0, 0); },
       "Not modifying image on non-image widget 'txt'."},
   };
   for (const Case& c : cases) {
      std::string err = warnings(c.op);
      EXPECT_NE(err.find(c.warning), std::string::npos) << c.what << ": " << err;
   }
   // Destroying an unknown id is silent.
   EXPECT_EQ(warnings([] { window_destroy(bad); }), "");
   Window* wdw = window_wget(w);
   // After all the failed calls, the known window keeps its position and size. next still being
   // null shows nothing was linked after it.
   EXPECT_EQ(wdw->x, 5);
   EXPECT_EQ(wdw->w, 70);
   EXPECT_EQ(wdw->next, nullptr);
   EXPECT_EQ(widgetNames(w), std::vector<std::string>({"txt"}));
   EXPECT_EQ(window_getwgt(w, "txt")->dat.txt.text, "keep");
}

TEST_F(Toolkit, Placement) {
   struct Case {
      int x, y, w, h;
      int ex, ey, ew, eh;
      unsigned int flags;
      // -1 means no relative position; .5 marks a centred axis, which is re-centred later.
      double xrel, yrel;
   };
   const Case cases[] = {
      {5, 5, -1, -1, 0, 0, 800, 600, WINDOW_FULLSCREEN, -1., -1.},
      {-1, -1, 300, 200, 250, 200, 300, 200, WINDOW_CENTERX | WINDOW_CENTERY, .5, .5},
      {-20, 30, 300, 200, 480, 30, 300, 200, 0, -1., -1.},
      {40, -10, 300, 200, 40, 390, 300, 200, 0, -1., -1.},
      {-1, 7, 301, 200, 249, 7, 301, 200, WINDOW_CENTERX, .5, -1.},
      {0, 0, -1, 100, 0, 0, 800, 100, 0, -1., -1.},
   };
   for (const Case& c : cases) {
      Window* w = window_wget(window_create("wdwPlace", "P", c.x, c.y, c.w, c.h));
      EXPECT_EQ(w->x, c.ex) << c.x << "," << c.y;
      EXPECT_EQ(w->y, c.ey) << c.x << "," << c.y;
      EXPECT_EQ(w->w, c.ew);
      EXPECT_EQ(w->h, c.eh);
      EXPECT_EQ(w->flags, c.flags) << c.x << "," << c.y;
      EXPECT_EQ(w->xrel, c.xrel);
      EXPECT_EQ(w->yrel, c.yrel);
      // Destroying and purging each window lets the next case reuse the name wdwPlace without a
      // duplicate-name warning.
      window_destroy(w->id);
      toolkit_update();
   }
}

TEST_F(Toolkit, ReplacedAfterScreenResize) {
   unsigned int centred = window_create("wdwC", "C", -1, -1, 300, 200);
   unsigned int fixed = window_create("wdwF", "F", 10, 20, 300, 200);
   unsigned int full = window_create("wdwFull", "Full", 0, 0, -1, -1);
   unsigned int half = window_create("wdwH", "H", -1, 33, 200, 100);
   setScreen(1000, 700);
   // After the screen grows to 1000x700, centred windows are placed again: (1000-300)/2 = 350 and
   // (700-200)/2 = 250.
   toolkit_reposition();
   int x, y, w, h;
   window_posWindow(centred, &x, &y);
   EXPECT_EQ(x, 350);
   EXPECT_EQ(y, 250);
   window_posWindow(fixed, &x, &y);
   // A window given fixed coordinates keeps them.
   EXPECT_EQ(x, 10);
   EXPECT_EQ(y, 20);
   window_dimWindow(full, &w, &h);
   // The fullscreen window takes the new screen size.
   EXPECT_EQ(w, 1000);
   EXPECT_EQ(h, 700);
   window_posWindow(full, &x, &y);
   EXPECT_EQ(x, 0);
   window_posWindow(half, &x, &y);
   // Only x was centred: (1000-200)/2 = 400, while y stays 33.
   EXPECT_EQ(x, 400);
   EXPECT_EQ(y, 33);
   // Resizing a centred window centres it again.
   window_resize(centred, 500, 300);
   window_posWindow(centred, &x, &y);
   // The new size is centred: (1000-500)/2 = 250 and (700-300)/2 = 200.
   EXPECT_EQ(x, 250);
   EXPECT_EQ(y, 200);
}

TEST_F(Toolkit, FirstWindowPausesAndHoldsCursorLastResumes) {
   // The thrust, turn values and held-control flags are set so the test can see that opening the
   // first window clears them.
   player_acc = 1.;
   player_left = .5;
   player_right = .5;
   for (PlayerFlag f : {PF_TURN_LEFT, PF_ACCEL, PF_FACE, PF_FIRE_PRIMARY, PF_FIRE_SECONDARY, PF_REVERSE})
      player_setFlag(f);
   int holds = input_mouseCounter;
   // Opening the first window pauses the game, adds one to the mouse hold counter and zeroes the
   // player's held controls.
   unsigned int a = window_create("wdwA", "A", 0, 0, 10, 10);
   EXPECT_TRUE(paused);
   EXPECT_TRUE(toolkit_isOpen());
   EXPECT_EQ(input_mouseCounter, holds + 1);
   EXPECT_EQ(player_acc, 0.);
   EXPECT_EQ(player_left, 0.);
   EXPECT_EQ(player_right, 0.);
   for (PlayerFlag f : {PF_TURN_LEFT, PF_ACCEL, PF_FACE, PF_FIRE_PRIMARY, PF_FIRE_SECONDARY})
      EXPECT_FALSE(player_isFlag(f)) << f;
   EXPECT_TRUE(player_isFlag(PF_REVERSE)); // not a held control the windows stop
   // The flag is cleared by hand so it does not leak into later tests.
   player_rmFlag(PF_REVERSE);

   unsigned int b = window_create("wdwB", "B", 0, 0, 10, 10);
   // A second open window does not add another hold.
   EXPECT_EQ(input_mouseCounter, holds + 1); // one hold for all windows
   window_destroy(a);
   window_destroy(b);
   EXPECT_TRUE(paused); // until the next frame's update
   toolkit_update();
   // The update after the last window is purged resumes the game and releases the cursor hold.
   EXPECT_FALSE(paused);
   EXPECT_FALSE(toolkit_isOpen());
   EXPECT_EQ(input_mouseCounter, holds);

   // The player's own pause stays on.
   window_destroy(window_create("wdwC", "C", 0, 0, 10, 10));
   player_paused = 1;
   toolkit_update();
   // With player_paused set, the toolkit's resume leaves the game paused.
   EXPECT_TRUE(paused);
}

TEST_F(Toolkit, TabCyclesThroughNoFocus) {
   unsigned int w = window_create("wdwTab", "T", 0, 0, 300, 300);
   window_addButton(w, 0, 0, 10, 10, "btnA", "A", onButton);
   window_addText(w, 0, 20, 10, 10, 0, "txt", nullptr, nullptr, "t");
   window_addButton(w, 0, 40, 10, 10, "btnNoCall", "N", nullptr); // cannot take focus
   window_addButton(w, 0, 60, 10, 10, "btnB", "B", onButton);
   EXPECT_EQ(focused(w), "btnA");
   // From btnA, Tab goes to btnB and then to a state with no focused widget before wrapping round.
   // The text widget and the button with no callback are skipped.
   const char* forward[] = {"btnB", "", "btnA", "btnB"};
   for (const char* f : forward) {
      EXPECT_EQ(key(w, SDLK_TAB), 1);
      EXPECT_EQ(focused(w), f);
   }
   // Shift+Tab walks the same cycle in reverse.
   const char* backward[] = {"btnA", "", "btnB", "btnA"};
   for (const char* f : backward) {
      EXPECT_EQ(key(w, SDLK_TAB, 1, KMOD_LSHIFT), 1);
      EXPECT_EQ(focused(w), f);
   }
}

TEST_F(Toolkit, KeysHotkeysEscapeAndEnter) {
   unsigned int w = window_create("wdwKeys", "K", 0, 0, 300, 300);
   // The ampersand makes k this button's hotkey.
   window_addButton(w, 0, 0, 10, 10, "btnK", "&Keep", onButton);
   window_addButtonKey(w, 0, 20, 10, 10, "btnOff", "Off", onButton, SDLK_o);
   window_disableButton(w, "btnOff");
   window_addButtonKey(w, 0, 40, 10, 10, "btnSoft", "Soft", onButton, SDLK_s);
   window_disableButtonSoft(w, "btnSoft");
   // With no widget focused, only hotkeys and window handlers can take the keys.
   unfocus(w);

   EXPECT_EQ(key(w, SDLK_k), 1);
   // Key releases are not used.
   EXPECT_EQ(key(w, SDLK_k, 0), 0);
   // Ctrl held: the hotkey still presses.
   EXPECT_EQ(key(w, SDLK_LCTRL), 0);
   EXPECT_EQ(toolkit_heldMod() & KMOD_LCTRL, (int)KMOD_LCTRL);
   EXPECT_EQ(key(w, SDLK_k, 1, KMOD_LCTRL), 1);
   EXPECT_EQ(key(w, SDLK_k, 0), 0);
   EXPECT_EQ(key(w, SDLK_LCTRL, 0), 0);
   EXPECT_EQ(toolkit_heldMod(), KMOD_NONE);
   // The disabled button ignores its hotkey, and the key goes unused.
   EXPECT_EQ(key(w, SDLK_o), 0);  // disabled
   EXPECT_EQ(key(w, SDLK_s), 1);  // soft-disabled still fires
   EXPECT_EQ(calls, std::vector<std::string>({"press btnK", "press btnK", "press btnSoft"}));

   // Escape and Enter without handlers are not used; with them they are.
   EXPECT_EQ(key(w, SDLK_ESCAPE), 0);
   EXPECT_EQ(key(w, SDLK_RETURN), 0);
   window_setCancel(w, onClose);
   window_setAccept(w, onButton);
   calls.clear();
   // Escape runs the cancel handler. Keypad Enter counts as Enter and runs accept, which is given
   // the window's name.
   EXPECT_EQ(key(w, SDLK_ESCAPE), 1);
   EXPECT_EQ(key(w, SDLK_KP_ENTER), 1);
   EXPECT_EQ(calls, std::vector<std::string>({"close wdwKeys " + std::to_string(w), "press wdwKeys"}));

   // Return on the focused button presses it before the window's accept.
   window_setFocus(w, "btnK");
   calls.clear();
   EXPECT_EQ(key(w, SDLK_RETURN), 1);
   // Only the button's callback runs; the window's accept handler does not.
   EXPECT_EQ(calls, std::vector<std::string>({"press btnK"}));
}

TEST_F(Toolkit, MouseClicksFocusAndFire) {
   unsigned int w = window_create("wdwMouse", "M", 100, 100, 300, 300);
   window_addButton(w, 10, 10, 80, 30, "btnA", "A", onButton);
   window_addButton(w, 10, 60, 80, 30, "btnB", "B", onButton);
   // Press and release on the button: fires once.
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 1, 120, 120), 1);
   EXPECT_EQ(window_getwgt(w, "btnA")->status, WIDGET_STATUS_MOUSEDOWN);
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 0, 120, 120), 1);
   // Press then release on btnA fires it once and leaves it hovered.
   EXPECT_EQ(window_getwgt(w, "btnA")->status, WIDGET_STATUS_MOUSEOVER);
   // Released elsewhere after sliding off: no press.
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 1, 120, 120), 1);
   SDL_Event m{};
   m.type = SDL_MOUSEMOTION;
   // Motion to (300,300) is (200,200) in the window, off btnA, so its status drops back to normal.
   m.motion.x = 300;
   m.motion.y = gl_screen.real_h - 300;
   toolkit_inputWindow(window_wget(w), &m, 0);
   EXPECT_EQ(window_getwgt(w, "btnA")->status, WIDGET_STATUS_NORMAL);
   // The release away from the pressed button is not used and fires nothing.
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 0, 120, 120), 0);
   // The right button focuses but never fires.
   EXPECT_EQ(click(w, SDL_BUTTON_RIGHT, 1, 120, 170), 1);
   EXPECT_EQ(focused(w), "btnB");
   EXPECT_EQ(click(w, SDL_BUTTON_RIGHT, 0, 120, 170), 0);
   // Only the first left press-and-release fired a callback.
   EXPECT_EQ(calls, std::vector<std::string>({"press btnA"}));
}

namespace {
int dclicks = 0, sclicks = 0;
int countClick(Widget*, int, int, int) {
   return ++sclicks;
}
int countDouble(Widget*, int, int, int) {
   return ++dclicks;
}
std::vector<std::pair<double, double>> cust_seen;
// Records only press positions, in the coordinates it is given. It returns 0, so it never claims
// an event.
int custMouse(unsigned int, SDL_Event* e, double x, double y, double, double, double, double, void*) {
   if (e->type == SDL_MOUSEBUTTONDOWN)
      cust_seen.push_back({x, y});
   return 0;
}
}  // namespace

TEST_F(Toolkit, DoubleClicksOnSharedMemory) {
   unsigned int w = window_create("wdwDbl", "D", 0, 0, 300, 300);
   window_addRect(w, 0, 0, 50, 50, "rct", &cRed, 0);
   Widget* r = window_getwgt(w, "rct");
   r->mouse_click_event = countClick;
   r->mouse_doubleclick_event = countDouble;
   conf.mouse_doubleclick = .5;
   // Clears the last-clicked widget, so an earlier test's click cannot pair with the first click
   // here.
   input_lastClicked = nullptr;
   dclicks = sclicks = 0;
   click(w, SDL_BUTTON_LEFT, 1, 10, 10);
   // At a 0.5 s double-click time, a second click 400 ms after the first is a double click. The
   // third, 600 ms later, is single again. That gives 2 singles and 1 double.
   clock_ms += 400;
   click(w, SDL_BUTTON_LEFT, 1, 10, 10);
   clock_ms += 600;
   click(w, SDL_BUTTON_LEFT, 1, 10, 10);
   EXPECT_EQ(sclicks, 2);
   EXPECT_EQ(dclicks, 1);
   // With no double-click time every click is a double click.
   conf.mouse_doubleclick = 0.;
   click(w, SDL_BUTTON_LEFT, 1, 10, 10);
   EXPECT_EQ(dclicks, 2);
}

TEST_F(Toolkit, CustomWidgetSeesPressesOutsideIt) {
   unsigned int w = window_create("wdwCust", "C", 100, 100, 300, 300);
   window_addCust(w, 50, 50, 20, 20, "cst", 0, nullptr, custMouse, nullptr);
   window_addButton(w, 150, 150, 50, 50, "btn", "B", onButton);
   cust_seen.clear();
   // The click falls outside both widgets, yet the custom widget still gets it. Its coordinates
   // are relative to its own corner: 110-100-50 = -40 and 120-100-50 = -30.
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 1, 110, 120), 0); // left of and below the area
   // (260,260) is (160,160) in the window, on the button, which uses the press. The custom widget
   // still records (110,110) first.
   EXPECT_EQ(click(w, SDL_BUTTON_LEFT, 1, 260, 260), 1); // on the button: still seen first
   ASSERT_EQ(cust_seen.size(), 2u);
   EXPECT_EQ(cust_seen[0], std::make_pair(-40., -30.));
   EXPECT_EQ(cust_seen[1], std::make_pair(110., 110.));
   // A custom widget never takes focus, so Tab skips it.
   unfocus(w);
   key(w, SDLK_TAB);
   EXPECT_EQ(focused(w), "btn");
}

TEST_F(Toolkit, ButtonCaptionsAndHotkeys) {
   unsigned int w = window_create("wdwBtn", "B", 0, 0, 300, 300);
   struct Case {
      const char* caption;
      SDL_Keycode given;
      const char* display;
      SDL_Keycode key;
   };
   const Case cases[] = {
      {"&Cancel", 0, "#wC#0ancel", SDLK_c},
      {"Save &As", SDLK_F1, "Save #wA#0s", SDLK_a},
      {"Fish & Chips", SDLK_f, "Fish & Chips", SDLK_f},
      {"Plain", 0, "Plain", 0},
      {"Trailing &", 0, "Trailing &", 0},
      {"Tab & &2", 0, "Tab & #w2#0", SDLK_2},
   };
   int i = 0;
   for (const Case& c : cases) {
      std::string name = "btn" + std::to_string(i++);
      window_addButtonKey(w, 0, 0, 10, 10, name.c_str(), c.caption, onButton, c.given);
      Widget* b = window_getwgt(w, name.c_str());
      EXPECT_EQ(b->dat.btn.display, c.display) << c.caption;
      EXPECT_EQ(b->dat.btn.key, c.key) << c.caption;
   }
   // Without a callback: disabled, not focusable.
   window_addButton(w, 0, 0, 10, 10, "btnNone", "None", nullptr);
   Widget* none = window_getwgt(w, "btnNone");
   // A button with no callback is created disabled and cannot take focus.
   EXPECT_EQ(none->dat.btn.disabled, 1);
   EXPECT_FALSE(wgt_isFlag(none, WGT_FLAG_CANFOCUS));
   // A soft-disabled button looks enabled again after enabling.
   window_disableButtonSoft(w, "btn0");
   window_enableButton(w, "btn0");
   // Enabling clears the soft-disabled state back to 0.
   EXPECT_EQ(window_getwgt(w, "btn0")->dat.btn.disabled, 0);
}

TEST_F(Toolkit, ImageSizeFromTexture) {
   // The image widgets keep a pointer to this stack texture, so the windows must be freed before
   // it leaves scope.
   glTexture tex; // no GL texture: only the sizes are read
   tex.w = tex.cell_w = 64;
   tex.h = tex.cell_h = 32;
   unsigned int w = window_create("wdwImg", "I", 0, 0, 300, 300);
   window_addImage(w, 0, 0, 0, 0, "imgNatural", &tex, 0);
   window_addImage(w, -10, -10, 100, 100, "imgBox", &tex, 0);
   window_addImage(w, 0, 0, 0, 0, "imgNone", nullptr, 0);
   int ww, wh;
   window_dimWidget(w, "imgNatural", &ww, &wh);
   // Width and height of 0 take the texture's cell size, 64x32.
   EXPECT_EQ(ww, 64);
   EXPECT_EQ(wh, 32);
   window_posWidget(w, "imgBox", &ww, &wh);
   // Negative coordinates count from the far edges: 300-100-10 = 190 on both axes.
   EXPECT_EQ(ww, 190);
   EXPECT_EQ(wh, 190);
   window_dimWidget(w, "imgNone", &ww, &wh);
   // With no texture, the natural size is 0.
   EXPECT_EQ(ww, 0);
   window_modifyImage(w, "imgNone", &tex, 0, 16);
   window_dimWidget(w, "imgNone", &ww, &wh);
   // Setting a texture with width 0 and height 16 takes the width from the texture (64) and keeps
   // the height given.
   EXPECT_EQ(ww, 64);
   EXPECT_EQ(wh, 16);
   toolkit_exit(); // before tex goes
}
