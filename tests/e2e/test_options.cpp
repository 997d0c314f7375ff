// The options window on the running program, opened from the main menu's
// "&Options" and driven by SDL events pushed into the real queue: the window
// and its buttons, the gameplay tab's value texts and OK, the language change
// with its once-per-run warning, the audio tab's live levels and beeps, Defaults
// then Cancel, and what conf.lua holds at exit.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "array.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "menu.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "options.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "sound.hpp"
#include "suite_story.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

// The player's conf.lua: values out of range and a language of the list.
HarnessOptions options(void) {
   HarnessOptions opt;
   opt.args = {"-W", "1280", "-H", "720"}; // scale 1: window, drawable and screen pixels agree
   opt.conf_lua = "dt_mod = 2.0\n"
                  "volume = 1.5\n"
                  "sound = 0.5\n"
                  "music = 0.5\n"
                  "language = \"en\"\n"
                  "zoom_manual = true\n"
                  "rightclick_follow = 0\n"
                  "compression_velocity = 3000\n";
   return opt;
}
::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(options()));

// The folder the test started in (the harness runs in a scratch folder): the
// tabs' pictures are kept there as options_<tab>.png.
std::function<void()> script; // the player's answer in dialogues, once per modal frame
int dialogues = 0;            // "Warning" boxes seen
unsigned int last_box = 0;     // the last one counted
void frameHook(void);

void frames(int n) {
   for (int i = 0; i < n; i++)
      harness_frame(16);
}
void press(SDL_Keycode k, uint16_t mod = 0) {
   harness_pushKey(k, 1, mod);
   harness_pushKey(k, 0, mod);
   frames(2);
}
// Window pixels (top-left origin) of a point of a widget of a window.
void widgetPixel(unsigned int wid, const char* wgt, int wx, int wy, int* px, int* py) {
   Window* w = window_wget(wid);
   Widget* g = window_getwgt(wid, wgt);
   int x = w->x + g->x + wx, y = w->y + g->y + wy;
   *px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   *py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
}
// A left click on a widget at a point of it (widget pixels, y up).
void click(unsigned int wid, const char* wgt, int wx, int wy) {
   int px, py;
   widgetPixel(wid, wgt, wx, wy, &px, &py);
   harness_pushMouseMotion(px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
   frames(2);
}
// Left click in the middle of a widget.
void clickMid(unsigned int wid, const char* wgt) {
   Widget* g = window_getwgt(wid, wgt);
   click(wid, wgt, g->w / 2, g->h / 2);
}
std::string text(unsigned int wid, const char* name) {
   Widget* g = window_getwgt(wid, name);
   return g != nullptr ? g->dat.txt.text : "(missing)";
}

void frameHook(void) {
   if (script)
      script();
}
// Answers every "Warning" box with its OK button, counting them.
void answerWarnings(void) {
   Window* t = toolkit_getActiveWindow();
   if (t != nullptr && t->name == "dlgMsg" && t->displayname == "Warning" && !window_isFlag(t, WINDOW_KILL)) {
      if (t->id != last_box)
         dialogues++;
      last_box = t->id;
      int px, py;
      widgetPixel(t->id, "btnOK", 60, 15, &px, &py);
      harness_pushMouseMotion(px, py);
      harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
      harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
   }
}

// Opens the window from the main menu (or the in-game menu) by its "&Options" hotkey.
void openOptions(const char* menu = "wdwMainMenu") {
   ASSERT_EQ(opt_wid, 0u);
   ASSERT_NE(window_get(menu), 0u);
   press(SDLK_o);
   ASSERT_NE(opt_wid, 0u);
   ASSERT_EQ(toolkit_getActiveWindow()->name, "wdwOptions");
}
// Switches tabs with Ctrl+Tab until the page is shown.
void showTab(int tab) {
   for (int i = 0; i < 4 && window_tabWinGetActive(opt_wid, "tabOpt") != tab; i++)
      press(SDLK_TAB, KMOD_LCTRL);
   ASSERT_EQ(window_tabWinGetActive(opt_wid, "tabOpt"), tab);
}

class Options : public ::testing::Test {
 protected:
   void SetUp() override {
      dialogues = 0;
      script = answerWarnings;
      dialogue_frameHook = frameHook;
      frames(2);
   }
   void TearDown() override {
      if (opt_wid != 0)
         press(SDLK_ESCAPE);
      dialogue_frameHook = nullptr;
      script = nullptr;
      EXPECT_EQ(opt_wid, 0u);
   }
};

}  // namespace

