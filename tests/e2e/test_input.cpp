// The keyboard in a running new game on dat/: SDL key events pushed into the
// real queue steer, fire and pause the player's ship, open the Lua console and
// run a typed line in it; the pause rules with windows, the double-tap
// afterburner and the commands that answer with a message or stay silent. The
// console's frame is kept as input_console.png in the test's working directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include "array.hpp"
#include "conf.hpp"
#include "console.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "menu.hpp"
#include "messages.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "tk/widget/input.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Frames stepped without drawing: these tests read state, not pixels.
void frames(int n) {
   for (int i = 0; i < n; i++)
      harness_step(16);
}

void tap(SDL_Keycode k, uint16_t mod = 0) {
   harness_pushKey(k, 1, mod);
   harness_pushKey(k, 0, mod);
   frames(1);
}

int playerWeapons(void) {
   int n = 0;
   for (Weapon** layer : {wbackLayer, wfrontLayer})
      for (int i = 0; i < array_size(layer); i++)
         n += (layer[i]->parent == PLAYER_ID);
   return n;
}

int countLines(const char* text) {
   int n = 0;
   for (int i = 0; i < cli_lineCount(); i++)
      n += (strstr(cli_line(i), text) != nullptr);
   return n;
}

class InputGame : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      input_setDefault(1);
      harness_newGame("Keys");
      frames(3);
   }
   void SetUp() override {
      ASSERT_NE(player.p, nullptr);
      ASSERT_EQ(toolkit_open, 0);
      ASSERT_EQ(paused, 0);
   }
};

TEST_F(InputGame, KeysFlyAndFireTheShip) {
   Pilot* p = player.p;
   vec2 pos0 = p->solid.pos;
   double dir0 = p->solid.dir;

   harness_pushKey(SDLK_w, 1);
   frames(60);
   EXPECT_TRUE(player_isFlag(PF_ACCEL));
   EXPECT_GT(std::hypot(p->solid.pos.x - pos0.x, p->solid.pos.y - pos0.y), 1.);
   harness_pushKey(SDLK_w, 0);
   frames(1);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));
   EXPECT_EQ(player_acc, 0.);

   harness_pushKey(SDLK_a, 1);
   frames(20);
   EXPECT_GT(std::fabs(std::remainder(p->solid.dir - dir0, 2. * M_PI)), 0.05);
   harness_pushKey(SDLK_a, 0);
   frames(1);
   EXPECT_FALSE(player_isFlag(PF_TURN_LEFT));

   // OS repeats of a key carry the repeat flag and do nothing.
   SDL_Event rep{};
   rep.type = SDL_KEYDOWN;
   rep.key.repeat = 1;
   rep.key.keysym.sym = SDLK_w;
   SDL_PushEvent(&rep);
   frames(1);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));

   // The player's sets fire only at a target in range; there is none here.
   PilotWeaponSet* ws = &p->weapon_sets[p->active_set];
   int inrange = ws->inrange;
   ws->inrange = 0;
   int before = playerWeapons();
   harness_pushKey(SDLK_SPACE, 1);
   frames(30);
   EXPECT_TRUE(player_isFlag(PF_FIRE_PRIMARY));
   EXPECT_GT(playerWeapons(), before);
   harness_pushKey(SDLK_SPACE, 0);
   frames(2);
   EXPECT_FALSE(player_isFlag(PF_FIRE_PRIMARY));
   EXPECT_FALSE(player_isFlag(PF_PRIMARY_FIRING));
   ws->inrange = inrange;
}

