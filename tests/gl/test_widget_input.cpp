// Input fields with the real fonts: typing limits, refused characters, whole
// multibyte characters, word moves and deletes, the view of a narrow field,
// setting the text, and the routing of keys around a focused field.
#include <gtest/gtest.h>

#include <cstring>

#include "font.hpp"
#include "gl_fixture.hpp"
#include "toolkit.hpp"
#include "toolkit_test.hpp"

using namespace tktest;

namespace {
// These are named character arrays so they can be template arguments to record; each becomes the
// first word of the entries logged in calls, such as "change inpA".
constexpr char kChange[] = "change";
constexpr char kAccept[] = "accept";
constexpr char kPress[] = "press";

class Input : public GLTest {
 protected:
   // The window id; SetUp makes a fresh window for each test.
   unsigned int w = 0;
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // Both fonts are loaded once per suite, before toolkit_init.
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
      toolkit_init();
   }
   void SetUp() override {
      GLTest::SetUp();
      calls.clear();
      w = window_create("wdwInp", "I", 100, 100, 400, 300);
   }
   void TearDown() override {
      // Closes every window, then runs one update to finish the closing if the toolkit is still
      // open, and re-inits so the next test gets a working toolkit.
      toolkit_exit();
      if (toolkit_isOpen())
         toolkit_update();
      toolkit_init();
      GLTest::TearDown();
   }
   // A focused one-line field of at most `max` characters.
   void field(int max, int width = 300) {
      // The 1 makes the field single-line; MultiLineReturnAndLines passes 0 for a multi-line
      // field.
      window_addInput(w, 20, 100, width, 30, "inpA", max, 1, nullptr);
      window_setInputCallback(w, "inpA", record<kChange>);
      window_setFocus(w, "inpA");
   }
   const WidgetInputData& inp() { return window_getwgt(w, "inpA")->dat.inp; }
   std::string textOf() { return window_getInput(w, "inpA"); }
};
}  // namespace

TEST_F(Input, CharacterLimitAndRefusedCharacters) {
   field(10);
   EXPECT_TRUE(text(w, "abcdefghij"));
   // The eleventh character is refused but still reports handled, and the callback fires a second
   // time.
   EXPECT_TRUE(text(w, "k"));
   EXPECT_EQ(textOf(), "abcdefghij");
   EXPECT_EQ(calls, std::vector<std::string>(2, "change inpA")) << "the refused key still calls back";

   window_setInput(w, "inpA", nullptr);
   // With this filter only a, € and b survive from the typed text below; # is dropped as well,
   // although it is not in the filter string.
   window_setInputFilter(w, "inpA", "x\xc3\xa9"); // x and é
   text(w, "a#x\xc3\xa9\xe2\x82\xac" "b");
   EXPECT_EQ(textOf(), "a\xe2\x82\xac" "b");
}

TEST_F(Input, MultibyteCharactersAreWhole) {
   field(2);
   // The limit counts characters, not bytes: é is 2 bytes and € is 3, so the cursor ends at byte
   // 5.
   text(w, "\xc3\xa9\xe2\x82\xac" "z"); // é and € fit, z is the third
   EXPECT_EQ(textOf(), "\xc3\xa9\xe2\x82\xac");
   EXPECT_EQ(inp().pos, 5u);
   key(w, SDLK_LEFT);
   // Left steps back over all 3 bytes of €, from byte 5 to byte 2.
   EXPECT_EQ(inp().pos, 2u);
   key(w, SDLK_END);
   key(w, SDLK_BACKSPACE);
   EXPECT_EQ(textOf(), "\xc3\xa9");
   EXPECT_EQ(inp().pos, 2u);
   key(w, SDLK_BACKSPACE);
   EXPECT_EQ(textOf(), "");
   EXPECT_EQ(inp().pos, 0u);
   EXPECT_TRUE(key(w, SDLK_BACKSPACE)); // at the start: used, nothing happens
}

