// The main menu over a live background system, the in-game menu, the death
// menu, the editors menu and the quit question. Each is an ordinary toolkit
// window; `menu_open` keeps one bit per open menu.
#include "menu.hpp"

#include <physfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "board.hpp"
#include "buildinfo.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "credits.hpp"
#include "dialogue.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "info.hpp"
#include "land.hpp"
#include "load.hpp"
#include "log.hpp"
#include "mapedit.hpp"
#include "music.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "options.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "save.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "start.hpp"
#include "toolkit.hpp"
#include "uniedit.hpp"
#include "unidiff.hpp"
#include "velk.hpp"
#include "vxml.hpp"

int menu_open = 0;

#define MAIN_WIDTH 240
#define MAIN_HEIGHT 300
#define MAIN_HEIGHT_DEV 350
#define BUTTON_WIDTH 200
#define BUTTON_HEIGHT 30
#define SMALL_WIDTH 240
#define SMALL_HEIGHT 300
#define DEATH_WIDTH 240
#define DEATH_HEIGHT 200
#define EDITORS_WIDTH 300
#define EDITORS_HEIGHT 200

// The main menu's share of the logo (released with its background window) and
// its tagline (a translated string of the catalog, not owned).
static glTexture* main_logo = nullptr;
static const char* main_tagline = nullptr;
static char version_human[1024] = "";

const char* menu_versionHuman(void) {
   if (version_human[0] == '\0')
      std::snprintf(version_human, sizeof(version_human), " %s v%s%s – %s", VELK_NAME, VELK_VERSION, "",
                    start_name() != nullptr ? start_name() : "");
   return version_human;
}

static void menu_defaultDate(struct tm* out) {
   time_t now = time(nullptr);
   localtime_r(&now, out);
}
void (*menu_localDate)(struct tm* out) = menu_defaultDate;

static void menu_main_load(unsigned int wid, const char* str);
static void menu_main_new(unsigned int wid, const char* str);
static void menu_main_credits(unsigned int wid, const char* str);
static void main_menu_promptClose(unsigned int wid, const char* str);
static void menu_main_cleanBG(unsigned int wid, const char* str);
static void menu_small_resume(unsigned int wid, const char* str);
static void menu_small_load(unsigned int wid, const char* str);
static void menu_small_info(unsigned int wid, const char* str);
static void menu_small_exit(unsigned int wid, const char* str);
static void menu_death_continue(unsigned int wid, const char* str);
static void menu_death_restart(unsigned int wid, const char* str);
static void menu_death_load(unsigned int wid, const char* str);
static void menu_death_main(unsigned int wid, const char* str);
static void menu_death_onclose(unsigned int wid, const char* str);
static void menu_editors_close(unsigned int wid, const char* str);

void menu_exit(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   quit = 1;
}

// Saves a landed game unless scripts forbid saving: quitting never loses a
// landing. 1 to go on quitting; when the save failed the player decides.
static int menu_saveLanded(void) {
   if (!landed || player_isFlag(PF_NO_SAVE) || save_all() == 0)
      return 1;
   return dialogue_YesNoRaw(_("Save Failed"), _("Your game could not be saved! Your previous saved game is kept. "
                                               "The log tells what happened.\n\nQuit anyway?"));
}

/*
 * Main menu.
 */

void menu_logoForDate(int month, int mday, int wday, const char** logo, const char** tagline) {
   if (month == 3) {
      *logo = "gfx/corvane-red.png";
      *tagline = N_("Proudly autistic and lighting up red for Autism Acceptance Month.");
      return;
   }
   if (month == 5) {
      *logo = "gfx/corvane-rainbow.png";
      *tagline = N_("We're here. We're queer. Get used to it.");
      return;
   }
   *logo = "gfx/corvane.png";
   *tagline = nullptr;
   if (month == 1) {
      // k is the weekday of 13 February: the week runs from the first Sunday
      // on or after the 14th for seven days.
      int k = ((wday - mday + 13) % 7 + 7) % 7;
      int off = mday + k - 20;
      if (off >= 0 && off <= 6) {
         *logo = "gfx/corvane-aro.png";
         *tagline = N_("Love takes many forms. Happy Aromantic Spectrum Awareness Week!");
      }
   }
}

