// The flight GUI: script host, engine-side HUD, radar and markers, message log
// and overlay messages. See gui.hpp.
#include "gui.hpp"

#include <cstdarg>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "array.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "conf.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gettext.hpp"
#include "gui_osd.hpp"
#include "info.hpp"
#include "land.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "opengl_vbo.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "player.hpp"
#include "render.hpp"
#include "shaders.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua.hpp"
#include "vlua_gui.hpp"
#include "vlua_tk.hpp"
#include "weapon.hpp"

// Pixel offsets of the HUD's view centre from the screen centre. gui_onScreen subtracts them from
// a relative position and gui_renderTargetReticles adds them. gui_cleanup puts both back to 0.
double gui_xoff = 0.;
double gui_yoff = 0.;
// Made once by gui_init while it is still null and freed only by gui_free, so loading another GUI
// keeps the same sprite.
glTexture* gui_ico_hail = nullptr;
// VLUA_NOENV means no GUI is loaded. Every path into the script (callbacks, render, mouse events,
// gui_reload) tests this first and does nothing without one.
int gui_env = VLUA_NOENV;
// While 0, player_message and player_messageRaw drop their text before it reaches the log.
int gui_getMessage = 1;
// Set to the requested name before that name is validated, so gui_runFunc's warnings name the GUI
// even for a failed create. gui_cleanup empties it.
std::string gui_loaded;
// Counts the calls to gui_rebuildWindows, one per gui_load that got past name and file checks and
// the chunk run.
int gui_windowRebuilds = 0;

// The viewport's origin on screen. gui_handleEvent subtracts it from mouse positions, so the
// script receives coordinates relative to its viewport.
double gui_viewport_x = 0., gui_viewport_y = 0.;
// Angles in [0, 2π) from the view's centre to its four corners, set by gui_setViewport.
// gui_borderIntersection uses them to pick the side a ray leaves by. For an 800x600 view: tr =
// 0.644, tl = 2.498, bl = 3.785, br = 5.640.
double gui_tl = 0., gui_tr = 0., gui_bl = 0., gui_br = 0.;
MapOverlayBounds map_overlay;
// Read by gui_handleEvent: a zero flag stops motion or button events from reaching the script.
int gui_L_mclick = 0, gui_L_mmove = 0;
// Real seconds since the last gui_cleanup. It drives the hilight and reticle shaders' animation,
// so it does not speed up with the game.
double animation_dt = 0.;
// Countdown timers with periods of 0.5 s (pilots, asteroids) and 1 s (planets, jumps). A marker
// blinks while its timer is in the lower half of the period.
double blink_pilot = 0., blink_planet = 0.;
// Whether the ship was in jump range on the previous frame. The beep sounds only on the change
// from out of range to in range.
int can_jump = 0;
GuiRadar gui_radar;

// Recreated whenever weapon_vboSize changes, so its capacity always matches the size of the
// weapons' buffer it is filled from.
static gl_vbo* gui_radar_vbo = nullptr;    // the radar's weapon blips
static int gui_radar_vboSize = 0;

// The FPS counter sits 15 px in from the left edge and, with y counted upward from the bottom, one
// font height plus 15 px below the top.
static void gui_defaultFpsPos(void) {
   fps_setPos(15., gl_screen.h - 15. - gl_defFont.h);
}

/*
 * Start-up and shutdown.
 */
int gui_init(void) {
   // Reads player.radar_res, so the player record must be set up before this runs.
   gui_defaultFpsPos();
   gui_setRadarResolution(player.radar_res);
   // The log is 400 px narrower than the screen and starts at x = 20, y = 30. A zero width would
   // make gui_mesgWidth use the same screen-less-400 rule.
   gui_messageInit(gl_screen.w - 400, 20, 30);
   osd_setup(30, gl_screen.h - 90, 150, 300);
   // Runs through gui_setViewport so that the corner angles are computed as well as the GL
   // viewport.
   gui_setViewport(0., 0., gl_screen.w, gl_screen.h);
   // The hail icon that hailing pilots show beside them (5 x 2 frames).
   if (gui_ico_hail == nullptr)
      gui_ico_hail = gl_newSprite("gfx/gui/hail.webp", 5, 2, 0);
   // Always 0: a missing hail sprite is not treated as a start-up failure here.
   return 0;
}

glTexture* gui_hailIcon(void) {
   return gui_ico_hail;
}

// Returns to the no-GUI state and its default layout. The hail icon, the message log, the OSD and
// the radar buffer survive, so gui_load can call this at every (re)load.
void gui_cleanup(void) {
   gui_L_mclick = gui_L_mmove = 0;
   // The full scaled screen, which also recomputes the corner angles for the border.
   gui_clearViewport();
   // All four margins back to zero.
   map_overlay = MapOverlayBounds{};
   gui_defaultFpsPos();
   gui_xoff = gui_yoff = 0.;
   // The environment is freed before being marked absent, so any later callback sees VLUA_NOENV
   // and skips the script.
   if (gui_env != VLUA_NOENV)
      vlua_freeEnv(gui_env);
   gui_env = VLUA_NOENV;
   // Overlay messages go back to the default block: centred horizontally, two thirds of the way up
   // and two thirds of the screen wide.
   omsg_position(gl_screen.w / 2., gl_screen.h * 2. / 3., gl_screen.w * 2. / 3.);
   gui_loaded.clear();
   animation_dt = 0.;
}

// The full shutdown. gui_cleanup runs first, so the script environment is gone before the
// resources it drew with are released.
void gui_free(void) {
   gui_cleanup();
   gl_freeTexture(gui_ico_hail);
   gui_ico_hail = nullptr;
   gui_clearMessages();
   osd_exit();
   omsg_cleanup();
   gl_vboDestroy(gui_radar_vbo);
   gui_radar_vbo = nullptr;
   // With the size at 0, the next gui_renderWeapons makes a new buffer instead of writing into a
   // freed one.
   gui_radar_vboSize = 0;
   // The GUIs the player may choose live until the program ends.
   if (gui_list != nullptr) {
      // Each name is a separately allocated C string, freed before the array that holds them.
      for (int i = 0; i < array_size(gui_list); i++)
         free(gui_list[i]);
      array_free(gui_list);
      gui_list = nullptr;
   }
}

/*
 * Loading the script.
 */
const char* gui_pick(void) {
   // The GUI the player's record chooses. gui_reload passes it straight to gui_load.
   return player_guiChoice();
}

// Acts only while a GUI is loaded, so a reload never turns the HUD on where it was off.
void gui_reload(void) {
   if (gui_env == VLUA_NOENV)
      return;
   gui_load(gui_pick());
}

// A name chosen by a saved game or a ship file picks a file that is then run:
// only the plain names of the GUI list (the scripts of "gui/" found while
// loading, and the GUIs of the player's ship classes) qualify.
static int gui_nameValid(const char* name) {
   // Rejects separators and ".." first. A name like "../x" fails here even if it were somehow in
   // the list, because the name is used to build a path under "gui/".
   if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr || strstr(name, "..") != nullptr)
      return 0;
   // An exact, case-sensitive match against every listed name. A prefix of a listed name does not
   // qualify.
   for (int i = 0; i < array_size(gui_list); i++)
      if (strcmp(gui_list[i], name) == 0)
         return 1;
   return 0;
}

// The windows laid out around the HUD are built again for the new one.
static void gui_rebuildWindows(void) {
   // The counter goes up even when nothing below needs rebuilding (not landed, no map, no info
   // windows).
   gui_windowRebuilds++;
   // The landing window is made again for the new layout, below the windows
   // on top of it; an open star map likewise.
   if (landed) {
      land_genWindows(0, 1);
      // A landing window id of 0 is skipped, so only an existing landing window is lowered.
      if (land_wid != 0)
         window_lower(land_wid);
   }
   // The open map is destroyed and opened again, so it is laid out for the new HUD's viewport and
   // margins.
   if (map_isOpen()) {
      map_destroy();
      map_open();
   }
   // Only refreshed when some info window exists.
   if (info_windows != nullptr)
      info_update();
}

// Runs the GUI's chunk in its environment with LuaJIT's compiler off for every
// function the chunk defines. The interface's functions run once a frame and
// spend their time in the engine's drawing calls, so compiled traces gain them
// little, while compiling them cost the first seconds of flight a lot: each new
// trace makes its machine code writable and executable again, two changes of
// page protection that stop every core.
static int gui_runChunk(const char* buf, size_t len, const char* path) {
   // On a load error the message is left on the stack for the caller to print. The caller also
   // restores the stack top.
   if (vlua_loadbuffer(velkL, buf, len, path) != 0)
      return -1;
   // The GUI's environment table, kept in the registry under gui_env, becomes the chunk's
   // environment. The chunk's global definitions therefore land in that table and not in the
   // shared globals.
   lua_rawgeti(velkL, LUA_REGISTRYINDEX, gui_env);
   lua_setfenv(velkL, -2);
   luaJIT_setmode(velkL, -1, LUAJIT_MODE_ALLFUNC | LUAJIT_MODE_OFF);
   // On failure the error value is left at the stack top for gui_load's warning.
   return (vlua_pcall(gui_env, 0, LUA_MULTRET) != 0) ? -1 : 0;
}

