// Dialogues on the running program, answered by SDL events pushed into the real
// queue from the modal frame hook: yes/no, the text prompt, the choice, the
// list, the size rule, nesting, the delayed freeing of closed dialogues, the
// loop's pace and a window-close request during a dialogue. Also shows the
// harness's ways around the traps of synthetic events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "dialogue.hpp"
#include "font.hpp"
#include "harness.hpp"
#include "modal_script.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Shortcuts to the shared modal state: SetUp installs frameHook as dialogue_frameHook and resets
// script and frames. Tests put a lambda in script and read frames as a count of modal frames.
auto& script = modal_script;
auto& frames = modal_frames;
constexpr auto frameHook = modal_frameHook;

// Null when no window is open, so every caller checks it.
Window* top() {
   return toolkit_getActiveWindow();
}
// The top window has that name (and title, when given).
bool topIs(const char* name, const char* title = nullptr) {
   Window* t = top();
   return t != nullptr && t->name == name && (title == nullptr || t->displayname == title);
}
// Both events carry mod, so a modifier travels in the key event itself.
void press(SDL_Keycode k, uint16_t mod = 0) {
   harness_pushKey(k, 1, mod);
   harness_pushKey(k, 0, mod);
}
// Window pixels (top-left origin) of a point of a widget of the top window.
void widgetPixel(const char* wgt, int wx, int wy, int* px, int* py) {
   Window* t = top();
   Widget* g = window_getwgt(t->id, wgt);
   int x = t->x + g->x + wx, y = t->y + g->y + wy;
   *px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   *py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
}
// Press and release at the same point, which makes one click.
void clickAt(int px, int py) {
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
}
// At least one pointer is allocated, so items(0) still returns a usable array. The tests hand the
// array to the dialogue calls and do not free it.
char** items(int n) {
   char** r = (char**)malloc(sizeof(char*) * (n > 0 ? n : 1));
   for (int i = 0; i < n; i++)
      r[i] = strdup(("Item " + std::to_string(i)).c_str());
   return r;
}

class Dialogue : public ::testing::Test {
 protected:
   // The program starts at the main menu: these tests want a bare screen.
   static void SetUpTestSuite() { harness_closeMenus(); }
   // One frame with the hook in place before the test begins.
   void SetUp() override {
      frames = 0;
      script = nullptr;
      dialogue_frameHook = frameHook;
      harness_frame(16);
   }
   // The hook is removed first, so no stale script can answer anything. Eight frames then let
   // closed windows be freed; a test that leaves a window open fails on the final check.
   void TearDown() override {
      dialogue_frameHook = nullptr;
      script = nullptr;
      quit = 0; // only a failed test sets it
      for (int i = 0; i < 8; i++)
         harness_frame(16);
      EXPECT_FALSE(toolkit_isOpen());
   }
};

}  // namespace

// Escape is pressed first on each question, and step reaching 2 shows that the question was still
// open for the real key afterwards.
TEST_F(Dialogue, YesNoByHotkeysEscapeDoesNothing) {
   struct {
      SDL_Keycode key;
      int answer;
   } cases[] = {{SDLK_y, 1}, {SDLK_n, 0}};
   for (const auto& c : cases) {
      int step = 0;
      script = [&] {
         if (!topIs("dlgYesNo"))
            return;
         if (step == 0) {
            press(SDLK_ESCAPE);
            step = 1;
         } else if (step == 1) {
            press(c.key); // Escape left the question open
            step = 2;
         }
      };
      EXPECT_EQ(dialogue_YesNoRaw("Question", "Shall we go on?"), c.answer);
      EXPECT_EQ(step, 2);
   }
}