static int menu_mainHeight(void) {
   return conf.devmode ? MAIN_HEIGHT_DEV : MAIN_HEIGHT;
}

// Height of the tagline wrapped at the screen width, 0 without one.
static int menu_taglineHeight(void) {
   if (main_tagline == nullptr || main_tagline[0] == '\0')
      return 0;
   return gl_printHeightRaw(nullptr, gl_screen.w, main_tagline);
}

// The layout rule: the logo's distance from the screen's top, and the main
// menu window's y from the bottom. A screen too short puts the logo at the top
// and the menu at the bottom edge.
static void menu_mainLayout(int menu_h, int* logo_top, int* menu_y) {
   int logo_h = main_logo != nullptr ? (int)main_logo->h : 0;
   int free = gl_screen.h - logo_h - menu_h - menu_taglineHeight();
   if (free >= 0) {
      *logo_top = free / 4;
      *menu_y = free / 2;
   } else {
      *logo_top = 0;
      *menu_y = 0;
   }
}

// Widget y of something whose top stands `top` pixels below the window's top.
// Negative widget positions count from the top; a top margin of 0 is written
// out from the bottom, since a y of 0 would mean the bottom edge.
static int menu_fromTop(int top, int h) {
   return top > 0 ? -top : gl_screen.h - h;
}

// The newest saved game's system as the backdrop, else the start system.
static const char* menu_backgroundSystem(double* x, double* y) {
   load_refresh();
   const SaveSummary* saves = load_getList();
   if (array_size(saves) > 0) {
      const SaveSummary& ns = saves[0];
      if (!PHYSFS_exists(ns.path.c_str()))
         dialogue_alert("%s", _("Saved game file seems to have been deleted."));
      else
         load_gameDiff(ns.path.c_str());
      Planet* pnt = ns.planet.empty() ? nullptr : planet_get(ns.planet.c_str());
      if (pnt != nullptr) {
         const char* sys = planet_getSystem(ns.planet.c_str());
         if (sys != nullptr) {
            *x = pnt->pos.x;
            *y = pnt->pos.y;
            return sys;
         }
      }
   }
   start_position(x, y);
   return start_system();
}

