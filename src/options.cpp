// The options window: creation, the tabs' common buttons, OK and Cancel, the
// restart notice and the resize hook; the gameplay and audio tabs.
//
// Nothing here writes conf.lua: the window changes `conf` in memory, and the
// file is written at exit. The gameplay tab changes nothing before OK; the
// audio faders store and apply their levels while they move.
#include "options.hpp"

#include <SDL.h>
#include <physfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "menu.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "options_keys.hpp"
#include "options_video.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "sound.hpp"
#include "toolkit.hpp"

// Id of the open options window, or 0 when none is open; menu_options_button refuses to open a
// second window while it is set.
unsigned int opt_wid = 0;
// Page ids returned by window_addTabbedWindow, indexed like opt_names (0 gameplay, 1 video, 2
// audio, 3 input). Null while the window is closed.
unsigned int* opt_windows = nullptr;
// Once set, nothing in this file clears it, so reopening the window shows the notice again.
int opt_restart = 0;

// Marked with N_ only; each name is translated when the window is built, so a language change
// shows on the next opening.
static const char* opt_names[] = {N_("Gameplay"), N_("Video"), N_("Audio"), N_("Input")};

#define OPT_W 720                // window width
#define OPT_H 640                // window height
#define OPT_TAB_H (OPT_H - 30)   // a tab page: the window less the tab bar
// (720 − 60) / 2 = 330 pixels per column.
#define OPT_CW ((OPT_W - 60) / 2) // column width
#define OPT_BUTTON_W 200
#define OPT_BUTTON_H 30

// Set when the language of `conf` matched no row of the list: row 0 ("system")
// is then shown for it, and OK leaves it alone while row 0 stays selected, so a
// hand-written language list survives an OK made for another setting.
static int opt_languageUnlisted = 0;

// The same text serves the notice on each tab and the warning dialog in opt_OK.
static const char* opt_restartText(void) {
   return _("Restart Corvane for changes to take effect.");
}

