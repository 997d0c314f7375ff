// The Lua player module in a running new game on dat/: teleporting by system,
// planet and name in any letter case with the jump's hooks (queued during a
// game step), its refusals, landing in the same and in another system, the
// landing tabs of a real planet, and the console typing a short script that
// pays, gives an outfit and a ship, teleports and shows an overlay message
// (kept as vlua_player_console.png in the test's working directory).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <physfs.h>

#include "array.hpp"
#include "board.hpp"
#include "console.hpp"
#include "harness.hpp"
#include "hook.hpp"
#include "land.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "quiet_systems.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "toolkit.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

void frames(int n) {
   for (int i = 0; i < n; i++)
      harness_frame(16);
}

void tap(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
   frames(1);
}

std::string lua(const std::string& code) {
   std::string res;
   if (!harness_lua("return " + code, &res))
      return "ERROR: " + res;
   return res;
}

// The stacks of the recorded runs of money, travel and landing hooks, in
// order, space-separated (the frame's own stacks, "update" and the like, left out).
std::string hookStacks(void) {
   std::string s;
   for (const HookRun& r : hook_runs)
      for (const char* k : {"pay", "jumpout", "jumpin", "enter", "land", "takeoff"})
         if (r.stack == k)
            s += (s.empty() ? "" : " ") + r.stack;
   return s;
}

class PlayerLuaGame : public QuietSuite {
 protected:
   static void SetUpTestSuite() {
      quietBegin();
      ASSERT_TRUE(harness_newGame("Lua Pilot"));
      frames(3);
   }
   void SetUp() override {
      ASSERT_NE(player.p, nullptr);
      hook_runs.clear();
      hook_recording = 1;
   }
   void TearDown() override {
      hook_recording = 0;
      hook_runs.clear();
   }
   static std::string system(void) { return cur_system != nullptr ? cur_system->name : ""; }
};

TEST_F(PlayerLuaGame, TeleportBySystemPlanetAndNameInAnyCase) {
   const struct {
      const char* code;
      const char* system;
      const char* planet; // the player is placed at it, or none
   } cases[] = {
      {"player.teleport('Kethra')", "Kethra", nullptr},
      {"player.teleport(system.get('Tessaly'))", "Tessaly", nullptr},
      {"player.teleport('kETHRA')", "Kethra", nullptr},
      {"player.teleport('Lumen Hollow')", "Tessaly", "Lumen Hollow"},
      {"player.teleport(planet.get('Ironhold'))", "Kethra", "Ironhold"},
   };
   for (const auto& c : cases) {
      hook_runs.clear();
      ASSERT_EQ(lua(c.code), "") << c.code;
      EXPECT_EQ(system(), c.system) << c.code;
      EXPECT_EQ(hookStacks(), "jumpout jumpin enter") << c.code;
      if (c.planet != nullptr) {
         const Planet* p = planet_get(c.planet);
         ASSERT_NE(p, nullptr);
         EXPECT_EQ(player.p->solid.pos.x, p->pos.x) << c.code;
         EXPECT_EQ(player.p->solid.pos.y, p->pos.y) << c.code;
      }
      frames(2);
   }

   hook_runs.clear();
   const struct {
      const char* code;
      const char* error;
   } bad[] = {
      {"player.teleport('Nowhere')", "'Nowhere' is not a valid teleportation target."},
      {"player.teleport({})", "Invalid parameter for playerL_teleport."},
      {"player.teleport()", "Invalid parameter for playerL_teleport."},
   };
   for (const auto& c : bad)
      EXPECT_NE(lua(c.code).find(c.error), std::string::npos) << c.code;
   EXPECT_EQ(system(), "Kethra");
   EXPECT_EQ(hookStacks(), "");
}

TEST_F(PlayerLuaGame, TeleportRefusedWhileLandedInCommOrBoarding) {
   std::string before = system();
   landed = 1;
   EXPECT_NE(lua("player.teleport('Tessaly')").find("Can not teleport the player while landed!"), std::string::npos);
   landed = 0;
   unsigned int wid = window_create("wdwComm", "Comm", -1, -1, 200, 100);
   EXPECT_NE(lua("player.teleport('Tessaly')").find("Can not teleport the player while the comm is open!"),
             std::string::npos);
   window_destroy(wid);
   frames(2);
   board_boarded = 1;
   EXPECT_NE(lua("player.teleport('Tessaly')").find("Can not teleport the player while they are boarded!"),
             std::string::npos);
   board_boarded = 0;
   EXPECT_EQ(system(), before);
   EXPECT_EQ(hookStacks(), "");
}

TEST_F(PlayerLuaGame, TeleportDuringAGameStepQueuesItsHooks) {
   // Hooks on the stacks, so that each queued run has one to carry out.
   std::vector<unsigned int> hooks;
   for (const char* stack : {"jumpout", "jumpin", "enter"})
      hooks.push_back(hook_new(HOOK_TYPE_FUNC, stack)->id);
   hook_atomic = 1; // as inside update_routine
   ASSERT_EQ(lua("player.teleport('Tessaly')"), "");
   EXPECT_EQ(system(), "Tessaly");
   EXPECT_EQ(hookStacks(), "");
   int queued = 0;
   for (HookQueue_t* q = hook_queue; q != nullptr; q = q->next)
      queued++;
   EXPECT_EQ(queued, 3);
   hook_exclusionEnd(0.);
   EXPECT_EQ(hookStacks(), "jumpout jumpin enter");
   for (unsigned int id : hooks)
      hook_rm(id);
   frames(2);
}