// Minimum 3 characters. "ab" is too short, so an alert is shown and the prompt returns still
// holding "ab"; adding "c" is then accepted.
TEST_F(Dialogue, PromptAsksAgainUntilLongEnough) {
   // No field has focus: SDL drops the text (the harness says so).
   EXPECT_FALSE(harness_pushText("lost"));
   int step = 0;
   std::string alert, kept;
   char* second = strdup("unset");
   int list_answer = 0;
   script = [&] {
      Window* t = top();
      if (t == nullptr)
         return;
      if (step == 0 && t->name == "dlgInput") {
         // The placeholder is freed before second is overwritten.
         free(second);
         // Both this prompt and the list are opened over a running prompt, and each returns at
         // once: the prompt gives null and the list -1, as checked at the end.
         second = dialogue_input("Again", 0, 10, "%s", "A second prompt");
         list_answer = dialogue_list("List", items(2), 2, "%s", "Not over a prompt");
         EXPECT_TRUE(harness_pushText("ab")) << "the field has focus: text input is on";
         press(SDLK_RETURN);
         step = 1;
      } else if (step == 1 && t->name == "dlgMsg") {
         alert = window_getwgt(t->id, "txtMsg")->dat.txt.text;
         press(SDLK_RETURN); // the focused OK button
         step = 2;
      } else if (step == 2 && t->name == "dlgInput") {
         kept = window_getInput(t->id, "inpInput");
         EXPECT_TRUE(harness_pushText("c"));
         press(SDLK_RETURN);
         step = 3;
      }
   };
   char* got = dialogue_inputRaw("Name", 3, 20, "What is the ship's name?");
   ASSERT_NE(got, nullptr);
   EXPECT_STREQ(got, "abc");
   free(got);
   EXPECT_EQ(second, nullptr);
   EXPECT_EQ(list_answer, -1);
   EXPECT_EQ(alert, "Input must be at least 3 characters long!");
   EXPECT_EQ(kept, "ab");
}

// Ctrl+Backspace removes "bar", leaving "foo ". Adding é makes 5 characters in 6 bytes, which
// fails the minimum of 6 even though the byte count is 6. A second é makes 6 characters in 8
// bytes, which passes.
TEST_F(Dialogue, PromptMinimumCountsCharactersAndCtrlTravelsInTheEvent) {
   int step = 0;
   std::string alert;
   script = [&] {
      Window* t = top();
      if (t == nullptr)
         return;
      if (step == 0 && t->name == "dlgInput") {
         harness_pushText("foo bar");
         // Ctrl goes in the event's keysym.mod; no Ctrl key event is pushed.
         press(SDLK_BACKSPACE, KMOD_LCTRL);
         harness_pushText("\xc3\xa9"); // "foo é": 5 characters in 6 bytes
         press(SDLK_RETURN);
         step = 1;
      } else if (step == 1 && t->name == "dlgMsg") {
         alert = window_getwgt(t->id, "txtMsg")->dat.txt.text;
         press(SDLK_RETURN);
         step = 2;
      } else if (step == 2 && t->name == "dlgInput") {
         harness_pushText("\xc3\xa9");
         press(SDLK_RETURN);
         step = 3;
      }
   };
   char* got = dialogue_inputRaw("Name", 6, 20, "Six characters at least.");
   ASSERT_NE(got, nullptr);
   EXPECT_STREQ(got, "foo \xc3\xa9\xc3\xa9");
   free(got);
   EXPECT_EQ(alert, "Input must be at least 6 characters long!");
}

// The returned text is allocated and is freed by the caller.
TEST_F(Dialogue, ChoiceReturnsTheButtonText) {
   dialogue_makeChoice("Pick", "Which one?", 3);
   for (const char* o : {"Alpha", "Beta", "Gamma"})
      dialogue_choiceAdd("Pick", "Which one?", o);
   int ys[3] = {0, 0, 0};
   script = [&] {
      if (!topIs("dlgChoice"))
         return;
      for (int i = 0; i < 3; i++)
         ys[i] = window_getwgt(top()->id, i == 0 ? "Alpha" : i == 1 ? "Beta" : "Gamma")->y;
      int px, py;
      widgetPixel("Beta", 20, 15, &px, &py);
      clickAt(px, py);
   };
   char* r = dialogue_choiceRun();
   ASSERT_NE(r, nullptr);
   EXPECT_STREQ(r, "Beta");
   free(r);
   // Toolkit y grows upward, so Alpha sits highest. The buttons are 40 apart: 90, 50, 10.
   EXPECT_EQ(ys[0], 90);
   EXPECT_EQ(ys[1], 50);
   EXPECT_EQ(ys[2], 10);
}

// rh is one row's height. With y measured from the bottom of the list, l->h - 2*rh - rh/2 is the
// middle of the third row from the top, row 2.
TEST_F(Dialogue, ListByDoubleClickOnTheEngineClock) {
   int step = 0, first_frame = 0;
   script = [&] {
      if (!topIs("dlgListPanel"))
         return;
      int px, py;
      Widget* l = window_getwgt(top()->id, "lstDialogue");
      int rh = gl_smallFont.h + 8;
      widgetPixel("lstDialogue", 30, l->h - 2 * rh - rh / 2, &px, &py); // row 2
      if (step == 0) {
         clickAt(px, py); // selects row 2
         first_frame = frames;
         step = 1;
      } else if (step == 1 && frames == first_frame + 20) {
         clickAt(px, py); // 20 frames of 33 ms later: a plain click
         step = 2;
      } else if (step == 2) {
         EXPECT_TRUE(topIs("dlgListPanel"));
         // Only about 33 ms after the plain click, so the list takes it as a double click and
         // returns row 2.
         clickAt(px, py); // one frame later: a double click
         step = 3;
      }
   };
   EXPECT_EQ(dialogue_list("Choose", items(5), 5, "%s", "Pick one."), 2);
   EXPECT_EQ(step, 3);
}