TEST_F(Options, WindowTabsButtonsAndEscape) {
   // The faders clamp what conf gives (conf.lua's 2.0 was clamped on loading,
   // so it is put back here); the master level is stored at once.
   ASSERT_EQ(conf.dt_mod, 1.0);
   conf.dt_mod = 2.0;
   openOptions();
   Window* w = window_wget(opt_wid);
   EXPECT_EQ(w->w, 720);
   EXPECT_EQ(w->h, 640);
   EXPECT_TRUE(menu_open & MENU_OPTIONS);
   Widget* tab = window_getwgt(opt_wid, "tabOpt");
   ASSERT_NE(tab, nullptr);
   ASSERT_EQ(tab->dat.tab.ntabs, 4);
   const char* names[] = {"Gameplay", "Video", "Audio", "Input"};
   for (int i = 0; i < 4; i++)
      EXPECT_EQ(tab->dat.tab.tabnames[i], names[i]);
   for (int page : {0, 2})
      for (const char* b : {"btnClose", "btnCancel", "btnDefaults"}) {
         EXPECT_TRUE(widget_exists(opt_windows[page], b)) << page << " " << b;
         int x, y;
         window_posWidget(opt_windows[page], b, &x, &y);
         EXPECT_EQ(y, 20) << b;
      }
   EXPECT_EQ(text(opt_windows[0], "txtGameSpeed"), "Base Game Speed: 100%");
   EXPECT_EQ(conf.dt_mod, 2.0); // nothing stored before OK
   EXPECT_EQ(text(opt_windows[2], "txtMaster"), "Master: 100%");
   EXPECT_EQ(conf.volume, 1.0);
   EXPECT_EQ(text(opt_windows[0], "txtRestart"), "");
   frames(1);
   harness_screenshot("options_gameplay.png");
   // The other two tabs as the real window holds them, for a look.
   showTab(1);
   frames(1);
   EXPECT_NE(window_getwgt(opt_windows[1], "lstRes"), nullptr);
   harness_screenshot("options_video.png");
   showTab(3);
   frames(1);
   EXPECT_NE(window_getwgt(opt_windows[3], "lstKeybinds"), nullptr);
   harness_screenshot("options_input.png");
   showTab(0);
   EXPECT_NE(text(opt_windows[0], "txtVersion").find("Corvane v0.12.0"), std::string::npos);
   EXPECT_EQ(text(opt_windows[0], "txtVdata").rfind("vdata: ", 0), 0u);

   // The resolution text follows the window.
   window_setInput(opt_windows[1], "inpRes", "");
   velk_resize();
   int ww, wh;
   SDL_GetWindowSize(gl_screen.window, &ww, &wh);
   EXPECT_EQ(std::string(window_getInput(opt_windows[1], "inpRes")), std::to_string(ww) + "x" + std::to_string(wh));

   // Escape is Cancel: closed, the menu bit gone, nothing of the gameplay tab stored.
   press(SDLK_ESCAPE);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_FALSE(menu_open & MENU_OPTIONS);
   EXPECT_EQ(conf.dt_mod, 2.0);
   EXPECT_EQ(toolkit_getActiveWindow()->name, "wdwMainMenu");
}