TEST_F(InputGame, PauseKeyAndWindows) {
   // The key pauses the game and resumes it.
   tap(SDLK_PAUSE);
   EXPECT_EQ(paused, 1);
   EXPECT_EQ(player_paused, 1);
   vec2 pos = player.p->solid.pos;
   harness_pushKey(SDLK_w, 1);
   frames(10);
   EXPECT_EQ(player.p->solid.pos.x, pos.x);
   EXPECT_EQ(player.p->solid.pos.y, pos.y);
   harness_pushKey(SDLK_w, 0);
   tap(SDLK_PAUSE);
   EXPECT_EQ(paused, 0);

   // The player's pause survives a window opened and closed; the next press resumes.
   tap(SDLK_PAUSE);
   unsigned int wid = window_create("wdwInputTest", "Test", -1, -1, 200, 100);
   frames(1);
   tap(SDLK_PAUSE); // refused while a window is open
   EXPECT_EQ(paused, 1);
   window_destroy(wid);
   frames(3);
   EXPECT_EQ(toolkit_open, 0);
   EXPECT_EQ(paused, 1);
   tap(SDLK_PAUSE);
   EXPECT_EQ(paused, 0);

   // A window's pause ends with the window; the key resumes any pause.
   wid = window_create("wdwInputTest", "Test", -1, -1, 200, 100);
   frames(1);
   EXPECT_EQ(paused, 1);
   EXPECT_EQ(player_paused, 0);
   window_destroy(wid);
   frames(3);
   EXPECT_EQ(paused, 0);
   pause_game();
   tap(SDLK_PAUSE);
   EXPECT_EQ(paused, 0);

   // Held thrust and fire end when a window opens: the ship coasts at the
   // speed it had, the cursor shows, and the game resumes when it closes.
   harness_pushKey(SDLK_w, 1);
   harness_pushKey(SDLK_SPACE, 1);
   frames(20);
   ASSERT_TRUE(player_isFlag(PF_ACCEL));
   ASSERT_TRUE(player_isFlag(PF_FIRE_PRIMARY));
   wid = window_create("wdwInputTest", "Test", -1, -1, 200, 100);
   frames(1);
   EXPECT_EQ(paused, 1);
   EXPECT_FALSE(player_isFlag(PF_ACCEL));
   EXPECT_FALSE(player_isFlag(PF_FIRE_PRIMARY));
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
   window_destroy(wid);
   harness_pushKey(SDLK_w, 0);
   harness_pushKey(SDLK_SPACE, 0);
   frames(1);
   EXPECT_EQ(paused, 0);
   frames(10);
   EXPECT_GT(std::hypot(player.p->solid.vel.x, player.p->solid.vel.y), 0.);
   EXPECT_EQ(player.p->solid.thrust, 0.);
}

TEST_F(InputGame, DoubleTapLightsTheAfterburner) {
   const Outfit* ab = outfit_get("Kindle Afterburner");
   ASSERT_NE(ab, nullptr);
   Pilot* p = player.p;
   PilotOutfitSlot* slot = nullptr;
   for (int i = 0; i < array_size(p->outfit_utility) && slot == nullptr; i++)
      if (p->outfit_utility[i].outfit == nullptr)
         slot = &p->outfit_utility[i];
   ASSERT_NE(slot, nullptr);
   ASSERT_EQ(pilot_addOutfitRaw(p, ab, slot), 0);
   pilot_calcStats(p);
   ASSERT_EQ(p->afterburner, slot);
   int kept = conf.doubletap_afterburn;
   conf.doubletap_afterburn = 1;

   struct Case {
      uint32_t gap;
      bool lit;
   } cases[] = {{250, true}, {251, false}};
   for (const Case& c : cases) {
      // Events are handled at the start of a frame, after its clock step.
      harness_advance(1000);
      uint32_t first = harness_now() + 16;
      harness_pushKey(SDLK_w, 1);
      harness_pushKey(SDLK_w, 0);
      frames(1);
      harness_advance(first + c.gap - 16 - harness_now());
      harness_pushKey(SDLK_w, 1);
      harness_step(16);
      EXPECT_EQ(slot->state == PILOT_OUTFIT_ON, c.lit) << c.gap;
      harness_pushKey(SDLK_w, 0);
      frames(1);
      EXPECT_NE(slot->state, PILOT_OUTFIT_ON); // the release puts it out
   }
   conf.doubletap_afterburn = 0;
   harness_advance(1000);
   tap(SDLK_w);
   harness_pushKey(SDLK_w, 1);
   frames(1);
   EXPECT_NE(slot->state, PILOT_OUTFIT_ON);
   harness_pushKey(SDLK_w, 0);
   frames(1);
   conf.doubletap_afterburn = kept;
   pilot_rmOutfitRaw(p, slot);
   pilot_calcStats(p);
}

