// The key-binding table: the command table and the four layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conf.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "player.hpp"
#include "velk.hpp"

// The system clipboard as this program's input sees it: it only counts the
// questions (asking the clipboard on X11 is a round trip to another program).
static int clipboard_asked = 0;
// Every call only adds one to clipboard_asked and reports no text, so a paste finds nothing and a
// test can count exactly how often the clipboard was asked.
extern "C" SDL_bool SDL_HasClipboardText(void) {
   clipboard_asked++;
   return SDL_FALSE;
}

namespace {

class Input : public ::testing::Test {
protected:
   // Each test runs between input_init and input_exit, so it starts from a fresh table.
   void SetUp() override { input_init(); }
   void TearDown() override { input_exit(); }
   // Renders a binding as "type:key:mod" in decimal, so one string comparison checks all three
   // parts; an unbound command reads back as "0:0:65535".
   static std::string bind(const char* name) {
      KeybindType t;
      unsigned int mod;
      int key = input_getKeybind(name, &t, &mod);
      return std::to_string(t) + ":" + std::to_string(key) + ":" + std::to_string(mod);
   }
   // Hard-codes type 1, the value the tests expect input_getKeybind to report for a keyboard
   // binding.
   static std::string kb(SDL_Keycode key, unsigned int mod) {
      return "1:" + std::to_string(key) + ":" + std::to_string(mod);
   }
};

// The table holds 66 commands, and index 65 is the paste command that input_paste points at.
TEST_F(Input, CommandTable) {
   EXPECT_EQ(input_numbinds, 66);
   EXPECT_STREQ(keybind_info[0].name, "accel");
   EXPECT_STREQ(keybind_info[26].name, "weapset0");
   EXPECT_STREQ(keybind_info[64].name, "switchtab0");
   EXPECT_STREQ(keybind_info[65].name, "paste");
   // A null name at index 66 ends keybind_info.
   EXPECT_EQ(keybind_info[66].name, nullptr);
   EXPECT_EQ(input_paste, &input_keybinds[65]);
   // These compare pointers, not text: each live binding keeps the very name string of its
   // keybind_info entry.
   for (int i = 0; i < input_numbinds; i++)
      EXPECT_EQ(input_keybinds[i].name, keybind_info[i].name);
   EXPECT_STREQ(input_getKeybindDescription("weapset0"), "Activates weapon set 0.");
}

// Layout numbers outside 0 to 3, such as 7 and -1, give layout 0's arrow keys, as the "accel"
// cases show.
TEST_F(Input, Layouts) {
   struct Case {
      int layout;
      const char* name;
      std::string binding;
   };
   // Type 0, key 0 and mod 65535, which input_modToText names "Any" (0xffff).
   const std::string unbound = "0:0:65535";
   const Case cases[] = {
      {1, "accel", kb(SDLK_w, MOD_ANY)},          {0, "accel", kb(SDLK_UP, MOD_ANY)},
      {7, "accel", kb(SDLK_UP, MOD_ANY)},         {-1, "accel", kb(SDLK_UP, MOD_ANY)},
      {2, "accel", kb(SDLK_z, MOD_ANY)},          {3, "accel", kb(SDLK_i, MOD_ANY)},
      {1, "target_nearest", unbound},             {0, "target_nearest", kb(SDLK_n, MOD_ANY)},
      {1, "board", kb(SDLK_b, MOD_NONE)},         {1, "autobrake", kb(SDLK_b, MOD_CTRL)},
      {1, "jump", kb(SDLK_j, MOD_NONE)},          {1, "autonav", kb(SDLK_j, MOD_CTRL)},
      {3, "jump", kb(SDLK_n, MOD_NONE)},          {3, "target_clear", kb(SDLK_BACKSPACE, MOD_ANY)},
      {1, "weapset1", kb(SDLK_1, MOD_ANY)},       {1, "switchtab1", kb(SDLK_1, MOD_ALT)},
      {2, "weapset0", kb(SDLK_0, MOD_ANY)},       {2, "switchtab0", kb(SDLK_0, MOD_ALT)},
      {1, "e_targetNext", unbound},               {1, "paste", kb(SDLK_v, MOD_CTRL)},
      {1, "secondary", kb(SDLK_LSHIFT, MOD_ANY)}, {0, "local_jump", kb(SDLK_e, MOD_ANY)},
   };
   // Each case sets its own layout first, so the cases don't depend on their order.
   for (const Case& c : cases) {
      input_setDefault(c.layout);
      EXPECT_EQ(bind(c.name), c.binding) << c.layout << " " << c.name;
   }
}

TEST_F(Input, SettersAndUnknownNames) {
   // Setting the same layout twice, with a disable in between, shows that a layout rewrites keys
   // and modifiers but not the disabled flag.
   input_setDefault(1);
   input_keybinds[0].disabled = 1;
   input_setDefault(1);
   EXPECT_EQ(input_keybinds[0].disabled, 1); // layouts leave disabled flags alone

   // A joystick axis keeps the type and key but not the Ctrl given, which reads back as "any":
   // "3:0:65535".
   input_setKeybind("left", KEYBIND_JAXISNEG, 0, MOD_CTRL);
   EXPECT_EQ(bind("left"), "3:0:65535");
   unsigned int mod = 0;
   // The type pointer may be null when only the key and modifier are wanted.
   EXPECT_EQ(input_getKeybind("hail", nullptr, &mod), SDLK_y);
   EXPECT_EQ(mod, MOD_NONE);

   ::testing::internal::CaptureStderr();
   // Names are case-sensitive: "Accel" is not "accel", so the lookup returns -1 and writes an
   // error to stderr.
   EXPECT_EQ(input_getKeybind("Accel", nullptr, &mod), -1);
   // An unknown name in input_setKeybind changes nothing and writes an error.
   input_setKeybind("nope", KEYBIND_KEYBOARD, SDLK_a, MOD_NONE);
   EXPECT_EQ(input_getKeybindDescription("nope"), nullptr);
   // One capture holds all three messages, and each is searched for on its own.
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Unable to get keybinding 'Accel', that command doesn't exist"), std::string::npos);
   EXPECT_NE(err.find("Unable to set keybinding 'nope', that command doesn't exist"), std::string::npos);
   EXPECT_NE(err.find("Unable to get keybinding description 'nope', that command doesn't exist"), std::string::npos);
}

// The player-facing text of a binding, as hail messages show it.
TEST_F(Input, KeybindDisplay) {
   // U+00A0 takes two bytes in UTF-8, and it sits on both sides of the "+" between a modifier and
   // a key.
   const std::string nbsp = "\u00a0";
   input_setDefault(1);
   struct Case {
      KeybindType type;
      int key;
      unsigned int mod;
      std::string text;
   } cases[] = {
      {KEYBIND_KEYBOARD, SDLK_a, MOD_CTRL, "Ctrl" + nbsp + "+" + nbsp + "A"},
      {KEYBIND_KEYBOARD, SDLK_y, MOD_NONE, "Y"},
      {KEYBIND_KEYBOARD, SDLK_y, MOD_ANY, "Y"},          // "any" is not named
      {KEYBIND_KEYBOARD, SDLK_SPACE, MOD_NONE, "Space"}, // not a letter: SDL's name
      {KEYBIND_KEYBOARD, SDLK_F5, MOD_SHIFT | MOD_ALT, "unknown" + nbsp + "+" + nbsp + "F5"},
      {KEYBIND_JAXISPOS, 2, MOD_ANY, "joy axis 2+"},
      {KEYBIND_JAXISNEG, 2, MOD_ANY, "joy axis 2-"},
      {KEYBIND_JBUTTON, 7, MOD_ANY, "joy button 7"},
      {KEYBIND_JHAT_UP, 0, MOD_ANY, "joy hat 0 up"},
      {KEYBIND_JHAT_DOWN, 0, MOD_ANY, "joy hat 0 down"},
      {KEYBIND_JHAT_LEFT, 1, MOD_ANY, "joy hat 1 left"},
      {KEYBIND_JHAT_RIGHT, 1, MOD_ANY, "joy hat 1 right"},
      {KEYBIND_NULL, 0, MOD_ANY, "Not bound"},
   };
   // 128 bytes is enough for every text below, so none of them is cut.
   char buf[128];
   for (const Case& c : cases) {
      // "autohail" serves as a scratch command: each case overwrites its binding and reads back
      // the display text.
      input_setKeybind("autohail", c.type, c.key, c.mod);
      input_getKeybindDisplay("autohail", buf, sizeof(buf));
      EXPECT_EQ(std::string(buf), c.text) << c.text;
   }

   // A cut never leaves half of a no-break space behind.
   input_setKeybind("autohail", KEYBIND_KEYBOARD, SDLK_a, MOD_CTRL);
   // "Ctrl" takes 4 bytes and the next character, the no-break space, takes 2, so with the
   // terminator 7 bytes would be needed; 6 stops the text at "Ctrl".
   input_getKeybindDisplay("autohail", buf, 6); // room for "Ctrl" and one byte more
   EXPECT_STREQ(buf, "Ctrl");

   ::testing::internal::CaptureStderr();
   // A name that doesn't exist still fills the buffer with "Not bound"; the error on stderr is
   // captured only to keep the output quiet.
   input_getKeybindDisplay("nope", buf, sizeof(buf));
   ::testing::internal::GetCapturedStderr();
   EXPECT_STREQ(buf, "Not bound");
}


// Every command in every layout, typed from the tables of the bindings.
TEST_F(Input, GoldenLayoutTable) {
   // The same three numbers that bind() prints, so each row can be turned into the expected
   // string.
   struct B {
      int type;
      int key;
      unsigned int mod;
   };
   // An unbound command: no type, key 0, any modifier.
   const B none = {KEYBIND_NULL, 0, MOD_ANY};
   auto k = [](SDL_Keycode key, unsigned int mod) { return B{KEYBIND_KEYBOARD, key, mod}; };
   struct Row {
      const char* name;
      B b[4]; // layouts 0 arrow keys, 1 WASD, 2 ZQSD, 3 IJKL
   };
   // Builds a row whose binding is the same in all four layouts.
   auto same = [](const char* name, B b) { return Row{name, {b, b, b, b}}; };
   std::vector<Row> rows = {
      {"accel", {k(SDLK_UP, MOD_ANY), k(SDLK_w, MOD_ANY), k(SDLK_z, MOD_ANY), k(SDLK_i, MOD_ANY)}},
      {"left", {k(SDLK_LEFT, MOD_ANY), k(SDLK_a, MOD_ANY), k(SDLK_q, MOD_ANY), k(SDLK_j, MOD_ANY)}},
      {"right", {k(SDLK_RIGHT, MOD_ANY), k(SDLK_d, MOD_ANY), k(SDLK_d, MOD_ANY), k(SDLK_l, MOD_ANY)}},
      {"reverse", {k(SDLK_DOWN, MOD_ANY), k(SDLK_s, MOD_ANY), k(SDLK_s, MOD_ANY), k(SDLK_k, MOD_ANY)}},
      {"target_next", {k(SDLK_t, MOD_NONE), k(SDLK_t, MOD_NONE), k(SDLK_t, MOD_NONE), k(SDLK_p, MOD_NONE)}},
      {"target_prev", {k(SDLK_t, MOD_CTRL), k(SDLK_t, MOD_CTRL), k(SDLK_t, MOD_CTRL), k(SDLK_p, MOD_CTRL)}},
      {"target_nearest", {k(SDLK_n, MOD_ANY), none, none, none}},
      same("target_nextHostile", none),
      same("target_prevHostile", none),
      {"target_hostile", {k(SDLK_r, MOD_ANY), k(SDLK_r, MOD_ANY), k(SDLK_r, MOD_ANY), k(SDLK_o, MOD_ANY)}},
      {"target_clear",
       {k(SDLK_BACKSPACE, MOD_ANY), k(SDLK_c, MOD_ANY), k(SDLK_c, MOD_ANY), k(SDLK_BACKSPACE, MOD_ANY)}},
      same("primary", k(SDLK_SPACE, MOD_ANY)),
      {"face", {k(SDLK_a, MOD_ANY), k(SDLK_e, MOD_ANY), k(SDLK_e, MOD_ANY), k(SDLK_u, MOD_ANY)}},
      same("follow", k(SDLK_f, MOD_NONE)),
      same("board", k(SDLK_b, MOD_NONE)),
      {"local_jump", {k(SDLK_e, MOD_ANY), k(SDLK_q, MOD_ANY), k(SDLK_a, MOD_ANY), k(SDLK_h, MOD_ANY)}},
      same("secondary", k(SDLK_LSHIFT, MOD_ANY)),
      same("weapset1", k(SDLK_1, MOD_ANY)),
      same("weapset2", k(SDLK_2, MOD_ANY)),
      same("weapset3", k(SDLK_3, MOD_ANY)),
      same("weapset4", k(SDLK_4, MOD_ANY)),
      same("weapset5", k(SDLK_5, MOD_ANY)),
      same("weapset6", k(SDLK_6, MOD_ANY)),
      same("weapset7", k(SDLK_7, MOD_ANY)),
      same("weapset8", k(SDLK_8, MOD_ANY)),
      same("weapset9", k(SDLK_9, MOD_ANY)),
      same("weapset0", k(SDLK_0, MOD_ANY)),
      same("e_targetNext", none),
      same("e_targetPrev", none),
      same("e_attack", k(SDLK_END, MOD_ANY)),
      same("e_hold", k(SDLK_INSERT, MOD_ANY)),
      same("e_return", k(SDLK_DELETE, MOD_ANY)),
      same("e_clear", k(SDLK_HOME, MOD_ANY)),
      {"autonav", {k(SDLK_j, MOD_CTRL), k(SDLK_j, MOD_CTRL), k(SDLK_j, MOD_CTRL), k(SDLK_n, MOD_CTRL)}},
      {"target_planet", {k(SDLK_p, MOD_NONE), k(SDLK_p, MOD_NONE), k(SDLK_p, MOD_NONE), k(SDLK_s, MOD_NONE)}},
      {"land", {k(SDLK_l, MOD_NONE), k(SDLK_l, MOD_NONE), k(SDLK_l, MOD_NONE), k(SDLK_d, MOD_NONE)}},
      {"thyperspace", {k(SDLK_h, MOD_NONE), k(SDLK_h, MOD_NONE), k(SDLK_h, MOD_NONE), k(SDLK_w, MOD_NONE)}},
      same("starmap", k(SDLK_m, MOD_NONE)),
      {"jump", {k(SDLK_j, MOD_NONE), k(SDLK_j, MOD_NONE), k(SDLK_j, MOD_NONE), k(SDLK_n, MOD_NONE)}},
      same("overlay", k(SDLK_TAB, MOD_ANY)),
      same("mousefly", k(SDLK_x, MOD_CTRL)),
      same("autobrake", k(SDLK_b, MOD_CTRL)),
      same("log_up", k(SDLK_PAGEUP, MOD_NONE)),
      same("log_down", k(SDLK_PAGEDOWN, MOD_NONE)),
      same("hail", k(SDLK_y, MOD_NONE)),
      same("autohail", k(SDLK_y, MOD_CTRL)),
      same("mapzoomin", k(SDLK_KP_PLUS, MOD_ANY)),
      same("mapzoomout", k(SDLK_KP_MINUS, MOD_ANY)),
      same("screenshot", k(SDLK_KP_MULTIPLY, MOD_ANY)),
      same("togglefullscreen", k(SDLK_F11, MOD_ANY)),
      same("pause", k(SDLK_PAUSE, MOD_ANY)),
      same("speed", k(SDLK_BACKQUOTE, MOD_ANY)),
      same("menu", k(SDLK_ESCAPE, MOD_ANY)),
      {"info", {k(SDLK_i, MOD_NONE), k(SDLK_i, MOD_NONE), k(SDLK_i, MOD_NONE), k(SDLK_c, MOD_NONE)}},
      same("console", k(SDLK_F2, MOD_ANY)),
      same("switchtab1", k(SDLK_1, MOD_ALT)),
      same("switchtab2", k(SDLK_2, MOD_ALT)),
      same("switchtab3", k(SDLK_3, MOD_ALT)),
      same("switchtab4", k(SDLK_4, MOD_ALT)),
      same("switchtab5", k(SDLK_5, MOD_ALT)),
      same("switchtab6", k(SDLK_6, MOD_ALT)),
      same("switchtab7", k(SDLK_7, MOD_ALT)),
      same("switchtab8", k(SDLK_8, MOD_ALT)),
      same("switchtab9", k(SDLK_9, MOD_ALT)),
      same("switchtab0", k(SDLK_0, MOD_ALT)),
      same("paste", k(SDLK_v, MOD_CTRL)),
   };
   // The row count must match the 66 commands, or the index loop below would run past the rows or
   // skip commands.
   ASSERT_EQ(rows.size(), 66u);
   for (int layout = 0; layout < 4; layout++) {
      input_setDefault(layout);
      for (int i = 0; i < 66; i++) {
         const B& want = rows[i].b[layout];
         // The i-th row must be the i-th command. ASSERT stops at the first mismatch, since every
         // later row would be shifted too.
         ASSERT_STREQ(input_keybinds[i].name, rows[i].name);
         EXPECT_EQ(bind(rows[i].name), std::to_string(want.type) + ":" + std::to_string(want.key) + ":" +
                                          std::to_string(want.mod))
            << "layout " << layout << " " << rows[i].name;
      }
   }
}

TEST_F(Input, MasksEnableFlagsAndOverlaps) {
   input_setDefault(1);
   // A modifier value with no name of its own reads as "unknown", as with Shift and Alt together
   // in the display test.
   EXPECT_STREQ(input_modToText(3), "unknown");
   EXPECT_STREQ(input_modToText(0xffff), "Any");
   // Left and right keys fold into one flag each, and Caps Lock and Num Lock add none.
   EXPECT_EQ(input_translateMod((SDL_Keymod)(KMOD_RSHIFT | KMOD_LCTRL | KMOD_CAPS | KMOD_NUM)), MOD_SHIFT | MOD_CTRL);
   // Right Alt, left GUI and Mode together give exactly Alt and Meta.
   EXPECT_EQ(input_translateMod((SDL_Keymod)(KMOD_RALT | KMOD_LGUI | KMOD_MODE)), MOD_ALT | MOD_META);

   // The weapon set (any modifier) comes before the tab in table order.
   EXPECT_STREQ(input_keyAlreadyBound(KEYBIND_KEYBOARD, SDLK_1, MOD_ALT), "weapset1");
   // Ctrl+B matches "autobrake" exactly. With "any", the first match in table order is "board" (no
   // modifier), and Shift matches neither.
   EXPECT_STREQ(input_keyAlreadyBound(KEYBIND_KEYBOARD, SDLK_b, MOD_CTRL), "autobrake");
   EXPECT_STREQ(input_keyAlreadyBound(KEYBIND_KEYBOARD, SDLK_b, MOD_ANY), "board");
   EXPECT_EQ(input_keyAlreadyBound(KEYBIND_KEYBOARD, SDLK_b, MOD_SHIFT), nullptr);
   // Joystick bindings match whatever modifier is asked for, but the axis direction must match:
   // the positive axis 1 finds nothing.
   input_setKeybind("left", KEYBIND_JAXISNEG, 1, MOD_CTRL);
   EXPECT_STREQ(input_keyAlreadyBound(KEYBIND_JAXISNEG, 1, MOD_NONE), "left");
   EXPECT_EQ(input_keyAlreadyBound(KEYBIND_JAXISPOS, 1, MOD_ANY), nullptr);

   // A script's disabling outlives a layout change; unknown names are silent.
   ::testing::internal::CaptureStderr();
   // Neither the known name nor the unknown one writes to stderr.
   input_toggleEnable("hail", 0);
   input_toggleEnable("no_such_command", 0);
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
   input_setDefault(2);
   // Index 44 is "hail" in table order, and it stays disabled across the change to layout 2.
   EXPECT_EQ(input_keybinds[44].disabled, 1);
   input_toggleEnable("hail", 1);
   EXPECT_EQ(input_keybinds[44].disabled, 0);
   // input_disableAll and input_enableAll set the flag on every one of the 66 entries.
   input_disableAll();
   for (int i = 0; i < input_numbinds; i++)
      ASSERT_EQ(input_keybinds[i].disabled, 1);
   input_enableAll();
   for (int i = 0; i < input_numbinds; i++)
      ASSERT_EQ(input_keybinds[i].disabled, 0);

   ::testing::internal::CaptureStderr();
   // An unknown key name converts to 0 and writes a message; a known one such as "Space" gives
   // SDL's keycode.
   EXPECT_EQ(input_keyConv("NoSuchKeyName"), 0);
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Keyname 'NoSuchKeyName' doesn't match any key."),
             std::string::npos);
   EXPECT_EQ(input_keyConv("Space"), SDLK_SPACE);
}