void menu_main(void) {
   // 1.
   if (menu_open & MENU_MAIN) {
      WARN(_("Menu main is already open."));
      return;
   }

   // 2. Every window goes; no GUI, player sounds or flight music.
   toolkit_destroyAll();
   gui_cleanup();
   player_soundStop();
   music_choose("load");

   // 3. Logo and tagline by the local date.
   struct tm now = {};
   menu_localDate(&now);
   const char* logo = nullptr;
   const char* tagline = nullptr;
   menu_logoForDate(now.tm_mon, now.tm_mday, now.tm_wday, &logo, &tagline);
   main_logo = gl_newImage(logo, 0);
   main_tagline = tagline != nullptr ? _(tagline) : nullptr;

   // 4. No game state: the player's pilot and every other pilot go.
   pilots_clean();
   if (player.p != nullptr) {
      Pilot* p = player.p;
      player.p = nullptr;
      for (int i = 0; i < array_size(pilot_stack); i++)
         if (pilot_stack[i] == p) {
            array_erase(&pilot_stack, &pilot_stack[i], &pilot_stack[i + 1]);
            break;
         }
      pilot_free(p);
   }
   pilots_clean();

   // 5.-6. The background system, viewed from beside the menu.
   double x = 0., y = 0.;
   const char* sys = menu_backgroundSystem(&x, &y);
   space_init(sys);
   cam_setTargetPos(x + gl_screen.w * 0.25 / conf.zoom_far, y + gl_screen.h * 0.125 / conf.zoom_far, 0);
   double zoom = std::min(conf.zoom_near, conf.zoom_far);
   cam_setZoom(zoom);
   cam_setZoomTarget(zoom);
   dt_mod = 1.;
   if (!sound_disabled)
      sound_setSpeed(1.);

   // 7. Layout.
   int menu_h = menu_mainHeight();
   int logo_top, menu_y;
   menu_mainLayout(menu_h, &logo_top, &menu_y);
   int logo_w = main_logo != nullptr ? (int)main_logo->w : 0;
   int logo_h = main_logo != nullptr ? (int)main_logo->h : 0;
   int th = menu_taglineHeight();

   // 8. The background window: logo, tagline, version line.
   unsigned int bwid = window_create("wdwBG", "", -1, -1, -1, -1);
   window_setBorder(bwid, 0);
   window_onClose(bwid, menu_main_cleanBG);
   window_addImage(bwid, (gl_screen.w - logo_w) / 2, menu_fromTop(logo_top, logo_h), logo_w, logo_h, "imgLogo",
                   main_logo, 0);
   window_addText(bwid, 0, -(logo_top + logo_h), gl_screen.w, th, 1, "txtTagline", nullptr, &cFontWhite,
                  main_tagline != nullptr ? main_tagline : "");
   window_addText(bwid, 0, 10, gl_screen.w, 30, 1, "txtBG", nullptr, &cFontWhite, menu_versionHuman());

   // 9. The menu.
   unsigned int wid = window_create("wdwMainMenu", _("Main Menu"), -1, menu_y, MAIN_WIDTH, menu_h);
   window_setCancel(wid, main_menu_promptClose);
   int dev = conf.devmode;
   window_addButtonKey(wid, 20, dev ? 270 : 220, BUTTON_WIDTH, BUTTON_HEIGHT, "btnLoad", _("&Load Game"),
                       menu_main_load, SDLK_l);
   window_addButtonKey(wid, 20, dev ? 220 : 170, BUTTON_WIDTH, BUTTON_HEIGHT, "btnNew", _("&New Game"),
                       menu_main_new, SDLK_n);
   if (dev)
      window_addButtonKey(wid, 20, 170, BUTTON_WIDTH, BUTTON_HEIGHT, "btnEditor", _("&Editors"),
                          menu_editors_open, SDLK_e);
   window_addButtonKey(wid, 20, 120, BUTTON_WIDTH, BUTTON_HEIGHT, "btnOptions", _("&Options"),
                       menu_options_button, SDLK_o);
   window_addButtonKey(wid, 20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnCredits", _("&Credits"), menu_main_credits,
                       SDLK_c);
   window_addButtonKey(wid, 20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnExit", _("E&xit Game"), menu_exit, SDLK_x);

   // 10.
   if (array_size(load_getList()) == 0) {
      window_disableButton(wid, "btnLoad");
      window_setFocus(wid, "btnNew");
   } else
      window_setFocus(wid, "btnLoad");

   // 11. The background dies with the menu.
   window_setParent(bwid, wid);

   // 12. The system keeps running behind the menu.
   if (paused)
      unpause_game();
   menu_open |= MENU_MAIN;
}

void menu_main_close(void) {
   unsigned int wid = window_get("wdwMainMenu");
   if (wid != 0)
      window_destroy(wid);
   else
      WARN(_("Main menu does not exist."));
   menu_open &= ~MENU_MAIN;
   pause_game();
}

void menu_main_resize(void) {
   if (!(menu_open & MENU_MAIN))
      return;
   unsigned int wid = window_get("wdwMainMenu");
   unsigned int bwid = window_get("wdwBG");
   if (wid == 0 || bwid == 0)
      return;
   int mw, mh, bw, bh;
   window_dimWindow(wid, &mw, &mh);
   window_dimWindow(bwid, &bw, &bh);
   int logo_top, menu_y;
   menu_mainLayout(mh, &logo_top, &menu_y);
   int logo_w = main_logo != nullptr ? (int)main_logo->w : 0;
   int logo_h = main_logo != nullptr ? (int)main_logo->h : 0;

   window_moveWidget(bwid, "imgLogo", (bw - logo_w) / 2, menu_fromTop(logo_top, logo_h));
   window_resizeWidget(bwid, "txtTagline", gl_screen.w, menu_taglineHeight());
   window_moveWidget(bwid, "txtTagline", 0, -(logo_top + logo_h));
   int tw, th;
   window_dimWidget(bwid, "txtBG", &tw, &th);
   int tx, ty;
   window_posWidget(bwid, "txtBG", &tx, &ty);
   window_moveWidget(bwid, "txtBG", (gl_screen.w - tw) / 2, gl_screen.w < tw ? ty : 10);

   Window* w = window_wget(wid);
   w->flags |= WINDOW_CENTERX;
   w->flags &= ~WINDOW_CENTERY;
   w->xrel = .5;
   w->yrel = -1.;
   window_move(wid, (gl_screen.w - mw) / 2, menu_y);
   w->flags |= WINDOW_CENTERX;
   w->xrel = .5;
}

static void menu_main_load(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   load_loadGameMenu();
}

static void menu_main_new(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   menu_open &= ~MENU_MAIN;
   pause_game();
   player_new();
}

static void menu_main_credits(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   intro_display();
   if (!music_disabled)
      music_choose("load");
}

// Escape in the main menu: quit at once, saving a landed game first.
static void main_menu_promptClose(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (menu_saveLanded())
      quit = 1;
}

static void menu_main_cleanBG(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   gl_freeTexture(main_logo);
   main_logo = nullptr;
}

/*
 * In-game menu.
 */

void menu_small(void) {
   if (player.p == nullptr || player_isFlag(PF_DESTROYED) || pilot_isFlag(player.p, PILOT_DEAD))
      return;
   if (window_exists("wdwComm"))
      return;
   if (menu_open & (MENU_MAIN | MENU_SMALL | MENU_DEATH))
      return;
   if (dialogue_open)
      return;

   unsigned int wid = window_create("wdwMenuSmall", _("Menu"), -1, -1, SMALL_WIDTH, SMALL_HEIGHT);
   window_setCancel(wid, menu_small_resume);
   window_addButtonKey(wid, 20, 220, BUTTON_WIDTH, BUTTON_HEIGHT, "btnResume", _("&Resume"), menu_small_resume,
                       SDLK_r);
   window_addButtonKey(wid, 20, 170, BUTTON_WIDTH, BUTTON_HEIGHT, "btnLoad", _("&Load Game"), menu_small_load,
                       SDLK_l);
   window_addButtonKey(wid, 20, 120, BUTTON_WIDTH, BUTTON_HEIGHT, "btnInfo", _("Ship &Computer"), menu_small_info,
                       SDLK_c);
   window_addButtonKey(wid, 20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnOptions", _("&Options"), menu_options_button,
                       SDLK_o);
   window_addButtonKey(wid, 20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnExit", _("E&xit to Title"), menu_small_exit,
                       SDLK_x);
   menu_open |= MENU_SMALL;
}

static void menu_small_resume(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   menu_open &= ~MENU_SMALL;
}

static void menu_small_load(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   load_loadGameMenu();
}

// Opens the ship computer, or closes it when it is the top of what is shown.
static void menu_small_info(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (!dialogue_open && !(menu_open & MENU_INFO)) {
      menu_info(0);
      return;
   }
   unsigned int iwid = window_get("wdwInfo");
   Window* info = iwid != 0 ? window_wget(iwid) : nullptr;
   if (info == nullptr)
      return;
   for (Window* w = info->next; w != nullptr; w = w->next)
      if (!window_isFlag(w, WINDOW_KILL) && !window_isFlag(w, WINDOW_NORENDER))
         return;
   info_close();
}

// Back to the title: a landed game is saved, every game window closed and
// the controls given back before the main menu tears the game down.
static void menu_small_exit(unsigned int wid, const char* str) {
   (void)str;
   // 1.
   if (landed) {
      if (!menu_saveLanded())
         return;
      land_cleanup();
   }
   // 2.
   if (menu_open & MENU_INFO) {
      info_close();
      menu_open &= ~MENU_INFO;
   }
   // 3.
   if (board_boarded) {
      unsigned int bwid = window_get("wdwBoarding");
      if (bwid != 0)
         window_destroy(bwid);
      board_boarded = 0;
   }
   // 4.
   if (player.p != nullptr)
      player_restoreControl(RC_COMMAND, _("Exited game."));
   // 5.
   player_soundStop();
   window_destroy(wid);
   menu_open &= ~MENU_SMALL;
   menu_main();
}

/*
 * Death menu.
 */

void menu_death(void) {
   unsigned int wid = window_create("wdwRIP", _("Death"), -1, -1, DEATH_WIDTH, DEATH_HEIGHT);
   window_onClose(wid, menu_death_onclose);

   std::string path = player_savePath(player.name.c_str());
   if (PHYSFS_exists(path.c_str()))
      window_addButtonKey(wid, 20, 120, BUTTON_WIDTH, BUTTON_HEIGHT, "btnContinue", _("&Continue"),
                          menu_death_continue, SDLK_c);
   else
      window_addButtonKey(wid, 20, 120, BUTTON_WIDTH, BUTTON_HEIGHT, "btnRestart", _("&Restart"),
                          menu_death_restart, SDLK_r);
   window_addButtonKey(wid, 20, 70, BUTTON_WIDTH, BUTTON_HEIGHT, "btnLoad", _("&Load Game"), menu_death_load,
                       SDLK_l);
   window_addButtonKey(wid, 20, 20, BUTTON_WIDTH, BUTTON_HEIGHT, "btnMain", _("&Main Menu"), menu_death_main,
                       SDLK_m);
   menu_open |= MENU_DEATH;
   if (paused)
      unpause_game();
}

static void menu_death_close(unsigned int wid) {
   window_destroy(wid);
   menu_open &= ~MENU_DEATH;
}

void menu_death_close(void) {
   unsigned int wid = window_get("wdwRIP");
   if (wid == 0)
      WARN(_("Death menu does not exist."));
   else
      window_destroy(wid);
   menu_open &= ~MENU_DEATH;
}

void menu_small_close(void) {
   unsigned int wid = window_get("wdwMenuSmall");
   if (wid == 0)
      WARN(_("Small menu does not exist."));
   else
      window_destroy(wid);
   menu_open &= ~MENU_SMALL;
}

static void menu_death_continue(unsigned int wid, const char* str) {
   (void)str;
   menu_death_close(wid);
   // A reload that failed before touching the game brings the death menu back.
   if (save_reload() != 0 && player.p != nullptr && !(menu_open & MENU_MAIN))
      menu_death();
}

static void menu_death_restart(unsigned int wid, const char* str) {
   (void)str;
   menu_death_close(wid);
   player_new();
}

static void menu_death_load(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   load_loadGameMenu();
}

static void menu_death_main(unsigned int wid, const char* str) {
   (void)str;
   menu_death_close(wid);
   menu_main();
}

static void menu_death_onclose(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   pause_game();
}

/*
 * Editors menu.
 */

void menu_editors_open(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (menu_open & MENU_EDITORS)
      return;
   menu_main_close();
   if (paused)
      unpause_game();
   space_clearKnown();

   unsigned int ewid = window_create("wdwEditors", _("Editors"), -1, -1, EDITORS_WIDTH, EDITORS_HEIGHT);
   window_setCancel(ewid, menu_editors_close);
   window_addButtonKey(ewid, 20, 120, 260, BUTTON_HEIGHT, "btnUniverse", _("&Universe Map"), uniedit_open, SDLK_u);
   window_addButtonKey(ewid, 20, 70, 260, BUTTON_HEIGHT, "btnMapEdit", _("Map &Outfits"), mapedit_open, SDLK_o);
   window_addButtonKey(ewid, 20, 20, 260, BUTTON_HEIGHT, "btnMain", _("E&xit to Main Menu"), menu_editors_close,
                       SDLK_x);
   menu_open |= MENU_EDITORS;
}

static void menu_editors_close(unsigned int wid, const char* str) {
   (void)str;
   window_destroy(wid);
   menu_open &= ~MENU_EDITORS;
   menu_main();
}

/*
 * Quit question.
 */

// Asks before quitting, except from the bare main menu or while the question
// is up already: a second close request during the question quits at once.
int menu_askQuit(void) {
   if ((menu_open & (MENU_MAIN | MENU_OPTIONS | MENU_LOAD)) != MENU_MAIN && !(menu_open & MENU_ASKQUIT)) {
      menu_open |= MENU_ASKQUIT;
      if (dialogue_YesNoRaw(_("Quit Corvane"), _("Are you sure you want to quit Corvane?")) == 0) {
         menu_open &= ~MENU_ASKQUIT;
         return 0;
      }
   }
   if (!menu_saveLanded()) {
      menu_open &= ~MENU_ASKQUIT;
      return 0;
   }
   quit = 1;
   return 1;
}
