// The menus in the running program on dat/: the main menu at start-up over its
// live system, its layout, logos by date and the devmode button; the in-game
// menu's gates; the death menu; the quit question; the credits from the main
// menu; and the whole road from start-up to flight and back, ending in a quit.
#include <gtest/gtest.h>

#include <chrono>

#include <SDL.h>
#include <unistd.h>
#include <SDL_image.h>
#include <physfs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "credits.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "info.hpp"
#include "land.hpp"
#include "menu.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "save.hpp"
#include "space.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

struct tm menu_date = {};
void fixedDate(struct tm* out) {
   *out = menu_date;
}
// Set before start-up: the main menu of start-up takes this date too.
const bool date_set = [] {
   menu_date.tm_mon = 2; // 10 March 2027, a Wednesday
   menu_date.tm_mday = 10;
   menu_date.tm_wday = 3;
   menu_localDate = fixedDate;
   return true;
}();

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// The folder the test started in: the harness runs in a scratch folder.
const std::string start_dir = [] {
   char buf[4096];
   return std::string(getcwd(buf, sizeof(buf)) != nullptr ? buf : ".");
}();

// Back-buffer pixels saved as <name>.png in the working directory (kept).
void screenshot(const char* name) {
   harness_savePNG(start_dir + "/" + name + ".png");
}

void press(SDL_Keycode k) {
   harness_pushKey(k, 1);
   harness_pushKey(k, 0);
}

Window* top(void) {
   return toolkit_getActiveWindow();
}

// Answers of the modal frames: the name prompt is typed once its field has
// focus; a yes/no question gets the next of `yesno`.
std::string name_answer;
std::vector<std::string> yesno;
std::vector<std::string> asked; // titles of the questions answered
int hook_frames = 0;
void answerHook(void) {
   if (++hook_frames > 3000) {
      ADD_FAILURE() << "a dialogue was never answered";
      quit = 1;
      return;
   }
   Window* t = top();
   if (t == nullptr)
      return;
   if (t->name == "dlgInput" && !name_answer.empty()) {
      if (harness_pushText(name_answer.c_str())) {
         name_answer.clear();
         press(SDLK_RETURN);
      }
   } else if (t->name == "dlgYesNo" && !yesno.empty() &&
              std::find(asked.begin(), asked.end(), t->displayname + "#" + std::to_string(t->id)) == asked.end()) {
      asked.push_back(t->displayname + "#" + std::to_string(t->id));
      std::string a = yesno.front();
      yesno.erase(yesno.begin());
      if (a == "quit") // a second close request while the question is up
         harness_pushQuit();
      else
         press(a == "yes" ? SDLK_y : SDLK_n);
   } else if (t->name == "dlgMsg" &&
              std::find(asked.begin(), asked.end(), t->displayname + "#" + std::to_string(t->id)) == asked.end()) {
      // An alert is read and closed.
      asked.push_back(t->displayname + "#" + std::to_string(t->id));
      press(SDLK_RETURN);
   }
}

// Resizes the real window and waits until X has done it (real time, against a
// deadline: a busy X server is slow, but a size that never comes fails here); the
// resize event then reaches the program as it would from a window manager.
void setWindowSize(int w, int h) {
   SDL_SetWindowResizable(gl_screen.window, SDL_TRUE);
   SDL_SetWindowSize(gl_screen.window, w, h);
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   int dw = 0, dh = 0;
   for (;;) {
      SDL_PumpEvents();
      SDL_GL_GetDrawableSize(gl_screen.window, &dw, &dh);
      if ((dh == h && dw == w) || std::chrono::steady_clock::now() >= deadline)
         break;
      SDL_Delay(5);
   }
   ASSERT_EQ(dw, w) << "the window did not reach " << w << " x " << h << " within 20 s";
   ASSERT_EQ(dh, h) << "the window did not reach " << w << " x " << h << " within 20 s";
   velk_resize();
   harness_frame(16);
}