/*
 * Dispatch: events handed to input_handle, seen through the "input" hook.
 */

uint32_t fake_now = 0;
// Put in place of velk_ticks while a Dispatch test runs, so repeat timing follows fake_now instead
// of the real clock.
uint32_t fakeTicks(void) {
   return fake_now;
}

// Runs on layout 1 (WASD), with the engine clock, the repeat settings and the hook recording set
// up, and puts the clock and repeat settings back in TearDown.
class Dispatch : public Input {
protected:
   uint32_t (*kept_ticks)(void) = nullptr;
   int kept_delay = 0, kept_freq = 0;
   void SetUp() override {
      Input::SetUp();
      input_setDefault(1);
      // Each value is saved before it is changed and restored in TearDown, so later tests see the
      // configuration they had.
      kept_ticks = velk_ticks;
      velk_ticks = fakeTicks;
      fake_now = 1000;
      kept_delay = conf.repeat_delay;
      kept_freq = conf.repeat_freq;
      // A 500 ms delay before the first repeat, then one every 30 ms, which gives the expected
      // 500, 530 and 560 ms.
      conf.repeat_delay = 500;
      conf.repeat_freq = 30;
      // With no ship, flight commands are refused, but the hook still reports them.
      player.p = nullptr;
      hook_runs.clear();
      // While this is set, hook runs are stored in hook_runs, and seen() reads them from there.
      hook_recording = 1;
   }
   void TearDown() override {
      hook_recording = 0;
      hook_runs.clear();
      velk_ticks = kept_ticks;
      conf.repeat_delay = kept_delay;
      conf.repeat_freq = kept_freq;
      key(SDLK_F2, 0); // a release: no repeat stays armed for the next test
      Input::TearDown();
   }
   // Builds one SDL key event and passes it to input_handle. os_repeat fills the repeat byte SDL
   // sets on the system's own auto-repeats.
   static void key(SDL_Keycode k, int down, uint16_t mod = KMOD_NONE, int os_repeat = 0) {
      SDL_Event ev{};
      ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      ev.key.repeat = (Uint8)os_repeat;
      ev.key.keysym.sym = k;
      ev.key.keysym.mod = mod;
      input_handle(&ev);
   }
   // The "input" hook runs since the last call, as "name+" (press) or "name-".
   static std::vector<std::string> seen(void) {
      // Keeps only "input" hook runs with two parameters, using the command name and the
      // press/release flag, then clears the list so the next call sees only new runs.
      std::vector<std::string> out;
      for (const HookRun& r : hook_runs)
         if (r.stack == "input" && r.params.size() == 2)
            out.push_back(r.strs[0] + (r.params[1].u.b ? "+" : "-"));
      hook_runs.clear();
      return out;
   }
   using V = std::vector<std::string>;
};

