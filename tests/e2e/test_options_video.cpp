// The Video tab on the running program (a resizable 1280 x 720 window under
// Xvfb): the resolution text and its alert, the mode change with its question
// answered by events pushed from the modal frame hook, the settings OK stores,
// and the live previews Cancel undoes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <string>

#include "conf.hpp"
#include "dialogue.hpp"
#include "harness.hpp"
#include "modal_script.hpp"
#include "opengl.hpp"
#include "options.hpp"
#include "options_video.hpp"
#include "render.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/fader.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

auto& script = modal_script;
auto& frames = modal_frames;
constexpr auto frameHook = modal_frameHook;

bool topIs(const char* name) {
   Window* t = toolkit_getActiveWindow();
   return t != nullptr && t->name == name;
}
std::string topText(const char* wgt) {
   Window* t = toolkit_getActiveWindow();
   Widget* g = t != nullptr ? window_getwgt(t->id, wgt) : nullptr;
   return g != nullptr ? g->dat.txt.text : "";
}
void press(SDL_Keycode k) {
   harness_pushKey(k, 1, 0);
   harness_pushKey(k, 0, 0);
}
// Clicks a point of a widget of window wid (widget pixels from its lower left).
void clickWidget(unsigned int wid, const char* wgt, int wx, int wy) {
   Window* w = window_wget(wid);
   Widget* g = window_getwgt(wid, wgt);
   ASSERT_NE(g, nullptr) << wgt;
   int x = w->x + g->x + wx, y = w->y + g->y + wy;
   int px = (int)(x / gl_screen.mouse_scale_x * gl_screen.window_scale_x);
   int py = (int)((gl_screen.real_h - y / gl_screen.mouse_scale_y) * gl_screen.window_scale_y);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 1, px, py);
   harness_pushMouseButton(SDL_BUTTON_LEFT, 0, px, py);
}
std::string text(unsigned int wid, const char* wgt) {
   Widget* g = window_getwgt(wid, wgt);
   return g != nullptr ? g->dat.txt.text : "";
}
void windowSize(int* w, int* h) {
   SDL_GetWindowSize(gl_screen.window, w, h);
}
bool windowFullscreen(void) {
   return (SDL_GetWindowFlags(gl_screen.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

class OptionsVideo : public ::testing::Test {
 protected:
   static void SetUpTestSuite() { harness_closeMenus(); }

   void SetUp() override {
      saved = conf;
      frames = 0;
      script = nullptr;
      dialogue_frameHook = frameHook;
      harness_frame(16);
   }
   void TearDown() override {
      dialogue_frameHook = nullptr;
      script = nullptr;
      quit = 0;
      if (wid != 0)
         closeTab();
      // Back to the window and settings every test starts from.
      conf = saved;
      if (windowFullscreen() || conf.width != 1280)
         opt_setVideoMode(1280, 720, 0, 0);
      conf = saved;
      gl_colorblind(conf.colorblind, conf.colorblind_mode);
      render_setGamma(conf.gamma_correction);
      velk_resizeSteps();
      // Each modal loop that ran put the purge off by one frame.
      for (int i = 0; i < 40 && toolkit_isOpen(); i++)
         harness_frame(16);
      EXPECT_FALSE(toolkit_isOpen());
   }

   // The tab in a window of its own, standing in as every tab of the options
   // window (the restart notice and the resolution text are written there).
   void openTab() {
      wid = window_create("wdwOptions", "Options", -1, -1, 720, 610);
      tabs[0] = tabs[1] = tabs[2] = wid;
      tabs[3] = 0;
      opt_windows = tabs;
      opt_wid = wid;
      opt_video(wid);
      harness_frame(16);
   }
   void closeTab() {
      window_destroy(wid);
      opt_wid = 0;
      opt_windows = nullptr;
      wid = 0;
      harness_frame(16);
   }
   // Types into a field as the player does: a click gives it focus (SDL
   // drops text while no field has it), then the text arrives.
   void type(const char* field, const char* s) {
      window_setInput(wid, field, "");
      clickWidget(wid, field, 5, 5);
      harness_frame(16);
      ASSERT_TRUE(harness_pushText(s)) << "the field has focus: text input is on";
      harness_frame(16);
   }

   Config saved;
   unsigned int wid = 0;
   unsigned int tabs[4] = {0, 0, 0, 0};
};

}  // namespace

TEST_F(OptionsVideo, InvalidResolutionAlertsAndKeepsEverything) {
   openTab();
   // The list starts at the window's size; picking an item copies it into the text.
   EXPECT_STREQ(toolkit_getList(wid, "lstRes"), "1280x720");
   EXPECT_EQ(std::string(window_getInput(wid, "inpRes")), "1280x720");
   toolkit_setListPos(wid, "lstRes", 99);
   EXPECT_EQ(std::string(window_getInput(wid, "inpRes")), toolkit_getList(wid, "lstRes"));
   // A 20-digit number: the field keeps 16 of them, still far beyond an int.
   const char* cases[] = {"1920 1080", "1920", "0x1080", "99999999999999999999"};
   for (const char* c : cases) {
      type("inpRes", c);
      window_checkboxSet(wid, "chkFPS", !conf.showfps);
      std::string alert;
      script = [&] {
         if (topIs("dlgMsg")) {
            alert = topText("txtMsg");
            press(SDLK_RETURN);
         } else if (topIs("dlgYesNo"))
            press(SDLK_n);
      };
      frames = 0;
      EXPECT_EQ(opt_videoSave(), 1) << c;
      EXPECT_EQ(alert, "Height/Width invalid. Should be formatted like 1024x768.") << c;
      EXPECT_TRUE(window_existsID(wid)) << c;
      EXPECT_EQ(conf.showfps, saved.showfps) << c;
      EXPECT_EQ(conf.width, 1280) << c;
   }
   int w, h;
   windowSize(&w, &h);
   EXPECT_EQ(w, 1280);
   EXPECT_EQ(h, 720);
}

TEST_F(OptionsVideo, OkWithTheSameModeAsksNothingAndStores) {
   conf.vsync = 0;
   conf.minimize = 1;
   conf.showfps = 0;
   conf.maxfps = 60;
   openTab();
   window_checkboxSet(wid, "chkVSync", 1);
   window_checkboxSet(wid, "chkMinimize", 0);
   window_checkboxSet(wid, "chkFPS", 1);
   window_faderSetBoundedValue(wid, "fadBGBrightness", .3);
   window_faderSetBoundedValue(wid, "fadMapOverlayOpacity", .7);
   // Written only on OK: the text follows the fader, the setting waits.
   EXPECT_EQ(text(wid, "txtMOpacity"), "Overlay Map Opacity: 70%");
   EXPECT_DOUBLE_EQ(conf.map_overlay_opacity, saved.map_overlay_opacity);
   type("inpFPS", "45");
   type("inpRes", "1280 x 720");
   EXPECT_EQ(opt_videoSave(), 0);
   EXPECT_EQ(frames, 0) << "no question for an unchanged mode";
   EXPECT_EQ(conf.vsync, 1);
   EXPECT_EQ(opt_restart, 1) << "vertical sync needs a restart";
   EXPECT_EQ(conf.minimize, 0);
   EXPECT_STREQ(SDL_GetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS"), "0");
   EXPECT_EQ(conf.showfps, 1);
   EXPECT_EQ(conf.maxfps, 45);
   EXPECT_DOUBLE_EQ(conf.bg_brightness, .3);
   EXPECT_DOUBLE_EQ(conf.map_overlay_opacity, .7);
   EXPECT_EQ(conf.explicit_size, saved.explicit_size);

   // An empty frame-rate field means no limit.
   type("inpFPS", "");
   EXPECT_EQ(opt_videoSave(), 0);
   EXPECT_EQ(conf.maxfps, 0);
}

TEST_F(OptionsVideo, NewModeKeptOrRolledBack) {
   struct {
      const char* name;
      const char* res;
      int fullscreen;
      const char* answer; // "yes", "no" or "quit" (a close request during the question)
      const char* question;
   } cases[] = {
      {"smaller, no", "1024x768", 0, "no", "Do you want to keep running at 1024\xc3\x97" "768 windowed?"},
      {"full screen, no", "1280x720", 1, "no", "Do you want to keep running at 1920\xc3\x97" "1080 fullscreen?"},
      {"smaller, quit", "1024x768", 0, "quit", "Do you want to keep running at 1024\xc3\x97" "768 windowed?"},
      {"smaller, yes", "1024x768", 0, "yes", "Do you want to keep running at 1024\xc3\x97" "768 windowed?"},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      conf.showfps = 0;
      conf.maxfps = 60;
      conf.vsync = 0;
      conf.explicit_size = 0;
      openTab();
      type("inpRes", c.res);
      window_checkboxSet(wid, "chkFullscreen", c.fullscreen);
      window_checkboxSet(wid, "chkFPS", 1);
      window_checkboxSet(wid, "chkVSync", 1);
      window_setInput(wid, "inpFPS", "30");
      std::string question, told;
      int step = 0;
      script = [&] {
         if (step == 0 && topIs("dlgYesNo")) {
            question = topText("txtYesNo");
            if (strcmp(c.answer, "quit") == 0) {
               harness_pushQuit();
               step = 1;
               return;
            }
            press(strcmp(c.answer, "yes") == 0 ? SDLK_y : SDLK_n);
            step = 2;
         } else if (step == 1 && topIs("dlgYesNo") && topText("txtYesNo") != question) {
            press(SDLK_y); // yes, quit
            step = 2;
         } else if (step == 2 && topIs("dlgMsg")) {
            told = topText("txtMsg");
            press(SDLK_RETURN);
            step = 3;
         }
      };
      frames = 0;
      int r = opt_videoSave();
      script = nullptr;
      if (quit) {
         // The program is on its way out: the message was put up, and stays
         // up with nobody to answer it (the real program ends here).
         unsigned int msg = window_get("dlgMsg");
         ASSERT_NE(msg, 0u);
         told = window_getwgt(msg, "txtMsg")->dat.txt.text;
         window_destroy(msg);
         quit = 0;
      }
      EXPECT_EQ(question, c.question);
      int w, h;
      windowSize(&w, &h);
      if (strcmp(c.answer, "yes") == 0) {
         EXPECT_EQ(r, 0);
         EXPECT_EQ(w, 1024);
         EXPECT_EQ(h, 768);
         EXPECT_EQ(conf.width, 1024);
         EXPECT_EQ(conf.explicit_size, 1);
         EXPECT_EQ(conf.showfps, 1);
         EXPECT_EQ(conf.maxfps, 30);
         EXPECT_EQ(gl_screen.real_w, 1024) << "the screen follows the new size";
      } else {
         EXPECT_EQ(r, 2);
         EXPECT_EQ(told, "Resolution reset to 1280\xc3\x97" "720 windowed.");
         EXPECT_EQ(w, 1280);
         EXPECT_EQ(h, 720);
         EXPECT_FALSE(windowFullscreen());
         EXPECT_EQ(conf.fullscreen, 0);
         EXPECT_EQ(window_checkboxState(wid, "chkFullscreen"), 0);
         EXPECT_EQ(conf.width, 1280);
         EXPECT_EQ(conf.height, 720);
         EXPECT_EQ(gl_screen.real_w, 1280);
         // The OK-time settings stay as they were; the window stays open.
         EXPECT_EQ(conf.showfps, 0);
         EXPECT_EQ(conf.maxfps, 60);
         EXPECT_EQ(conf.vsync, 0);
         EXPECT_TRUE(window_existsID(wid));
      }
      closeTab();
      opt_setVideoMode(1280, 720, 0, 0);
      velk_resizeSteps();
   }
}

TEST_F(OptionsVideo, ScaleBelowRangeBecomesOneUntilCancel) {
   // A scale factor of 0.5 read from conf.lua, and the screen drawn at it.
   for (int ok : {0, 1}) {
      SCOPED_TRACE(ok ? "OK" : "Cancel");
      conf.scalefactor = .5;
      velk_resizeSteps();
      ASSERT_EQ(gl_screen.scaled_w, 2560);
      openTab();
      EXPECT_DOUBLE_EQ(conf.scalefactor, 1.);
      EXPECT_EQ(text(wid, "txtScale"), "Scaling: 100%");
      if (ok) {
         EXPECT_EQ(opt_videoSave(), 0);
         EXPECT_DOUBLE_EQ(conf.scalefactor, 1.);
         EXPECT_EQ(gl_screen.scaled_w, 1280) << "a new scale is applied on OK";
      } else {
         opt_videoCancel();
         EXPECT_DOUBLE_EQ(conf.scalefactor, .5);
         EXPECT_EQ(gl_screen.scaled_w, 2560) << "Cancel changes no window";
      }
      closeTab();
      conf.scalefactor = 1.;
      velk_resizeSteps();
   }
}

TEST_F(OptionsVideo, GammaOutOfRangeStaysUntilMoved) {
   conf.gamma_correction = 5.;
   openTab();
   EXPECT_EQ(text(wid, "txtGamma"), "Gamma: 500%");
   EXPECT_DOUBLE_EQ(window_getFaderValue(wid, "fadGamma"), 3.);
   EXPECT_DOUBLE_EQ(conf.gamma_correction, 5.);
   EXPECT_EQ(opt_videoSave(), 0);
   EXPECT_DOUBLE_EQ(conf.gamma_correction, 5.) << "OK does not read gamma";
   closeTab();
   openTab();
   window_faderSetBoundedValue(wid, "fadGamma", 1.234);
   EXPECT_DOUBLE_EQ(conf.gamma_correction, 1.23);
   EXPECT_EQ(text(wid, "txtGamma"), "Gamma: 123%");
   opt_videoCancel();
   EXPECT_DOUBLE_EQ(conf.gamma_correction, 5.);
}

TEST_F(OptionsVideo, ZoomLimitsDragEachOther) {
   // A far limit above the near one is evened out as the tab is built.
   conf.zoom_far = 1.5;
   conf.zoom_near = 1.;
   openTab();
   EXPECT_DOUBLE_EQ(conf.zoom_far, 1.);
   EXPECT_DOUBLE_EQ(conf.zoom_near, 1.);
   EXPECT_DOUBLE_EQ(window_getFaderValue(wid, "fadZoomFar"), 1.);
   struct {
      const char* fader;
      double v, far, near;
   } cases[] = {
      {"fadZoomFar", 1.8, 1.8, 1.8},  // far drags near up
      {"fadZoomNear", .3, .3, .3},    // near drags far down
      {"fadZoomNear", 1.2, .3, 1.2},  // apart again: nothing dragged
      {"fadZoomFar", .756, .76, 1.2}, // rounded to two decimals
      {"fadZoomNear", 5., .76, 2.},   // clamped to the fader's range
   };
   for (const auto& c : cases) {
      window_faderSetBoundedValue(wid, c.fader, c.v);
      EXPECT_DOUBLE_EQ(conf.zoom_far, c.far) << c.fader << " " << c.v;
      EXPECT_DOUBLE_EQ(conf.zoom_near, c.near) << c.fader << " " << c.v;
   }
   EXPECT_EQ(text(wid, "txtZoomFar"), "Far Zoom: 76%");
   EXPECT_EQ(text(wid, "txtZoomNear"), "Near Zoom: 200%");
   opt_videoCancel();
   EXPECT_DOUBLE_EQ(conf.zoom_far, 1.5);
   EXPECT_DOUBLE_EQ(conf.zoom_near, 1.);
}

TEST_F(OptionsVideo, ColourBlindPreviewAndCancel) {
   conf.colorblind = 0;
   conf.colorblind_mode = 2;
   gl_colorblind(0, 0);
   int passes = render_postprocessCount(PP_LAYER_FINAL);
   openTab();
   // The player ticks the box: the filter is there at once, with the listed mode.
   clickWidget(wid, "chkColorblind", 5, 10);
   harness_frame(16);
   EXPECT_EQ(conf.colorblind, 1);
   EXPECT_NE(colorblind_pp, 0);
   EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), passes + 1);
   toolkit_setListPos(wid, "lstColorblindMode", 4);
   EXPECT_EQ(conf.colorblind_mode, 4);
   EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), passes + 1) << "the pass is replaced, not added";
   opt_videoCancel();
   EXPECT_EQ(conf.colorblind, 0);
   EXPECT_EQ(conf.colorblind_mode, 2);
   EXPECT_EQ(colorblind_pp, 0);
   EXPECT_EQ(render_postprocessCount(PP_LAYER_FINAL), passes);
}

