// Tabbed windows: pages per tab, only the active one drawn and given events,
// tab keys and the "switchtab" bindings, the plain tab bar, and pages dying
// with their parent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "font.hpp"
#include "gl_fixture.hpp"
#include "input.hpp"
#include "toolkit.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
// Has linkage so it can be a template argument: record<kPress> logs "press" plus the widget name,
// which the page-button test expects as "press btnPage".
constexpr char kPress[] = "press";
// Keys that reached a page's own key handler, in arrival order; SetUp empties it so each test
// starts with none.
std::vector<SDL_Keycode> page_keys;

// Returns 1 so a key passed on to the page counts as handled, and key() reports true even when no
// tab switch took it.
int pageKey(unsigned int, SDL_Keycode key, SDL_Keymod) {
   page_keys.push_back(key);
   return 1;
}
// Logs "name old>new" into calls, so moving tabA from tab 0 to tab 3 adds "tabA 0>3".
void onChange(unsigned int, const char* name, int old_tab, int new_tab) {
   calls.push_back(std::string(name) + " " + std::to_string(old_tab) + ">" + std::to_string(new_tab));
}

// Each test gets a fresh 600 x 400 window at (100, 100) whose whole area is the four-tab widget
// "tabA", with onChange attached.
class Tabs : public GLTest {
 protected:
   unsigned int w = 0;
   unsigned int* pages = nullptr;
   // Fonts and input are set up once per suite; the tab hit widths measure text in gl_smallFont,
   // and the "switchtab" bindings need input_init.
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
      input_init();
   }
   void SetUp() override {
      GLTest::SetUp();
      calls.clear();
      page_keys.clear();
      w = window_create("wdwTabs", "T", 100, 100, 600, 400);
      const char* names[] = {"One", "Two", "Three", "Four"};
      // Returns one page window id per tab, four here; tab 0 starts active, and the last argument
      // 0 asks for the normal bar, not the plain one.
      pages = window_addTabbedWindow(w, 0, 0, 600, 400, "tabA", 4, names, 0);
      window_tabWinOnChange(w, "tabA", onChange);
   }
   // Exits the toolkit, runs one update while it still reports open so destroyed windows are
   // freed, then reinitialises it so the next test starts empty.
   void TearDown() override {
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      toolkit_init();
      GLTest::TearDown();
   }
   int active() { return window_tabWinGetActive(w, "tabA"); }
};
}  // namespace

TEST_F(Tabs, PagesAndWhatIsDrawn) {
   for (int i = 0; i < 4; i++) {
      Window* p = window_wget(pages[i]);
      // Pages sit under the 30-pixel tab bar: height 400 - 30 = 370, y 100 + 30 = 130, x the
      // parent's 100.
      EXPECT_EQ(p->h, 370);
      EXPECT_EQ(p->y, 130);
      EXPECT_EQ(p->x, 100);
      EXPECT_TRUE(window_isFlag(p, WINDOW_NOFOCUS | WINDOW_NORENDER | WINDOW_NOBORDER));
   }
   // Because pages carry WINDOW_NOFOCUS, the parent stays the active window and receives every
   // event.
   EXPECT_EQ(toolkit_getActiveWindow()->id, w) << "pages never take the input";
   window_addButton(pages[1], 200, 200, 100, 40, "btnPage", "Page", record<kPress>);
   // The button's middle: cGrey25 (64) only while its page is active, else the
   // parent's background cGrey20 (51).
   int bx = 100 + 200 + 50, by = 130 + 200 + 5;
   // Tab 0 is active, so page 1 and its button are not drawn.
   toolkit_render(0.);
   EXPECT_NEAR(gl_fixturePixel(bx, by).r, 51, 2);
   window_tabWinSetActive(w, "tabA", 1);
   toolkit_render(0.);
   EXPECT_NEAR(gl_fixturePixel(bx, by).r, 64, 2);
   // And the press reaches it through the parent.
   click(w, bx, by + 10);
   EXPECT_EQ(calls.back(), "press btnPage");
}

