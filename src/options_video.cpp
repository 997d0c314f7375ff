// The Video tab of the options window. Some values are previewed live while a
// control moves (written to conf at once, undone by Cancel from the values
// saved when the tab was built); the rest are read on OK. A new size or
// full-screen state is applied on OK and kept only when the player says so.
#include "options_video.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include "background.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "options.hpp"
#include "render.hpp"
#include "space.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/fader.hpp"
#include "tk/widget/input.hpp"
#include "tk/widget/list.hpp"
#include "tk/widget/text.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

// The live-previewed values as they were when the tab was built: Cancel puts
// them back.
static int opt_orig_colorblind = 0;
static int opt_orig_colorblind_mode = 0;
static double opt_orig_scalefactor = 1.;
static double opt_orig_gamma_correction = 1.;
static double opt_orig_bg_brightness = 1.;
static double opt_orig_zoom_far = 0.5;
static double opt_orig_zoom_near = 1.;

// The tab's content window, read by OK.
static unsigned int opt_videoWid = 0;

#define OPT_BUTTON_W 200
#define OPT_BUTTON_H 30
#define OPT_TEXT_LEN 1024

// Characters the two number fields refuse: what cannot be part of "1920x1080"
// or "1920, 1080" (the frame-rate field refuses the x as well).
#define OPT_FILTER_SYMBOLS "[]{}()-=*/\\'\"~<>!@#$%^&|_`"
#define OPT_FILTER_UPPER "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
static const char opt_resFilter[] = "abcdefghijklmnopqrstuvwyz" OPT_FILTER_UPPER OPT_FILTER_SYMBOLS;
static const char opt_fpsFilter[] = "abcdefghijklmnopqrstuvwxyz" OPT_FILTER_UPPER OPT_FILTER_SYMBOLS;

static const char* const opt_colorblindNames[] = {
   N_("Rod monochromacy"), N_("Cone monochromacy"), N_("Protanopia"),    N_("Deuteranopia"),
   N_("Tritanopia"),       N_("Protanomaly"),       N_("Deuteranomaly"), N_("Tritanomaly"),
};
#define OPT_COLORBLIND_MODES ((int)(sizeof(opt_colorblindNames) / sizeof(opt_colorblindNames[0])))

// Round to two decimals, halves away from zero.
static double opt_round2(double v) {
   return std::round(v * 100.) / 100.;
}

// Reads an optional sign and at least one digit at *p (blanks before them
// skipped), as scanf's %d would, but refusing what does not fit an int
// instead of overflowing. Advances *p past the number.
static int opt_readInt(const char** p, int* out) {
   const char* s = *p;
   while (isspace((unsigned char)*s))
      s++;
   const char* digits = s;
   if (*digits == '+' || *digits == '-')
      digits++;
   if (!isdigit((unsigned char)*digits))
      return -1;
   char* end;
   errno = 0;
   long long v = strtoll(s, &end, 10);
   if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
      return -1;
   *out = (int)v;
   *p = end;
   return 0;
}

int opt_videoParseRes(const char* text, int* w, int* h) {
   if (text == nullptr)
      return -1;
   const char* p = text;
   int a, b;
   if (opt_readInt(&p, &a) != 0)
      return -1;
   while (isspace((unsigned char)*p))
      p++;
   // The separator: at least one character that is not a digit.
   const char* sep = p;
   while (*p != '\0' && !isdigit((unsigned char)*p))
      p++;
   if (p == sep || opt_readInt(&p, &b) != 0)
      return -1;
   if (a <= 0 || b <= 0)
      return -1;
   *w = a;
   *h = b;
   return 0;
}

int opt_videoLeadingInt(const char* text, int* n) {
   if (text == nullptr)
      return -1;
   const char* p = text;
   return opt_readInt(&p, n);
}

// Star count of the current system, as a resize uses it.
static int opt_starCount(void) {
   return cur_system != nullptr ? cur_system->stars : 1000;
}

static void opt_printText(unsigned int wid, const char* name, const char* fmt, double v) {
   char buf[OPT_TEXT_LEN];
   snprintf(buf, sizeof(buf), fmt, v);
   window_modifyText(wid, name, buf);
}

/*
 * Building the tab.
 */