TEST_F(OptionsVideo, ColourBlindModeOutOfRangeClampedUntilCancel) {
   conf.colorblind = 1;
   conf.colorblind_mode = 9;
   openTab();
   EXPECT_EQ(conf.colorblind_mode, 7);
   EXPECT_EQ(toolkit_getListPos(wid, "lstColorblindMode"), 7);
   EXPECT_STREQ(toolkit_getList(wid, "lstColorblindMode"), "Tritanomaly");
   EXPECT_NE(colorblind_pp, 0);
   opt_videoCancel();
   EXPECT_EQ(conf.colorblind_mode, 9);
}

TEST_F(OptionsVideo, DefaultsThenCancelRestoresEveryLiveValue) {
   conf.colorblind = 1;
   conf.colorblind_mode = 3;
   conf.scalefactor = 2.;
   conf.gamma_correction = 1.5;
   conf.bg_brightness = .4;
   conf.zoom_far = .3;
   conf.zoom_near = 1.5;
   conf.map_overlay_opacity = .2;
   gl_colorblind(1, 3);
   Config before = conf;
   openTab();
   clickWidget(wid, "btnDefaults", 100, 15);
   harness_frame(16);
   EXPECT_EQ(std::string(window_getInput(wid, "inpRes")), "1280x720");
   EXPECT_EQ(std::string(window_getInput(wid, "inpFPS")), "60");
   EXPECT_EQ(window_checkboxState(wid, "chkMinimize"), 1);
   EXPECT_EQ(conf.colorblind, 0);
   EXPECT_EQ(colorblind_pp, 0);
   EXPECT_DOUBLE_EQ(conf.scalefactor, 1.);
   EXPECT_DOUBLE_EQ(conf.gamma_correction, 1.);
   EXPECT_DOUBLE_EQ(conf.bg_brightness, 1.);
   EXPECT_DOUBLE_EQ(conf.zoom_far, .5);
   EXPECT_DOUBLE_EQ(conf.zoom_near, 1.);
   EXPECT_DOUBLE_EQ(conf.map_overlay_opacity, .2) << "read on OK only";
   EXPECT_EQ(text(wid, "txtMOpacity"), "Overlay Map Opacity: 55%");
   opt_videoCancel();
   EXPECT_EQ(conf.colorblind, 1);
   EXPECT_EQ(conf.colorblind_mode, 3);
   EXPECT_NE(colorblind_pp, 0);
   EXPECT_DOUBLE_EQ(conf.scalefactor, before.scalefactor);
   EXPECT_DOUBLE_EQ(conf.gamma_correction, before.gamma_correction);
   EXPECT_DOUBLE_EQ(conf.bg_brightness, before.bg_brightness);
   EXPECT_DOUBLE_EQ(conf.zoom_far, before.zoom_far);
   EXPECT_DOUBLE_EQ(conf.zoom_near, before.zoom_near);
}