// The cases run in sequence on one shared state, and seen() clears the hook runs after each key.
TEST_F(Dispatch, MatchingTable) {
   struct Case {
      SDL_Keycode key;
      uint16_t mod;
      int down;
      int os_repeat;
      V want;
   } cases[] = {
      {SDLK_1, KMOD_LALT, 1, 0, {"weapset1+", "switchtab1+"}},
      {SDLK_1, KMOD_LALT, 0, 0, {"weapset1-", "switchtab1-"}},
      {SDLK_1, KMOD_NONE, 1, 0, {"weapset1+"}},
      {SDLK_b, KMOD_LSHIFT, 1, 0, {}},                 // neither "board" (none) nor "autobrake" (Ctrl)
      {SDLK_b, KMOD_NONE, 1, 0, {"board+"}},
      {SDLK_b, KMOD_CAPS, 1, 0, {"board+"}},           // Caps Lock is no modifier
      {SDLK_b, KMOD_RCTRL | KMOD_NUM, 1, 0, {"autobrake+"}},
      {SDLK_b, KMOD_LSHIFT, 0, 0, {"board-", "autobrake-"}}, // releases reach every command on the key
      {SDLK_w, KMOD_NONE, 1, 1, {}},                   // the system's own repeats
      {SDLK_w, KMOD_NONE, 0, 1, {}},
      {SDLK_y, KMOD_LCTRL | KMOD_LSHIFT, 1, 0, {}},
   };
   for (const Case& c : cases) {
      key(c.key, c.down, c.mod, c.os_repeat);
      EXPECT_EQ(seen(), c.want) << SDL_GetKeyName(c.key) << " mod " << c.mod << " down " << c.down;
   }

   // A disabled command gets its releases only.
   input_toggleEnable("board", 0);
   key(SDLK_b, 1);
   EXPECT_EQ(seen(), V{});
   key(SDLK_b, 0);
   EXPECT_EQ(seen(), (V{"board-", "autobrake-"}));
}