// A wheel step with the pointer away from the list leaves the selection at 0. Two steps over the
// list move it to row 2, which Return then accepts.
TEST_F(Dialogue, ListWheelWantsThePointerOverIt) {
   int step = 0;
   int H = 0;
   script = [&] {
      if (!topIs("dlgListPanel"))
         return;
      Widget* l = window_getwgt(top()->id, "lstDialogue");
      H = top()->h;
      int px, py;
      if (step == 0) {
         widgetPixel("btnOK", 5, 5, &px, &py); // not over the list
         harness_pushWheel(px, py, -1);
         step = 1;
      } else if (step == 1) {
         EXPECT_EQ(l->dat.lst.selected, 0);
         widgetPixel("lstDialogue", 30, 30, &px, &py);
         harness_pushWheel(px, py, -1);
         harness_pushWheel(px, py, -1);
         step = 2;
      } else if (step == 2) {
         press(SDLK_RETURN);
         step = 3;
      }
   };
   EXPECT_EQ(dialogue_list("Choose", items(100), 100, "%s", "Many."), 2);
   // 100 rows: L + 100 is cut to 80 %, then to two thirds of the screen.
   int H0 = 8 * (100 * (gl_defFont.h + 5) + 100) / 10;
   EXPECT_EQ(H, std::min(H0, 2 * gl_screen.scaled_h / 3));
}

// Down and Return on an empty list give -1, the same as no choice.
TEST_F(Dialogue, EmptyListAnswersNothing) {
   script = [&] {
      if (topIs("dlgListPanel")) {
         press(SDLK_DOWN);
         press(SDLK_RETURN);
      }
   };
   EXPECT_EQ(dialogue_list("Empty", items(0), 0, "%s", "Nothing here."), -1);
}

namespace {
// Each build and select callback, with the panel rectangle it received.
std::vector<std::string> panel_calls;
std::string rect(int x, int y, int w, int h) {
   return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}
void buildPanel(unsigned int wid, int x, int y, int w, int h) {
   panel_calls.push_back("build " + rect(x, y, w, h));
   window_addText(wid, x, y, w, 20, 0, "txtPanel", nullptr, nullptr, "Details");
}
void selectPanel(unsigned int wid, const char* name, int x, int y, int w, int h) {
   panel_calls.push_back("select " + std::to_string(toolkit_getListPos(wid, name)) + " " + rect(x, y, w, h));
}
}  // namespace

// Down moves the selection to row 1, and Return returns it.
TEST_F(Dialogue, ListWithSidePanel) {
   panel_calls.clear();
   int step = 0, W = 0, H = 0;
   script = [&] {
      if (!topIs("dlgListPanel"))
         return;
      if (step == 0) {
         W = top()->w;
         H = top()->h;
         press(SDLK_DOWN);
         step = 1;
      } else if (step == 1) {
         press(SDLK_RETURN);
         step = 2;
      }
   };
   EXPECT_EQ(dialogue_listPanel("Panel", items(3), 3, 700, 450, buildPanel, selectPanel, "%s", "Pick."), 1);
   // The list side is 440 + 60 wide; the minimum sizes win.
   EXPECT_EQ(W, 700);
   EXPECT_EQ(H, 450);
   ASSERT_GE(panel_calls.size(), 3u);
   // The panel starts where the list side ends, at x 500, and fills the rest: 700 - 500 = 200
   // wide, 450 - 70 = 380 tall.
   EXPECT_EQ(panel_calls.front(), "build " + rect(500, 70, 200, 380));
   EXPECT_EQ(panel_calls[1], "select 0 " + rect(500, 70, 200, 380));
   // The first select reports row 0, the starting selection; the last reports row 1, after Down.
   EXPECT_EQ(panel_calls.back(), "select 1 " + rect(500, 70, 200, 380));
   // The callback is forgotten once the dialogue returns.
   size_t n = panel_calls.size();
   script = [&] {
      if (topIs("dlgListPanel"))
         press(SDLK_ESCAPE);
   };
   EXPECT_EQ(dialogue_list("Plain", items(2), 2, "%s", "No panel."), -1);
   EXPECT_EQ(panel_calls.size(), n);
}

