// Start-up and shutdown of the program, and the frame loop between them.
//
// The start-up order is a contract: each step relies on what the steps before it
// set up (the file system before any file is read, the Lua state before the
// configuration runs, the configuration before the window, the window before fonts,
// fonts before the loading screen, the loading screen before data loading).
#include "velk.hpp"

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <libxml/parser.h>
#include <physfs.h>

#include "ai.hpp"
#include "background.hpp"
#include "buildinfo.hpp"
#include "camera.hpp"
#include "cond.hpp"
#include "conf.hpp"
#include "console.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "heap.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "joystick.hpp"
#include "land.hpp"
#include "load.hpp"
#include "log.hpp"
#include "map.hpp"
#include "menu.hpp"
#include "music.hpp"
#include "nebula.hpp"
#include "news.hpp"
#include "options.hpp"
#include "opengl.hpp"
#include "opengl_shader.hpp"
#include "opengl_vbo.hpp"
#include "pause.hpp"
#include "physfsrwops.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "render.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spfx.hpp"
#include "start.hpp"
#include "threadpool.hpp"
#include "toolkit.hpp"
#include "vdata.hpp"
#include "vfile.hpp"
#include "vlua.hpp"
#include "vtime.hpp"
#include "weapon.hpp"

VelkEnv env;
semver_t version_binary;

int quit = 0;
uint32_t time_ms = 0;
double real_dt = 0.;
double game_dt = 0.;
double dt_mod = 1.;
double fps_dt = 1.;
int fps_skipped = 0;

static uint32_t velk_sdlTicks(void) {
   return SDL_GetTicks();
}
static void velk_sdlDelay(uint32_t ms) {
   SDL_Delay(ms);
}
uint32_t (*velk_ticks)(void) = velk_sdlTicks;
void (*velk_delay)(uint32_t ms) = velk_sdlDelay;

static SDL_Surface* velk_icon = nullptr;

void (*velk_stepHook)(const char* step) = nullptr;

void velk_step(const char* step) {
   if (velk_stepHook != nullptr)
      velk_stepHook(step);
}

/*
 * SIGTERM and SIGINT end the program through the normal shutdown order. The handler
 * only sets a flag; the frame loop (and the loading screen) turn it into `quit`.
 */
static volatile sig_atomic_t velk_sigquit = 0;

static void velk_onSignal(int sig) {
   (void)sig;
   velk_sigquit = 1;
}

int velk_signalQuit(void) {
   if (velk_sigquit)
      quit = 1;
   return velk_sigquit;
}

static void velk_installSignals(void) {
   struct sigaction sa;
   memset(&sa, 0, sizeof(sa));
   sa.sa_handler = velk_onSignal;
   sigemptyset(&sa.sa_mask);
   sigaction(SIGTERM, &sa, nullptr);
   sigaction(SIGINT, &sa, nullptr);
}

static void velk_detectEnv(int argc, char** argv) {
   const char* appimage = getenv("APPIMAGE");
   if (appimage != nullptr) {
      env.isAppImage = 1;
      env.appimage = appimage;
      env.argv0 = getenv("ARGV0");
      env.appdir = getenv("APPDIR");
   } else {
      env.isAppImage = 0;
      env.argv0 = (argc > 0) ? argv[0] : nullptr;
   }
}

static void print_SDLversion(void) {
   SDL_version linked;
   SDL_GetVersion(&linked);
   int version = linked.major * 100 + linked.minor;
   if (version > 226)
      WARN(_("SDL is newer than compiled version"));
   else if (version < 226)
      WARN(_("SDL is older than compiled version."));
}

// Sets the window icon and title from "gfx/icon.png"; on failure the title stays.
static void window_caption(void) {
   SDL_RWops* rw = PHYSFSRWOPS_openRead("gfx/icon.png");
   if (rw == nullptr) {
      WARN(_("Icon (icon.png) not found!"));
      return;
   }
   velk_icon = IMG_Load_RW(rw, 1);
   if (velk_icon == nullptr) {
      WARN(_("Unable to load icon.png!"));
      return;
   }
   char title[260];
   snprintf(title, sizeof(title), _("%s: %s"), VELK_NAME, start_name() ? start_name() : "");
   SDL_SetWindowTitle(gl_screen.window, title);
   SDL_SetWindowIcon(gl_screen.window, velk_icon);
}