int gui_load(const char* name) {
   // 1. Back to no GUI and the default layout.
   gui_cleanup();
   if (name == nullptr)
      return 0;
   // 2. The file.
   gui_loaded = name;
   // snprintf truncates a very long name instead of overrunning. The validity check that follows
   // tests the name, not this path.
   char path[PATH_MAX];
   snprintf(path, sizeof(path), "gui/%s.lua", name);
   // Checked before any file is read, so a name from a save or ship file cannot reach a script
   // outside the GUI list.
   if (!gui_nameValid(name)) {
      WARN(_("Unable to find GUI '%s'."), path);
      return -1;
   }
   size_t len = 0;
   char* buf = vdata_read(path, &len);
   if (buf == nullptr) {
      WARN(_("Unable to find GUI '%s'."), path);
      return -1;
   }
   // From here every return frees the file buffer, the failures of environment creation and chunk
   // run included.
   std::unique_ptr<char, decltype(&free)> hold(buf, free);
   // 3.-4. The chunk runs in a fresh environment before any engine library is
   // there: it only defines functions.
   gui_env = vlua_newEnv(1);
   // Without an environment nothing has been run, and gui_env already holds VLUA_NOENV.
   if (gui_env == VLUA_NOENV)
      return -1;
   // The top is remembered so that both the error message and whatever the chunk returned can be
   // dropped afterwards.
   int top = lua_gettop(velkL);
   if (gui_runChunk(buf, len, path) != 0) {
      // The value at -1 is the message left by the load or the pcall in gui_runChunk.
      WARN(_("Failed to load GUI Lua: %s\n%s\nMost likely Lua file has improper syntax, please check"), path,
           lua_tostring(velkL, -1));
      // The stack is cleaned and the half-made environment freed, leaving the same no-GUI state
      // gui_cleanup made.
      lua_settop(velkL, top);
      vlua_freeEnv(gui_env);
      gui_env = VLUA_NOENV;
      return -1;
   }
   // Drops the chunk's return values, which are not used.
   lua_settop(velkL, top);
   // Glyphs of every character in the GUI's source that its two fonts have:
   // loading made the printable ASCII ones, and the others (a separator dot, a
   // times sign) would otherwise be made in flight the first time their text
   // shows, an upload into an atlas the frame's queued draws still read.
   for (const glFont* f : {&gl_defFont, &gl_smallFont})
      gl_fontPrefetchKnown(f, buf);
   // Released only after the prefetch, which still reads the source text.
   hold.reset();
   // 5. The engine's libraries.
   vlua_loadStandard(gui_env);
   // Loaded after the chunk ran: its top level ran without these, so code that needs them must sit
   // in functions such as create.
   vlua_loadGFX(gui_env);
   vlua_loadGUI(gui_env);
   vlua_loadTk(gui_env);
   // 6. create. A GUI whose create failed is no GUI: the caller falls back.
   int ret = 0;
   // Pushes the script's create function. gui_runFunc calls it with no arguments and pops the
   // error on failure.
   vlua_getenv(gui_env, "create");
   // Even on failure gui_loaded keeps the name, and the windows below are still rebuilt for the
   // default layout gui_cleanup left.
   if (gui_runFunc("create", 0, 0) != 0) {
      vlua_freeEnv(gui_env);
      gui_env = VLUA_NOENV;
      ret = -1;
   }
   // 7.-8. Windows laid out for the HUD.
   gui_rebuildWindows();
   // -1 for a failed create, so the caller can fall back to another GUI.
   return ret;
}

// The caller must have pushed the function and its nargs arguments. On success nresults values are
// left for the caller to pop. On failure the error is warned about, popped, and -1 is returned
// with nothing left.
int gui_runFunc(const char* func, int nargs, int nresults) {
   if (vlua_pcall(gui_env, nargs, nresults) != 0) {
      // A non-string error value, for example a table raised by error(), is reported as unknown
      // rather than read as text.
      const char* err = lua_isstring(velkL, -1) ? lua_tostring(velkL, -1) : _("unknown error");
      WARN(_("GUI '%s' Lua -> '%s': %s"), gui_loaded.c_str(), func, err);
      lua_pop(velkL, 1);
      return -1;
   }
   return 0;
}

// A callback without arguments or results, when a GUI is loaded.
static void gui_notify(const char* func) {
   // Every notification is a no-op without a loaded GUI.
   if (gui_env == VLUA_NOENV)
      return;
   // A missing callback still goes through gui_runFunc, which then warns with this name.
   vlua_getenv(gui_env, func);
   gui_runFunc(func, 0, 0);
}

// Each setter below maps one engine event to the script callback of that name, with no arguments
// and no results.
void gui_setTarget(void) {
   gui_notify("update_target");
}
void gui_setNav(void) {
   gui_notify("update_nav");
}
void gui_setShip(void) {
   gui_notify("update_ship");
}
void gui_setCargo(void) {
   gui_notify("update_cargo");
}
void gui_setSystem(void) {
   gui_notify("update_system");
}
void gui_updateFaction(void) {
   gui_notify("update_faction");
}
void gui_cooldownEnd(void) {
   gui_notify("end_cooldown");
}
// The same notification as gui_cooldownEnd under a second name.
void gui_endCooldown(void) {
   gui_cooldownEnd();
}

// Sends the update for the pilot that changed: the target callback if it is the player's target,
// or the cargo and then ship callbacks if it is the player's own ship.
void gui_setGeneric(const Pilot* p) {
   // No updates while there is no GUI or while the player is being destroyed or created.
   if (gui_env == VLUA_NOENV || player_isFlag(PF_DESTROYED) || player_isFlag(PF_CREATING))
      return;
   if (player.p == nullptr || pilot_isFlag(player.p, PILOT_DEAD))
      return;
   // A target equal to PLAYER_ID is not matched against p, so the player's own ship never counts
   // as the target here.
   if (player.p->target != PLAYER_ID && player.p->target == p->id)
      gui_setTarget();
   else if (p == player.p) {
      gui_setCargo();
      gui_setShip();
   }
}

/*
 * Layout.
 */
static double gui_angle(double y, double x) {
   // atan2 gives (-π, π]. Negative results get 2π added, so that (y = -1, x = 0) gives 3π/2 and
   // the four corner angles compare in order.
   double a = atan2(y, x);
   return (a < 0.) ? a + 2. * M_PI : a;
}

// Sets both the GUI's record and the GL view, and computes the corner angles from the truncated
// integer size.
void gui_setViewport(double x, double y, double w, double h) {
   gui_viewport_x = x;
   gui_viewport_y = y;
   gl_view_x = (int)x;
   gl_view_y = (int)y;
   gl_view_w = (int)w;
   gl_view_h = (int)h;
   gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   // Half sizes with the view's centre as origin: top corners have positive y and right corners
   // positive x.
   double W = gl_view_w, H = gl_view_h;
   gui_tl = gui_angle(H / 2., -W / 2.);
   gui_tr = gui_angle(H / 2., W / 2.);
   gui_bl = gui_angle(-H / 2., -W / 2.);
   gui_br = gui_angle(-H / 2., W / 2.);
}

// Uses the scaled screen size, unlike gui_init's gl_screen.w/h.
void gui_clearViewport(void) {
   gui_setViewport(0., 0., gl_screen.scaled_w, gl_screen.scaled_h);
}

void gui_setMapOverlayBounds(int top, int right, int bottom, int left) {
   // The overlay's scale divides by the room the margins leave: bounds that
   // leave none are refused and the previous ones kept, and so are bounds
   // whose room an int cannot hold (margins far past the screen's sides).
   const long long roomw = (long long)gl_screen.w - left - right;
   // Computed in 64 bits so that int margins cannot overflow. On a 1280-wide screen, left = right
   // = 700 gives roomw = -120, and the call is refused.
   const long long roomh = (long long)gl_screen.h - top - bottom;
   if (roomw <= 0 || roomh <= 0 || roomw > INT_MAX || roomh > INT_MAX) {
      WARN(_("Map overlay bounds (top %d, right %d, bottom %d, left %d) leave no room on a %dx%d screen; "
             "keeping the previous ones."),
           top, right, bottom, left, (int)gl_screen.w, (int)gl_screen.h);
      return;
   }
   // Only accepted bounds reach here, so map_overlay always leaves a positive room that fits an
   // int, or is all zero after gui_cleanup.
   map_overlay.top = top;
   map_overlay.right = right;
   map_overlay.bottom = bottom;
   map_overlay.left = left;
}
int gui_getMapOverlayBoundTop(void) {
   return map_overlay.top;
}
int gui_getMapOverlayBoundRight(void) {
   return map_overlay.right;
}
int gui_getMapOverlayBoundBottom(void) {
   return map_overlay.bottom;
}
int gui_getMapOverlayBoundLeft(void) {
   return map_overlay.left;
}
// A nonzero value lets gui_handleEvent pass button presses and releases to the script's
// mouse_click.
void gui_mouseClickEnable(int enable) {
   gui_L_mclick = enable;
}
void gui_mouseMoveEnable(int enable) {
   gui_L_mmove = enable;
}
void gui_getOffset(double* x, double* y) {
   *x = gui_xoff;
   *y = gui_yoff;
}
// Zeroing both timers makes the next gui_render wrap them to nearly a full period, so both blink
// cycles restart from their beginning.
void gui_forceBlink(void) {
   blink_pilot = 0.;
   blink_planet = 0.;
}

/*
 * Relation colours.
 */
static int gui_pilotDetected(const Pilot* p) {
   // The result of pilot_inRangePilot. Callers treat 0 as not detected and -1 as the fuzzy case
   // drawn in cInert.
   return pilot_inRangePilot(player.p, p);
}

// Tests in order: the friendly flag, then hostility, then the player's own or a friendly faction
// (unless flagged hostile). Anything else is neutral.
const glColour* gui_getPilotColour(const Pilot* p) {
   if (pilot_isFlag(p, PILOT_FRIENDLY))
      return &cFriend;
   if (pilot_isHostile(p))
      return &cHostile;
   if ((p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction)) && !pilot_isFlag(p, PILOT_HOSTILE))
      return &cFriend;
   return &cNeutral;
}

// Radar and border variant: the target, then fuzzy, disabled or dead pilots first.
static const glColour* gui_radarPilotColour(const Pilot* p) {
   // The target's colour takes precedence over every relation colour.
   if (player.p != nullptr && p->id == player.p->target)
      return &cRadar_tPilot;
   // Fuzzy, disabled and dead pilots all share the inert colour, whatever their faction.
   if (gui_pilotDetected(p) == -1 || pilot_isFlag(p, PILOT_DISABLED) || pilot_isFlag(p, PILOT_DEAD))
      return &cInert;
   return gui_getPilotColour(p);
}

// i must index cur_system->planets. The nav target comes first, then uninhabited or
// unknown-faction planets in inert, then landable or bribed ones by friendship, then enemy or
// restricted.
const glColour* gui_getPlanetColour(int i) {
   const Planet* pnt = cur_system->planets[i];
   if (player.p != nullptr && i == player.p->nav_planet)
      return &cRadar_tPlanet;
   if (!planet_hasService(pnt, PLANET_SERVICE_INHABITED) || !faction_isKnown(pnt->faction))
      return &cFontInert;
   // A bribed planet counts as landable here even if can_land is false.
   if (pnt->can_land || pnt->bribed) {
      if (pnt->faction == FACTION_PLAYER || faction_isPlayerFriend(pnt->faction))
         return &cFontFriend;
      return &cFontNeutral;
   }
   if (faction_isPlayerEnemy(pnt->faction))
      return &cFontHostile;
   return &cFontRestricted;
}