Widget* wgt(const char* window, const char* name) {
   unsigned int wid = window_get(window);
   return wid != 0 ? window_getwgt(wid, name) : nullptr;
}

// Closes whatever is up and opens a fresh main menu.
void reopenMain(void) {
   toolkit_destroyAll();
   menu_open = 0;
   harness_frame(16);
   menu_main();
   harness_frame(16);
}

// Starts a game through the main menu's "n" hotkey and the name prompt.
void newGame(const char* name) {
   name_answer = name;
   press(SDLK_n);
   harness_frame(16);
   harness_frame(16);
}

class Menu : public ::testing::Test {
 protected:
   void SetUp() override {
      dialogue_frameHook = answerHook;
      hook_frames = 0;
      yesno.clear();
      asked.clear();
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      music_chooseHook = nullptr;
      intro_frameHook = nullptr;
      conf.devmode = 0;
   }
};

}  // namespace

TEST_F(Menu, MainMenuAtStartUpWithoutSaves) {
   harness_frame(16);
   ASSERT_TRUE(menu_open & MENU_MAIN);
   EXPECT_NE(harness_stdout().find("Reached main menu"), std::string::npos);
   unsigned int wid = window_get("wdwMainMenu");
   ASSERT_NE(wid, 0u);
   Window* w = window_wget(wid);
   EXPECT_EQ(w->displayname, "Main Menu");
   EXPECT_EQ(w->w, 240);
   EXPECT_EQ(w->h, 300);
   EXPECT_EQ(w->x, (gl_screen.w - 240) / 2);
   Widget* load = wgt("wdwMainMenu", "btnLoad");
   ASSERT_NE(load, nullptr);
   EXPECT_TRUE(load->dat.btn.disabled);
   EXPECT_EQ(window_getFocus(wid), "btnNew");
   EXPECT_EQ(window_getParent(window_get("wdwBG")), wid);
   ASSERT_NE(cur_system, nullptr);
   EXPECT_STREQ(cur_system->name.c_str(), start_system());
   EXPECT_FALSE(paused) << "the system runs behind the menu";
   EXPECT_EQ(player.p, nullptr);

   Widget* ver = wgt("wdwBG", "txtBG");
   ASSERT_NE(ver, nullptr);
   EXPECT_EQ(ver->dat.txt.text, std::string(" Corvane v0.12.0 – ") + start_name());
   EXPECT_EQ(wgt("wdwBG", "txtTagline")->dat.txt.text, "");

   // The layout: free = screen − logo − menu; logo top margin free/4, menu at free/2.
   Widget* logo = wgt("wdwBG", "imgLogo");
   ASSERT_NE(logo, nullptr);
   ASSERT_NE(logo->dat.img.image, nullptr);
   EXPECT_EQ(logo->dat.img.image->name, "gfx/corvane.png");
   int free = gl_screen.h - (int)logo->dat.img.image->h - 300;
   ASSERT_GT(free, 0) << "the logo leaves the menu room on this screen";
   EXPECT_EQ(logo->y + logo->h, gl_screen.h - free / 4);
   EXPECT_EQ(logo->x, (gl_screen.w - logo->w) / 2);
   EXPECT_EQ(w->y, free / 2);

   harness_frame(16);
   screenshot("menu_main");
   // Something of the system and of the menu is drawn.
   std::vector<uint8_t> px = harness_readPixels(w->x + 5, w->y + 5, 4, 4);
   EXPECT_GT(px[0] + px[1] + px[2], 0);
}