// The resolution list: the display modes of the window's display in SDL's
// order, without repeats, with 1280x720 first when no mode is exactly that.
static char** opt_resolutions(int* n) {
   int display = SDL_GetWindowDisplayIndex(gl_screen.window);
   if (display < 0)
      display = 0;
   int nmodes = SDL_GetNumDisplayModes(display);
   if (nmodes < 0)
      nmodes = 0;
   char** items = (char**)malloc(sizeof(char*) * (nmodes + 1));
   int count = 0;
   int has_default = 0;
   for (int i = 0; i < nmodes; i++) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(display, i, &mode) != 0)
         continue;
      if (mode.w == 1280 && mode.h == 720)
         has_default = 1;
   }
   if (!has_default)
      items[count++] = strdup("1280x720");
   for (int i = 0; i < nmodes; i++) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(display, i, &mode) != 0)
         continue;
      char buf[32];
      snprintf(buf, sizeof(buf), "%dx%d", mode.w, mode.h);
      int dup = 0;
      for (int j = 0; j < count && !dup; j++)
         dup = (strcmp(items[j], buf) == 0);
      if (!dup)
         items[count++] = strdup(buf);
   }
   *n = count;
   return items;
}

void opt_video(unsigned int wid) {
   int W, H;
   window_dimWindow(wid, &W, &H);
   int cw = (W - 60) / 2;
   opt_videoWid = wid;

   // 1. What Cancel puts back.
   opt_orig_colorblind = conf.colorblind;
   opt_orig_colorblind_mode = conf.colorblind_mode;
   opt_orig_scalefactor = conf.scalefactor;
   opt_orig_bg_brightness = conf.bg_brightness;
   opt_orig_gamma_correction = conf.gamma_correction;
   opt_orig_zoom_far = conf.zoom_far;
   opt_orig_zoom_near = conf.zoom_near;

   // 2. The buttons every tab carries.
   window_addButtonKey(wid, -20, 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnClose", _("O&K"), opt_OK, SDLK_k);
   window_addButtonKey(wid, -240, 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnCancel", _("&Cancel"), opt_close, SDLK_c);
   window_addButtonKey(wid, -460, 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnDefaults", _("&Defaults"), opt_videoDefaults,
                       SDLK_d);

   // 3a. Left column: resolution and window mode.
   window_addText(wid, 20, -60, 100, 20, 0, "txtSRes", nullptr, nullptr, _("Resolution"));
   window_addInput(wid, 20, -90, 100, 20, "inpRes", 16, 1, &gl_smallFont);
   window_setInputFilter(wid, "inpRes", opt_resFilter);
   int nres = 0;
   char** res = opt_resolutions(&nres);
   char want[32];
   snprintf(want, sizeof(want), "%dx%d", conf.width, conf.height);
   int sel = 0;
   for (int i = 0; i < nres; i++)
      if (strcmp(res[i], want) == 0) {
         sel = i;
         break;
      }
   // Added with no selection (item 0 then), then moved to the configured size;
   // each move copies the item into "inpRes".
   window_addList(wid, 20, -120, 140, 100, "lstRes", res, nres, -1, opt_videoRes, nullptr);
   toolkit_setListPos(wid, "lstRes", sel);
   window_addCheckbox(wid, 20, -240, 100, 20, "chkFullscreen", _("Fullscreen"), nullptr, conf.fullscreen);
   window_addCheckbox(wid, 20, -265, cw, 20, "chkVSync", _("Vertical Sync"), nullptr, conf.vsync);
   window_addCheckbox(wid, 20, -290, cw, 20, "chkMinimize", _("Minimize on fullscreen focus loss"), nullptr,
                      conf.minimize);

   // Colour-blind simulation. Adding the list clamps the mode into range and
   // runs its callback, which stores the clamped mode and redoes the filter.
   window_addCheckbox(wid, 20, -330, cw, 20, "chkColorblind", _("Colorblind simulator"), opt_checkColorblind,
                      conf.colorblind);
   char** modes = (char**)malloc(sizeof(char*) * OPT_COLORBLIND_MODES);
   for (int i = 0; i < OPT_COLORBLIND_MODES; i++)
      modes[i] = strdup(_(opt_colorblindNames[i]));
   window_addList(wid, 20, -355, cw, 100, "lstColorblindMode", modes, OPT_COLORBLIND_MODES, conf.colorblind_mode,
                  opt_videoColorblindMode, nullptr);

   // Frame rate.
   const char* fps_caption = _("FPS Limit");
   int fw = gl_printWidthRaw(&gl_smallFont, fps_caption);
   window_addText(wid, 20, -475, fw, 20, 1, "txtSFPS", &gl_smallFont, nullptr, fps_caption);
   window_addInput(wid, fw + 40, -475, 60, 20, "inpFPS", 4, 1, &gl_smallFont);
   window_setInputFilter(wid, "inpFPS", opt_fpsFilter);
   char buf[32];
   snprintf(buf, sizeof(buf), "%d", conf.maxfps);
   window_setInput(wid, "inpFPS", buf);
   window_addCheckbox(wid, 20, -505, cw, 20, "chkFPS", _("Show FPS"), nullptr, conf.showfps);

   // 3b. Right column: value texts over their faders. Each fader starts at its
   // setting clamped into its range.
   int x = cw + 40, w = cw - 20;
   window_addText(wid, x, -60, w, 20, 1, "txtScale", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -80, w, 20, "fadScale", 1., 3., conf.scalefactor, opt_setScalefactor);
   window_addText(wid, x, -120, w, 20, 1, "txtGamma", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -140, w, 20, "fadGamma", .25, 3., conf.gamma_correction, opt_setGamma);
   window_addText(wid, x, -183, w, 20, 1, "txtBGBrightness", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -200, w, 20, "fadBGBrightness", 0., 1., conf.bg_brightness, opt_setBGBrightness);
   window_addText(wid, x, -240, w, 20, 1, "txtMOpacity", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -260, w, 20, "fadMapOverlayOpacity", 0., 1., conf.map_overlay_opacity,
                   opt_setMapOverlayOpacity);
   // The zoom limits pull each other along, so each runs its callback as soon
   // as its fader exists: a far limit above the near one is evened out here.
   window_addText(wid, x, -300, w, 20, 1, "txtZoomFar", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -320, w, 20, "fadZoomFar", .1, 2., conf.zoom_far, opt_setZoomFar);
   opt_setZoomFar(wid, "fadZoomFar");
   window_addText(wid, x, -360, w, 20, 1, "txtZoomNear", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, x, -380, w, 20, "fadZoomNear", .1, 2., conf.zoom_near, opt_setZoomNear);
   opt_setZoomNear(wid, "fadZoomNear");

   // The restart notice, filled by opt_needRestart.
   window_addText(wid, 20, 50, W - 40, 30, 0, "txtRestart", &gl_smallFont, nullptr, nullptr);

   // 4. Build-time values. Scale and background brightness take their clamped
   // fader values; gamma keeps its setting (shown as it is, even out of the
   // fader's range) until the fader moves; the overlay opacity only shows.
   opt_setScalefactor(wid, "fadScale");
   opt_printText(wid, "txtGamma", _("Gamma: %.0f%%"), conf.gamma_correction * 100.);
   opt_setBGBrightness(wid, "fadBGBrightness");
   opt_setMapOverlayOpacity(wid, "fadMapOverlayOpacity");

   // The resolution text shows the size the window really has.
   opt_resize();
}

/*
 * Callbacks.
 */

void opt_videoRes(unsigned int wid, const char* str) {
   const char* s = toolkit_getList(wid, str);
   window_setInput(wid, "inpRes", s);
}

void opt_checkColorblind(unsigned int wid, const char* str) {
   conf.colorblind = (window_checkboxState(wid, str) == 1);
   gl_colorblind(conf.colorblind, conf.colorblind_mode);
}

void opt_videoColorblindMode(unsigned int wid, const char* str) {
   conf.colorblind_mode = toolkit_getListPos(wid, str);
   gl_colorblind(conf.colorblind, conf.colorblind_mode);
}

void opt_setScalefactor(unsigned int wid, const char* str) {
   conf.scalefactor = opt_round2(window_getFaderValue(wid, str));
   opt_printText(wid, "txtScale", _("Scaling: %.0f%%"), conf.scalefactor * 100.);
}

void opt_setGamma(unsigned int wid, const char* str) {
   conf.gamma_correction = opt_round2(window_getFaderValue(wid, str));
   opt_printText(wid, "txtGamma", _("Gamma: %.0f%%"), conf.gamma_correction * 100.);
   render_setGamma(conf.gamma_correction);
}

void opt_setBGBrightness(unsigned int wid, const char* str) {
   double v = window_getFaderValue(wid, str);
   conf.bg_brightness = v;
   opt_printText(wid, "txtBGBrightness", _("Background Brightness: %.0f%%"), v * 100.);
}

void opt_setMapOverlayOpacity(unsigned int wid, const char* str) {
   opt_printText(wid, "txtMOpacity", _("Overlay Map Opacity: %.0f%%"), window_getFaderValue(wid, str) * 100.);
}

void opt_setZoomFar(unsigned int wid, const char* str) {
   double v = window_getFaderValue(wid, str);
   conf.zoom_far = opt_round2(v);
   opt_printText(wid, "txtZoomFar", _("Far Zoom: %.0f%%"), conf.zoom_far * 100.);
   // The near limit is never below the far one.
   if (widget_exists(wid, "fadZoomNear") && conf.zoom_far > conf.zoom_near) {
      window_faderSetBoundedValue(wid, "fadZoomNear", conf.zoom_far);
      opt_setZoomNear(wid, "fadZoomNear");
   }
   // The star field's density follows the far zoom.
   if (std::fabs(conf.zoom_far - v) > 1e-4) {
      background_initStars(opt_starCount());
      background_initDust();
   }
}

void opt_setZoomNear(unsigned int wid, const char* str) {
   double v = window_getFaderValue(wid, str);
   conf.zoom_near = opt_round2(v);
   opt_printText(wid, "txtZoomNear", _("Near Zoom: %.0f%%"), conf.zoom_near * 100.);
   if (widget_exists(wid, "fadZoomFar") && conf.zoom_near < conf.zoom_far) {
      window_faderSetBoundedValue(wid, "fadZoomFar", conf.zoom_near);
      opt_setZoomFar(wid, "fadZoomFar");
   }
}

void opt_videoDefaults(unsigned int wid, const char* str) {
   (void)str;
   char buf[32];
   snprintf(buf, sizeof(buf), "%dx%d", 1280, 720);
   window_setInput(wid, "inpRes", buf);
   snprintf(buf, sizeof(buf), "%d", 60);
   window_setInput(wid, "inpFPS", buf);
   window_checkboxSet(wid, "chkFullscreen", 0);
   window_checkboxSet(wid, "chkVSync", 0);
   window_checkboxSet(wid, "chkFPS", 0);
   window_checkboxSet(wid, "chkMinimize", 1);
   // The filter goes at once: the list's callback removes it.
   conf.colorblind = 0;
   conf.colorblind_mode = 0;
   window_checkboxSet(wid, "chkColorblind", 0);
   toolkit_setListPos(wid, "lstColorblindMode", 0);
   window_faderSetBoundedValue(wid, "fadScale", 1.);
   window_faderSetBoundedValue(wid, "fadGamma", 1.);
   window_faderSetBoundedValue(wid, "fadBGBrightness", 1.);
   window_faderSetBoundedValue(wid, "fadMapOverlayOpacity", .55);
   window_faderSetBoundedValue(wid, "fadZoomFar", .5);
   window_faderSetBoundedValue(wid, "fadZoomNear", 1.);
}

/*
 * Applying a window mode.
 */

// Whether the window is full-screen, and its size: the display mode's when it
// is full-screen with mode setting, else the window's.
static void opt_videoState(int* fs, int* w, int* h) {
   SDL_Window* win = gl_screen.window;
   *fs = (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) != 0;
   SDL_DisplayMode mode;
   if (*fs && conf.modesetting && SDL_GetWindowDisplayMode(win, &mode) == 0) {
      *w = mode.w;
      *h = mode.h;
   } else
      SDL_GetWindowSize(win, w, h);
}

int opt_setVideoMode(int w, int h, int fullscreen, int confirm) {
   SDL_Window* win = gl_screen.window;

   // 1-2. The mode before.
   int old_fs, old_w, old_h;
   opt_videoState(&old_fs, &old_w, &old_h);
   int changed = (w != old_w || h != old_h);

   // 3-4. The new mode; a window gets its new size centred on the screen.
   conf.fullscreen = fullscreen;
   conf.width = w;
   conf.height = h;
   int status = gl_setupFullscreen();
   if (!fullscreen && status == 0 && changed) {
      if (SDL_GetWindowFlags(win) & SDL_WINDOW_MAXIMIZED)
         SDL_RestoreWindow(win);
      SDL_SetWindowSize(win, w, h);
      SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
   }

   // 5-6. Everything that follows the screen's size or scale.
   int dw, dh;
   SDL_GL_GetDrawableSize(win, &dw, &dh);
   opt_resize();
   // (A scale that is not a number never compares equal, so it counts as changed.)
   if (conf.scalefactor != opt_orig_scalefactor || dw != gl_screen.real_w || dh != gl_screen.real_h)
      velk_resizeSteps();

   // 7-8. The player keeps the mode the window really has, or gets the old one back.
   int new_fs, new_w, new_h;
   opt_videoState(&new_fs, &new_w, &new_h);
   if (confirm) {
      int ask = 1;
      if (status != 0)
         opt_needRestart();
      else {
         if (new_fs != fullscreen)
            opt_needRestart();
         if (new_fs == old_fs && new_w == old_w && new_h == old_h)
            ask = 0;
      }
      // Anything but yes (no, or a quit during the question) rolls back.
      if (ask && dialogue_YesNo(_("Keep Video Settings"), _("Do you want to keep running at %d×%d %s?"), new_w,
                                new_h, new_fs ? _("fullscreen") : _("windowed")) != 1) {
         opt_setVideoMode(old_w, old_h, old_fs, 0);
         dialogue_msg(_("Video Settings Restored"), _("Resolution reset to %d×%d %s."), old_w, old_h,
                      conf.fullscreen ? _("fullscreen") : _("windowed"));
         return confirm;
      }
   }

   // 9. A size the player chose is written to conf.lua from now on.
   if (changed)
      conf.explicit_size = 1;
   return 0;
}

/*
 * OK and Cancel.
 */

int opt_videoSave(void) {
   unsigned int wid = opt_videoWid;

   // 1. The resolution text.
   int w, h;
   if (opt_videoParseRes(window_getInput(wid, "inpRes"), &w, &h) != 0) {
      dialogue_alert("%s", _("Height/Width invalid. Should be formatted like 1024x768."));
      return 1;
   }

   // 2-4. The window mode, with the scale it is drawn at.
   int fs = (window_checkboxState(wid, "chkFullscreen") == 1);
   conf.scalefactor = window_getFaderValue(wid, "fadScale");
   int r = opt_setVideoMode(w, h, fs, 1);
   window_checkboxSet(wid, "chkFullscreen", conf.fullscreen);
   if (r != 0)
      return 2;

   // 5. The settings read on OK.
   conf.showfps = (window_checkboxState(wid, "chkFPS") == 1);
   int fps = 0;
   const char* fps_text = window_getInput(wid, "inpFPS");
   if (opt_videoLeadingInt(fps_text, &fps) == 0)
      conf.maxfps = fps;
   else if (fps_text != nullptr && strpbrk(fps_text, "0123456789") != nullptr)
      WARN(_("Frame-rate limit '%s' is out of range; keeping %d."), fps_text, conf.maxfps);
   else
      conf.maxfps = 0;
   int vsync = (window_checkboxState(wid, "chkVSync") == 1);
   if (vsync != conf.vsync) {
      conf.vsync = vsync;
      opt_needRestart();
   }
   int minimize = (window_checkboxState(wid, "chkMinimize") == 1);
   if (minimize != conf.minimize) {
      conf.minimize = minimize;
      SDL_SetHint("SDL_VIDEO_MINIMIZE_ON_FOCUS_LOSS", minimize ? "1" : "0");
   }
   conf.bg_brightness = window_getFaderValue(wid, "fadBGBrightness");
   conf.map_overlay_opacity = window_getFaderValue(wid, "fadMapOverlayOpacity");
   conf.zoom_far = window_getFaderValue(wid, "fadZoomFar");
   conf.zoom_near = window_getFaderValue(wid, "fadZoomNear");
   conf.scalefactor = opt_round2(conf.scalefactor);
   conf.zoom_far = opt_round2(conf.zoom_far);
   conf.zoom_near = opt_round2(conf.zoom_near);
   background_initStars(opt_starCount());
   background_initDust();
   return 0;
}

void opt_videoCancel(void) {
   conf.colorblind = opt_orig_colorblind;
   conf.colorblind_mode = opt_orig_colorblind_mode;
   gl_colorblind(opt_orig_colorblind, opt_orig_colorblind_mode);
   conf.scalefactor = opt_orig_scalefactor;
   conf.gamma_correction = opt_orig_gamma_correction;
   conf.bg_brightness = opt_orig_bg_brightness;
   conf.zoom_far = opt_orig_zoom_far;
   conf.zoom_near = opt_orig_zoom_near;
   render_setGamma(opt_orig_gamma_correction);
}