// The hyperspace target is tinted like a targeted planet. Hidden jumps have their own colour.
const glColour* gui_getJumpColour(int i) {
   if (player.p != nullptr && i == player.p->nav_hyperspace)
      return &cRadar_tPlanet;
   if (jp_isFlag(&cur_system->jumps[i], JP_HIDDEN))
      return &cFontHiddenJump;
   return &cFontJump;
}

/*
 * On-screen tests and the border.
 */
static int gui_onScreen(double* rx, double* ry, const vec2& pos, double cw, double ch) {
   // Gives the position relative to the player's ship in screen pixels (scaled by zoom, less the
   // HUD offset) through rx and ry. It returns 0 when the object lies past the screen's half size
   // plus half its own size. player.p must be set.
   double z = camera_Z;
   *rx = (pos.x - player.p->solid.pos.x) * z - gui_xoff;
   *ry = (pos.y - player.p->solid.pos.y) * z - gui_yoff;
   int W = gl_screen.w, H = gl_screen.h;
   // The limits are truncated to int. On a 1280-wide screen a 64-px sprite gives 640 + 32 = 672.
   if (std::fabs(*rx) > (int)(W / 2 + cw / 2.) || std::fabs(*ry) > (int)(H / 2 + ch / 2.))
      return 0;
   return 1;
}

int gui_onScreenPilot(double* rx, double* ry, const Pilot* p) {
   // A ship without a space sprite is tested as a point.
   const glTexture* t = p->ship->gfx_space;
   return gui_onScreen(rx, ry, p->solid.pos, (t != nullptr) ? t->cell_w : 0., (t != nullptr) ? t->cell_h : 0.);
}

int gui_onScreenAsset(double* rx, double* ry, const JumpPoint* jp, const Planet* pnt) {
   // A jump point uses the shared jump sprite's cell, and a planet its whole image. Either is
   // treated as a point without graphics.
   if (jp != nullptr) {
      const glTexture* t = jumppoint_gfx;
      return gui_onScreen(rx, ry, jp->pos, (t != nullptr) ? t->cell_w : 0., (t != nullptr) ? t->cell_h : 0.);
   }
   const glTexture* t = pnt->space_image;
   return gui_onScreen(rx, ry, pnt->pos, (t != nullptr) ? t->w : 0., (t != nullptr) ? t->h : 0.);
}

void gui_borderIntersection(double* cx, double* cy, double x, double y, double hw, double hh) {
   double a = gui_angle(y, x);
   // Strict comparisons send angles exactly at a corner to the final else.
   if (gui_tr < a && a < gui_tl) { // top
      *cy = hh - 7.;
      *cx = x / y * *cy;
   } else if (gui_tl < a && a < gui_bl) { // left
      *cx = 7. - hw;
      *cy = y / x * *cx;
   } else if (gui_bl < a && a < gui_br) { // bottom
      *cy = 7. - hh;
      *cx = x / y * *cy;
   } else { // right, the exact corner angles included
      *cx = hw - 7.;
      *cy = y / x * *cx;
   }
   *cx += hw;
   *cy += hh;
}

// Draws the 15-px translucent band, then markers for real known planets, usable known jumps and
// detected pilots that gui_onScreen* places off screen, each at its border intersection.
static void gui_renderBorder(void) {
   int W = gl_screen.w, H = gl_screen.h;
   int hw = W / 2, hh = H / 2;
   // The side strips take the full height and the top and bottom strips only the width between
   // them, so no corner is painted twice.
   gl_renderRect(0., 0., 15., H, &cTransBack);
   gl_renderRect(W - 15., 0., 15., H, &cTransBack);
   gl_renderRect(15., 0., W - 30., 15., &cTransBack);
   gl_renderRect(15., H - 15., W - 30., 15., &cTransBack);
   // The band is drawn even with no system or ship. Only the markers need them.
   if (cur_system == nullptr || player.p == nullptr)
      return;
   double x, y, cx, cy;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* pnt = cur_system->planets[i];
      if (!pnt->real || !planet_isKnown(pnt) || gui_onScreenAsset(&x, &y, nullptr, pnt))
         continue;
      gui_borderIntersection(&cx, &cy, x, y, hw, hh);
      gl_drawCircle(cx, cy, 5., gui_getPlanetColour(i), 0);
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* jp = &cur_system->jumps[i];
      if (!jp_isFlag(jp, JP_KNOWN) || jp_isFlag(jp, JP_EXITONLY) || gui_onScreenAsset(&x, &y, jp, nullptr))
         continue;
      gui_borderIntersection(&cx, &cy, x, y, hw, hh);
      // Each off-screen jump is drawn as a 10-px outline of the shared triangle, turned to the
      // jump's angle, with the solid shader set up and released per marker.
      gl_Matrix4 M = gl_view_matrix;
      gl_Matrix4_Translate(&M, cx, cy, 0.);
      gl_Matrix4_Rotate2d(&M, jp->angle);
      gl_Matrix4_Scale(&M, 10., 10., 1.);
      glUseProgram(shaders.solid.program);
      glEnableVertexAttribArray(shaders.solid.vertex);
      gl_vboActivateAttribOffset(gl_triangleVBO, shaders.solid.vertex, 0, 2, GL_FLOAT, 0);
      gl_Matrix4_Uniform(shaders.solid.projection, &M);
      const glColour* c = gui_getJumpColour(i);
      glUniform4f(shaders.solid.color, (GLfloat)c->r, (GLfloat)c->g, (GLfloat)c->b, (GLfloat)c->a);
      glDrawArrays(GL_LINE_STRIP, 0, 4);
      glDisableVertexAttribArray(shaders.solid.vertex);
      glUseProgram(0);
   }
   for (int i = 1; i < array_size(pilot_stack); i++) {
      const Pilot* p = pilot_stack[i];
      if (p == player.p || gui_pilotDetected(p) == 0 || gui_onScreenPilot(&x, &y, p))
         continue;
      gui_borderIntersection(&cx, &cy, x, y, hw, hh);
      // Pilots are 10-px empty squares centred on the intersection, coloured like their radar
      // markers.
      gl_renderRectEmpty(cx - 5., cy - 5., 10., 10., gui_radarPilotColour(p));
   }
}

/*
 * The frame.
 */
// The beep when the ship comes within jump range of its hyperspace target.
static void gui_jumpBeep(void) {
   // Plays the jump sound on the frame the ship comes into range of its hyperspace target. A
   // target index outside the system's jumps is ignored.
   Pilot* p = player.p;
   if (p->nav_hyperspace < 0 || cur_system == nullptr || p->nav_hyperspace >= array_size(cur_system->jumps))
      return;
   const JumpPoint* jp = &cur_system->jumps[p->nav_hyperspace];
   // A jump radius of 200 with jump_distance 1.5 gives 300.
   double r = jp->radius * p->stats.jump_distance;
   double dx = p->solid.pos.x - jp->pos.x, dy = p->solid.pos.y - jp->pos.y;
   // In range needs jumping allowed, fuel for one jump and the squared distance within r². With r
   // = 300, an offset of (200, 200) gives 80000 ≤ 90000.
   int in_range = !pilot_isFlag(p, PILOT_NOJUMP) && p->fuel >= p->fuel_consumption && dx * dx + dy * dy <= r * r;
   // Not during hyperspace, and not with sound off or no jump sound. can_jump is still updated
   // below, so a missed beep is not played later.
   if (in_range && can_jump != 1 && !pilot_isFlag(p, PILOT_HYPERSPACE) && !sound_disabled && snd_jump >= 0)
      sound_playGroup(player_gui_group, snd_jump, 1);
   // Stored every frame, so the beep needs leaving range and re-entering it to sound again.
   can_jump = in_range;
}

// The full-screen hyperspace effect while the ship leaves or arrives.
static void gui_renderHyperspace(void) {
   // Draws the full-screen jump shader while leaving (progress 1 - ptimer, along the velocity) or
   // arriving (progress ptimer, against it). Local jumps get no effect.
   Pilot* p = player.p;
   if (pilot_isFlag(p, PILOT_LOCALJUMP))
      return;
   double t = p->ptimer, progress, dir;
   double va = atan2(p->solid.vel.y, p->solid.vel.x);
   if (pilot_isFlag(p, PILOT_HYPERSPACE) && t < 1.) {
      progress = 1. - t;
      dir = va;
   } else if (pilot_isFlag(p, PILOT_HYPERSPACE_END) && t > 0.) {
      progress = t;
      dir = va + M_PI;
   } else
      return;
   glUseProgram(shaders.jump.program);
   // The nebula or wind variant is chosen only where shader subroutines are available and the
   // shader has the hook.
   if ((gl_screen.flags & SCREEN_SUBROUTINES) && shaders.jump.jump_func >= 0) {
      GLuint sub = (cur_system != nullptr && cur_system->nebula_density > 0.) ? shaders.jump.jump_nebula
                                                                              : shaders.jump.jump_wind;
      glUniformSubroutinesuiv(GL_FRAGMENT_SHADER, 1, &sub);
   }
   glUniform1f(shaders.jump.progress, (GLfloat)progress);
   glUniform1f(shaders.jump.direction, (GLfloat)dir);
   glUniform2f(shaders.jump.dimensions, (GLfloat)gl_screen.w, (GLfloat)gl_screen.h);
   gl_Matrix4 M = gl_view_matrix;
   // The unit square, scaled to cover the whole screen.
   gl_Matrix4_Scale(&M, gl_screen.w, gl_screen.h, 1.);
   glEnableVertexAttribArray(shaders.jump.vertex);
   gl_vboActivateAttribOffset(gl_squareVBO, shaders.jump.vertex, 0, 2, GL_FLOAT, 0);
   gl_Matrix4_Uniform(shaders.jump.projection, &M);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(shaders.jump.vertex);
   glUseProgram(0);
}