TEST_F(Options, GameplayValueTextsAndOK) {
   openOptions();
   unsigned int g = opt_windows[0];
   struct {
      const char* fader;
      double value;
      const char* label;
      const char* shown;
   } cases[] = {
      {"fadTCVelocity", 1012., "txtTCVelocity", "TC Velocity: 1000\u00a0mAU/s"},
      {"fadTCVelocity", 1013., "txtTCVelocity", "TC Velocity: 1025\u00a0mAU/s"},
      {"fadTCVelocity", 99999., "txtTCVelocity", "TC Velocity: 10000\u00a0mAU/s"},
      {"fadTCMax", 201., "txtTCMax", "TC Max: +20000%"},
      {"fadTCMax", 1., "txtTCMax", "TC Max: +0%"},
      {"fadTCMax", 2.4, "txtTCMax", "TC Max: +100%"},
      {"fadResetThreshold", 1., "txtResetThreshold", "TC Reset Threshold: Enemy Presence"},
      {"fadResetThreshold", 0., "txtResetThreshold", "TC Reset Threshold: Armor Damage"},
      {"fadResetThreshold", 0.25, "txtResetThreshold", "TC Reset Threshold: 25% Shield"},
      {"fadGameSpeed", 0.1, "txtGameSpeed", "Base Game Speed: 25%"},
   };
   for (const auto& c : cases) {
      window_faderSetBoundedValue(g, c.fader, c.value);
      EXPECT_EQ(text(g, c.label), c.shown) << c.fader << " " << c.value;
   }

   // A press on the left end of the game-speed fader, a checkbox click, and OK
   // by its hotkey: OK stores the rounded values; the main menu's player keeps
   // its time compression.
   window_faderSetBoundedValue(g, "fadGameSpeed", 1.0);
   window_faderSetBoundedValue(g, "fadTCVelocity", 1013.);
   window_faderSetBoundedValue(g, "fadTCMax", 2.4);
   int zoom = conf.zoom_manual;
   clickMid(g, "chkZoomManual");
   EXPECT_EQ(conf.zoom_manual, zoom); // not before OK
   player.tc_max = 123.;
   press(SDLK_k);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_FALSE(menu_open & MENU_OPTIONS);
   EXPECT_EQ(conf.dt_mod, 1.0);
   EXPECT_EQ(conf.compression_velocity, 1025.);
   EXPECT_EQ(conf.compression_mult, 2.);
   EXPECT_EQ(conf.autonav_abort, 0.25);
   EXPECT_EQ(conf.zoom_manual, !zoom);
   EXPECT_EQ(player.tc_max, 123.);
   EXPECT_EQ(opt_restart, 0); // nothing here needs a restart
   EXPECT_EQ(dialogues, 0);
}

TEST_F(Options, GameplayDefaultsThenCancelKeepConf) {
   Config before = conf;
   openOptions();
   press(SDLK_d);
   unsigned int g = opt_windows[0];
   EXPECT_EQ(text(g, "txtTCVelocity"), "TC Velocity: 2500\u00a0mAU/s");
   EXPECT_EQ(text(g, "txtTCMax"), "TC Max: +20000%");
   EXPECT_EQ(window_checkboxState(g, "chkZoomManual"), 0);
   EXPECT_EQ(window_checkboxState(g, "chkFollow"), 1);
   press(SDLK_c);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(conf.dt_mod, before.dt_mod);
   EXPECT_EQ(conf.compression_velocity, before.compression_velocity);
   EXPECT_EQ(conf.compression_mult, before.compression_mult);
   EXPECT_EQ(conf.autonav_abort, before.autonav_abort);
   EXPECT_EQ(conf.zoom_manual, before.zoom_manual);
   EXPECT_EQ(conf.rightclick_follow, before.rightclick_follow);
   EXPECT_EQ(conf.save_compress, before.save_compress);
   EXPECT_EQ(conf.autonav_ignore_passive, before.autonav_ignore_passive);
   EXPECT_EQ(conf.language, before.language);
}

// Sound and music on for one test: the program's own (OpenAL Soft's null
// output), or else one sound faked as "target".
struct SoundOn {
   bool fake = !sound_initialized;
   SoundOn() {
      if (fake) {
         sound_disabled = 0;
         music_disabled = 0;
         sound_list = array_create<alSound>();
         array_grow(&sound_list).name = "target";
         snd_target = 0;
      }
      sound_groupRecording = 1;
      sound_groupPlays.clear();
   }
   ~SoundOn() {
      if (fake) {
         sound_disabled = 1;
         music_disabled = 1;
         array_free(sound_list);
         sound_list = nullptr;
      }
      sound_groupPlays.clear();
      sound_groupRecording = 0;
   }
};