TEST_F(PlayerLuaGame, LandHereAtTheEndOfTheFrameAndElsewhereWithoutHooks) {
   ASSERT_EQ(system(), "Tessaly");
   vec2 pos = player.p->solid.pos;
   ASSERT_EQ(lua("player.land('Lumen Hollow')"), "");
   EXPECT_FALSE(landed);
   frames(1);
   EXPECT_TRUE(landed);
   ASSERT_NE(land_planet, nullptr);
   EXPECT_EQ(land_planet->name, "Lumen Hollow");
   EXPECT_EQ(player.p->solid.pos.x, pos.x);
   EXPECT_EQ(player.p->solid.pos.y, pos.y);
   // The planet's tabs: no shipyard there.
   EXPECT_EQ(lua("player.landWindow('BAR')"), "true");
   EXPECT_EQ(last_window, LAND_WINDOW_BAR);
   EXPECT_EQ(lua("player.landWindow('shipyard')"), "false");
   EXPECT_NE(lua("player.landWindow('hangar')").find("Invalid parameter for playerL_landWindow."),
             std::string::npos);
   land_cleanup();

   hook_runs.clear();
   ASSERT_EQ(lua("player.land('Ironhold')"), "");
   EXPECT_EQ(system(), "Kethra");
   const Planet* p = planet_get("Ironhold");
   EXPECT_EQ(player.p->solid.pos.x, p->pos.x);
   EXPECT_EQ(player.p->solid.pos.y, p->pos.y);
   frames(1);
   EXPECT_TRUE(landed);
   EXPECT_EQ(land_planet, p);
   EXPECT_EQ(hookStacks().find("jump"), std::string::npos) << hookStacks();
   EXPECT_EQ(hookStacks().find("enter"), std::string::npos) << hookStacks();
   EXPECT_EQ(lua("player.landWindow('shipyard')"), "true");
   land_cleanup();
   frames(2);
}

int screenshotFiles(void) {
   char** files = PHYSFS_enumerateFiles("screenshots");
   int n = 0;
   for (char** f = files; f != nullptr && *f != nullptr; f++)
      n++;
   PHYSFS_freeList(files);
   return n;
}

TEST_F(PlayerLuaGame, ScreenshotWritesOnePicture) {
   int before = screenshotFiles();
   ASSERT_EQ(lua("player.screenshot()"), "");
   EXPECT_EQ(screenshotFiles(), before + 1);
}

// Last: the console stays in the scratch run's buffer.
TEST_F(PlayerLuaGame, ConsoleLinesPayGiveTeleportAndShowAnOverlayMessage) {
   ASSERT_EQ(lua("player.teleport('Tessaly')"), "");
   frames(2);
   hook_runs.clear();
   int64_t credits = player.p->credits;
   const Outfit* cannon = outfit_get("Ember Cannon");
   ASSERT_NE(cannon, nullptr);
   int owned = player_outfitOwned(cannon);
   int ships = array_size(player_stack);

   tap(SDLK_F2);
   ASSERT_TRUE(window_exists("wdwLuaConsole"));
   for (const char* line : {"player.pay(1000, false, 'console')", "player.outfitAdd('Ember Cannon', 2)",
                            "player.addShip('Kestrel', 'Spare Wing', true)", "player.teleport('Kethra')",
                            "player.omsgAdd('HELLO PILOT', 0, 64)"}) {
      // A text event carries at most 31 bytes: longer lines go in pieces.
      std::string text = line;
      for (size_t at = 0; at < text.size(); at += 16)
         ASSERT_TRUE(harness_pushText(text.substr(at, 16).c_str())) << line;
      frames(1);
      tap(SDLK_RETURN);
      frames(1);
   }
   tap(SDLK_ESCAPE);
   frames(3);
   ASSERT_FALSE(window_exists("wdwLuaConsole"));

   EXPECT_EQ(player.p->credits, credits + 1000);
   EXPECT_EQ(player_outfitOwned(cannon), owned + 2);
   ASSERT_EQ(array_size(player_stack), ships + 1);
   EXPECT_EQ(player_stack[ships].p->name, "Spare Wing");
   EXPECT_EQ(player_stack[ships].p->ship->name, "Kestrel");
   EXPECT_EQ(system(), "Kethra");
   EXPECT_EQ(hookStacks(), "pay jumpout jumpin enter");
   for (const HookRun& r : hook_runs)
      if (r.stack == "pay") {
         EXPECT_EQ(r.params.at(0).u.num, 1000.);
         EXPECT_EQ(r.strs.at(1), "console");
      }

   // The message is drawn: its band of the screen changes when it goes.
   std::string file = harness_startDir() + "vlua_player_console.png";
   EXPECT_TRUE(harness_savePNG(file)) << file;
   // Overlay messages hang from two thirds of the screen's height (bottom-left origin).
   double k = (double)gl_screen.real_h / gl_screen.scaled_h;
   int band_y = (int)((gl_screen.scaled_h * 2. / 3. - 200.) * k);
   int band_h = (int)(220. * k);
   std::vector<uint8_t> with = harness_readPixels(0, band_y, gl_screen.real_w, band_h);
   ASSERT_EQ(lua("player.omsgRm(1)"), "");
   frames(1);
   std::vector<uint8_t> without = harness_readPixels(0, band_y, gl_screen.real_w, band_h);
   ASSERT_EQ(with.size(), without.size());
   int bright = 0;
   for (size_t i = 0; i + 3 < with.size(); i += 4)
      bright += (with[i] > 200 && with[i + 1] > 200 && with[i + 2] > 200 &&
                 (without[i] < 150 || without[i + 1] < 150 || without[i + 2] < 150));
   EXPECT_GT(bright, 50);
}

} // namespace