// Opens the three shared fonts from the data pack's "fonts/".
static void velk_loadFonts(void) {
   const char* deflist = _(FONT_DEFAULT_PATH);
   const char* monolist = _(FONT_MONOSPACE_PATH);
   gl_fontInit(&gl_defFont, deflist, conf.font_size_def, FONT_PATH_PREFIX, 0);
   gl_fontInit(&gl_smallFont, deflist, conf.font_size_small, FONT_PATH_PREFIX, 0);
   gl_fontInit(&gl_defFontMono, monolist, conf.font_size_def, FONT_PATH_PREFIX, 0);
}

// Start-up runs inside SDL_main: its warnings name that function, and so does a
// fatal error reported here rather than by the module that failed.
#define ERR_MAIN(...)                                                               \
   do {                                                                             \
      logprintf(stderr, 0, _("ERROR %s:%d [%s]: "), __FILE__, __LINE__, "SDL_main"); \
      logprintf(stderr, 1, __VA_ARGS__);                                            \
      log_abort();                                                                  \
   } while (0)
int velk_startup(int argc, char* argv[]) {
   heap_init();
   velk_step("environment");
   /* 1-3: environment, the in-memory log copy, the virtual file system. */
   velk_detectEnv(argc, argv);
   log_copy(1);
   if (!PHYSFS_init(env.argv0))
      ERR_MAIN(_("PhysicsFS initialization failed: %s"), PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));

   /* 4: locale (numbers always with "."), the system language. */
   setlocale(LC_ALL, "");
   setlocale(LC_NUMERIC, "C");
   gettext_init();

   /* 5: version and banner. */
   if (semver_parse(VELK_VERSION, &version_binary))
      ERR_MAIN(_("Failed to parse binary version string '%s'!"), VELK_VERSION);
   LOG(" %s v%s (%s)", VELK_NAME, VELK_VERSION, VELK_BUILD_TARGET);
   if (env.isAppImage)
      LOG(_("AppImage detected. Running from: %s"), env.appdir ? env.appdir : "");

   velk_step("SDL");
   /* 6-8: SDL, the thread pool, SDL video. Signals are ours: they quit through shutdown. */
   SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
   if (SDL_Init(0))
      ERR_MAIN(_("Unable to initialize SDL: %s"), SDL_GetError());
   velk_installSignals();
   threadpool_init();
   // The GL driver's own memory (its compiler, the first frames' buffers) comes
   // before any image: faulted in meanwhile on the pool.
   heap_prepareAhead(size_t(80) << 20);
   if (SDL_InitSubSystem(SDL_INIT_VIDEO)) {
      WARN_IN("SDL_main", _("Unable to initialize SDL Video: %s"), SDL_GetError());
      return -1;
   }

   velk_step("Lua");
   /* 9-11: libxml2, input, the Lua state. */
   LIBXML_TEST_VERSION
   xmlInitParser();
   input_init();
   vlua_init();  // fatal when no state can be made

   velk_step("configuration");
   /* 12-16: configuration defaults, "datapath.lua", conf.lua, the command line. */
   conf_setDefaults();
   conf_loadDatapath("datapath.lua");
   conf_loadUserConfig();
   conf_parseCLI(argc, argv);

   velk_step("data search path");
   /* 17-19: write directory, log redirection, search path and data version. */
   vdata_setupWriteDir();
   if (conf.redirect_file)
      log_redirect();
   else
      log_copy(0);
   vdata_setupReadDirs();

   /* 20-21: the language, then where everything is read and written. */
   gettext_setLanguage(conf_language());
   LOG(_("Loaded configuration: %s"), conf_configFile());
   LOG("%s", _("Read locations, searched in order:"));
   char** search = PHYSFS_getSearchPath();
   for (char** p = search; p != nullptr && *p != nullptr; p++)
      LOG("    %s", *p);
   PHYSFS_freeList(search);
   LOG(_("Write location: %s\n"), PHYSFS_getWriteDir() ? PHYSFS_getWriteDir() : "");

   velk_step("start data");
   /* 22-24: start data, SDL version, random seed. */
   if (start_load())
      ERR_MAIN(_("Failed to load module start data."));
   LOG(" %s", start_name() ? start_name() : "");
   print_SDLversion();
   rng_init();

   /* 25-30: fonts, window and GL, icon, sizes, loading screen. The loading picture
    * is chosen first: it decodes, and the font files are read, on the thread pool
    * while the window is made. */
   loadscreen_prefetch();
   gl_fontPrefetchFiles(_(FONT_DEFAULT_PATH), FONT_PATH_PREFIX);
   gl_fontPrefetchFiles(_(FONT_MONOSPACE_PATH), FONT_PATH_PREFIX);
   // Fonts need no window: opened here, the loading screen's glyph fields are made
   // on the pool while the window and GL context are.
   velk_step("fonts");
   velk_loadFonts();
   gl_fontPrefetchFilesEnd();
   loadscreen_prefetchText();
   load_readAhead();
   velk_step("window and GL");
   if (gl_init())
      ERR_MAIN(_("Initializing video output failed, exiting..."));
   velk_step("icon");
   window_caption();
   velk_resize();
   velk_step("loading screen");
   loadscreen_load();
   loadscreen_render(0., _("Initializing subsystems..."));
   time_ms = velk_ticks();

   velk_step("sound");
   /* 31-32: joystick, sound and the loading music. */
   joystick_init();
   if (conf.nosound) {
      LOG(_("Sound is disabled!"));
      sound_disabled = 1;
      music_disabled = 1;
   }
   if (sound_init())
      WARN_IN("SDL_main", _("Problem setting up sound!"));
   music_choose("load");

   velk_step("subsystems");
   /* 33-38: frame-rate text, post-processing and gamma, nebula, GUI, toolkit, map,
    * conditions, console. */
   fps_setPos(15., gl_screen.h - 15. - gl_defFont.h);
   render_init();
   render_setGamma(conf.gamma_correction);
   if (nebu_init())
      ERR_MAIN(_("Unable to initialize the Nebula subsystem!"));
   if (gui_init())
      ERR_MAIN(_("Out of Memory"));
   toolkit_init();
   map_init();
   cond_init();
   cli_init();

   /* 39-43: all data, then the main menu and the frame loop. */
   load_all();
   velk_step("main menu");
   velk_resize();
   loadscreen_unload();
   menu_main();
   LOG(_("Reached main menu"));
   heap_prepareEnd();
   velk_step("reached");
   // The first frame measures from here: the loading time and the window events
   // queued while loading do not count.
   SDL_FlushEvent(SDL_WINDOWEVENT);
   time_ms = velk_ticks();
   return 0;
}