// Runs once a frame: real-time timers, the border band, the script's render and cooldown
// callbacks, the log, the OSD, the jump beep and effect, then the overlay messages in the game
// view.
void gui_render(double dt) {
   // 1. Timers run on real time (dt is 0 while paused, so they stand still).
   double r = (dt_mod > 0.) ? dt / dt_mod : dt;
   // r is real time. At dt = 0.032 and dt_mod = 2, r = 0.016, so blinks keep their pace at any
   // game speed.
   animation_dt += r;
   // A single step wraps the timer by one period. The timer stays in range as long as r is under
   // the period.
   blink_pilot -= r;
   if (blink_pilot < 0.)
      blink_pilot += 0.5;
   blink_planet -= r;
   if (blink_planet < 0.)
      blink_planet += 1.;
   // 2. The border band with the markers of what lies off screen.
   gui_renderBorder();
   // 3.-8. In screen coordinates.
   gl_viewport(0, 0, gl_screen.scaled_w, gl_screen.scaled_h);
   // Border and markers are drawn whether or not a script is loaded.
   if (gui_env != VLUA_NOENV) {
      vlua_getenv(gui_env, "render");
      lua_pushnumber(velkL, dt);
      // The script gets the game-time dt and the speed factor, and can derive real time itself.
      lua_pushnumber(velkL, dt_mod);
      gui_runFunc("render", 2, 0);
      // gui_env is tested again before the second callback.
      if (gui_env != VLUA_NOENV && player.p != nullptr && pilot_isFlag(player.p, PILOT_COOLDOWN)) {
         vlua_getenv(gui_env, "render_cooldown");
         // The cooldown fraction ctimer / cdelay. A cdelay of 0 gives 0 instead of a division:
         // ctimer 1.5 of cdelay 3 gives 0.5.
         lua_pushnumber(velkL, (player.p->cdelay > 0.) ? player.p->ctimer / player.p->cdelay : 0.);
         lua_pushnumber(velkL, player.p->ctimer);
         gui_runFunc("render_cooldown", 2, 0);
      }
   }
   // Log lines age in real time, like the blink timers.
   gui_renderMessages(r);
   osd_render();
   // The jump beep and effect need the player's ship.
   if (player.p != nullptr) {
      gui_jumpBeep();
      gui_renderHyperspace();
   }
   // 9.-10. Back to the game view for the overlay messages.
   gl_viewport(gl_view_x, gl_view_y, gl_view_w, gl_view_h);
   // Overlay messages count down in game time, so they freeze while paused.
   omsg_render(dt);
}

/*
 * Target reticles.
 */
void gui_renderTargetReticles(const ShapeShader* shd, double x, double y, double radius, double angle,
                              const glColour* c) {
   // Maps a world point to screen pixels around the camera. The reticle is 1.2 times the scaled
   // radius: radius 50 at zoom 0.5 gives 30. The shader also gets the unscaled radius and the
   // animation clock.
   double z = camera_Z;
   double rx = gl_screen.w / 2. + gui_xoff + (x - camera_X) * z;
   double ry = gl_screen.h / 2. + gui_yoff + (y - camera_Y) * z;
   double r = 1.2 * radius * z;
   glUseProgram(shd->program);
   glUniform1f(shd->dt, (GLfloat)animation_dt);
   glUniform1f(shd->paramf, (GLfloat)radius);
   gl_renderShader(rx, ry, r, r, angle, shd, c, 1);
}

// The asteroid's image, or none (with a warning) when its index is beyond its type's images.
static const glTexture* gui_asteroidGfx(const Asteroid* a) {
   // A type index outside asteroid_types gives no image silently. Only a bad image index warns.
   if (a->type < 0 || a->type >= array_size(asteroid_types))
      return nullptr;
   const AsteroidType* at = &asteroid_types[a->type];
   if (a->image < 0 || a->image >= array_size(at->images)) {
      WARN(_("Gfx index out of range"));
      return nullptr;
   }
   return at->images[a->image];
}

// Draws reticles for the hyperspace, planet and asteroid targets. Each index is bounds-checked
// against the current system first.
static void gui_renderPlanetTarget(void) {
   Pilot* p = player.p;
   if (player_isFlag(PF_DESTROYED) || player_isFlag(PF_CREATING) || pilot_isFlag(p, PILOT_DEAD))
      return;
   if (cur_system == nullptr)
      return;
   if (p->nav_hyperspace >= 0 && p->nav_hyperspace < array_size(cur_system->jumps)) {
      const JumpPoint* jp = &cur_system->jumps[p->nav_hyperspace];
      // Half the jump sprite's cell width, or 20 without a sprite.
      double r = (jumppoint_gfx != nullptr) ? jumppoint_gfx->cell_w / 2. : 20.;
      gui_renderTargetReticles(&shaders.targetplanet, jp->pos.x, jp->pos.y, r, 0., &cFontJump);
   }
   // Half the planet image's width, or its radius without an image.
   if (p->nav_planet >= 0 && p->nav_planet < array_size(cur_system->planets)) {
      const Planet* pnt = cur_system->planets[p->nav_planet];
      double r = (pnt->space_image != nullptr) ? pnt->space_image->w / 2. : pnt->radius;
      gui_renderTargetReticles(&shaders.targetplanet, pnt->pos.x, pnt->pos.y, r, 0., gui_getPlanetColour(p->nav_planet));
   }
   // Both the field and the asteroid index must be in range. Asteroids without an image get no
   // reticle.
   if (p->nav_asteroid >= 0 && p->nav_anchor >= 0 && p->nav_anchor < array_size(cur_system->asteroid_fields)) {
      const AsteroidAnchor* f = &cur_system->asteroid_fields[p->nav_anchor];
      if (p->nav_asteroid < f->count) {
         const Asteroid* a = &f->asteroids[p->nav_asteroid];
         const glTexture* t = gui_asteroidGfx(a);
         if (t != nullptr)
            gui_renderTargetReticles(&shaders.targetship, a->pos.x, a->pos.y, t->w / 2., 0., &cWhite);
      }
   }
}

// Drops a target the player can no longer see.
static void gui_checkTarget(void) {
   // A target equal to the ship's own id means no target.
   Pilot* p = player.p;
   if (p->target == p->id)
      return;
   Pilot* t = pilot_get(p->target);
   // A fuzzy contact (-1 from pilot_inRangePilot) keeps the target. Only 0 drops it, as do the
   // removal and hiding flags.
   if (t == nullptr || pilot_isFlag(t, PILOT_DEAD) || pilot_isFlag(t, PILOT_DELETE) ||
       pilot_isFlag(t, PILOT_INVISIBLE) || pilot_isFlag(t, PILOT_HIDE) || pilot_inRangePilot(p, t) == 0) {
      // Resets to the own id, the no-target value, and tells the script.
      pilot_setTarget(p, p->id);
      gui_setTarget();
   }
}

// Planet reticles first. Then the target check, so a target dropped this frame is not drawn below.
void gui_renderReticles(double dt) {
   (void)dt;
   if (player.p == nullptr)
      return;
   gui_renderPlanetTarget();
   gui_checkTarget();
   Pilot* p = player.p;
   if (p->target == p->id)
      return;
   Pilot* t = pilot_get(p->target);
   if (t == nullptr || t->ship == nullptr)
      return;
   // A disabled target shows inert whatever its relation.
   const glColour* c = pilot_isFlag(t, PILOT_DISABLED) ? &cInert : gui_getPilotColour(t);
   // Half the ship sprite's cell width, or 20. The reticle turns with the ship's heading.
   double r = (t->ship->gfx_space != nullptr) ? t->ship->gfx_space->cell_w / 2. : 20.;
   gui_renderTargetReticles(&shaders.targetship, t->solid.pos.x, t->solid.pos.y, r, t->solid.dir, c);
}

/*
 * The radar.
 */
void gui_setRadarResolution(double res) {
   // Every setter goes through this clamp, so res always lies within the radar limits.
   gui_radar.res = std::clamp(res, RADAR_RES_MIN, RADAR_RES_MAX);
}
double gui_radarGetRes(void) {
   return gui_radar.res;
}

// A circular radar uses w as its radius for both axes and ignores h. The radar is reopened and
// takes the player's saved resolution.
int gui_radarInit(int circle, int w, int h) {
   gui_radar.shape = circle ? RADAR_CIRCLE : RADAR_RECT;
   gui_radar.w = w;
   gui_radar.h = circle ? w : h;
   gui_radar.closed = 0;
   gui_setRadarResolution(player.radar_res);
   return 0;
}
void gui_radarOpen(void) {
   gui_radar.closed = 0;
}
void gui_radarClose(void) {
   gui_radar.closed = 1;
}

void gui_setRadarRel(int mod) {
   // Steps of 10 per unit of mod, then clamped: 40 with mod -1 gives 30 unless that is below
   // RADAR_RES_MIN.
   gui_setRadarResolution(gui_radar.res + 10. * mod);
   // Reports the clamped value truncated to an int.
   player_message(_("#oRadar set to %d×."), (int)gui_radar.res);
}

// Base s = (100 / res + 1) * rdr_scale. res 50 and scale 1 give 3, so the marker is 5. Anything up
// to 2 gives the floor of 4.
double gui_pilotMarkerSize(double res, double rdr_scale) {
   double s = (100. / res + 1.) * rdr_scale;
   return (s > 2.) ? s + 2. : 4.;
}

// Both branches meet without a jump. 28/3 * 1.5 = 14 on the overlay and 9.6 * 1.25 = 12 on the
// radar, so the floor becomes the linear size exactly there.
double gui_playerMarkerSize(double res, double rdr_scale, int overlay) {
   double s = (100. / res + 1.) * rdr_scale;
   if (overlay)
      return (s < 28. / 3.) ? 14. : 1.5 * s;
   return (s < 9.6) ? 12. : 1.25 * s;
}

// The point on the radar's edge in the direction of (x, y). For a circle it is at radius w. For a
// rectangle the dominant axis and sign pick the side: w = 200, h = 100, (10, 40) gives (25, 50).
void gui_radarEdgePoint(int shape, int w, int h, int x, int y, double* ex, double* ey) {
   double a = atan2((double)y, (double)x);
   if (shape == RADAR_CIRCLE) {
      *ex = w * cos(a);
      *ey = w * sin(a);
   } else if (y >= std::abs(x)) {
      *ex = w / 2. * x / y;
      *ey = h / 2.;
   } else if (x >= std::abs(y)) {
      *ex = w / 2.;
      *ey = h / 2. * y / x;
   } else if (std::abs(x) > std::abs(y)) {
      *ex = -w / 2.;
      *ey = -h / 2. * y / x;
   } else {
      *ex = -w / 2. * x / y;
      *ey = -h / 2.;
   }
}

// Draws a line from the edge point back toward the centre, 15% of w long, as the sign of a target
// beyond the radar.
void gui_renderRadarOutOfRange(int shape, int w, int h, int x, int y, const glColour* col) {
   double ex, ey, a = atan2((double)y, (double)x);
   gui_radarEdgePoint(shape, w, h, x, y, &ex, &ey);
   // The line runs inward, against the direction to the target.
   gl_drawLine(ex, ey, ex - 0.15 * w * cos(a), ey - 0.15 * w * sin(a), col);
}