TEST_F(Menu, LogoByDate) {
   struct {
      int mon, mday, wday;
      const char* logo;
      bool tagline;
   } cases[] = {
      {3, 1, 4, "gfx/corvane-red.png", true},       // 1 April
      {5, 15, 2, "gfx/corvane-rainbow.png", true},  // 15 June
      // February whose 14th is a Sunday: the 14th to the 20th.
      {1, 13, 6, "gfx/corvane.png", false},
      {1, 14, 0, "gfx/corvane-aro.png", true},
      {1, 20, 6, "gfx/corvane-aro.png", true},
      {1, 21, 0, "gfx/corvane.png", false},
      // February whose 14th is a Monday: the 20th to the 26th.
      {1, 19, 6, "gfx/corvane.png", false},
      {1, 20, 0, "gfx/corvane-aro.png", true},
      {1, 26, 6, "gfx/corvane-aro.png", true},
      {1, 27, 0, "gfx/corvane.png", false},
      {6, 14, 3, "gfx/corvane.png", false},         // any other day
   };
   for (const auto& c : cases) {
      menu_date.tm_mon = c.mon;
      menu_date.tm_mday = c.mday;
      menu_date.tm_wday = c.wday;
      reopenMain();
      Widget* logo = wgt("wdwBG", "imgLogo");
      ASSERT_NE(logo, nullptr);
      ASSERT_NE(logo->dat.img.image, nullptr) << c.logo;
      EXPECT_EQ(logo->dat.img.image->name, c.logo) << c.mon << "/" << c.mday;
      EXPECT_EQ(!wgt("wdwBG", "txtTagline")->dat.txt.text.empty(), c.tagline) << c.mon << "/" << c.mday;
      if (c.mon == 5 && c.tagline) {
         harness_frame(16);
         screenshot("menu_main_june");
      }
   }
   // The tagline's height is taken from the free space: the menu sits lower.
   menu_date.tm_mon = 3;
   menu_date.tm_mday = 1;
   reopenMain();
   Widget* tag = wgt("wdwBG", "txtTagline");
   ASSERT_GT(tag->h, 0);
   int free = gl_screen.h - (int)wgt("wdwBG", "imgLogo")->h - 300 - tag->h;
   EXPECT_EQ(window_wget(window_get("wdwMainMenu"))->y, free / 2);
   menu_date.tm_mon = 2;
   menu_date.tm_mday = 10;
   menu_date.tm_wday = 3;
   reopenMain();
}

TEST_F(Menu, DevmodeAddsEditorsAndTheEditorsMenuGoesBack) {
   conf.devmode = 1;
   reopenMain();
   Window* w = window_wget(window_get("wdwMainMenu"));
   ASSERT_NE(w, nullptr);
   EXPECT_EQ(w->h, 350);
   struct {
      const char* name;
      int y;
   } want[] = {{"btnLoad", 270}, {"btnNew", 220}, {"btnEditor", 170}, {"btnOptions", 120}, {"btnCredits", 70},
               {"btnExit", 20}};
   for (const auto& b : want) {
      Widget* g = wgt("wdwMainMenu", b.name);
      ASSERT_NE(g, nullptr) << b.name;
      EXPECT_EQ(g->y, b.y) << b.name;
   }
   press(SDLK_e);
   harness_frame(16);
   EXPECT_FALSE(menu_open & MENU_MAIN);
   EXPECT_TRUE(menu_open & MENU_EDITORS);
   ASSERT_NE(window_get("wdwEditors"), 0u);
   EXPECT_FALSE(window_exists("wdwMainMenu"));
   press(SDLK_ESCAPE);
   harness_frame(16);
   EXPECT_FALSE(menu_open & MENU_EDITORS);
   EXPECT_TRUE(menu_open & MENU_MAIN);
   EXPECT_TRUE(window_exists("wdwMainMenu"));
}