// When the image is missing, the call returns 0 without opening a window. stderr is captured so
// that the warning stays out of the log.
TEST_F(Dialogue, MessageWithImage) {
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(dialogue_msgImgRaw("Missing", "No picture.", "no-such-picture.png", -1, -1), 0);
   ::testing::internal::GetCapturedStderr();
   EXPECT_FALSE(toolkit_isOpen()) << "no window without the image";

   int w, h;
   dialogue_getSize("Picture", "A picture beside the text.", &w, &h);
   int ww = 0, wh = 0, iw = 0, ih = 0;
   script = [&] {
      if (topIs("dlgMsgImg")) {
         ww = top()->w;
         wh = top()->h;
         Widget* img = window_getwgt(top()->id, "ImgGFX");
         iw = img->w;
         ih = img->h;
         press(SDLK_RETURN);
      }
   };
   // The dialogue is given "icon.png" and the test loads "gfx/icon.png" to compare sizes. The
   // image is shown at its natural size; the window adds the image's width to the text width, and
   // 110 to the taller of the text and the image.
   EXPECT_EQ(dialogue_msgImgRaw("Picture", "A picture beside the text.", "icon.png", -1, -1), 0);
   glTexture* tex = gl_newImage("gfx/icon.png", 0);
   ASSERT_NE(tex, nullptr);
   EXPECT_EQ(iw, (int)tex->w);
   EXPECT_EQ(ih, (int)tex->h);
   EXPECT_EQ(ww, w + (int)tex->w);
   EXPECT_EQ(wh, std::max(h, (int)tex->h) + 110);
   gl_freeTexture(tex);
}

// A short text gets the 300 minimum width. A text wider than 1000 px gets width 800 and the height
// of its text wrapped at 760.
TEST_F(Dialogue, SizeRule) {
   auto size = [](const char* title, const std::string& msg) {
      int w, h;
      dialogue_getSize(title, msg.c_str(), &w, &h);
      return std::make_pair(w, h);
   };
   EXPECT_EQ(size("", "Word").first, 300);
   std::string wide;
   while (gl_printWidthRaw(&gl_defFont, wide.c_str()) <= 1000)
      wide += "words and more ";
   EXPECT_EQ(size("", wide), std::make_pair(800, gl_printHeightRaw(&gl_defFont, 760, wide.c_str())));

   // Narrow lines: up to 2.5 times taller than wide becomes square, beyond keeps 300.
   std::string lines20, lines50;
   for (int i = 0; i < 20; i++)
      lines20 += "line\n";
   for (int i = 0; i < 50; i++)
      lines50 += "line\n";
   int h20 = gl_printHeightRaw(&gl_defFont, 260, lines20.c_str());
   ASSERT_GT(h20, 300);
   ASSERT_LT(h20, 750);
   // At width 300 the 20 lines wrap at 260, to a height between 300 and 750, which is 2.5 × 300.
   // The width then becomes that height, and the text is rewrapped at that width minus 40.
   EXPECT_EQ(size("", lines20), std::make_pair(h20, gl_printHeightRaw(&gl_defFont, h20 - 40, lines20.c_str())));
   EXPECT_EQ(size("", lines50).first, 300);

   // A message without title: text height + 90, text 20 below the top.
   int w, h;
   dialogue_getSize("", "Hello there.", &w, &h);
   int wh = -1, ty = -1;
   script = [&] {
      if (topIs("dlgMsg")) {
         wh = top()->h;
         Widget* t = window_getwgt(top()->id, "txtMsg");
         // The gap between the top of the text and the top of the window, since y grows upward.
         ty = top()->h - (t->y + t->h);
         press(SDLK_RETURN);
      }
   };
   dialogue_msgRaw("", "Hello there.");
   EXPECT_EQ(wh, h + 90);
   EXPECT_EQ(ty, 20);
}

namespace {
int inner_answer = -2;
unsigned int inner_wid = 0;
// A button callback that asks a nested question and then closes the outer dialogue through
// dialogue_close.
void askInner(unsigned int wid, const char* name) {
   inner_answer = dialogue_YesNoRaw("Inner", "Asked from a button of another dialogue.");
   dialogue_close(wid, name);
}
}  // namespace