// Moves an overlay position into the overlay area.
static void gui_overlayPos(double* x, double* y) {
   // In wide integers: margins near the int's ends leave a room that fits an
   // int, but their sums on the way there do not.
   long long W = gl_screen.w, H = gl_screen.h;
   *x += map_overlay.left + (W - map_overlay.left - map_overlay.right) / 2;
   *y += map_overlay.bottom + (H - map_overlay.top - map_overlay.bottom) / 2;
}

// Position of a game point on the radar or overlay.
static void gui_markerPos(const vec2& pos, double res, int overlay, double* x, double* y) {
   // The overlay uses absolute system coordinates shifted to the overlay's centre. The radar uses
   // positions relative to the player's ship, both divided by res.
   if (overlay) {
      *x = pos.x / res;
      *y = pos.y / res;
      gui_overlayPos(x, y);
   } else {
      *x = (pos.x - player.p->solid.pos.x) / res;
      *y = (pos.y - player.p->solid.pos.y) / res;
   }
}

// The dt and integer uniforms are set only when the shader has them (location ≥ 0).
// gl_renderShader sets the rest.
static void gui_shader(const ShapeShader* shd, double x, double y, double w, double h, double angle,
                       const glColour* c, double dt = 0., int parami = 0) {
   glUseProgram(shd->program);
   if (shd->dt >= 0)
      glUniform1f(shd->dt, (GLfloat)dt);
   if (shd->parami >= 0)
      glUniform1i(shd->parami, parami);
   gl_renderShader(x, y, w, h, angle, shd, c, 1);
}

// A circle compares the point against radius w, ignoring the marker size. A rectangle shrinks by s
// so that the whole marker stays inside.
static int gui_pilotOut(int shape, double x, double y, double w, double h, double s) {
   if (shape == RADAR_CIRCLE)
      return x * x + y * y > w * w;
   return std::fabs(x) > (w - s) / 2. || std::fabs(y) > (h - s) / 2.;
}

// The same base size as gui_pilotMarkerSize, before its +2 and floor.
static double gui_pilotBaseSize(const Pilot* p, double res) {
   return (100. / res + 1.) * p->ship->rdr_scale;
}

// Draws one pilot's radar or overlay marker, plus a blinking ring when it is the target. On the
// radar a target outside the bounds gets the edge line instead.
void gui_renderPilot(const Pilot* p, int shape, double w, double h, double res, int overlay) {
   double s = gui_pilotBaseSize(p, res), x, y;
   gui_markerPos(p->solid.pos, res, overlay, &x, &y);
   int is_target = (p->id == player.p->target);
   double ox = x, oy = y;
   // The overlay bounds are centred on the system's origin, so the test uses positions before
   // gui_markerPos shifts them.
   if (overlay) { // out tests are made around the overlay's centre
      ox = p->solid.pos.x / res;
      oy = p->solid.pos.y / res;
   }
   if (gui_pilotOut(shape, ox, oy, w, h, s)) {
      if (!overlay && is_target)
         gui_renderRadarOutOfRange(shape, (int)w, (int)h, (int)x, (int)y, &cRadar_tPilot);
      return;
   }
   // Matches gui_pilotMarkerSize: an s of 3 gives 5, an s of 2 or less gives 4.
   double d = (s > 2.) ? s + 2. : 4.;
   // The overlay uses plain relation colours. The radar adds target and inert tints.
   const glColour* c = overlay ? gui_getPilotColour(p) : gui_radarPilotColour(p);
   gui_shader(&shaders.pilotmarker, x, y, d, d, p->solid.dir, c);
   // The target ring, twice the size, shows during the first half of each 0.5-s blink period.
   if (is_target && blink_pilot <= 0.25)
      gui_shader(&shaders.blinkmarker, x, y, 2. * d, 2. * d, 0., &cRadar_tPilot);
}

// On the radar the player's marker sits at the origin. On the overlay it is placed by absolute
// position and hidden once it would cross the overlay bounds.
void gui_renderPlayer(double w, double h, double res, int overlay) {
   const Pilot* p = player.p;
   double s = gui_pilotBaseSize(p, res);
   double d = gui_playerMarkerSize(res, p->ship->rdr_scale, overlay);
   double x = 0., y = 0.;
   if (overlay) {
      x = p->solid.pos.x / res;
      y = p->solid.pos.y / res;
      if (std::fabs(x) > (w - d) / 2. || std::fabs(y) > (h - d) / 2.)
         return;
      gui_overlayPos(&x, &y);
   }
   (void)s;
   // The marker turns with the ship's heading.
   gui_shader(&shaders.playermarker, x, y, d, d, p->solid.dir, &cRadar_player);
}

// The out test of planets and jump points.
static int gui_assetOut(int shape, double x, double y, double w, double h, double r) {
   // A rectangle is out only when the disk of radius r lies wholly beyond a half side.
   if (shape == RADAR_RECT)
      return std::fabs(x) - r > w / 2. || std::fabs(y) - r > h / 2.;
   // A circle compares the point, moved r closer on each axis, against the radar's radius less the
   // disk's diameter.
   double a = std::fabs(x) - r, b = std::fabs(y) - r;
   return a * a + b * b > (w - 2. * r) * (w - 2. * r);
}

// Labels flagged skip are not drawn. The offsets come with the label position.
static void gui_renderOverlayLabel(const OverlayLabelPos& lp, double x, double y, const glColour* c,
                                   const char* text) {
   if (lp.skip)
      return;
   gl_printRaw(&gl_smallFont, x + lp.text_x, y + lp.text_y, c, 1., text);
}

// Draws a known planet's marker with its blinking target ring, and on the overlay its label.
// Off-radar planets only show the edge line, and only when targeted.
void gui_renderPlanet(int ind, int shape, double w, double h, double res, int overlay) {
   const Planet* pnt = cur_system->planets[ind];
   if (!planet_isKnown(pnt))
      return;
   // The planet's radius in radar units.
   float r = (float)(pnt->radius / res);
   // On the radar the marker is at least 7.5 px. On the overlay the label record's radius is used.
   double vr = overlay ? pnt->overlay_label.radius : std::max((double)r, 7.5);
   double x, y;
   gui_markerPos(pnt->pos, res, overlay, &x, &y);
   int is_target = (ind == player.p->nav_planet);
   // Only the radar culls. A circle passes w again as the edge helper's height.
   if (!overlay && gui_assetOut(shape, x, y, w, h, r)) {
      if (is_target)
         gui_renderRadarOutOfRange(shape, (int)w, (shape == RADAR_CIRCLE) ? (int)w : (int)h, (int)x, (int)y,
                                   &cRadar_tPlanet);
      return;
   }
   const glColour* c = gui_getPlanetColour(ind);
   // Planets blink in the first half of the 1-s period, slower than pilots.
   if (is_target && blink_planet <= 0.5)
      gui_shader(&shaders.blinkmarker, x, y, 2. * vr, 2. * vr, 0., &cRadar_tPlanet);
   // The integer parameter is 2 for planets with landing and 0 otherwise.
   gui_shader(&shaders.planetmarker, x, y, vr, vr, 0., c, 0.,
              planet_hasService(pnt, PLANET_SERVICE_LAND) ? 2 : 0);
   if (overlay) {
      char buf[256];
      // The planet's symbol then its translated name. snprintf cuts the label to 255 bytes.
      snprintf(buf, sizeof(buf), "%s%s", planet_getSymbol(pnt), _(pnt->name.c_str()));
      gui_renderOverlayLabel(pnt->overlay_label, x, y, c, buf);
   }
}

void gui_renderJumpPoint(int ind, int shape, double w, double h, double res, int overlay) {
   const JumpPoint* jp = &cur_system->jumps[ind];
   if (!jp_isFlag(jp, JP_KNOWN))
      return;
   // Without the jump sprite a 64-px cell is assumed, so r is 32 / res.
   double cw = (jumppoint_gfx != nullptr) ? jumppoint_gfx->cell_w : 64.;
   float r = (float)(cw / 2. / res);
   // Radar markers are at least 5 px.
   double vr = overlay ? jp->overlay_label.radius : std::max((double)r, 5.);
   double x, y;
   gui_markerPos(jp->pos, res, overlay, &x, &y);
   int is_target = (ind == player.p->nav_hyperspace);
   if (!overlay && gui_assetOut(shape, x, y, w, h, r)) {
      if (is_target)
         gui_renderRadarOutOfRange(shape, (int)w, (shape == RADAR_CIRCLE) ? (int)w : (int)h, (int)x, (int)y,
                                   &cRadar_tPlanet);
      return;
   }
   // Hilighted by the flag or by a positive count of hilights.
   if (jp_isFlag(jp, JP_HILIGHT) || jp->hilights > 0) {
      glColour hc = cRadar_hilight;
      hc.a = 0.3;
      gui_shader(&shaders.hilight, x, y, 3. * vr, 3. * vr, 0., &hc, animation_dt);
   }
   const glColour* c = gui_getJumpColour(ind);
   // The marker is turned by π less the jump's angle.
   gui_shader(&shaders.jumpmarker, x, y, 1.5 * vr, 1.5 * vr, M_PI - jp->angle, c);
   if (is_target && blink_planet <= 0.5)
      gui_shader(&shaders.blinkmarker, x, y, 3. * vr, 3. * vr, 0., c);
   if (overlay) {
      char buf[256];
      // The destination is named only when the target system is known or marked, else "Unknown".
      // Hidden jumps get a "* " prefix.
      const char* dest = _("Unknown");
      if (jp->target != nullptr && (sys_isKnown(jp->target) || sys_isFlag(jp->target, SYSTEM_MARKED)))
         dest = _(jp->target->name.c_str());
      snprintf(buf, sizeof(buf), "%s%s", jp_isFlag(jp, JP_HIDDEN) ? "* " : "", dest);
      gui_renderOverlayLabel(jp->overlay_label, x, y, c, buf);
   }
}