// The OK, Cancel and Defaults buttons of the gameplay and audio tabs.
static void opt_addButtons(unsigned int wid, WidgetCallback defaults) {
   // The x offsets −20, −240 and −460 differ by the button width plus 20, so the three buttons sit
   // side by side with 20-pixel gaps.
   window_addButtonKey(wid, -20, 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnClose", _("O&K"), opt_OK, SDLK_k);
   window_addButtonKey(wid, -20 - (OPT_BUTTON_W + 20), 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnCancel", _("&Cancel"),
                       opt_close, SDLK_c);
   window_addButtonKey(wid, -20 - 2 * (OPT_BUTTON_W + 20), 20, OPT_BUTTON_W, OPT_BUTTON_H, "btnDefaults",
                       _("&Defaults"), defaults, SDLK_d);
}

static void opt_addRestartText(unsigned int wid) {
   // Created empty; opt_needRestart fills it in.
   window_addText(wid, 20, 50, OPT_W - 40, 30, 0, "txtRestart", &gl_smallFont, nullptr, nullptr);
}

void menu_options_button(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (opt_wid != 0)
      return; // one options window at a time

   // 1.
   opt_wid = window_createFlags("wdwOptions", _("Options"), -1, -1, OPT_W, OPT_H, 0);
   // Cancelling the window goes through opt_close, so it takes the same path as the Cancel button.
   window_setCancel(opt_wid, opt_close);

   // 2.
   const char* names[4];
   for (int i = 0; i < 4; i++)
      names[i] = _(opt_names[i]);
   // Tab pages are created in the order of names, so each index matches opt_names.
   opt_windows = window_addTabbedWindow(opt_wid, 0, 0, OPT_W, OPT_H, "tabOpt", 4, names, TAB_TOP);

   // 3.
   opt_gameplay(opt_windows[0]);
   opt_video(opt_windows[1]);
   opt_audio(opt_windows[2]);
   opt_keybinds(opt_windows[3]);

   // 4.
   if (opt_restart)
      opt_needRestart();

   // 5.
   menu_open |= MENU_OPTIONS;
}

// Sets the flag even when no window is open. Only the first three pages are given the notice,
// since the input page is skipped.
void opt_needRestart(void) {
   opt_restart = 1;
   if (opt_wid == 0 || opt_windows == nullptr)
      return;
   for (int i = 0; i < 3; i++)
      window_modifyText(opt_windows[i], "txtRestart", opt_restartText());
}

// Closes the window and forgets it.
static void opt_destroy(void) {
   // The state is reset even when no window exists, so calling this twice is harmless.
   if (opt_wid != 0)
      window_destroy(opt_wid);
   opt_wid = 0;
   opt_windows = nullptr;
   menu_open &= ~MENU_OPTIONS;
}

static double opt_round(double v) {
   return std::round(v); // halves away from zero
}

// The language of the list's selection: null for row 0 (the system language).
static const char* opt_selectedLanguage(unsigned int wid) {
   if (toolkit_getListPos(wid, "lstLanguage") == 0)
      return nullptr;
   return toolkit_getList(wid, "lstLanguage");
}

// The language is only stored when it changed and the unlisted case is not kept. For example, with
// `conf` at "fr" not in the list and row 0 left selected, keep is 1 and "fr" survives. With `conf`
// unset and "de" picked, differs is 1.
static void opt_gameplaySave(unsigned int wid) {
   // Language.
   const char* cur = conf_language();
   const char* lang = opt_selectedLanguage(wid);
   int keep = opt_languageUnlisted && lang == nullptr;
   int differs = (cur == nullptr) != (lang == nullptr) || (cur != nullptr && std::strcmp(cur, lang) != 0);
   if (!keep && differs) {
      // An empty string stands for the system language.
      conf.language = lang != nullptr ? lang : "";
      conf.language_off = 0;
      opt_languageUnlisted = 0;
      // The new language is set at once, yet a restart is still requested.
      gettext_setLanguage(lang);
      opt_needRestart();
   }

   // The gameplay settings.
   conf.autonav_ignore_passive = window_checkboxState(wid, "chkIgnorePassive");
   conf.zoom_manual = window_checkboxState(wid, "chkZoomManual");
   conf.doubletap_afterburn = window_checkboxState(wid, "chkAfterburn");
   conf.rightclick_follow = window_checkboxState(wid, "chkFollow");
   conf.save_compress = window_checkboxState(wid, "chkCompress");
   conf.dt_mod = window_getFaderValue(wid, "fadGameSpeed");
   conf.autonav_abort = window_getFaderValue(wid, "fadResetThreshold");
   // Snapped to a multiple of 25, as the label shows it. For example, 2512 gives 100.48, which
   // rounds to 100 and stores 2500, while 2513 gives 100.52, which rounds to 101 and stores 2525.
   conf.compression_velocity = opt_round(window_getFaderValue(wid, "fadTCVelocity") / 25.) * 25.;
   // Stored as an integer multiplier, matching the rounding of the label.
   conf.compression_mult = opt_round(window_getFaderValue(wid, "fadTCMax"));
}

// Only the two checkboxes request a restart. The levels were already stored by the faders and are
// simply read back here.
static void opt_audioSave(unsigned int wid) {
   int nosound = window_checkboxState(wid, "chkNosound");
   if (nosound != conf.nosound) {
      conf.nosound = nosound;
      opt_needRestart();
   }
   int efx = window_checkboxState(wid, "chkEFX");
   if (efx != conf.al_efx) {
      conf.al_efx = efx;
      opt_needRestart();
   }
   conf.volume = window_getFaderValue(wid, "fadMaster");
   conf.sound = window_getFaderValue(wid, "fadSound");
   conf.music = window_getFaderValue(wid, "fadMusic");
}

void opt_OK(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (opt_wid == 0 || opt_windows == nullptr)
      return;
   // 1.
   int prev_restart = opt_restart;

   // 2.-3.
   opt_gameplaySave(opt_windows[0]);

   // 4. The running game takes the new time compression at once.
   if (!(menu_open & MENU_MAIN) && player.p != nullptr) {
      player_autonavResetSpeed();
      player.tc_max = player_dt_max();
   }

   // 5.
   opt_audioSave(opt_windows[2]);
   // A nonzero return keeps the window open (step 7).
   int video = opt_videoSave();

   // 6.
   if (opt_restart && !prev_restart)
      dialogue_msgRaw(_("Warning"), opt_restartText());

   // 7.
   if (video == 0)
      opt_destroy();
}

// Applies the levels of `conf` again (what the faders set while they moved).
static void opt_audioLevels(void) {
   // The effective level is master times channel: 0.5 × 0.6 gives 0.3. Disabled subsystems are
   // skipped.
   if (!sound_disabled)
      sound_volume(conf.volume * conf.sound);
   if (!music_disabled)
      music_al_volume(conf.volume * conf.music);
}

// Also bound as the window's cancel action. It reapplies the audio levels, lets the video tab undo
// its changes, then closes.
void opt_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // 1.
   opt_audioLevels();
   // 2.
   opt_videoCancel();
   // 3.
   opt_destroy();
}