// The repeat sends again the last command the key fired, so Alt+1 repeats only "switchtab1".
TEST_F(Dispatch, RepeatOnTheEngineClock) {
   // Alt+1 repeats the last command it fired: the tab switch.
   key(SDLK_1, 1, KMOD_LALT);
   // Clears the hook runs from the press, so only the repeat is counted.
   seen();
   fake_now += 500;
   input_update(0.5);
   EXPECT_EQ(seen(), V{"switchtab1+"});
   key(SDLK_1, 0, KMOD_LALT);
   seen();

   // A held key: repeats at 500, 530 and 560 ms, at most one per frame.
   uint32_t t0 = fake_now;
   // The first repeat comes after the 500 ms delay and the next every 30 ms: 500, 530 and 560. At
   // 570 the next one, at 590, isn't due yet.
   key(SDLK_w, 1);
   EXPECT_EQ(seen(), V{"accel+"});
   std::vector<uint32_t> at;
   // 10 ms frames are finer than the 30 ms period, so each due repeat shows up in its own frame.
   for (uint32_t ms = 10; ms <= 570; ms += 10) {
      fake_now = t0 + ms;
      input_update(0.01);
      if (!seen().empty())
         at.push_back(ms);
   }
   EXPECT_EQ(at, (std::vector<uint32_t>{500, 530, 560}));

   // Several due repeats after a long frame still send one.
   fake_now = t0 + 2000;
   // Many repeats are overdue at 2000 ms, but a single update sends only one.
   input_update(1.4);
   EXPECT_EQ(seen().size(), 1u);

   // Another key's release stops it.
   key(SDLK_d, 0);
   seen();
   fake_now += 5000;
   input_update(5.);
   EXPECT_EQ(seen(), V{});

   // No repeat at all with a delay of 0.
   conf.repeat_delay = 0;
   key(SDLK_w, 1);
   seen();
   for (int i = 0; i < 100; i++) {
      fake_now += 10;
      input_update(0.01);
   }
   EXPECT_EQ(seen(), V{});
   key(SDLK_w, 0);
}