// A hilight ring for pilots flagged for it that are present, visible and detected (fuzzy contacts
// included), using the same out test as gui_renderPilot.
void gui_renderPilotHilight(const Pilot* p, int shape, double w, double h, double res, int overlay) {
   if (pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_DELETE) || pilot_isFlag(p, PILOT_INVISIBLE) ||
       pilot_isFlag(p, PILOT_HIDE) || !pilot_isFlag(p, PILOT_HILIGHT) || gui_pilotDetected(p) == 0)
      return;
   double s = gui_pilotBaseSize(p, res), x, y;
   gui_markerPos(p->solid.pos, res, overlay, &x, &y);
   double ox = overlay ? p->solid.pos.x / res : x, oy = overlay ? p->solid.pos.y / res : y;
   if (gui_pilotOut(shape, ox, oy, w, h, s))
      return;
   // Twice the pilot marker's size: s = 3 gives 10, the floor is 8.
   double d = (s > 2.) ? 2. * (s + 2.) : 8.;
   glColour hc = cRadar_hilight;
   hc.a = 0.3;
   gui_shader(&shaders.hilight, x, y, d, d, 0., &hc, animation_dt);
}

// A hilight for known planets that are marked or have hilights. Off the radar, a targeted one
// draws the edge line here too.
void gui_renderPlanetHilight(int ind, int shape, double w, double h, double res, int overlay) {
   const Planet* pnt = cur_system->planets[ind];
   if (!planet_isKnown(pnt) || (!planet_isFlag(pnt, PLANET_MARKED) && pnt->hilights <= 0))
      return;
   float r = (float)(pnt->radius / res);
   double vr = overlay ? pnt->overlay_label.radius : std::max((double)r, 7.5);
   double x, y;
   gui_markerPos(pnt->pos, res, overlay, &x, &y);
   if (!overlay && gui_assetOut(shape, x, y, w, h, r)) {
      if (ind == player.p->nav_planet)
         gui_renderRadarOutOfRange(shape, (int)w, (shape == RADAR_CIRCLE) ? (int)w : (int)h, (int)x, (int)y,
                                   &cRadar_tPlanet);
      return;
   }
   glColour hc = cRadar_hilight;
   hc.a = 0.3;
   gui_shader(&shaders.hilight, x, y, 3. * vr, 3. * vr, 0., &hc, animation_dt);
}

// Within what the player's ship sees of small things (weapons, asteroids).
static int gui_radarNear(const vec2& pos) {
   // Radar range scaled by the system's modifier. The compare is on squared distances and strict,
   // so a point exactly at range is left out.
   double range = player.p->rdr_range * cur_system->rdr_range_mod;
   double dx = pos.x - player.p->solid.pos.x, dy = pos.y - player.p->solid.pos.y;
   return dx * dx + dy * dy < range * range;
}

// A rectangle is tested against its half sides. A circle is tested against w², truncated to an
// int.
static int gui_radarInside(double x, double y) {
   const GuiRadar& R = gui_radar;
   if (R.shape == RADAR_RECT)
      return std::fabs(x) <= R.w / 2. && std::fabs(y) <= R.h / 2.;
   return x * x + y * y <= (int)(R.w * R.w);
}

// A weapon is guided if it is seeker ammo, or a launcher whose ammo is a seeker.
static int gui_weaponGuided(const Weapon* w) {
   const Outfit* o = w->outfit;
   if (o == nullptr)
      return 0;
   if (outfit_isAmmo(o))
      return outfit_isSeeker(o);
   if (outfit_isLauncher(o))
      return o->u.lau.ammo != nullptr && outfit_isSeeker(o->u.lau.ammo);
   return 0;
}

// front is the layer index, 0 for the back layer and 1 for the front one, with separate rules for
// each.
static const glColour* gui_weaponColour(const Weapon* w, int front) {
   int guided = gui_weaponGuided(w);
   int at_player = (w->target == PLAYER_ID);
   if (!front) {
      // Back layer, guided: hostile only if it is aimed at the player by another faction.
      if (guided)
         return (at_player && w->faction != FACTION_PLAYER) ? &cHostile : &cNeutral;
      // The player's own back-layer shots are neutral, and anything else aimed at the player is
      // hostile.
      if (w->faction == FACTION_PLAYER)
         return &cNeutral;
      if (at_player)
         return &cHostile;
      // Otherwise the shooter decides. A shooter that is gone or being deleted gives neutral.
      const Pilot* s = (w->parent == PLAYER_ID) ? player.p : pilot_get(w->parent);
      if (s == nullptr || pilot_isFlag(s, PILOT_DELETE))
         return &cNeutral;
      return pilot_isHostile(s) ? &cHostile : &cNeutral;
   }
   // Front layer, aimed at the player: the player's own shots are coloured by faction enmity, all
   // others are hostile.
   if (at_player) {
      if (w->parent == PLAYER_ID)
         return faction_isPlayerEnemy(w->faction) ? &cHostile : &cNeutral;
      return &cHostile;
   }
   // Front-layer guided weapons not aimed at the player are neutral. The rest are coloured by
   // faction enmity.
   if (guided)
      return &cNeutral;
   return faction_isPlayerEnemy(w->faction) ? &cHostile : &cNeutral;
}

// Fills the weapons' buffer with blips within radar range and bounds, then draws them as points
// with the smooth shader. Nothing is drawn when no weapon qualifies.
static void gui_renderWeapons(void) {
   if (weapon_vboData == nullptr || weapon_vboSize <= 0)
      return;
   // Positions fill the first 2 * total floats and colours start at 2 * total, so n ≤ total keeps
   // both inside the buffer.
   float* data = (float*)weapon_vboData;
   int n = 0, total = weapon_vboSize;
   // The back layer is walked first, so l also serves as gui_weaponColour's layer flag.
   Weapon** layers[2] = {wbackLayer, wfrontLayer};
   for (int l = 0; l < 2; l++)
      for (int i = 0; i < array_size(layers[l]) && n < total; i++) {
         const Weapon* w = layers[l][i];
         if (!gui_radarNear(w->solid.pos))
            continue;
         // Relative to the player's ship and divided by res, the same units as the radar's other
         // markers.
         double x = (w->solid.pos.x - player.p->solid.pos.x) / gui_radar.res;
         double y = (w->solid.pos.y - player.p->solid.pos.y) / gui_radar.res;
         if (!gui_radarInside(x, y))
            continue;
         const glColour* c = gui_weaponColour(w, l);
         data[2 * n] = (float)x;
         data[2 * n + 1] = (float)y;
         // With total = 100 the colours start at float 200, four per blip.
         float* col = data + 2 * total + 4 * n;
         col[0] = (float)c->r;
         col[1] = (float)c->g;
         col[2] = (float)c->b;
         col[3] = 1.f;
         n++;
      }
   if (n == 0)
      return;
   // The whole buffer, 6 floats per slot: 100 slots give 2400 bytes, also when fewer blips were
   // written.
   GLsizei bytes = (GLsizei)(total * 6 * sizeof(float));
   // A new stream buffer is made when there is none or the slot count changed. Otherwise the data
   // is uploaded into the existing one.
   if (gui_radar_vbo == nullptr || gui_radar_vboSize != total) {
      gl_vboDestroy(gui_radar_vbo);
      gui_radar_vbo = gl_vboCreateStream(bytes, data);
      gui_radar_vboSize = total;
   } else
      gl_vboData(gui_radar_vbo, bytes, data);
   glUseProgram(shaders.smooth.program);
   glEnableVertexAttribArray(shaders.smooth.vertex);
   glEnableVertexAttribArray(shaders.smooth.vertex_color);
   gl_vboActivateAttribOffset(gui_radar_vbo, shaders.smooth.vertex, 0, 2, GL_FLOAT, 0);
   // The colour attribute starts past all the position slots, at byte 2 * total * sizeof(float).
   gl_vboActivateAttribOffset(gui_radar_vbo, shaders.smooth.vertex_color, 2 * total * sizeof(float), 4, GL_FLOAT,
                              0);
   gl_Matrix4_Uniform(shaders.smooth.projection, &gl_view_matrix);
   // Only the n written blips are drawn.
   glDrawArrays(GL_POINTS, 0, n);
   glDisableVertexAttribArray(shaders.smooth.vertex);
   glDisableVertexAttribArray(shaders.smooth.vertex_color);
   glUseProgram(0);
}

// Draws small markers for asteroids within radar range and bounds. The targeted asteroid is drawn
// white and blinking, and gets an edge line when outside.
static void gui_renderAsteroids(void) {
   const GuiRadar& R = gui_radar;
   const Pilot* p = player.p;
   for (int f = 0; f < array_size(cur_system->asteroid_fields); f++) {
      const AsteroidAnchor* field = &cur_system->asteroid_fields[f];
      for (int i = 0; i < field->count; i++) {
         const Asteroid* a = &field->asteroids[i];
         // Asteroids in the ASTEROID_XX state are skipped.
         if (a->state == ASTEROID_XX || !gui_radarNear(a->pos))
            continue;
         int is_target = (p->nav_anchor == f && p->nav_asteroid == i);
         double x = (a->pos.x - p->solid.pos.x) / R.res, y = (a->pos.y - p->solid.pos.y) / R.res;
         if (!gui_radarInside(x, y)) {
            if (is_target)
               gui_renderRadarOutOfRange(R.shape, (int)R.w, (int)R.h, (int)x, (int)y, &cWhite);
            continue;
         }
         // Shifted 1 px down and left and kept from going below -w and -h.
         double px = std::max(x - 1., -R.w), py = std::max(y - 1., -R.h);
         gui_shader(&shaders.asteroidmarker, px, py, 2.5, 2.5, 0., is_target ? &cWhite : &cGrey70);
         // Asteroids blink on the pilots' 0.5-s timer.
         if (is_target && blink_pilot <= 0.25)
            gui_shader(&shaders.blinkmarker, px, py, 7., 7., 0., &cWhite);
      }
   }
}

// Callers' tests of which pilots are shown.
static int gui_pilotShown(const Pilot* p) {
   // Excludes the player's ship, removed, invisible or hidden pilots and undetected ones. Fuzzy
   // contacts are shown.
   return p != player.p && !pilot_isFlag(p, PILOT_DEAD) && !pilot_isFlag(p, PILOT_DELETE) &&
          !pilot_isFlag(p, PILOT_INVISIBLE) && !pilot_isFlag(p, PILOT_HIDE) && gui_pilotDetected(p) != 0;
}