TEST_F(Options, AudioLevelsAppliedLiveWithTheGainLaw) {
   SoundOn on;
   openOptions();
   showTab(2);
   unsigned int a = opt_windows[2];
   struct {
      double master, sound, music;
      float sgain, mgain; // 2^(8 (L − 1)) of the effective levels, 0 at 0
   } cases[] = {
      {1.0, 1.0, 1.0, 1.f, 1.f},
      {1.0, 0.5, 0.75, 1.f / 16.f, 0.25f},
      {0.5, 1.0, 0.5, 1.f / 16.f, 1.f / 64.f},
      {0.0, 0.6, 0.8, 0.f, 0.f}, // master 0 silences both
      {1.0, 0.0, 0.0, 0.f, 0.f},
   };
   for (const auto& c : cases) {
      window_faderValue(a, "fadSound", c.sound);
      window_faderValue(a, "fadMusic", c.music);
      window_faderValue(a, "fadMaster", c.master);
      EXPECT_FLOAT_EQ(svolume, c.sgain) << c.master << " " << c.sound;
      EXPECT_FLOAT_EQ(svolume_lin, (float)(c.master * c.sound));
      EXPECT_FLOAT_EQ(music_vol, c.mgain) << c.master << " " << c.music;
      EXPECT_EQ(conf.volume, c.master);
      EXPECT_EQ(conf.sound, c.sound);
      EXPECT_EQ(conf.music, c.music);
   }
   EXPECT_EQ(text(a, "txtMusic"), "Music: 0%");
   frames(1);
   harness_screenshot("options_audio.png");

   // Letting go of master and sound beeps once each on the interface group; music is silent.
   struct {
      const char* fader;
      size_t beeps;
   } drags[] = {{"fadMaster", 1}, {"fadSound", 1}, {"fadMusic", 0}};
   for (const auto& d : drags) {
      sound_groupPlays.clear();
      clickMid(a, d.fader);
      EXPECT_EQ(sound_groupPlays.size(), d.beeps) << d.fader;
      for (const auto& p : sound_groupPlays)
         EXPECT_EQ(p, std::make_pair(player_gui_group, snd_target)) << d.fader;
   }
   press(SDLK_k);
}

TEST_F(Options, AudioSwitchesBackAndForthStoreNothing) {
   SoundOn on;
   int nosound = conf.nosound, efx = conf.al_efx;
   openOptions();
   showTab(2);
   unsigned int a = opt_windows[2];
   for (const char* chk : {"chkNosound", "chkEFX"}) {
      clickMid(a, chk);
      clickMid(a, chk);
   }
   EXPECT_EQ(window_checkboxState(a, "chkNosound"), nosound);
   press(SDLK_k);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(conf.nosound, nosound);
   EXPECT_EQ(conf.al_efx, efx);
   EXPECT_EQ(opt_restart, 0);
   EXPECT_EQ(dialogues, 0);
}

TEST_F(Options, AudioDefaultsThenCancelKeepTheDefaultLevels) {
   SoundOn on;
   conf.nosound = 1; // as if conf.lua had it: the checkbox default must not reach conf
   conf.al_efx = 0;
   openOptions();
   showTab(2);
   unsigned int a = opt_windows[2];
   window_faderValue(a, "fadMaster", 0.3);
   press(SDLK_d);
   EXPECT_EQ(window_checkboxState(a, "chkNosound"), 0);
   EXPECT_EQ(window_checkboxState(a, "chkEFX"), 1);
   press(SDLK_c);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(conf.volume, 1.0);
   EXPECT_EQ(conf.sound, 0.6);
   EXPECT_EQ(conf.music, 0.8);
   EXPECT_FLOAT_EQ(svolume_lin, 0.6f);
   EXPECT_FLOAT_EQ(music_vol, std::exp2(8.f * (0.8f - 1.f)));
   EXPECT_EQ(conf.nosound, 1);
   EXPECT_EQ(conf.al_efx, 0);
   conf.nosound = 0;
   conf.al_efx = 1;
}