TEST_F(Menu, ResizeLaysOutAgainAndShortScreenPutsLogoAtTopMenuAtBottom) {
   int w0, h0;
   SDL_GetWindowSize(gl_screen.window, &w0, &h0);
   Window* m = window_wget(window_get("wdwMainMenu"));
   Widget* logo = wgt("wdwBG", "imgLogo");
   // A real resize of the window: everything follows the new size.
   ASSERT_NO_FATAL_FAILURE(setWindowSize(1600, 1000));
   ASSERT_EQ(gl_screen.h, 1000);
   int free = gl_screen.h - logo->h - m->h;
   EXPECT_EQ(m->y, free / 2);
   EXPECT_EQ(m->x, (gl_screen.w - m->w) / 2);
   EXPECT_EQ(logo->y + logo->h, gl_screen.h - free / 4);
   EXPECT_EQ(logo->x, (gl_screen.w - logo->w) / 2);
   EXPECT_EQ(wgt("wdwBG", "txtTagline")->w, gl_screen.w);
   harness_frame(16);
   screenshot("menu_main_1600x1000");

   // The screen never gets smaller than 1280 x 720, where this logo leaves
   // room: a shorter screen is set for the layout rule alone.
   ASSERT_NO_FATAL_FAILURE(setWindowSize(w0, h0));
   int h = gl_screen.h;
   gl_screen.h = 400;
   menu_main_resize();
   EXPECT_EQ(m->y, 0);
   EXPECT_EQ(logo->y + logo->h, 400);
   gl_screen.h = h;
   menu_main_resize();
   free = gl_screen.h - logo->h - m->h;
   EXPECT_EQ(m->y, free / 2);
   EXPECT_EQ(logo->y + logo->h, gl_screen.h - free / 4);
}

TEST_F(Menu, NewestSaveChoosesTheBackgroundSystem) {
   // A planet outside the start system.
   const Planet* pick = nullptr;
   const char* sys = nullptr;
   for (int i = 0; i < array_size(planet_stack); i++) {
      const char* s = planet_getSystem(planet_stack[i].name.c_str());
      if (s != nullptr && std::strcmp(s, start_system()) != 0) {
         pick = &planet_stack[i];
         sys = s;
         break;
      }
   }
   ASSERT_NE(pick, nullptr);
   ASSERT_NE(PHYSFS_mkdir("saves"), 0);
   std::string doc = "<?xml version=\"1.0\"?>\n<velk_save><player name=\"Fix\"><location>" + pick->name +
                     "</location></player></velk_save>\n";
   PHYSFS_File* f = PHYSFS_openWrite("saves/Fix.vs");
   ASSERT_NE(f, nullptr);
   PHYSFS_writeBytes(f, doc.data(), doc.size());
   PHYSFS_close(f);

   reopenMain();
   ASSERT_NE(cur_system, nullptr);
   EXPECT_EQ(cur_system->name, sys);
   EXPECT_FALSE(wgt("wdwMainMenu", "btnLoad")->dat.btn.disabled);
   EXPECT_EQ(window_getFocus(window_get("wdwMainMenu")), "btnLoad");

   // A broken newest save warns and falls back to the start system.
   f = PHYSFS_openWrite("saves/Fix.vs");
   PHYSFS_writeBytes(f, "not xml", 7);
   PHYSFS_close(f);
   reopenMain();
   EXPECT_NE(harness_stderr().find("Unable to parse save path 'saves/Fix.vs'."), std::string::npos);
   EXPECT_EQ(cur_system->name, start_system());

   PHYSFS_delete("saves/Fix.vs");
   reopenMain();
   EXPECT_TRUE(wgt("wdwMainMenu", "btnLoad")->dat.btn.disabled);
}

TEST_F(Menu, EscapeQuitsSavingOnlyWhenLandedAndAllowed) {
   struct {
      int landed;
      bool nosave;
      int saves;
   } cases[] = {{0, false, 0}, {1, true, 0}, {1, false, 1}};
   for (const auto& c : cases) {
      reopenMain();
      landed = c.landed;
      if (c.nosave)
         player_setFlag(PF_NO_SAVE);
      int before = save_allCalls;
      press(SDLK_ESCAPE);
      harness_frame(16);
      EXPECT_EQ(quit, 1);
      EXPECT_EQ(save_allCalls - before, c.saves) << c.landed << c.nosave;
      EXPECT_FALSE(window_exists("dlgYesNo")) << "no question";
      quit = 0;
      landed = 0;
      player_rmFlag(PF_NO_SAVE);
   }
   reopenMain();
}