// Commands that need no ship: the "input" hook sees refused ones as well.
TEST_F(Dispatch, SpeedCyclesAndRefusedCommandsReachTheHook) {
   // Each press of the backquote key moves the speed through 1, 2 and 4 and back to 1.
   player.speed = 1.;
   std::vector<double> speeds;
   for (int i = 0; i < 3; i++) {
      key(SDLK_BACKQUOTE, 1);
      key(SDLK_BACKQUOTE, 0);
      speeds.push_back(player.speed);
   }
   EXPECT_EQ(speeds, (std::vector<double>{2., 4., 1.}));
   // While this flag is set, the speed key leaves the speed at 1.
   player_setFlag(PF_CINEMATICS_NO_SPEEDUP);
   key(SDLK_BACKQUOTE, 1);
   EXPECT_EQ(player.speed, 1.);
   player_rmFlag(PF_CINEMATICS_NO_SPEEDUP);
   seen();

   // Without a ship every flight command is refused, and still reported.
   key(SDLK_INSERT, 1);
   key(SDLK_f, 1);
   key(SDLK_f, 0);
   EXPECT_EQ(seen(), (V{"e_hold+", "follow+", "follow-"}));
   player.speed = 0.;
}

// While a field takes text, the clipboard is asked for the paste binding only,
// never for a key typed into the field.
TEST_F(Dispatch, OnlyThePasteKeyAsksTheClipboard) {
   const Uint8 text_before = SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
   const struct {
      SDL_Keycode key;
      uint16_t mod;
      int down;
      int asks;
   } cases[] = {
      {SDLK_a, KMOD_NONE, 1, 0},     {SDLK_v, KMOD_NONE, 1, 0}, {SDLK_v, KMOD_LSHIFT, 1, 0},
      {SDLK_c, KMOD_LCTRL, 1, 0},    {SDLK_RETURN, KMOD_NONE, 1, 0}, {SDLK_v, KMOD_LCTRL, 0, 0},
      {SDLK_v, KMOD_LCTRL, 1, 1},    {SDLK_v, KMOD_RCTRL, 1, 1},
   };
   // Every press is followed by its release. Only a press of Ctrl+V, with either Ctrl, asks the
   // clipboard, and only once: plain V, Shift+V, Ctrl+C, Return and a lone release ask nothing.
   for (const auto& c : cases) {
      clipboard_asked = 0;
      key(c.key, c.down, c.mod);
      key(c.key, 0, c.mod);
      EXPECT_EQ(clipboard_asked, c.asks) << SDL_GetKeyName(c.key) << " mod " << c.mod << " down " << c.down;
   }
   // Nor without a field taking text.
   SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
   clipboard_asked = 0;
   key(SDLK_v, 1, KMOD_LCTRL);
   key(SDLK_v, 0, KMOD_LCTRL);
   EXPECT_EQ(clipboard_asked, 0);
   SDL_EventState(SDL_TEXTINPUT, text_before);
   // Clears the hook runs these keys left behind.
   seen();
}

} // namespace