// Draws the whole radar at (x, y): hilights first, then jumps, planets, weapons, asteroids and
// pilots, with each target drawn last in its group and the player's marker on top.
void gui_radarRender(double x, double y) {
   GuiRadar& R = gui_radar;
   // The position is stored even when the radar is closed or nothing can be drawn.
   R.x = x;
   R.y = y;
   if (R.closed || player.p == nullptr || cur_system == nullptr)
      return;
   gl_Matrix4 view = gl_view_matrix;
   // A rectangle is clipped by scissor and its origin moved to its centre. A circle's (x, y) is
   // already its centre.
   if (R.shape == RADAR_RECT) {
      glEnable(GL_SCISSOR_TEST);
      // Scissor works in real pixels, so screen coordinates are divided by the mouse scale.
      glScissor((GLint)(x / gl_screen.mouse_scale_x), (GLint)(y / gl_screen.mouse_scale_y),
                (GLsizei)(R.w / gl_screen.mouse_scale_x), (GLsizei)(R.h / gl_screen.mouse_scale_y));
      gl_Matrix4_Translate(&gl_view_matrix, x + R.w / 2., y + R.h / 2., 0.);
   } else
      gl_Matrix4_Translate(&gl_view_matrix, x, y, 0.);
   Pilot* pp = player.p;
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real)
         gui_renderPlanetHilight(i, R.shape, R.w, R.h, R.res, 0);
   for (int i = 0; i < array_size(pilot_stack); i++)
      if (pilot_stack[i] != pp)
         gui_renderPilotHilight(pilot_stack[i], R.shape, R.w, R.h, R.res, 0);
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* jp = &cur_system->jumps[i];
      if (i != pp->nav_hyperspace && jp_isFlag(jp, JP_KNOWN) && !jp_isFlag(jp, JP_EXITONLY))
         gui_renderJumpPoint(i, R.shape, R.w, R.h, R.res, 0);
   }
   // The hyperspace target is drawn after the other jumps, so its marker lies on top.
   if (pp->nav_hyperspace >= 0 && pp->nav_hyperspace < array_size(cur_system->jumps))
      gui_renderJumpPoint(pp->nav_hyperspace, R.shape, R.w, R.h, R.res, 0);
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real && i != pp->nav_planet)
         gui_renderPlanet(i, R.shape, R.w, R.h, R.res, 0);
   if (pp->nav_planet >= 0 && pp->nav_planet < array_size(cur_system->planets))
      gui_renderPlanet(pp->nav_planet, R.shape, R.w, R.h, R.res, 0);
   // Weapons and asteroids lie over planets and jumps and under the pilots.
   gui_renderWeapons();
   gui_renderAsteroids();
   // The target is remembered and drawn after every other pilot, so its marker and blink are not
   // covered.
   const Pilot* target = nullptr;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* p = pilot_stack[i];
      if (p->id == pp->target) {
         target = p;
         continue;
      }
      if (gui_pilotShown(p))
         gui_renderPilot(p, R.shape, R.w, R.h, R.res, 0);
   }
   if (target != nullptr && gui_pilotShown(target))
      gui_renderPilot(target, R.shape, R.w, R.h, R.res, 0);
   gui_renderPlayer(R.w, R.h, R.res, 0);
   // The view matrix is restored whatever branch translated it.
   gl_view_matrix = view;
   // Scissor is turned off and reset to the full real screen.
   if (R.shape == RADAR_RECT) {
      glDisable(GL_SCISSOR_TEST);
      glScissor(0, 0, gl_screen.real_w, gl_screen.real_h);
   }
}

/*
 * The message log.
 */
Mesg mesg_stack[MESG_MAX];
// A ring of MESG_MAX lines: mesg_pointer is the newest slot. mesg_viewpoint is -1 while the log
// follows the newest line, else the slot pinned at the bottom of the view.
int mesg_pointer = 0;
int mesg_viewpoint = -1;
// A width of 0 makes gui_mesgWidth use the screen width less 400.
int gui_mesg_x = 20, gui_mesg_y = 30, gui_mesg_w = 0, gui_mesg_lines = 5;

// The number of lines shown. Scrolling limits also depend on it.
void gui_messageSetLines(int lines) {
   gui_mesg_lines = lines;
}

// The arguments are width, then position.
void gui_messageInit(int width, int x, int y) {
   gui_mesg_w = width;
   gui_mesg_x = x;
   gui_mesg_y = y;
}

// The log's width: set by the GUI script, else the screen width less 400.
static int gui_mesgWidth(void) {
   // On a 1280-wide screen with no width set, the log is 880 px wide.
   return (gui_mesg_w > 0) ? gui_mesg_w : gl_screen.w - 400;
}

// Frees every text and zeroes each slot, so an empty log has null texts that rendering skips.
void gui_clearMessages(void) {
   for (Mesg& m : mesg_stack) {
      free(m.text);
      m = Mesg{};
   }
}

static void gui_mesgPush(char* text, const glColour* colour) {
   // Advances first, so the new line overwrites the oldest slot, whose text is freed. The log
   // takes ownership of text.
   mesg_pointer = (mesg_pointer + 1) % MESG_MAX;
   if (mesg_viewpoint != -1) // a scrolled-back view keeps its distance from the newest line
      mesg_viewpoint = (mesg_viewpoint + 1) % MESG_MAX;
   Mesg& m = mesg_stack[mesg_pointer];
   free(m.text);
   m.text = text;
   m.colour = colour;
   // A new line stays visible for 45 s of real time while the log follows.
   m.timer = 45.;
}

// Appends a text, wrapped to the log's width; continuation lines start with a
// tab and carry the last colour escape before them.
static void gui_mesgAdd(const char* str) {
   // Wraps a text into log lines and pushes each one. The first line keeps its own colour escapes.
   // Continuation lines get a leading tab and the last valid colour escape seen before them.
   int w = gui_mesgWidth();
   // Without a font stash there is nothing to measure with, so the text is kept unwrapped.
   if (gl_fontGetStash(nullptr) == nullptr) { // no font (no display): one line as it is
      gui_mesgPush(strdup(str), nullptr);
      return;
   }
   glPrintLineIterator iter;
   // A text that already starts with a tab wraps at the indented width from the first line.
   gl_printLineIteratorInit(&iter, nullptr, str, (str[0] == '\t') ? w - 45 : w - 15);
   const glColour* col = nullptr;
   // The escape scan resumes where it stopped, so each byte is checked once over all lines.
   int scanned = 0; // bytes searched for colour escapes so far
   while (gl_printLineIteratorNext(&iter)) {
      int n = iter.line_end - iter.line_start;
      // The first line is pushed as it is, with no stored colour: its escapes are still in its
      // text.
      if (iter.line_start == 0) {
         gui_mesgPush(strndup(str, n), nullptr);
      } else {
         for (; scanned + 1 < iter.line_start; scanned++)
            if (str[scanned] == '#') {
               // The byte after '#' picks a colour. One that gl_fontGetColour does not know leaves
               // the earlier colour in place.
               const glColour* c = gl_fontGetColour((unsigned char)str[scanned + 1]);
               if (c != nullptr)
                  col = c;
            }
         // Room for the tab, the n bytes of the line and a NUL.
         char* line = (char*)malloc(n + 2);
         line[0] = '\t';
         memcpy(line + 1, str + iter.line_start, n);
         line[n + 1] = '\0';
         gui_mesgPush(line, col);
      }
      // Every line after the first wraps at the indented width.
      iter.width = w - 45;
   }
}

void player_messageRaw(const char* str) {
   // Dropped texts are not stored for later.
   if (!gui_getMessage) // the pre-simulation of a system entry sends nothing to the log
      return;
   gui_mesgAdd(str);
}

void player_message(const char* fmt, ...) {
   if (!gui_getMessage)
      return;
   va_list ap;
   va_start(ap, fmt);
   char* buf = nullptr;
   // The buffer is allocated by vasprintf. A negative result means it failed, and the message is
   // dropped.
   int n = vasprintf(&buf, fmt, ap);
   va_end(ap);
   if (n < 0)
      return;
   gui_mesgAdd(buf);
   free(buf);
}

// Lines the view is back from the newest one.
static int gui_mesgOffset(void) {
   // How far the view is back from the newest line, modulo the ring: pointer 3 and viewpoint
   // MESG_MAX - 2 give 5.
   int o = mesg_pointer - mesg_viewpoint;
   return (o < 0) ? o + MESG_MAX : o;
}

void gui_messageScrollUp(void) {
   // Pinning freezes the view at the newest line. Later pushes move the viewpoint along with the
   // pointer.
   if (mesg_viewpoint == -1) { // the first press only pins the view
      mesg_viewpoint = mesg_pointer;
      return;
   }
   int o = gui_mesgOffset();
   // Up to 5 lines per press, but no further back than MESG_MAX - 2 * lines. With 5 lines shown,
   // the offset stays at most MESG_MAX - 10.
   int d = std::min(5, MESG_MAX - 2 * gui_mesg_lines - o);
   // The double modulo keeps the slot in [0, MESG_MAX) when the subtraction goes negative.
   mesg_viewpoint = ((mesg_viewpoint - d) % MESG_MAX + MESG_MAX) % MESG_MAX;
}

// Moves toward the newest line by up to 5, never past it. Already at the newest, the press unpins
// and the log follows again.
void gui_messageScrollDown(void) {
   if (mesg_viewpoint == -1)
      return;
   if (mesg_viewpoint == mesg_pointer) {
      mesg_viewpoint = -1;
      return;
   }
   mesg_viewpoint = (mesg_viewpoint + std::min(gui_mesgOffset(), 5)) % MESG_MAX;
}