TEST_F(Menu, CreditsFromTheMainMenu) {
   std::vector<std::string> chosen;
   static std::vector<std::string>* seen;
   seen = &chosen;
   music_chooseHook = [](const char* s) { seen->push_back(s); };
   static int frames, pictures, downs;
   static bool shot;
   frames = pictures = downs = 0;
   shot = false;
   intro_frameHook = [](const IntroScroll* s) {
      frames++;
      if (downs < 12) { // up to full speed
         press(SDLK_DOWN);
         downs++;
      }
      if (s->img[0].tex != nullptr && s->img[0].c.a >= 1.f)
         pictures++;
      if (!shot && s->img[0].tex != nullptr && s->img[0].c.a >= 1.f && intro_shown(s) > 10) {
         screenshot("credits");
         shot = true;
      }
      if (frames > 20000)
         press(SDLK_ESCAPE);
   };
   size_t err0 = harness_stderr().size();
   int music_was = music_disabled;
   music_disabled = 0; // the menu chooses its music again only with music on
   press(SDLK_c);
   harness_frame(16);
   music_disabled = music_was;
   EXPECT_LT(frames, 20000) << "the credits end by themselves";
   EXPECT_GT(pictures, 0);
   EXPECT_TRUE(shot);
   ASSERT_GE(chosen.size(), 2u);
   EXPECT_EQ(chosen[0], "credits");
   EXPECT_EQ(chosen[1], "load");
   EXPECT_EQ(harness_stderr().substr(err0).find("Warning"), std::string::npos) << harness_stderr().substr(err0);
   EXPECT_TRUE(window_exists("wdwMainMenu"));
   EXPECT_FALSE(quit);

   // A close request ends the credits at the end of that frame, with `quit` set.
   frames = 0;
   intro_frameHook = [](const IntroScroll*) {
      if (++frames == 3)
         harness_pushQuit();
   };
   intro_display();
   EXPECT_EQ(frames, 3);
   EXPECT_EQ(quit, 1);
   quit = 0;
}

TEST_F(Menu, InGameMenuGatesDeathMenuAndQuitQuestion) {
   newGame("Gates");
   ASSERT_NE(player.p, nullptr);
   EXPECT_FALSE(menu_open & MENU_MAIN);

   // Refused over the comm window, a dialogue and another menu.
   unsigned int comm = window_create("wdwComm", "Comm", -1, -1, 300, 200);
   menu_small();
   EXPECT_FALSE(window_exists("wdwMenuSmall"));
   window_destroy(comm);
   harness_frame(16);
   dialogue_open = 1;
   menu_small();
   EXPECT_FALSE(window_exists("wdwMenuSmall"));
   dialogue_open = 0;
   menu_open |= MENU_DEATH;
   menu_small();
   EXPECT_FALSE(window_exists("wdwMenuSmall"));
   menu_open &= ~MENU_DEATH;

   // A close request during flight asks; no leaves everything as it was.
   yesno = {"no"};
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(asked.size(), 1u);
   EXPECT_FALSE(quit);
   EXPECT_NE(player.p, nullptr);
   EXPECT_FALSE(menu_open & MENU_ASKQUIT);
   harness_frame(16);
   EXPECT_FALSE(toolkit_isOpen());
   EXPECT_FALSE(paused);

   // A second close request while the question is up quits.
   yesno = {"quit"};
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(quit, 1);
   quit = 0;
   menu_open &= ~MENU_ASKQUIT;
   harness_frame(16);
   harness_frame(16);

   // The death menu, opened by the frame once the death timer has run out:
   // Restart without the player's save, Continue with it.
   player_setFlag(PF_DESTROYED);
   player_timer = -1.;
   harness_frame(16);
   EXPECT_TRUE(menu_open & MENU_DEATH);
   unsigned int rip = window_get("wdwRIP");
   ASSERT_NE(rip, 0u);
   EXPECT_TRUE(widget_exists(rip, "btnRestart"));
   EXPECT_FALSE(widget_exists(rip, "btnContinue"));
   EXPECT_FALSE(paused) << "the scene goes on behind the death menu";
   window_destroy(rip);
   menu_open &= ~MENU_DEATH;
   ASSERT_NE(PHYSFS_mkdir("saves"), 0);
   std::string path = player_savePath(player.name.c_str());
   PHYSFS_close(PHYSFS_openWrite(path.c_str()));
   harness_frame(16);
   rip = window_get("wdwRIP");
   ASSERT_NE(rip, 0u);
   EXPECT_TRUE(widget_exists(rip, "btnContinue"));
   EXPECT_FALSE(widget_exists(rip, "btnRestart"));
   int reloads = save_reloadCalls;
   player_rmFlag(PF_DESTROYED);
   // The empty file is no saved game: the player is told and the death menu
   // comes back, the game left as it was.
   press(SDLK_c);
   harness_frame(16);
   EXPECT_EQ(save_reloadCalls - reloads, 1);
   EXPECT_TRUE(menu_open & MENU_DEATH);
   EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& a) { return a.rfind("Alert#", 0) == 0; }));
   rip = window_get("wdwRIP");
   ASSERT_NE(rip, 0u);
   window_destroy(rip);
   menu_open &= ~MENU_DEATH;
   PHYSFS_delete(path.c_str());
   harness_frame(16);

   // Restart starts a new game.
   menu_death();
   name_answer = "Again";
   press(SDLK_r);
   harness_frame(16);
   harness_frame(16);
   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.name, "Again");
   EXPECT_FALSE(player_isFlag(PF_DESTROYED));
   EXPECT_FALSE(menu_open & MENU_DEATH);
   harness_frame(16);
}

