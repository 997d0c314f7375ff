// A new game on dat/ through the real start-up: the name prompt answered from
// the modal frame hook, the start ship at the start position, the start date
// and the welcome lines; declining to overwrite and cancelling the prompt; the
// fleet's names through the real dialogues; flying, firing and the log on
// screen; numbered, upright screenshots.
#include <gtest/gtest.h>

#include <physfs.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <functional>
#include <string>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "quiet_systems.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "gui.hpp"
#include "opengl.hpp"
#include "outfit.hpp"
#include "physfsrwops.hpp"
#include "space.hpp"
#include "weapon.hpp"
#include "messages.hpp"
#include "pilot.hpp"
#include "pilot_weapon.hpp"
#include "ship.hpp"
#include "player.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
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
   } else if (t->name == "dlgMsg") {
      seen.push_back(t->displayname);
      press(SDLK_RETURN);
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
      harness_closeMenus();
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
   map_path = array_create<StarSystem*>(); // a route left from an earlier game
   array_push_back(&map_path, &systems_stack[0]);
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
   EXPECT_EQ(map_path, nullptr);
   ASSERT_NE(cur_system, nullptr);
   EXPECT_EQ(map_selected, cur_system->id); // the start system
   // The pack's GUI script was listed while loading and is the one flying.
   std::vector<std::string> guis(gui_list, gui_list + array_size(gui_list));
   EXPECT_NE(std::find(guis.begin(), guis.end(), "default"), guis.end());
   EXPECT_NE(gui_env, VLUA_NOENV);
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

// Names through the real prompts: a collision refused, a trade-in under the
// flown ship's own name (the old ship steps aside as "temp-2" while "temp" is
// taken, and is gone after), a trade-in under a new name.
TEST_F(PlayerNew, FleetNamesThroughThePrompts) {
   answers = {"Fleet"};
   player_new();
   ASSERT_NE(player.p, nullptr);
   const Ship* ship = player.p->ship;
   std::string flown = player.p->name;
   ASSERT_NE(player_newShip(ship, "temp", 0, 1), nullptr);
   ASSERT_NE(player_newShip(ship, "Spare", 0, 1), nullptr);

   answers = {"Fleet", "Spare", ""};
   EXPECT_EQ(player_newShip(ship, nullptr, 0, 0), nullptr);
   EXPECT_EQ(seen, (std::vector<std::string>{"Player Name", "Ship Name", "Name collision"}));
   EXPECT_EQ(array_size(player_stack), 2);

   answers = {"Fleet", "Spare", "", flown};
   Pilot* old = player.p;
   int64_t credits = old->credits;
   Pilot* np = player_newShip(ship, nullptr, 1, 0);
   ASSERT_NE(np, nullptr);
   EXPECT_EQ(player.p, np);
   EXPECT_NE(player.p, old);
   EXPECT_EQ(player.p->name, flown);
   EXPECT_EQ(player.p->credits, credits);
   ASSERT_EQ(array_size(player_stack), 2); // the traded ship is gone
   EXPECT_EQ(player_stack[0].p->name, "temp");
   EXPECT_EQ(player_stack[1].p->name, "Spare");

   answers = {"Fleet", "Spare", "", flown, "Brand New"};
   np = player_newShip(ship, nullptr, 1, 0);
   ASSERT_NE(np, nullptr);
   EXPECT_EQ(player.p->name, "Brand New");
   EXPECT_EQ(player_getShip(flown.c_str()), nullptr);
   EXPECT_EQ(array_size(player_stack), 2);
   player_cleanup();
}

// A star map is applied, never stored, and counts as owned once it reveals nothing new.
TEST_F(PlayerNew, StarMapOwnedOnceApplied) {
   answers = {"Mapper"};
   player_new();
   const Outfit* map = outfit_get("Meridian Chart");
   ASSERT_NE(map, nullptr);
   ASSERT_TRUE(outfit_isMap(map));
   ASSERT_GT(array_size(map->u.map.systems), 0);
   sys_rmFlag(map->u.map.systems[0], SYSTEM_KNOWN);
   EXPECT_EQ(player_outfitOwned(map), 0);
   EXPECT_EQ(player_addOutfit(map, 1), 1);
   EXPECT_TRUE(sys_isKnown(map->u.map.systems[0]));
   EXPECT_EQ(array_size(player_outfits), 0);
   EXPECT_EQ(player_outfitOwned(map), 1);
   player_cleanup();
}

// Lit pixels in the log's place on screen, where the GUI put the log (in
// screen units, scaled here to the window's pixels).
int litLogPixels(void) {
   double sx = (double)gl_screen.real_w / gl_screen.w, sy = (double)gl_screen.real_h / gl_screen.h;
   int x = (int)(gui_mesg_x * sx), y = (int)(gui_mesg_y * sy);
   int w = std::max(1, (int)(gui_mesg_w * sx)), h = std::max(1, (int)(gui_mesg_lines * 20 * sy));
   std::vector<uint8_t> px = harness_readPixels(x, y, w, h);
   int n = 0;
   for (size_t i = 0; i < px.size(); i += 4)
      n += (px[i] + px[i + 1] + px[i + 2]) > 300;
   return n;
}

// The running game after a new game: the ship idles without inputs, held thrust and turn inputs move and turn
// the ship, the primary group fires while held and stops once on release, and
// the log's lines are on screen.
TEST_F(PlayerNew, FliesFiresAndShowsTheLog) {
   QuietSystems quiet; // only the log changes between the two frames compared
   answers = {"Flyer"};
   player_new();
   ASSERT_NE(player.p, nullptr);
   size_t err_before = harness_stderr().size();
   // Without inputs or orders the "player" profile leaves the ship alone:
   // no turning, thrust, target or shots.
   double dir_idle = player.p->solid.dir;
   for (int i = 0; i < 30; i++)
      harness_step(16);
   EXPECT_DOUBLE_EQ(player.p->solid.dir, dir_idle);
   EXPECT_EQ(player.p->solid.thrust, 0.);
   EXPECT_EQ(player.p->target, player.p->id);
   EXPECT_EQ(array_size(wfrontLayer), 0);
   vec2 pos0 = player.p->solid.pos;
   double dir0 = player.p->solid.dir;
   player_accel(1.);
   player_setFlag(PF_ACCEL);
   player_left = 1.;
   player_setFlag(PF_TURN_LEFT);
   for (int i = 0; i < 60; i++)
      harness_step(16);
   player_rmFlag(PF_ACCEL);
   player_rmFlag(PF_TURN_LEFT);
   player_accel(0.);
   EXPECT_GT(vect_dist(&player.p->solid.pos, &pos0), 10.);
   EXPECT_GT(std::fabs(player.p->solid.dir - dir0), 0.1);

   int shots = 0;
   player_setFlag(PF_FIRE_PRIMARY);
   for (int i = 0; i < 20; i++) {
      harness_step(16);
      shots = std::max(shots, array_size(wfrontLayer));
   }
   EXPECT_GT(shots, 0);
   EXPECT_TRUE(player_isFlag(PF_PRIMARY_FIRING));
   player_rmFlag(PF_FIRE_PRIMARY);
   harness_frame(16);
   EXPECT_FALSE(player_isFlag(PF_PRIMARY_FIRING));

   // The same frame with and without the log's lines.
   harness_frame(0);
   int with_log = litLogPixels();
   std::vector<std::string> kept = test_messageLines();
   ASSERT_GE(kept.size(), 2u);
   gui_clearMessages();
   harness_frame(0);
   int without = litLogPixels();
   EXPECT_GT(with_log, without + 20);
   EXPECT_EQ(harness_stderr().substr(err_before), "");
   player_cleanup();
   weapon_clear();
}

// Screenshots take the first free number, and the picture stands upright at
// the window's real size: a patch drawn at the bottom left is at the bottom left.
TEST_F(PlayerNew, ScreenshotNumberedAndUpright) {
   ASSERT_NE(PHYSFS_mkdir("screenshots"), 0);
   for (const char* name : {"screenshots/screenshot000.png", "screenshots/screenshot001.png",
                            "screenshots/screenshot002.png"}) {
      PHYSFS_File* f = PHYSFS_openWrite(name);
      ASSERT_NE(f, nullptr);
      PHYSFS_close(f);
   }
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   glDisable(GL_SCISSOR_TEST);
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT);
   glEnable(GL_SCISSOR_TEST);
   glScissor(0, 0, 16, 8);
   glClearColor(1.f, 0.f, 0.f, 1.f);
   glClear(GL_COLOR_BUFFER_BIT);
   glDisable(GL_SCISSOR_TEST);
   glClearColor(0.f, 0.f, 0.f, 1.f);
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   player_screenshot();
   ASSERT_TRUE(PHYSFS_exists("screenshots/screenshot003.png"));
   SDL_Surface* raw = IMG_Load_RW(PHYSFSRWOPS_openRead("screenshots/screenshot003.png"), 1);
   ASSERT_NE(raw, nullptr);
   SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
   SDL_FreeSurface(raw);
   ASSERT_NE(img, nullptr);
   EXPECT_EQ(img->w, gl_screen.real_w);
   EXPECT_EQ(img->h, gl_screen.real_h);
   auto at = [img](int x, int y) { // from the image's top left
      const uint8_t* p = (const uint8_t*)img->pixels + (size_t)y * img->pitch + (size_t)x * 4;
      return std::vector<int>{p[0], p[1], p[2]};
   };
   EXPECT_GT(at(2, img->h - 2)[0], 200);        // bottom left: the patch
   EXPECT_LT(at(2, img->h - 2)[1], 50);
   EXPECT_LT(at(2, 2)[0], 50);                  // top left: nothing
   EXPECT_LT(at(2, img->h - 12)[0], 50);        // just above the patch
   SDL_FreeSurface(img);
   player_screenshot();
   EXPECT_TRUE(PHYSFS_exists("screenshots/screenshot004.png"));
   for (int i = 0; i <= 4; i++)
      PHYSFS_delete(("screenshots/screenshot00" + std::to_string(i) + ".png").c_str());
}