void opt_resize(void) {
   // Does nothing unless both the options window and the game window exist.
   if (opt_wid == 0 || opt_windows == nullptr || gl_screen.window == nullptr)
      return;
   int w, h;
   SDL_DisplayMode mode;
   // In fullscreen with modesetting, the display mode gives the real resolution; otherwise the
   // window size is used.
   if ((SDL_GetWindowFlags(gl_screen.window) & SDL_WINDOW_FULLSCREEN) && conf.modesetting &&
       SDL_GetWindowDisplayMode(gl_screen.window, &mode) == 0) {
      w = mode.w;
      h = mode.h;
   } else
      SDL_GetWindowSize(gl_screen.window, &w, &h);
   char buf[16];
   std::snprintf(buf, sizeof(buf), "%dx%d", w, h);
   // The resolution field is only updated if the video page created it.
   if (widget_exists(opt_windows[1], "inpRes"))
      window_setInput(opt_windows[1], "inpRes", buf);
}

/*
 * The gameplay tab.
 */

// "vdata: <first>:<second>..." of the search path, at most 4095 bytes, cut at
// a character boundary.
static std::string opt_searchPathText(void) {
   // The text stops growing once it reaches max, and each entry is formatted into at most 4095
   // bytes.
   const size_t max = 4095;
   std::string out;
   char** paths = PHYSFS_getSearchPath();
   if (paths == nullptr)
      return out;
   for (char** p = paths; *p != nullptr && out.size() < max; p++) {
      char buf[4096];
      // Only the first path carries the translated label; the others follow after a colon.
      std::snprintf(buf, sizeof(buf), p == paths ? _("vdata: %s") : ":%s", *p);
      out += buf;
   }
   PHYSFS_freeList(paths);
   if (out.size() > max) {
      size_t n = max;
      // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them stops on
      // the lead byte, and resizing to that position drops the whole character. For example, if
      // byte 4095 continues a two-byte character, n becomes 4094 and that character is cut.
      while (n > 0 && ((unsigned char)out[n] & 0xC0) == 0x80)
         n--; // never split a character
      out.resize(n);
   }
   return out;
}

// "system", "en", then each folder of "gettext/" in byte order.
static std::vector<std::string> opt_languages(void) {
   // The folder names are sorted and duplicates removed before being appended after the two fixed
   // rows.
   std::vector<std::string> langs = {_("system"), "en"};
   std::vector<std::string> found;
   char** rc = PHYSFS_enumerateFiles("gettext");
   if (rc != nullptr) {
      for (char** i = rc; *i != nullptr; i++)
         found.emplace_back(*i);
      PHYSFS_freeList(rc);
   }
   std::sort(found.begin(), found.end());
   found.erase(std::unique(found.begin(), found.end()), found.end());
   langs.insert(langs.end(), found.begin(), found.end());
   return langs;
}

// What this build is made with.
static const char* opt_compileFlags(void) {
#ifdef _WIN32
   return "Windows\nUsing LuaJIT\n";
#else
   return "Using LuaJIT\n";
#endif
}