// Last: the road from the main menu to flight and back, then a quit.
TEST_F(Menu, RoadFromStartUpToFlightAndBackThenQuit) {
   reopenMain();
   newGame("Roadie");
   ASSERT_NE(player.p, nullptr);
   EXPECT_EQ(player.name, "Roadie");
   EXPECT_EQ(cur_system->name, start_system());
   EXPECT_EQ(player.p->credits, (int64_t)start_credits());
   EXPECT_FALSE(toolkit_isOpen());
   for (int i = 0; i < 10; i++)
      harness_frame(16);
   EXPECT_FALSE(paused);
   screenshot("flight_after_new_game");

   // The in-game menu over the paused game.
   menu_small();
   harness_frame(16);
   ASSERT_TRUE(window_exists("wdwMenuSmall"));
   EXPECT_TRUE(menu_open & MENU_SMALL);
   EXPECT_TRUE(paused);
   menu_small(); // not twice
   harness_frame(16);

   // Ship computer: opened, and closed by the same button.
   press(SDLK_c);
   harness_frame(16);
   EXPECT_TRUE(menu_open & MENU_INFO);
   ASSERT_TRUE(window_exists("wdwInfo"));
   press(SDLK_ESCAPE);
   harness_frame(16);
   EXPECT_FALSE(menu_open & MENU_INFO);

   // Escape resumes; then the menu again and Exit to Title.
   press(SDLK_ESCAPE);
   harness_frame(16);
   harness_frame(16);
   EXPECT_FALSE(window_exists("wdwMenuSmall"));
   EXPECT_FALSE(menu_open & MENU_SMALL);
   EXPECT_FALSE(paused);
   menu_info(0); // the ship computer under the menu goes too
   menu_small();
   harness_frame(16);
   press(SDLK_x);
   harness_frame(16);
   EXPECT_FALSE(menu_open & (MENU_SMALL | MENU_INFO));
   EXPECT_TRUE(menu_open & MENU_MAIN);
   EXPECT_EQ(player.p, nullptr);
   EXPECT_TRUE(window_exists("wdwMainMenu"));
   EXPECT_FALSE(window_exists("wdwInfo"));

   // A close request with only the main menu up quits without a question.
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(quit, 1);
   EXPECT_TRUE(asked.empty());
   EXPECT_EQ(harness_shutdown(), 0);
}
