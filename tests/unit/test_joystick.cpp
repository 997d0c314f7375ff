// Joysticks: opening the configured one (by name or index, with the fallbacks)
// on SDL's virtual joysticks, and its axes, buttons and hats turned into
// command presses and releases.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "conf.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "joystick.hpp"
#include "player.hpp"

namespace {

using V = std::vector<std::string>;

class Joystick : public ::testing::Test {
protected:
   int virt = -1;
   void SetUp() override {
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
      input_init();
      input_setDefault(1);
      player.p = nullptr;
      conf.joystick_index = -1;
      conf.joystick_name.clear();
      hook_runs.clear();
      hook_recording = 1;
   }
   void TearDown() override {
      hook_recording = 0;
      hook_runs.clear();
      joystick_exit();
      if (virt >= 0)
         SDL_JoystickDetachVirtual(virt);
      input_exit();
      conf.joystick_index = -1;
      conf.joystick_name.clear();
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
   }
   void attach(const char* name) {
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = 2;
      desc.nbuttons = 4;
      desc.nhats = 1;
      desc.name = name;
      virt = SDL_JoystickAttachVirtualEx(&desc);
      ASSERT_GE(virt, 0) << SDL_GetError();
   }
   // The commands the events reached since the last call, as "name+" or "name-".
   static V seen(void) {
      V out;
      for (const HookRun& r : hook_runs)
         if (r.stack == "input" && r.params.size() == 2)
            out.push_back(r.strs[0] + (r.params[1].u.b ? "+" : "-"));
      hook_runs.clear();
      return out;
   }
   // Hands every queued joystick event to the router.
   static void pump(void) {
      SDL_JoystickUpdate();
      SDL_Event ev;
      while (SDL_PollEvent(&ev))
         input_handle(&ev);
   }
};

TEST_F(Joystick, AxesButtonsAndHats) {
   input_setKeybind("accel", KEYBIND_JAXISPOS, 1, MOD_NONE);
   input_setKeybind("reverse", KEYBIND_JAXISNEG, 1, MOD_NONE);
   input_setKeybind("left", KEYBIND_JHAT_LEFT, 0, MOD_NONE);
   input_setKeybind("right", KEYBIND_JHAT_RIGHT, 0, MOD_NONE);
   input_setKeybind("face", KEYBIND_JHAT_UP, 0, MOD_NONE);
   input_setKeybind("primary", KEYBIND_JBUTTON, 3, MOD_NONE);
   auto axis = [](int a, int v) {
      SDL_Event ev{};
      ev.type = SDL_JOYAXISMOTION;
      ev.jaxis.axis = (Uint8)a;
      ev.jaxis.value = (Sint16)v;
      input_handle(&ev);
   };
   auto hat = [](int h, int v) {
      SDL_Event ev{};
      ev.type = SDL_JOYHATMOTION;
      ev.jhat.hat = (Uint8)h;
      ev.jhat.value = (Uint8)v;
      input_handle(&ev);
   };
   auto button = [](int b, int down) {
      SDL_Event ev{};
      ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      ev.jbutton.button = (Uint8)b;
      input_handle(&ev);
   };

   axis(1, 16000);
   EXPECT_EQ(seen(), V{"accel+"});
   axis(1, -16000); // straight to the other side: no release on the way
   EXPECT_EQ(seen(), V{"reverse+"});
   axis(0, 0);
   EXPECT_EQ(seen(), V{});
   axis(1, 0);
   EXPECT_EQ(seen(), (V{"accel-", "reverse-"}));

   // Axis deflection steers: the turn follows the axis.
   input_setKeybind("left", KEYBIND_JAXISNEG, 0, MOD_NONE);
   axis(0, -32767);
   EXPECT_DOUBLE_EQ(player_left, 1.);
   axis(0, -16384);
   EXPECT_NEAR(player_left, 0.5, 1e-4);
   axis(0, 0);
   EXPECT_EQ(player_left, 0.);
   seen();
   input_setKeybind("left", KEYBIND_JHAT_LEFT, 0, MOD_NONE);

   // A hat event releases every direction not held.
   hat(0, SDL_HAT_LEFT);
   EXPECT_EQ(seen(), (V{"left+", "right-", "face-"}));
   hat(0, SDL_HAT_LEFTUP);
   EXPECT_EQ(seen(), (V{"left+", "right-", "face+"}));
   hat(0, SDL_HAT_CENTERED);
   EXPECT_EQ(seen(), (V{"left-", "right-", "face-"}));

   // Disabled bindings get releases only.
   button(3, 1);
   EXPECT_EQ(seen(), V{"primary+"});
   input_toggleEnable("primary", 0);
   input_toggleEnable("accel", 0);
   button(3, 1);
   axis(1, 9000);
   EXPECT_EQ(seen(), V{});
   button(3, 0);
   axis(1, 0);
   EXPECT_EQ(seen(), (V{"primary-", "accel-", "reverse-"}));
}

TEST_F(Joystick, UnknownNameFallsBackToJoystickZero) {
   attach("Velk Test Pad");
   conf.joystick_name = "No Such Pad";
   input_setKeybind("accel", KEYBIND_JAXISPOS, 0, MOD_NONE);
   ::testing::internal::CaptureStderr();
   joystick_init();
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Joystick 'No Such Pad' not found, using default joystick 'Velk Test Pad'"), std::string::npos)
      << err;
   ASSERT_NE(joystick, nullptr);
   EXPECT_EQ(SDL_EventState(SDL_JOYAXISMOTION, SDL_QUERY), SDL_ENABLE);
   EXPECT_EQ(input_getKeybind("accel", nullptr, nullptr), 0); // the configured bindings stay

   // The device's own events, through SDL's queue (after those of its opening).
   // (SDL reports an axis's first value before its first change.)
   pump();
   seen();
   SDL_JoystickSetVirtualAxis(joystick, 0, 20000);
   pump();
   V got = seen();
   ASSERT_FALSE(got.empty());
   EXPECT_EQ(got.back(), "accel+");
   SDL_JoystickSetVirtualAxis(joystick, 0, 0);
   pump();
   EXPECT_EQ(seen(), V{"accel-"});

   // By name: a part of it is enough.
   joystick_exit();
   conf.joystick_name = "Test Pad";
   ::testing::internal::CaptureStderr();
   joystick_init();
   err = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(err.find("not found"), std::string::npos) << err;
   EXPECT_NE(joystick, nullptr);
}

TEST_F(Joystick, NoJoystickGivesTheWasdLayoutBack) {
   input_setDefault(0);
   conf.joystick_name = "No Such Pad";
   ::testing::internal::CaptureStderr();
   joystick_init();
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(joystick, nullptr);
   EXPECT_NE(err.find("Joystick of index number 0 does not exist, switching to default 0"), std::string::npos)
      << err;
   EXPECT_NE(err.find("Failure to open any joystick, falling back to default keybinds"), std::string::npos);
   EXPECT_EQ(input_getKeybind("accel", nullptr, nullptr), SDLK_w);

   // Nothing asked for: nothing happens.
   input_setDefault(0);
   conf.joystick_name.clear();
   conf.joystick_index = -1;
   joystick_init();
   EXPECT_EQ(input_getKeybind("accel", nullptr, nullptr), SDLK_UP);
}

} // namespace