TEST_F(Input, WordMovesAndDeletesWithCtrl) {
   field(40);
   struct {
      SDL_Keycode key;
      const char* text;
      size_t pos;
   } cases[] = {
      {SDLK_BACKSPACE, "foo ", 4},
      {SDLK_LEFT, "foo bar", 4},
   };
   for (const auto& c : cases) {
      window_setInput(w, "inpA", "foo bar");
      // From the end of "foo bar", Ctrl+Backspace removes "bar", leaving "foo " with the cursor at
      // 4, and Ctrl+Left stops at 4, the start of "bar".
      key(w, c.key, KMOD_LCTRL); // Ctrl travels in the event, as the harness sends it
      EXPECT_EQ(textOf(), c.text) << SDL_GetKeyName(c.key);
      EXPECT_EQ(inp().pos, c.pos) << SDL_GetKeyName(c.key);
   }
   key(w, SDLK_HOME);
   // After Home, Ctrl+Delete removes "foo " in front of the cursor, and Ctrl+Right then jumps over
   // "bar" to 3.
   key(w, SDLK_DELETE, KMOD_RCTRL);
   EXPECT_EQ(textOf(), "bar");
   key(w, SDLK_RIGHT, KMOD_LCTRL);
   EXPECT_EQ(inp().pos, 3u);
}

TEST_F(Input, NarrowFieldScrollsToTheCursor) {
   field(100, 60);
   window_setInput(w, "inpA", "a rather long line of text");
   key(w, SDLK_END);
   // view is the first byte shown; a 60-pixel field cannot hold the whole line, so at the end it
   // is past 0.
   size_t end_view = inp().view;
   EXPECT_GT(end_view, 0u);
   key(w, SDLK_HOME);
   EXPECT_EQ(inp().view, 0u);
   key(w, SDLK_END);
   EXPECT_EQ(inp().view, end_view);
}

TEST_F(Input, SetInputKeepsWholeCharacters) {
   field(5);
   struct {
      const char* in;
      const char* out;
   } cases[] = {
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
       "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
      {"ab\xe2\x82", "ab"},  // a character cut short is left out
      {"ab\x82" "cd", "ab"}, // so is a stray continuation byte, and what follows
      {"abcdefgh", "abcde"},
   };
   for (const auto& c : cases) {
      // The limit of 5 is in characters: seven é become five (10 bytes), and the cursor lands on
      // the last byte kept.
      window_setInput(w, "inpA", c.in);
      EXPECT_EQ(textOf(), c.out);
      EXPECT_EQ(inp().pos, strlen(c.out));
   }
}

TEST_F(Input, SetInputKeepsTheViewInsideTheNewText) {
   field(100, 60);
   window_setInput(w, "inpA", "a rather long line of text");
   ASSERT_GT(inp().view, 0u);
   window_setInput(w, "inpA", "\xc3\xa9");
   EXPECT_EQ(inp().view, 0u) << "never past the end or inside a character";
   toolkit_render(0.);
}

TEST_F(Input, FocusedFieldKeepsLettersButLetsReturnThrough) {
   window_setAccept(w, record<kAccept>);
   window_addButton(w, 20, 20, 80, 30, "btnA", "&Apply", record<kPress>);
   field(20);
   EXPECT_TRUE(SDL_IsTextInputActive());
   EXPECT_TRUE(key(w, SDLK_a));
   EXPECT_TRUE(calls.empty()) << "the hotkey is not pressed while typing";
   // Return is not kept by a single-line field and reaches the window's accept callback; Escape
   // comes back as not handled.
   EXPECT_TRUE(key(w, SDLK_RETURN));
   EXPECT_EQ(calls, std::vector<std::string>({"accept wdwInp"}));
   EXPECT_FALSE(key(w, SDLK_ESCAPE));
   window_setFocus(w, "btnA");
   EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(Input, MultiLineReturnAndLines) {
   window_addInput(w, 20, 100, 300, 100, "inpA", 5, 0, nullptr);
   window_setFocus(w, "inpA");
   text(w, "ab");
   key(w, SDLK_RETURN);
   text(w, "ab");
   EXPECT_EQ(textOf(), "ab\nab");
   // The newline counts toward the limit of 5, and "ab\nab" already holds 5 characters.
   key(w, SDLK_RETURN); // no room for a newline
   EXPECT_EQ(textOf(), "ab\nab");
   struct {
      SDL_Keycode key;
      size_t pos;
   } moves[] = {{SDLK_UP, 2}, {SDLK_UP, 0}, {SDLK_DOWN, 3}, {SDLK_DOWN, 5}};
   for (const auto& m : moves) {
      EXPECT_TRUE(key(w, m.key));
      EXPECT_EQ(inp().pos, m.pos) << SDL_GetKeyName(m.key);
   }
   toolkit_render(0.); // draws the cursor on its line without trouble
}