void opt_gameplay(unsigned int wid) {
   const int W = OPT_W, H = OPT_TAB_H, cw = OPT_CW;
   opt_addButtons(wid, opt_gameplayDefaults);

   window_addText(wid, 20, -35, W - 40, 20, 1, "txtVersion", &gl_smallFont, nullptr, menu_versionHuman());
   window_addText(wid, 20, -55, W - 40, 20, 1, "txtVdata", &gl_smallFont, nullptr, opt_searchPathText().c_str());

   // Language list.
   window_addText(wid, 20, -95, cw - 40, 20, 0, "txtLanguage", nullptr, nullptr, _("Language"));
   std::vector<std::string> langs = opt_languages();
   const char* cur = conf_language();
   // Stays 0 when no language is set or the set one is not listed.
   int sel = 0;
   if (cur != nullptr) {
      for (size_t i = 0; i < langs.size(); i++)
         if (langs[i] == cur) {
            sel = (int)i;
            break;
         }
   }
   // Recorded for opt_gameplaySave, which then keeps the unlisted language while row 0 stays
   // selected.
   opt_languageUnlisted = cur != nullptr && sel == 0;
   // The list is given C strings, so each row is copied with strdup into an array from malloc.
   char** items = (char**)std::malloc(sizeof(char*) * langs.size());
   for (size_t i = 0; i < langs.size(); i++)
      items[i] = strdup(langs[i].c_str());
   window_addList(wid, 20, -125, cw - 40, 240, "lstLanguage", items, (int)langs.size(), sel, nullptr, nullptr);

   window_addText(wid, 20, -385, cw - 40, 20, 0, "txtCompile", nullptr, nullptr, _("Compilation Flags"));
   window_addText(wid, 20, -415, cw - 40, H - 435, 0, "txtFlags", &gl_smallFont, nullptr, opt_compileFlags());

   // Game speed and flight switches.
   window_addText(wid, cw, -95, cw + 40, 20, 1, "txtGameSpeed", &gl_smallFont, nullptr, nullptr);
   // Range 0.25–1, shown as 25%–100% by opt_setGameSpeed.
   window_addFader(wid, cw, -115, cw + 40, 20, "fadGameSpeed", 0.25, 1., conf.dt_mod, opt_setGameSpeed);
   window_addCheckbox(wid, cw, -155, cw + 40, 20, "chkZoomManual", _("Enable manual zoom control"), nullptr,
                      conf.zoom_manual);
   window_addCheckbox(wid, cw, -180, cw + 40, 20, "chkAfterburn", _("Enable double-tap afterburn"), nullptr,
                      conf.doubletap_afterburn);
   window_addCheckbox(wid, cw, -205, cw + 40, 20, "chkFollow", _("Enable right-click pilot follow"), nullptr,
                      conf.rightclick_follow);
   window_addCheckbox(wid, cw, -230, cw + 40, 20, "chkCompress", _("Enable saved game compression"), nullptr,
                      conf.save_compress);

   // Autonav time compression.
   window_addText(wid, cw, -280, cw - 90, 20, 0, "txtAutonavTCHeader", nullptr, nullptr,
                  _("Autonav Time Compression"));
   window_addText(wid, cw, -310, cw + 40, 20, 1, "txtTCVelocity", &gl_smallFont, nullptr, nullptr);
   // Range 1000–10000; opt_setTCVelocity and the save both snap the value to steps of 25.
   window_addFader(wid, cw, -330, cw + 40, 20, "fadTCVelocity", 1000., 10000., conf.compression_velocity,
                   opt_setTCVelocity);
   window_addText(wid, cw, -360, cw + 40, 20, 1, "txtTCMax", &gl_smallFont, nullptr, nullptr);
   // Range 1–201. The label shows (v − 1) × 100, so 201 reads "+20000%".
   window_addFader(wid, cw, -380, cw + 40, 20, "fadTCMax", 1., 201., conf.compression_mult, opt_setTCMax);
   window_addText(wid, cw, -410, cw + 40, 20, 1, "txtResetThreshold", &gl_smallFont, nullptr, nullptr);
   // At 0 the reset threshold is armor damage, between 0 and 1 a shield fraction, and at 1 enemy
   // presence (see opt_setAutonavResetSpeed).
   window_addFader(wid, cw, -430, cw + 40, 20, "fadResetThreshold", 0., 1., conf.autonav_abort,
                   opt_setAutonavResetSpeed);
   window_addCheckbox(wid, cw, -460, cw + 40, 20, "chkIgnorePassive", _("Ignore passive enemy presence"), nullptr,
                      conf.autonav_ignore_passive);

   opt_addRestartText(wid);

   // The switches and faders are set again from `conf` once every widget exists.
   window_checkboxSet(wid, "chkZoomManual", conf.zoom_manual);
   window_checkboxSet(wid, "chkAfterburn", conf.doubletap_afterburn);
   window_checkboxSet(wid, "chkFollow", conf.rightclick_follow);
   window_checkboxSet(wid, "chkCompress", conf.save_compress);
   window_checkboxSet(wid, "chkIgnorePassive", conf.autonav_ignore_passive);
   window_faderSetBoundedValue(wid, "fadGameSpeed", conf.dt_mod);
   window_faderSetBoundedValue(wid, "fadTCVelocity", conf.compression_velocity);
   window_faderSetBoundedValue(wid, "fadTCMax", conf.compression_mult);
   window_faderSetBoundedValue(wid, "fadResetThreshold", conf.autonav_abort);
}