int velk_shutdown(void) {
   conf_saveConfig(conf_configFile());
   unload_all();
   gl_freeFont(&gl_defFont);
   gl_freeFont(&gl_smallFont);
   gl_freeFont(&gl_defFontMono);
   start_cleanup();
   cli_exit();
   map_system_exit();
   map_exit();
   ovr_mrkFree();
   hook_cleanup();
   toolkit_exit();
   ai_exit();
   joystick_exit();
   input_exit();
   nebu_exit();
   vlua_exit();
   render_exit();
   gl_exit();
   if (sound_initialized)
      sound_exit();
   news_exit();
   conf_cleanup();
   if (velk_icon != nullptr)
      SDL_FreeSurface(velk_icon);
   velk_icon = nullptr;
   IMG_Quit();
   SDL_Quit();
   xmlCleanupParser();
   log_clean();
   PHYSFS_deinit();
   return 0;
}

extern "C" int SDL_main(int argc, char* argv[]) {
   if (velk_startup(argc, argv))
      return -1;
   while (!quit)
      velk_frame();
   return velk_shutdown();
}

/*
 * The frame loop.
 */

void velk_frameTiming(void) {
   uint32_t now = velk_ticks();
   real_dt = (double)(uint32_t)(now - time_ms) / 1000.;
   time_ms = now;
   game_dt = dt_mod * real_dt;

   // Sleep out the rest of the frame; the next measurement includes the sleep.
   if (!conf.vsync && conf.maxfps > 0) {
      double fps = 1. / (double)conf.maxfps;
      if (fps > real_dt) {
         velk_delay((uint32_t)((fps - real_dt) * 1000.));
         fps_dt += fps - real_dt;
      }
   }
}