// From tab 0, Ctrl+Shift+Tab wraps back to the last tab (3); Ctrl+Tab from 3 wraps forward to 0,
// and each switch calls onChange once.
TEST_F(Tabs, CtrlTabWrapsBothWays) {
   EXPECT_TRUE(key(w, SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT));
   EXPECT_EQ(active(), 3);
   EXPECT_TRUE(key(w, SDLK_TAB, KMOD_LCTRL));
   EXPECT_EQ(active(), 0);
   EXPECT_EQ(calls, std::vector<std::string>({"tabA 0>3", "tabA 3>0"}));
}

TEST_F(Tabs, SwitchTabBindings) {
   input_setKeybind("switchtab2", KEYBIND_KEYBOARD, SDLK_2, MOD_ALT);
   input_setKeybind("switchtab5", KEYBIND_KEYBOARD, SDLK_5, MOD_ALT);
   // The handler sits on page 1, the page active once Alt+2 has switched to it, so it sees the
   // keys the tab widget lets through.
   window_handleKeys(pages[1], pageKey);
   EXPECT_TRUE(key(w, SDLK_2, KMOD_LALT));
   EXPECT_EQ(active(), 1);
   EXPECT_TRUE(key(w, SDLK_2)) << "the binding wants Alt: the page gets the key";
   // Tab five does not exist: the key goes on to the page.
   EXPECT_TRUE(key(w, SDLK_5, KMOD_LALT));
   EXPECT_EQ(active(), 1);
   // Only the unmodified 2 and the Alt+5 reached the page; the Alt+2 that switched tabs was
   // consumed.
   EXPECT_EQ(page_keys, std::vector<SDL_Keycode>({SDLK_2, SDLK_5}));
   // Bindings are unset because input_init runs once per suite and they would otherwise carry into
   // later tests.
   input_setKeybind("switchtab2", KEYBIND_NULL, 0, MOD_NONE);
   input_setKeybind("switchtab5", KEYBIND_NULL, 0, MOD_NONE);
}

TEST_F(Tabs, ClicksOnTheBarAndThePlainBar) {
   // Hit width of tab "One": its text width plus 30; two pixels past it, at y 110 in the bar,
   // lands on tab "Two".
   int one = gl_printWidthRaw(&gl_smallFont, "One") + 30;
   click(w, 100 + one + 2, 110); // in the drawn gap: the hit widths leave it out
   EXPECT_EQ(active(), 1);
   click(w, 105, 110, 4); // wheel button: the previous tab
   EXPECT_EQ(active(), 0);
   click(w, 105, 110, 4);
   EXPECT_EQ(active(), 3);

   const char* names[] = {"A", "B"};
   // Plain bar (last argument 1), only 30 high, so its pages get height 0.
   unsigned int* bar = window_addTabbedWindow(w, 0, -10, 300, 30, "tabBar", 2, names, 1);
   EXPECT_EQ(window_wget(bar[0])->h, 0);
   Widget* g = window_getwgt(w, "tabBar");
   int aw = gl_printWidthRaw(&gl_smallFont, "A") + 30;
   // Window origin plus the widget offset, then past tab A's hit width by 5 and 15 into the bar:
   // tab B.
   click(w, 100 + g->x + aw + 5, 100 + g->y + 15);
   EXPECT_EQ(window_tabWinGetActive(w, "tabBar"), 1);
   // Bar width is 18 plus, for each tab, its text width plus 33.
   EXPECT_EQ(window_tabWinGetBarWidth(w, "tabBar"),
             18 + gl_printWidthRaw(&gl_smallFont, "A") + 33 + gl_printWidthRaw(&gl_smallFont, "B") + 33);
}

TEST_F(Tabs, PagesDieWithTheirParent) {
   // Ids are copied so the later checks do not read through pages after the parent is gone.
   std::vector<unsigned int> ids(pages, pages + 4);
   // Destroying only marks the parent; it and its pages are freed on the next toolkit_update.
   window_destroy(w);
   for (unsigned int p : ids)
      EXPECT_TRUE(window_existsID(p)) << "pages live until the parent is freed";
   toolkit_update();
   for (unsigned int p : ids)
      EXPECT_FALSE(window_existsID(p));
   // With its only window freed, the toolkit reports itself closed.
   EXPECT_FALSE(toolkit_isOpen());
}