TEST_F(Dialogue, NestedFromACallbackAndFreedOneFrameLatePerLoop) {
   int done = 0;
   int depth = 0;
   bool inner_kept = true;
   // The window's data is &done, which toolkit_loop watches; the test expects done to end at 1.
   unsigned int outer = window_create("dlgOuter", "Outer", -1, -1, 300, 150);
   window_setData(outer, &done);
   window_addButton(outer, 20, 20, 120, 30, "btnAsk", "Ask", askInner);
   script = [&] {
      if (topIs("dlgOuter") && inner_wid == 0) {
         // Return fires the outer window's button, which runs askInner.
         press(SDLK_RETURN);
      } else if (topIs("dlgYesNo", "Inner")) {
         inner_wid = top()->id;
         // Sampled while the inner question is up: the outer loop plus the inner one make two open
         // dialogues.
         depth = dialogue_open;
         press(SDLK_y);
      } else if (inner_wid != 0 && window_wget(inner_wid) == nullptr)
         inner_kept = false;
   };
   EXPECT_EQ(toolkit_loop(&done), 0);
   EXPECT_EQ(done, 1);
   EXPECT_EQ(inner_answer, 1);
   EXPECT_EQ(depth, 2);
   // Checked on every modal frame after the inner window closed and while the outer loop still
   // ran.
   EXPECT_TRUE(inner_kept) << "nothing is freed while a loop runs";
   // Two loops ran: the closed windows stay for two more frames.
   script = nullptr;
   // The outer window stays one frame longer than the inner: both are present here, only the inner
   // after the next frame, and neither after the third.
   harness_frame(16);
   EXPECT_NE(window_wget(inner_wid), nullptr);
   EXPECT_NE(window_wget(outer), nullptr);
   harness_frame(16);
   EXPECT_NE(window_wget(inner_wid), nullptr);
   harness_frame(16);
   ::testing::internal::CaptureStderr();
   // Looking up a freed id is expected to print to stderr; capturing keeps that out of the test
   // log.
   EXPECT_EQ(window_wget(inner_wid), nullptr);
   EXPECT_EQ(window_wget(outer), nullptr);
   ::testing::internal::GetCapturedStderr();
}

TEST_F(Dialogue, AtMostThirtyFramesASecondWorldStill) {
   // The answer comes on the twelfth modal frame, so there are eleven whole frames before it.
   std::vector<uint32_t> hooks; // the stepped clock at each modal frame's hook
   script = [&] {
      if (!topIs("dlgMsg"))
         return;
      hooks.push_back(harness_now());
      if (hooks.size() == 12)
         press(SDLK_RETURN);
   };
   // Static so that the captureless lambda can count into it and still convert to update_step's
   // plain function pointer.
   static int steps;
   steps = 0;
   void (*saved)(double) = update_step;
   update_step = [](double) { steps++; };
   uint32_t begin = harness_now();
   dialogue_msgRaw("Pace", "Waiting.");
   // Restored right away, before any assertion can fail and leave the counter installed.
   update_step = saved;
   EXPECT_EQ(steps, 0) << "the world does not advance behind a dialogue";
   ASSERT_EQ(hooks.size(), 12u);
   // Eleven whole frames ran before the twelfth: each lasted 1/30 s at least.
   EXPECT_GE(hooks.back() - begin, 11u * 33u);
   // The gaps are checked from the second pair of hooks onward: each is at least 33 ms, the 1/30 s
   // pace.
   for (size_t i = 2; i < hooks.size(); i++)
      EXPECT_GE(hooks[i] - hooks[i - 1], 33u) << ::testing::PrintToString(hooks);
}

TEST_F(Dialogue, CloseRequestAnsweredNoKeepsTheDialogue) {
   int saved = menu_open;
   // Clearing MENU_MAIN makes the close request ask the quit question instead of being treated as
   // coming from the main menu.
   menu_open &= ~MENU_MAIN; // from the bare main menu the question is not asked
   int step = 0;
   script = [&] {
      if (step == 0 && topIs("dlgYesNo", "Outer question")) {
         harness_pushQuit();
         step = 1;
      } else if (step == 1 && topIs("dlgYesNo", "Quit Corvane")) {
         // Answering no to quitting returns to the outer question, which is still open.
         press(SDLK_n);
         step = 2;
      } else if (step == 2 && topIs("dlgYesNo", "Outer question")) {
         press(SDLK_y);
         step = 3;
      }
   };
   EXPECT_EQ(dialogue_YesNoRaw("Outer question", "Keep going?"), 1);
   EXPECT_EQ(step, 3);
   // Quit stays unset, and the ask-quit flag is cleared again once the question is answered no.
   EXPECT_FALSE(quit);
   EXPECT_EQ(menu_open & MENU_ASKQUIT, 0);
   menu_open = saved;
}
