// A new game on dat/ through the real start-up: the name prompt answered from
// the modal frame hook, the start ship at the start position, the start date
// and the welcome lines; declining to overwrite and cancelling the prompt.
#include <gtest/gtest.h>

#include <physfs.h>

#include <algorithm>
#include <functional>
#include <string>

#include "camera.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "menu.hpp"
#include "messages.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "player.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Answers: one entry per dialogue, in order: text to type (an input prompt),
// "yes"/"no" (a question), or "" to cancel with Escape.
std::vector<std::string> answers;
std::vector<std::string> seen; // names of the dialogue windows answered
int frames = 0;
double zoom_at_prompt = 0.; // camera zoom while the first prompt is up

void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

void frameHook(void) {
   if (++frames > 2000) {
      ADD_FAILURE() << "a dialogue was never answered";
      quit = 1;
      return;
   }
   Window* t = toolkit_getActiveWindow();
   if (t == nullptr || seen.size() >= answers.size())
      return;
   const std::string& a = answers[seen.size()];
   if (t->name == "dlgInput") {
      if (seen.empty())
         zoom_at_prompt = cam_getZoom();
      seen.push_back(t->displayname);
      if (a.empty())
         press(SDLK_ESCAPE);
      else {
         harness_pushText(a.c_str());
         press(SDLK_RETURN);
      }
   } else if (t->name == "dlgYesNo") {
      seen.push_back(t->displayname);
      press(a == "yes" ? SDLK_y : SDLK_n);
   }
}

class PlayerNew : public ::testing::Test {
 protected:
   void SetUp() override {
      frames = 0;
      answers.clear();
      seen.clear();
      menu_open = 0;
      dialogue_frameHook = frameHook;
      harness_frame(16);
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      quit = 0;
      for (int i = 0; i < 4; i++)
         harness_frame(16);
   }
};

}  // namespace

TEST_F(PlayerNew, StartsAtTheStartPositionWithTheStartData) {
   dt_mod = 3.;
   answers = {"Tester"};
   player_new();
   ASSERT_EQ(seen, std::vector<std::string>{"Player Name"}); // the pack names the ship
   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.p->id, (unsigned int)PLAYER_ID);
   EXPECT_EQ(player.name, "Tester");
   EXPECT_EQ(player.p->name, start_shipname());
   double x, y;
   start_position(&x, &y);
   EXPECT_DOUBLE_EQ(player.p->solid.pos.x, x);
   EXPECT_DOUBLE_EQ(player.p->solid.pos.y, y);
   EXPECT_EQ(player.p->credits, (int64_t)start_credits());
   EXPECT_EQ(velk_time, start_date());
   EXPECT_EQ(velk_remainder, 0.);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   EXPECT_DOUBLE_EQ(zoom_at_prompt, std::min(conf.zoom_far, conf.zoom_near)); // the backdrop's view
   EXPECT_FALSE(player_isFlag(PF_CREATING));
   std::vector<std::string> log = test_messageLines();
   ASSERT_GE(log.size(), 2u);
   EXPECT_EQ(log[0], "Welcome to Corvane!");
   EXPECT_EQ(log[1].substr(0, 1), "v");
}

TEST_F(PlayerNew, DecliningToOverwriteAsksAgainAndCancelReachesTheMenu) {
   ASSERT_NE(PHYSFS_mkdir("saves"), 0);
   PHYSFS_File* f = PHYSFS_openWrite("saves/Tester.vs");
   ASSERT_NE(f, nullptr);
   PHYSFS_close(f);
   answers = {"Tester", "no", ""};
   player_new();
   std::vector<std::string> want = {"Player Name", "Overwrite", "Player Name"};
   EXPECT_EQ(seen, want);
   EXPECT_TRUE(menu_open & MENU_MAIN);
   EXPECT_EQ(player.p, nullptr);
   EXPECT_TRUE(player_isFlag(PF_CREATING));
   EXPECT_EQ(player_stack, nullptr);
   PHYSFS_delete("saves/Tester.vs");
}

TEST_F(PlayerNew, GuiChoiceTable) {
   answers = {"Guitest"};
   player_new();
   ASSERT_NE(player.p, nullptr);
   Ship& ship = const_cast<Ship&>(*player.p->ship); // its GUI set by the table, then restored
   std::string kept = ship.gui;
   struct {
      const char* gui;
      int override;
      const char* ship_gui;
      const char* want;
   } cases[] = {
      {"", 0, "own", "own"},
      {"mine", 1, "own", "mine"},
      {"mine", 0, "own", "own"},
      {"mine", 0, "default", "mine"},
   };
   for (const auto& c : cases) {
      player.gui = c.gui;
      player.guiOverride = c.override;
      ship.gui = c.ship_gui;
      EXPECT_STREQ(player_guiChoice(), c.want) << c.gui << " " << c.override << " " << c.ship_gui;
   }
   ship.gui = kept;
   player_cleanup();
   EXPECT_EQ(player.p, nullptr);
   EXPECT_TRUE(player_isFlag(PF_CREATING));
}
