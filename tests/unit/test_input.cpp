// The key-binding table: the command table and the four layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input.hpp"

namespace {

class Input : public ::testing::Test {
protected:
   void SetUp() override { input_init(); }
   void TearDown() override { input_exit(); }
   static std::string bind(const char* name) {
      KeybindType t;
      unsigned int mod;
      int key = input_getKeybind(name, &t, &mod);
      return std::to_string(t) + ":" + std::to_string(key) + ":" + std::to_string(mod);
   }
   static std::string kb(SDL_Keycode key, unsigned int mod) {
      return "1:" + std::to_string(key) + ":" + std::to_string(mod);
   }
};

TEST_F(Input, CommandTable) {
   EXPECT_EQ(input_numbinds, 66);
   EXPECT_STREQ(keybind_info[0].name, "accel");
   EXPECT_STREQ(keybind_info[26].name, "weapset0");
   EXPECT_STREQ(keybind_info[64].name, "switchtab0");
   EXPECT_STREQ(keybind_info[65].name, "paste");
   EXPECT_EQ(keybind_info[66].name, nullptr);
   EXPECT_EQ(input_paste, &input_keybinds[65]);
   for (int i = 0; i < input_numbinds; i++)
      EXPECT_EQ(input_keybinds[i].name, keybind_info[i].name);
   EXPECT_STREQ(input_getKeybindDescription("weapset0"), "Activates weapon set 0.");
}

TEST_F(Input, Layouts) {
   struct Case {
      int layout;
      const char* name;
      std::string binding;
   };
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
   for (const Case& c : cases) {
      input_setDefault(c.layout);
      EXPECT_EQ(bind(c.name), c.binding) << c.layout << " " << c.name;
   }
}

TEST_F(Input, SettersAndUnknownNames) {
   input_setDefault(1);
   input_keybinds[0].disabled = 1;
   input_setDefault(1);
   EXPECT_EQ(input_keybinds[0].disabled, 1); // layouts leave disabled flags alone

   input_setKeybind("left", KEYBIND_JAXISNEG, 0, MOD_CTRL);
   EXPECT_EQ(bind("left"), "3:0:65535");
   unsigned int mod = 0;
   EXPECT_EQ(input_getKeybind("hail", nullptr, &mod), SDLK_y);
   EXPECT_EQ(mod, MOD_NONE);

   ::testing::internal::CaptureStderr();
   EXPECT_EQ(input_getKeybind("Accel", nullptr, &mod), -1);
   input_setKeybind("nope", KEYBIND_KEYBOARD, SDLK_a, MOD_NONE);
   EXPECT_EQ(input_getKeybindDescription("nope"), nullptr);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Unable to get keybinding 'Accel', that command doesn't exist"), std::string::npos);
   EXPECT_NE(err.find("Unable to set keybinding 'nope', that command doesn't exist"), std::string::npos);
   EXPECT_NE(err.find("Unable to get keybinding description 'nope', that command doesn't exist"), std::string::npos);
}

// The player-facing text of a binding, as hail messages show it.
TEST_F(Input, KeybindDisplay) {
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
   char buf[128];
   for (const Case& c : cases) {
      input_setKeybind("autohail", c.type, c.key, c.mod);
      input_getKeybindDisplay("autohail", buf, sizeof(buf));
      EXPECT_EQ(std::string(buf), c.text) << c.text;
   }

   // A cut never leaves half of a no-break space behind.
   input_setKeybind("autohail", KEYBIND_KEYBOARD, SDLK_a, MOD_CTRL);
   input_getKeybindDisplay("autohail", buf, 6); // room for "Ctrl" and one byte more
   EXPECT_STREQ(buf, "Ctrl");

   ::testing::internal::CaptureStderr();
   input_getKeybindDisplay("nope", buf, sizeof(buf));
   ::testing::internal::GetCapturedStderr();
   EXPECT_STREQ(buf, "Not bound");
}

} // namespace