// The music and sound steps shared by both frame forms.
static void velk_audioStep(void) {
   music_frame(real_dt);
   if (!sound_disabled) {
      sound_al_update();
      if (voice_active)
         sound_update(real_dt);
   }
}

// The "safe" hooks and a landing queued during the game step.
static void velk_safeStep(void) {
   hooks_runParam("safe", nullptr);
   if (space_landQueuePlanet != nullptr) {
      if (!landed)
         land(space_landQueuePlanet, 0);
      space_landQueuePlanet = nullptr;
   }
}

static void velk_render(void) {
   render_all(game_dt, real_dt);
   SDL_GL_SwapWindow(gl_screen.window);
}
void (*velk_draw)(void) = velk_render;

// One frame of the top-level loop.
void velk_frame(void) {
   SDL_Event event;
   velk_signalQuit();
   while (!quit && SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) {
         if (quit || menu_askQuit()) {
            quit = 1;
            break;
         }
         input_handle(&event);
      } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED)
         velk_resize();
      else
         input_handle(&event);
   }

   velk_frameTiming();
   input_update(real_dt);
   velk_audioStep();
   if (toolkit_open)
      toolkit_update();

   if (!paused) {
      if (player_isFlying())
         player_updateAutonav(real_dt);
      update_all();
   } else if (!dialogue_open)
      hook_exclusionEnd(0.);

   velk_safeStep();
   if (quit)
      return;
   velk_draw();
}

void main_loop(void) {
   velk_frameTiming();
   input_update(real_dt);
   velk_audioStep();
   if (toolkit_open)
      toolkit_update();
   if (!dialogue_open)
      hook_exclusionEnd(0.);
   velk_safeStep();
   if (!quit)
      velk_draw();
}

int update_all(void) {
   if (real_dt > 0.25 && !fps_skipped) {
      fps_skipped = 1;
      return 1;
   }
   if (game_dt > 1. / 30.) {
      int n = (int)ceil(30. * game_dt);
      double step = game_dt / (double)n;
      double sum = 0.;
      for (int i = 0; i < n; i++) {
         sum += step;
         update_step(step);
         // A step may lower dt_mod (time compression ending): stop once past it.
         if (sum > dt_mod * real_dt)
            break;
      }
   } else
      update_step(game_dt);
   fps_skipped = 0;
   return 0;
}

void (*update_step)(double dt) = update_routine;

void update_routine(double dt) {
   hook_atomic = 1;
   vtime_update(dt);
   space_update(dt);
   weapons_updateLayers(dt);
   weapons_purge();
   spfx_update(dt, real_dt);
   pilots_update(dt);
   cam_update(dt);
   hook_exclusionEnd(dt);
   HookParam h[3];
   h[0].type = HOOK_PARAM_NUMBER;
   h[0].u.num = dt;
   h[1].type = HOOK_PARAM_NUMBER;
   h[1].u.num = real_dt;
   h[2].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("update", h);
}

void velk_resize(void) {
   int w, h;
   SDL_GL_GetDrawableSize(gl_screen.window, &w, &h);
   if (opt_wid > 0)
      opt_resize();
   if (w == gl_screen.real_w && h == gl_screen.real_h)
      return;
   velk_resizeSteps();
}

void velk_resizeSteps(void) {
   gl_resize();
   background_initStars(cur_system != nullptr ? cur_system->stars : 1000);
   background_initDust();
   fps_setPos(15., gl_screen.h - 15. - gl_defFont.h);
   gui_reload();
   if (ovr_open)
      ovr_refresh();
   toolkit_reposition();
   if (menu_open & MENU_MAIN)
      menu_main_resize();
   nebu_resize();
}