TEST_F(Options, LanguageChangeWarnsOncePerRun) {
   ASSERT_EQ(std::string(conf_language()), "en");
   openOptions();
   unsigned int g = opt_windows[0];
   EXPECT_EQ(toolkit_getListPos(g, "lstLanguage"), 1);
   EXPECT_EQ(std::string(toolkit_getList(g, "lstLanguage")), "en");
   // Row 0, "system", by a click on the list's first row.
   Widget* lst = window_getwgt(g, "lstLanguage");
   click(g, "lstLanguage", 20, lst->h - 8);
   ASSERT_EQ(toolkit_getListPos(g, "lstLanguage"), 0);
   press(SDLK_k);
   EXPECT_EQ(dialogues, 1);
   EXPECT_EQ(conf_language(), nullptr);
   EXPECT_EQ(conf.language, "");
   EXPECT_EQ(opt_restart, 1);
   EXPECT_EQ(opt_wid, 0u);

   // Reopened: the notice is there at once; a further change warns no more.
   openOptions();
   for (int page : {0, 2})
      EXPECT_EQ(text(opt_windows[page], "txtRestart"), "Restart Corvane for changes to take effect.") << page;
   showTab(2);
   clickMid(opt_windows[2], "chkEFX");
   press(SDLK_k);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(dialogues, 1);
   EXPECT_EQ(conf.al_efx, 0);
   EXPECT_EQ(opt_restart, 1);
   conf.al_efx = 1;
}

TEST_F(Options, UnlistedLanguageSurvivesAnOK) {
   conf.language = "xx:yy";
   openOptions();
   EXPECT_EQ(toolkit_getListPos(opt_windows[0], "lstLanguage"), 0);
   press(SDLK_k);
   EXPECT_EQ(conf.language, "xx:yy");
   conf.language = "";
}

TEST_F(Options, OKInFlightAppliesTheTimeCompression) {
   ASSERT_TRUE(harness_newGame("Optimist"));
   frames(2);
   press(SDLK_ESCAPE); // the in-game menu
   openOptions("wdwMenuSmall");
   EXPECT_TRUE(menu_open & MENU_SMALL);
   window_faderSetBoundedValue(opt_windows[0], "fadTCMax", 1.);
   player.tc_max = 123.;
   press(SDLK_k);
   EXPECT_EQ(opt_wid, 0u);
   EXPECT_EQ(conf.compression_mult, 1.);
   EXPECT_EQ(player.tc_max, player_dt_max());
   EXPECT_NE(player.tc_max, 123.);
   // Back to the main menu for the quit.
   harness_closeMenus();
   menu_main();
   frames(2);
   conf.compression_mult = 2.;
}

TEST_F(Options, ConfAtExitHoldsWhatOKStored) {
   // What the earlier tests stored by OK, and not what Cancel undid: this test
   // continues their story, so it runs only after all of them (not alone or
   // with a filter that leaves some out).
   STORY_NEEDS_EARLIER_TESTS("what the suite's earlier tests stored");
   harness_pushQuit();
   frames(2);
   ASSERT_EQ(harness_shutdown(), 0);
   FILE* f = std::fopen((harness_dir() + "/home/.config/corvane/conf.lua").c_str(), "r");
   ASSERT_NE(f, nullptr);
   std::string lua;
   char buf[4096];
   size_t n;
   while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
      lua.append(buf, n);
   std::fclose(f);
   EXPECT_NE(lua.find("compression_velocity = 1025"), std::string::npos);
   EXPECT_NE(lua.find("compression_mult = 2.0"), std::string::npos);
   EXPECT_NE(lua.find("dt_mod = 1.0"), std::string::npos);
   EXPECT_NE(lua.find("autonav_abort = 0.25"), std::string::npos);
   EXPECT_NE(lua.find("zoom_manual = false"), std::string::npos);
   EXPECT_NE(lua.find("rightclick_follow = 0"), std::string::npos); // Defaults was cancelled
   EXPECT_NE(lua.find("volume = 1"), std::string::npos);
   EXPECT_NE(lua.find("\nlanguage = nil\n"), std::string::npos); // over the hand-written "en"
}