// Draws gui_mesg_lines slots going back from the newest or the pinned line, each line above the
// one before. While the log follows, only unexpired lines are drawn and their timers run down.
void gui_renderMessages(double r) {
   int w = gui_mesgWidth();
   double x = gui_mesg_x, y = gui_mesg_y, h = 0.;
   // The bottom line is the pinned slot while scrolled back, else the newest.
   int base = (mesg_viewpoint != -1) ? mesg_viewpoint : mesg_pointer;
   int has_font = gl_fontGetStash(nullptr) != nullptr;
   static const glColour back = {0., 0., 0., 0.6};
   for (int i = 0; i < gui_mesg_lines; i++) {
      Mesg& m = mesg_stack[((base - i) % MESG_MAX + MESG_MAX) % MESG_MAX];
      // Timers run only while the log follows. A scrolled view shows old lines whatever their
      // timers.
      if (mesg_viewpoint == -1) {
         if (m.timer < 0.)
            continue;
         m.timer -= r;
      }
      if (m.text == nullptr)
         continue;
      // Without a font the loop still runs, so the timers above keep counting down.
      if (!has_font)
         continue; // timers still run without a display
      double dy;
      // An empty line takes a 6-px gap.
      if (m.text[0] == '\0')
         dy = 6.;
      else {
         int n = 0;
         glPrintLineIterator it;
         gl_printLineIteratorInit(&it, nullptr, m.text, w);
         while (gl_printLineIteratorNext(&it))
            n++;
         n = std::max(n, 1);
         // With font height 12 and 2 wrapped lines: (2 - 1) * 18 + 12 + 7 = 37 px.
         dy = (n - 1) * std::floor(1.5 * gl_defFont.h) + gl_defFont.h + 7;
      }
      // The backing box is drawn before the text, so it sits behind it.
      gl_renderRect(x - 4, y - 1, w - 13, dy, &back);
      // Tab lines set the saved colour as the last font colour and ask for it to be restored, then
      // print indented by 30 at the narrower width.
      if (m.text[0] == '\t') {
         if (m.colour != nullptr) {
            font_lastCol = m.colour;
            font_restoreLast = 1;
         }
         gl_printMaxRaw(nullptr, w - 45, x + 30, y + 3, &cFontWhite, m.text + 1);
      } else
         gl_printMaxRaw(nullptr, w - 15, x, y + 3, &cFontWhite, m.text);
      y += dy;
      h += dy;
   }
   // A scroll bar is drawn only while scrolled back and a font exists.
   if (mesg_viewpoint != -1 && has_font) {
      static const glColour track = {1., 1., 1., 0.2}, thumb = {1., 1., 1., 0.5};
      // The thumb's height is the shown share of the ring, times the drawn height.
      double hs = h * gui_mesg_lines / MESG_MAX;
      gl_renderRect(x + w - 10, gui_mesg_y, 10, h, &track);
      // The thumb is placed by the scroll offset over MESG_MAX - lines.
      gl_renderRect(x + w - 10, gui_mesg_y + hs / 2 + (h - hs) * gui_mesgOffset() / (MESG_MAX - gui_mesg_lines), 10,
                    hs, &thumb);
   }
}


/*
 * Overlay messages.
 */
struct OMsg {
   // Ids come from the pre-incremented omsg_idgen, so the first is 1 and 0 is never handed out.
   unsigned int id = 0;
   std::vector<std::string> lines;
   double duration = 0.;
   // An index into omsg_font_array.
   int font = 0;
   glColour col{};
};
// One font per requested size, shared by every message of that size.
struct OMsgFont {
   int size = 0;
   glFont font{};
};
static std::vector<OMsg> omsg_array;
static std::vector<OMsgFont> omsg_font_array;
// Not reset by omsg_cleanup, so ids are not reused.
static unsigned int omsg_idgen = 0;
static double omsg_center_x = 0., omsg_center_y = 0., omsg_center_w = 0.;
// The y of each line drawn in the last omsg_render, recorded even without a font.
std::vector<double> omsg_lastLineY;

void omsg_position(double center_x, double center_y, double width) {
   omsg_center_x = center_x;
   omsg_center_y = center_y;
   omsg_center_w = width;
}

// Rewraps a message to the block's width with its own font. Without a stash the text stays as one
// line.
static void omsg_setMsg(OMsg& m, const char* text) {
   m.lines.clear();
   const glFont* f = &omsg_font_array[m.font].font;
   if (gl_fontGetStash(f) == nullptr) { // no font (no display): one line
      m.lines.emplace_back(text);
      return;
   }
   glPrintLineIterator it;
   gl_printLineIteratorInit(&it, f, text, (int)omsg_center_w);
   while (gl_printLineIteratorNext(&it))
      m.lines.emplace_back(text + it.line_start, it.line_end - it.line_start);
}

// Adds a wrapped message and returns its id. A duration under 1e-10 lasts until removed.
unsigned int omsg_add(const char* msg, double duration, int fontsize, const glColour* col) {
   if (duration < 1e-10)
      duration = HUGE_VAL; // until removed
   int font = -1;
   // Sizes are compared exactly, and the last matching entry is used.
   for (size_t i = 0; i < omsg_font_array.size(); i++)
      if (omsg_font_array[i].size == fontsize)
         font = (int)i;
   // A new font entry is added even without a display, so the message's font index is always
   // valid.
   if (font < 0) {
      OMsgFont f;
      f.size = fontsize;
      f.font.id = -1;
      f.font.h = fontsize;
      // The font is loaded only when a stash exists. Otherwise the entry keeps just its height for
      // layout.
      if (gl_fontGetStash(nullptr) != nullptr)
         gl_fontInit(&f.font, _(FONT_MONOSPACE_PATH), fontsize, FONT_PATH_PREFIX, 0);
      omsg_font_array.push_back(f);
      font = (int)omsg_font_array.size() - 1;
   }
   OMsg m;
   m.id = ++omsg_idgen;
   m.font = font;
   m.col = *col;
   m.duration = duration;
   omsg_array.push_back(m);
   // The text is set on the stored element, not on the local copy.
   omsg_setMsg(omsg_array.back(), msg);
   return m.id;
}

// Replaces the text and duration of the message with that id. Returns 1 if found, 0 otherwise.
int omsg_change(unsigned int id, const char* msg, double duration) {
   for (OMsg& m : omsg_array)
      if (m.id == id) {
         omsg_setMsg(m, msg);
         // The same rule as omsg_add: a near-zero duration lasts until removed.
         m.duration = (duration < 1e-10) ? HUGE_VAL : duration;
         return 1;
      }
   return 0;
}

// Removes the first message with that id. An unknown id does nothing.
void omsg_rm(unsigned int id) {
   for (size_t i = 0; i < omsg_array.size(); i++)
      if (omsg_array[i].id == id) {
         omsg_array.erase(omsg_array.begin() + i);
         return;
      }
}

int omsg_count(void) {
   return (int)omsg_array.size();
}

// Draws messages from the top down, one after the other, fades each over its last second, and
// counts each down by dt, removing it once its time is negative.
void omsg_render(double dt) {
   omsg_lastLineY.clear();
   // The left edge of the centred block.
   double x = omsg_center_x - omsg_center_w / 2.;
   double y = omsg_center_y;
   for (size_t i = 0; i < omsg_array.size();) {
      OMsg& m = omsg_array[i];
      const glFont* f = &omsg_font_array[m.font].font;
      glColour c = m.col;
      // Alpha equals the seconds left, so 0.5 s left draws at half opacity.
      if (m.duration < 1.)
         c.a = m.duration; // fades over the last second
      // A colour carried from the previous message is cleared, so one only lasts across the
      // wrapped lines of the message that set it.
      gl_printRestoreClear();
      for (const std::string& l : m.lines) {
         // y is lowered before the line is drawn, so the first line sits 1.5 font heights below
         // omsg_center_y.
         y -= 1.5 * f->h;
         // Lines go down the screen: once one is below its bottom edge, so
         // are the rest (a long text must not cost a draw per line each frame).
         if (y < -f->h)
            break;
         // The position is recorded even when no font can draw it.
         omsg_lastLineY.push_back(y);
         if (gl_fontGetStash(f) == nullptr)
            continue;
         if (font_lastCol != nullptr)
            gl_printRestoreLast();
         gl_printMidRaw(f, (int)omsg_center_w, x, y, &c, l.c_str());
      }
      // Messages below the screen still count down and expire.
      m.duration -= dt;
      // Erasing shifts the next message into slot i, so i advances only when nothing is removed.
      if (m.duration < 0.)
         omsg_array.erase(omsg_array.begin() + i);
      else
         i++;
   }
}

// Frees only fonts that were loaded, then drops every message and font entry.
void omsg_cleanup(void) {
   for (OMsgFont& f : omsg_font_array)
      if (gl_fontGetStash(&f.font) != nullptr)
         gl_freeFont(&f.font);
   omsg_font_array.clear();
   omsg_array.clear();
}

/*
 * Mouse events offered to the script.
 */
void gui_eventToScreen(int ex, int ey, double* x, double* y) {
   // Window coordinates to real pixels, y flipped so it counts upward from the bottom, then to
   // screen coordinates, truncated.
   double dx = ex / gl_screen.window_scale_x, dy = ey / gl_screen.window_scale_y;
   *x = (int)(dx * gl_screen.mouse_scale_x);
   *y = (int)((gl_screen.real_h - dy) * gl_screen.mouse_scale_y);
}

// Offers mouse events to the script. It returns nonzero only when mouse_click returns a true
// value, so motion is never reported as used.
int gui_handleEvent(const SDL_Event* evt) {
   if (player.p == nullptr || gui_env == VLUA_NOENV)
      return 0;
   double x, y;
   // Motion is forwarded only when enabled, relative to the viewport.
   if (evt->type == SDL_MOUSEMOTION) {
      if (!gui_L_mmove)
         return 0;
      gui_eventToScreen(evt->motion.x, evt->motion.y, &x, &y);
      vlua_getenv(gui_env, "mouse_move");
      lua_pushinteger(velkL, (lua_Integer)(x - gui_viewport_x));
      lua_pushinteger(velkL, (lua_Integer)(y - gui_viewport_y));
      gui_runFunc("mouse_move", 2, 0);
      return 0;
   }
   // Other event types are left to the caller.
   if (evt->type != SDL_MOUSEBUTTONDOWN && evt->type != SDL_MOUSEBUTTONUP)
      return 0;
   if (!gui_L_mclick)
      return 0;
   // Presses are dropped during jump preparation and travel. Releases still reach the script.
   int pressed = (evt->type == SDL_MOUSEBUTTONDOWN);
   if (pressed && (pilot_isFlag(player.p, PILOT_HYP_PREP) || pilot_isFlag(player.p, PILOT_HYP_BEGIN) ||
                   pilot_isFlag(player.p, PILOT_HYPERSPACE)))
      return 0;
   gui_eventToScreen(evt->button.x, evt->button.y, &x, &y);
   vlua_getenv(gui_env, "mouse_click");
   // SDL's button number plus 1.
   lua_pushinteger(velkL, evt->button.button + 1);
   lua_pushinteger(velkL, (lua_Integer)(x - gui_viewport_x));
   lua_pushinteger(velkL, (lua_Integer)(y - gui_viewport_y));
   lua_pushboolean(velkL, pressed);
   // On error gui_runFunc has already popped the message, so nothing is left to pop.
   if (gui_runFunc("mouse_click", 4, 1) != 0)
      return 0;
   // The script's single result decides whether the event counts as used.
   int used = lua_toboolean(velkL, -1);
   lua_pop(velkL, 1);
   return used;
}