// Only the widgets change; nothing reaches `conf` until OK, and Cancel drops these defaults.
void opt_gameplayDefaults(unsigned int wid, const char* str) {
   (void)str;
   window_checkboxSet(wid, "chkIgnorePassive", 1);
   window_checkboxSet(wid, "chkZoomManual", 0);
   window_checkboxSet(wid, "chkAfterburn", 0);
   window_checkboxSet(wid, "chkFollow", 1);
   window_checkboxSet(wid, "chkCompress", 1);
   window_faderSetBoundedValue(wid, "fadGameSpeed", 1.);
   window_faderSetBoundedValue(wid, "fadTCVelocity", 2500.);
   window_faderSetBoundedValue(wid, "fadTCMax", 201.);
   window_faderSetBoundedValue(wid, "fadResetThreshold", 1.);
}

void opt_setGameSpeed(unsigned int wid, const char* str) {
   char buf[1024];
   // The fraction is shown as a percentage: 0.25 reads "25%".
   std::snprintf(buf, sizeof(buf), _("Base Game Speed: %.0f%%"), window_getFaderValue(wid, str) * 100.);
   window_modifyText(wid, "txtGameSpeed", buf);
}

void opt_setTCVelocity(unsigned int wid, const char* str) {
   char buf[1024];
   // The blank before the unit is a no-break space.
   std::snprintf(buf, sizeof(buf), _("TC Velocity: %.0f\u00a0mAU/s"),
                 opt_round(window_getFaderValue(wid, str) / 25.) * 25.);
   window_modifyText(wid, "txtTCVelocity", buf);
}

void opt_setTCMax(unsigned int wid, const char* str) {
   char buf[1024];
   // Rounded as in the save. A fader value of 1.4 rounds to 1 and reads "+0%"; 3 reads "+200%".
   std::snprintf(buf, sizeof(buf), _("TC Max: %+.0f%%"), (opt_round(window_getFaderValue(wid, str)) - 1.) * 100.);
   window_modifyText(wid, "txtTCMax", buf);
}

void opt_setAutonavResetSpeed(unsigned int wid, const char* str) {
   char buf[1024];
   double v = window_getFaderValue(wid, str);
   // The bounds match the fader ends: 1 and above is enemy presence, 0 and below is armor damage,
   // and 0.35 in between reads "35% Shield".
   if (v >= 1.)
      std::snprintf(buf, sizeof(buf), "%s", _("TC Reset Threshold: Enemy Presence"));
   else if (v > 0.)
      std::snprintf(buf, sizeof(buf), _("TC Reset Threshold: %.0f%% Shield"), v * 100.);
   else
      std::snprintf(buf, sizeof(buf), "%s", _("TC Reset Threshold: Armor Damage"));
   window_modifyText(wid, "txtResetThreshold", buf);
}