TEST_F(InputGame, CommandsThatAnswerOrStaySilent) {
   hook_runs.clear();
   hook_recording = 1;
   std::vector<std::string> lines = test_messageLines();

   // No escorts: the order says nothing, but the hook sees it.
   tap(SDLK_INSERT);
   EXPECT_EQ(test_messageLines(), lines);
   int seen = 0;
   for (const HookRun& r : hook_runs)
      seen += (r.stack == "input" && r.strs[0] == "e_hold");
   EXPECT_EQ(seen, 2); // press and release
   hook_recording = 0;
   hook_runs.clear();

   // Nobody to follow.
   tap(SDLK_f);
   ASSERT_FALSE(test_messageLines().empty());
   EXPECT_EQ(test_messageLines().back(), "#rNo targets available to follow.");

   // The escape jump: exactly one jump's fuel is enough, less is not.
   Pilot* p = player.p;
   double fuel = p->fuel;
   ASSERT_GT(p->fuel_consumption, 0.);
   p->fuel = p->fuel_consumption - 1.;
   harness_pushKey(SDLK_q, 1);
   harness_pushKey(SDLK_q, 0);
   SDL_Event ev; // handled here, outside a frame: no game step meanwhile
   while (SDL_PollEvent(&ev))
      input_handle(&ev);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_LOCALJUMP));
   EXPECT_EQ(test_messageLines().back(), "#rNot enough fuel to perform escape jump.");
   p->fuel = p->fuel_consumption;
   harness_pushKey(SDLK_q, 1);
   harness_pushKey(SDLK_q, 0);
   while (SDL_PollEvent(&ev))
      input_handle(&ev);
   EXPECT_TRUE(pilot_isFlag(p, PILOT_LOCALJUMP));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_HYP_PREP));
   EXPECT_GE(p->ptimer, 3.75);
   EXPECT_LE(p->ptimer, 5.);
   EXPECT_EQ(p->timer[0], -2.);
   // Undone before the hyperspace step carries it out.
   for (PilotFlag f : {PILOT_LOCALJUMP, PILOT_HYP_PREP, PILOT_HYPERSPACE})
      pilot_rmFlag(p, f);
   p->fuel = fuel;
   pilot_calcStats(p);
   frames(2);
}

TEST_F(InputGame, CursorHidesThreeSecondsAfterTheLastHolder) {
   input_mouseShow();
   input_mouseShow();
   input_mouseHide();
   input_update(5.);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE); // one holder left
   input_mouseHide();
   input_update(2.5);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
   input_update(0.5);
   EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// Last: the console stays in the scratch run's buffer.
TEST_F(InputGame, ConsoleOpensOnceRunsALineAndCloses) {
   tap(SDLK_F2);
   ASSERT_TRUE(window_exists("wdwLuaConsole"));
   Window* w = toolkit_getActiveWindow();
   ASSERT_NE(w, nullptr);
   EXPECT_EQ(w->name, "wdwLuaConsole");
   EXPECT_EQ(countLines("Welcome to the Lua console!"), 1);

   // A second press opens no second window and says no second welcome.
   unsigned int wid = w->id;
   tap(SDLK_F2);
   EXPECT_EQ(window_get("wdwLuaConsole"), wid);
   EXPECT_EQ(toolkit_getActiveWindow()->id, wid);
   EXPECT_EQ(countLines("Welcome to the Lua console!"), 1);

   // A paste becomes one text event per character, multi-byte ones whole; the
   // key itself reaches nothing else.
   ASSERT_EQ(SDL_SetClipboardText("x\u00e9\u20ac"), 0);
   tap(SDLK_v, KMOD_LCTRL);
   frames(1);
   EXPECT_STREQ(window_getInput(wid, "inpInput"), "x\u00e9\u20ac");
   tap(SDLK_v); // without Ctrl nothing is pasted
   EXPECT_STREQ(window_getInput(wid, "inpInput"), "x\u00e9\u20ac");
   window_setInput(wid, "inpInput", nullptr);

   ASSERT_TRUE(harness_pushText("print(6*7)"));
   frames(1);
   tap(SDLK_RETURN);
   frames(1);
   ASSERT_GE(cli_lineCount(), 1);
   EXPECT_STREQ(cli_line(cli_lineCount() - 1), "42");
   harness_frame(0);  // drawn for the screenshot
   harness_screenshot("input_console.png");

   tap(SDLK_ESCAPE);
   frames(3);
   EXPECT_FALSE(window_exists("wdwLuaConsole"));
   EXPECT_EQ(toolkit_open, 0);
   EXPECT_EQ(paused, 0);

   // Opened again: no second welcome.
   tap(SDLK_F2);
   EXPECT_TRUE(window_exists("wdwLuaConsole"));
   EXPECT_EQ(countLines("Welcome to the Lua console!"), 1);
   tap(SDLK_ESCAPE);
   frames(3);
}

} // namespace