/*
 * The audio tab.
 */

void opt_audio(unsigned int wid) {
   const int cw = OPT_CW;
   opt_addButtons(wid, opt_audioDefaults);

   window_addCheckbox(wid, 20, -60, cw, 20, "chkNosound", _("Disable all sound/music"), nullptr, conf.nosound);
   window_addCheckbox(wid, 20, -85, cw, 20, "chkEFX", _("EFX (More CPU)"), nullptr, conf.al_efx);

   window_addText(wid, cw + 40, -60, cw - 40, 20, 0, "txtSSoundVolume", nullptr, nullptr, _("Volume Levels"));
   window_addText(wid, cw + 40, -90, cw, 20, 1, "txtMaster", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, cw + 40, -110, cw, 20, "fadMaster", 0., 1., conf.volume, opt_setAudioLevel);
   // The master and sound faders beep when a scroll ends; the music fader does not.
   window_faderScrollDone(wid, "fadMaster", opt_beep);
   window_addText(wid, cw + 40, -140, cw, 20, 1, "txtSound", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, cw + 40, -160, cw, 20, "fadSound", 0., 1., conf.sound, opt_setAudioLevel);
   window_faderScrollDone(wid, "fadSound", opt_beep);
   window_addText(wid, cw + 40, -190, cw, 20, 1, "txtMusic", &gl_smallFont, nullptr, nullptr);
   window_addFader(wid, cw + 40, -210, cw, 20, "fadMusic", 0., 1., conf.music, opt_setAudioLevel);

   opt_addRestartText(wid);

   window_checkboxSet(wid, "chkNosound", conf.nosound);
   window_checkboxSet(wid, "chkEFX", conf.al_efx);
   // Each runs opt_setAudioLevel: out-of-range levels are stored clamped at once.
   window_faderValue(wid, "fadMaster", conf.volume);
   window_faderValue(wid, "fadSound", conf.sound);
   window_faderValue(wid, "fadMusic", conf.music);
}

// Chooses by widget name, stores the level in `conf` at once and applies master × channel. For
// example, master 0.5 with sound 0.6 sets the sound volume to 0.3. Other names are ignored.
void opt_setAudioLevel(unsigned int wid, const char* str) {
   char buf[1024];
   double v = window_getFaderValue(wid, str);
   if (std::strcmp(str, "fadMaster") == 0) {
      conf.volume = v;
      if (!sound_disabled)
         sound_volume(v * conf.sound);
      if (!music_disabled)
         music_al_volume(v * conf.music);
      std::snprintf(buf, sizeof(buf), _("Master: %.0f%%"), v * 100.);
      window_modifyText(wid, "txtMaster", buf);
   } else if (std::strcmp(str, "fadSound") == 0) {
      conf.sound = v;
      if (!sound_disabled)
         sound_volume(conf.volume * v);
      std::snprintf(buf, sizeof(buf), _("Sound: %.0f%%"), v * 100.);
      window_modifyText(wid, "txtSound", buf);
   } else if (std::strcmp(str, "fadMusic") == 0) {
      conf.music = v;
      if (!music_disabled)
         music_al_volume(conf.volume * v);
      std::snprintf(buf, sizeof(buf), _("Music: %.0f%%"), v * 100.);
      window_modifyText(wid, "txtMusic", buf);
   }
}

void opt_beep(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   // Skipped when sound is off or snd_target is not a valid index into sound_list.
   if (sound_disabled || snd_target < 0 || snd_target >= array_size(sound_list))
      return;
   sound_al_playGroup(player_gui_group, &sound_list[snd_target], 1);
}

// Through opt_setAudioLevel, the default levels are stored and heard at once. The checkboxes only
// count at OK.
void opt_audioDefaults(unsigned int wid, const char* str) {
   (void)str;
   window_faderValue(wid, "fadMaster", 1.);
   window_faderValue(wid, "fadSound", 0.6);
   window_faderValue(wid, "fadMusic", 0.8);
   window_checkboxSet(wid, "chkNosound", 0);
   window_checkboxSet(wid, "chkEFX", 1);
}
