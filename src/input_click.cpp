// Mouse flight, wheel zoom and click selection. See input_click.hpp.
#include "input_click.hpp"

#include <cmath>
#include <limits>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "physics.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_request.hpp"
#include "player_target.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

// Subtracts the screen centre (shifted by the GUI offset), divides by the zoom and adds the camera
// position: with an 800 px wide screen, no offset, x 500, zoom 2 and camera x 100, gx is (500 -
// 400) / 2 + 100 = 150.
void input_screenToGame(double x, double y, double* gx, double* gy) {
   *gx = (x - (gl_screen.w / 2. + gui_xoff)) / camera_Z + camera_X;
   *gy = (y - (gl_screen.h / 2. + gui_yoff)) / camera_Z + camera_Y;
}

// The pilots a click may pick, shared by the space pick and the edge pick: never the player, nor
// pilots being deleted, dead, invisible or hidden, nor any for which pilot_inRangePilot from the
// player gives 0.
static int input_pilotShown(const Pilot* p) {
   return p != player.p && !pilot_isFlag(p, PILOT_DELETE) && !pilot_isFlag(p, PILOT_DEAD) &&
          !pilot_isFlag(p, PILOT_INVISIBLE) && !pilot_isFlag(p, PILOT_HIDE) && pilot_inRangePilot(player.p, p) != 0;
}

// A second click: the object is the current target of its kind, and either
// double clicks are off or it was clicked last, recently enough.
static int input_isDoubleClick(void* clicked) {
   // With double clicks set to zero or below, every click on the current target counts as the
   // second one.
   if (conf.mouse_doubleclick <= 0.)
      return 1;
   // The setting is in seconds: 0.5 gives a 500 ms window after the remembered click.
   uint32_t ms = (uint32_t)(1000. * conf.mouse_doubleclick);
   return clicked == input_lastClicked && velk_ticks() <= input_mouseClickLast + ms;
}

// Remembers the click only while double clicks are on, so with them off the shared memory is left
// as it is.
static void input_clicked(void* clicked) {
   if (conf.mouse_doubleclick > 0.) {
      input_lastClicked = clicked;
      input_mouseClickLast = velk_ticks();
   }
}

// The player's own id is refused. In autonav mode the pilot is followed only when right-click
// follow is on, without looking the id up. Otherwise it returns 0 for an id with no pilot, and 1
// whenever it acts.
int input_clickedPilot(unsigned int id, int autonav) {
   if (id == PLAYER_ID)
      return 0;
   if (autonav) {
      if (!conf.rightclick_follow)
         return 0;
      player_targetSet(id);
      player_autonavPil(id);
      return 1;
   }
   Pilot* p = pilot_get(id);
   if (p == nullptr)
      return 0;
   // A first click targets; a second one on the current target hails it, or, when it is disabled
   // or boardable, tries to board and autonavs to it when player_board gives 1.
   if (id != player.p->target || !input_isDoubleClick(p))
      player_targetSet(id);
   else if (!pilot_isFlag(p, PILOT_DISABLED) && !pilot_isFlag(p, PILOT_BOARDABLE))
      player_hail();
   else if (player_board() == 1)
      player_autonavBoard(id);
   // Recorded after targeting too, so a click soon after on the same pilot counts as the second.
   input_clicked(p);
   return 1;
}

// Flies to the planet without landing: an autonav already heading in to land is told it is aborted
// before the no-land flag is set and the planet is targeted.
static void input_planetAutonav(int ind) {
   Planet* pnt = cur_system->planets[ind];
   if (player_isFlag(PF_AUTONAV) && !player_isFlag(PF_AUTONAV_NO_LAND) &&
       (player.autonav == AN_TO_PLANET || player.autonav == AN_PLANET_BRAKE))
      player_message("%s", _("#oAutonav: auto-landing sequence aborted."));
   player_setFlag(PF_AUTONAV_NO_LAND);
   player_targetPlanetSet(ind, 0);
   player_autonavPnt(pnt->name.c_str());
}

// Unknown planets give 0 so the click can fall through. In autonav mode the planet is approached
// without landing.
int input_clickedPlanet(int ind, int autonav) {
   Planet* pnt = cur_system->planets[ind];
   if (!planet_isKnown(pnt))
      return 0;
   if (autonav) {
      input_planetAutonav(ind);
      return 1;
   }
   if (ind != player.p->nav_planet || !input_isDoubleClick(pnt))
      player_targetPlanetSet(ind, 0);
   else {
      preemption = 0;
      // A result of 3 sends autonav there without landing; 1 or 2 sends it there, landing only
      // when the planet offers the land service; any other result only records the click.
      int r = player_land(0, 0);
      if (r == 3) { // refused: fly there without landing
         player_setFlag(PF_AUTONAV_NO_LAND);
         player_autonavPnt(pnt->name.c_str());
         return 1;
      }
      if (r == 1 || r == 2) {
         if (planet_hasService(pnt, PLANET_SERVICE_LAND)) {
            player_rmFlag(PF_AUTONAV_NO_LAND);
            player_autonavPnt(pnt->name.c_str());
            player_message("%s", _("#oAutonav: auto-landing sequence engaged."));
         } else {
            player_setFlag(PF_AUTONAV_NO_LAND);
            player_autonavPnt(pnt->name.c_str());
         }
      }
   }
   // Reached on every path except the refused landing, which returns before the click is
   // remembered.
   input_clicked(pnt);
   return 1;
}

// Unknown and exit-only jumps give 0. A second click on the current hyperspace target starts
// autonav in either mode. Otherwise the jump is targeted, but autonav mode still returns 0, so a
// right click in input_clickPos goes on to flight to that position.
int input_clickedJump(int ind, int autonav) {
   JumpPoint* jp = &cur_system->jumps[ind];
   if (!jp_isFlag(jp, JP_KNOWN) || jp_isFlag(jp, JP_EXITONLY))
      return 0;
   if (ind == player.p->nav_hyperspace && input_isDoubleClick(jp)) {
      player_targetHyperspaceSet(ind);
      player_autonavStart();
      return 1;
   }
   player_targetHyperspaceSet(ind);
   if (autonav)
      return 0;
   input_clicked(jp);
   return 1;
}

// The larger of the scaled image width, the scaled height and minr: a 32 by 24 image at scale 2
// with minr 15 gives 64. A type out of range gives minr without a warning.
double input_asteroidPickRadius(int type, int image, double scale, double minr) {
   if (type < 0 || type >= array_size(asteroid_types))
      return minr;
   const AsteroidType* at = &asteroid_types[type];
   if (image < 0 || image >= array_size(at->images)) {
      WARN(_("Gfx index out of range"));
      return minr;
   }
   const glTexture* t = at->images[image];
   return std::max({t->w * scale, minr, t->h * scale});
}

// Compares squared distances throughout. Planets, asteroids and jump points share one nearest
// distance, so the last kind to win clears the indices of the others and at most one object
// survives beside the nearest pilot.
int input_clickPos(const SDL_Event* event, double x, double y, double scale, double minpr, double minr) {
   // 1. The nearest detected pilot.
   Pilot* pilot = nullptr;
   // Infinity, so the first candidate of each search always wins.
   double dp2 = std::numeric_limits<double>::infinity();
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (!input_pilotShown(p))
         continue;
      double dx = p->solid.pos.x - x, dy = p->solid.pos.y - y, d2 = dx * dx + dy * dy;
      if (d2 < dp2) {
         dp2 = d2;
         pilot = p;
      }
   }
   // 2. The nearest planet, asteroid or jump point.
   int planet = -1, jump = -1, field = -1, ast = -1;
   double d2 = std::numeric_limits<double>::infinity();
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* pnt = cur_system->planets[i];
      // Planets with real unset and unknown ones are never picked.
      if (!pnt->real || !planet_isKnown(pnt))
         continue;
      double dx = pnt->pos.x - x, dy = pnt->pos.y - y, dd = dx * dx + dy * dy;
      if (dd < d2) {
         d2 = dd;
         planet = i;
      }
   }
   // Asteroids count only within the player's radar range, measured from the player rather than
   // the click; with no player none are searched.
   if (player.p != nullptr) {
      double range = player.p->rdr_range * cur_system->rdr_range_mod;
      for (int f = 0; f < array_size(cur_system->asteroid_fields); f++) {
         const AsteroidAnchor* an = &cur_system->asteroid_fields[f];
         for (int i = 0; i < an->count; i++) {
            const Asteroid* a = &an->asteroids[i];
            if (a->state == ASTEROID_XX)
               continue;
            double px = a->pos.x - player.p->solid.pos.x, py = a->pos.y - player.p->solid.pos.y;
            if (px * px + py * py >= range * range)
               continue;
            double dx = a->pos.x - x, dy = a->pos.y - y, dd = dx * dx + dy * dy;
            if (dd < d2) {
               d2 = dd;
               field = f;
               ast = i;
               planet = -1;
            }
         }
      }
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++) {
      const JumpPoint* jp = &cur_system->jumps[i];
      if (!jp_isFlag(jp, JP_KNOWN))
         continue;
      double dx = jp->pos.x - x, dy = jp->pos.y - y, dd = dx * dx + dy * dy;
      if (dd < d2) {
         d2 = dd;
         jump = i;
         planet = field = ast = -1;
      }
   }
   // 3.-4. Pick radii decide.
   double rp = 0., ro = 0.;
   // The pilot radius is 0.6 of the scaled image width divided by sx, at least minpr; a ship
   // without a space image gets minpr.
   if (pilot != nullptr && pilot->ship->gfx_space != nullptr)
      rp = std::max(0.6 * scale * pilot->ship->gfx_space->w / pilot->ship->gfx_space->sx, minpr);
   else if (pilot != nullptr)
      rp = minpr;
   // Planets and jump points use 1.5 times their scaled radius, at least minr.
   if (planet >= 0)
      ro = std::max(cur_system->planets[planet]->radius * scale * 1.5, minr);
   else if (jump >= 0)
      ro = std::max(cur_system->jumps[jump].radius * scale * 1.5, minr);
   else if (ast >= 0) {
      const Asteroid* a = &cur_system->asteroid_fields[field].asteroids[ast];
      ro = input_asteroidPickRadius(a->type, a->image, scale, minr);
   }
   // The pilot is dropped when the click is beyond its radius, or when the object is nearer and
   // within its own radius: pilot at 10 units with radius 20, object at 5 with radius 15, so the
   // object wins.
   if (pilot != nullptr && (dp2 > rp * rp || (dp2 > d2 && d2 < ro * ro)))
      pilot = nullptr;
   // The object is dropped when beyond its radius, even if the pilot is dropped too.
   if (d2 > ro * ro)
      planet = jump = field = ast = -1;

   int b = event->button.button;
   // Left clicks select, a kept pilot first; 0 when nothing is under the click, so the caller may
   // clear the target.
   if (b == SDL_BUTTON_LEFT) {
      if (pilot != nullptr)
         return input_clickedPilot(pilot->id, 0);
      if (planet >= 0)
         return input_clickedPlanet(planet, 0);
      if (jump >= 0)
         return input_clickedJump(jump, 0);
      if (ast >= 0) {
         player_targetAsteroidSet(field, ast);
         input_clicked(&cur_system->asteroid_fields[field].asteroids[ast]);
         return 1;
      }
      return 0;
   }
   // Right clicks send autonav: follow the pilot, fly to the planet, start a double-clicked jump,
   // and otherwise fly to the clicked position.
   if (b == SDL_BUTTON_RIGHT) {
      if (pilot != nullptr && conf.rightclick_follow) {
         player_targetSet(pilot->id);
         player_autonavPil(pilot->id);
         return 1;
      }
      if (planet >= 0 && planet_isKnown(cur_system->planets[planet])) {
         input_planetAutonav(planet);
         return 1;
      }
      if (jump >= 0 && input_clickedJump(jump, 1))
         return 1;
      double dx = x - player.p->solid.pos.x, dy = y - player.p->solid.pos.y;
      // Flight to a position needs the click at least 1500 units from the player and a successful
      // autonav setup; 1 is returned either way, so a right click never clears the target.
      if (dx * dx + dy * dy >= 1500. * 1500. && player_autonavSetup()) {
         // A jump still being prepared is called off first; the power-down sound plays only when
         // the jump had begun.
         if (pilot_isFlag(player.p, PILOT_HYP_PREP)) {
            if (!pilot_isFlag(player.p, PILOT_HYPERSPACE)) { // cancel the jump being prepared
               if (pilot_isFlag(player.p, PILOT_HYP_BEGIN)) {
                  player_soundStop();
                  if (snd_hypPowDown >= 0)
                     sound_playGroup(player_hyper_group, snd_hypPowDown, 1);
               }
               pilot_rmFlag(player.p, PILOT_HYP_BEGIN);
               pilot_rmFlag(player.p, PILOT_HYP_PREP);
               pilot_rmFlag(player.p, PILOT_HYP_BRAKE);
            }
            player_message("%s", _("#oAutonav: auto-hyperspace sequence aborted."));
         }
         player.autonav = AN_TO_POSITION;
         player.autonav_name = p_("autonav_target", "position");
         player.autonav_colour = '\0';
         player.autonav_pos.x = x;
         player.autonav_pos.y = y;
      }
      return 1;
   }
   return 0;
}

// The edge selection: the object off screen nearest in angle to the click's
// direction from the screen centre, within pi/64.
static int input_clickEdge(const SDL_Event* event, double x, double y) {
   // Both angles point inward: from the click toward the screen centre, and from each candidate
   // toward the player, so an object off the right edge matches a click at the right edge.
   double w = gl_screen.w, h = gl_screen.h;
   const vec2& P = player.p->solid.pos;
   double a0 = atan2(h / 2. - y, w / 2. - x);
   int right = (event->button.button == SDL_BUTTON_RIGHT);
   Pilot* best = nullptr;
   // Starts at pi, so only candidates nearer in angle than that count.
   double dp = M_PI;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      double rx, ry;
      // Pilots on screen are skipped; they are picked by the space pick instead.
      if (!input_pilotShown(p) || gui_onScreenPilot(&rx, &ry, p))
         continue;
      double d = std::fabs(angle_diff(a0, atan2(P.y - p->solid.pos.y, P.x - p->solid.pos.x)));
      if (d < dp) {
         dp = d;
         best = p;
      }
   }
   // Objects are measured from the player shifted by the click's unscaled offset from the screen
   // centre, and are not checked for being known; the clicked handlers refuse unknown ones.
   double qx = P.x - w / 2. + x, qy = P.y - h / 2. + y;
   double dO = M_PI;
   int planet = -1, jump = -1, field = -1, ast = -1;
   // Keeps the best angle among all object kinds and returns true on a new best, so the caller can
   // clear the indices of the other kinds.
   auto consider = [&](const vec2& pos) {
      double d = std::fabs(angle_diff(a0, atan2(qy - pos.y, qx - pos.x)));
      if (d < dO) {
         dO = d;
         return true;
      }
      return false;
   };
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i]->real && consider(cur_system->planets[i]->pos)) {
         planet = i;
         jump = field = ast = -1;
      }
   for (int f = 0; f < array_size(cur_system->asteroid_fields); f++) {
      const AsteroidAnchor* an = &cur_system->asteroid_fields[f];
      for (int i = 0; i < an->count; i++)
         if (an->asteroids[i].state != ASTEROID_XX && consider(an->asteroids[i].pos)) {
            field = f;
            ast = i;
            planet = jump = -1;
         }
   }
   for (int i = 0; i < array_size(cur_system->jumps); i++)
      if (consider(cur_system->jumps[i].pos)) {
         jump = i;
         planet = field = ast = -1;
      }
   // About 2.8 degrees; a pilot wins ties with an object, and a right click passes autonav mode to
   // the handlers.
   const double tol = M_PI / 64.;
   if (best != nullptr && dp <= tol && dp <= dO)
      return input_clickedPilot(best->id, right);
   if (dO <= tol) {
      if (planet >= 0)
         return input_clickedPlanet(planet, right);
      if (jump >= 0)
         return input_clickedJump(jump, right);
      if (ast >= 0) {
         player_targetAsteroidSet(field, ast);
         input_clicked(&cur_system->asteroid_fields[field].asteroids[ast]);
         return 1;
      }
   }
   return 0;
}

static int input_playerAlive(void) {
   return player.p != nullptr && !player_isFlag(PF_DESTROYED) && !pilot_isFlag(player.p, PILOT_DEAD);
}

// Each numbered step may use the event and end the handling; a later step sees only what earlier
// ones left.
static void input_mouseButton(const SDL_Event* event) {
   int pressed = (event->type == SDL_MOUSEBUTTONDOWN);
   int b = event->button.button;
   // Screen coordinates count from the game view's corner; the radar is drawn
   // on the whole drawable surface, so it is hit-tested there (fx, fy).
   double fx, fy;
   gui_eventToScreen(event->button.x, event->button.y, &fx, &fy);
   double x = fx - gl_screen.x, y = fy - gl_screen.y;
   // 1. The overlay map.
   if (pressed && ovr_open && input_playerAlive() && (b == SDL_BUTTON_LEFT || b == SDL_BUTTON_RIGHT)) {
      const MapOverlayBounds& m = map_overlay;
      // Only clicks inside the map's margins count; the offset from the map's centre times ovr_res
      // gives system coordinates, so with ovr_res 50 a click 4 px right of centre picks at x 200.
      if (m.left <= x && x <= gl_screen.w - m.right && m.bottom <= y && y <= gl_screen.h - m.top) {
         double cx = m.left + (gl_screen.w - m.left - m.right) / 2;
         double cy = m.bottom + (gl_screen.h - m.top - m.bottom) / 2;
         double r = ovr_res;
         if (input_clickPos(event, (x - cx) * r, (y - cy) * r, 1., 10. * r, 15. * r))
            return;
      }
   }
   // 2. The GUI script.
   if (gui_handleEvent(event))
      return;
   // 3. The "mouse" hook.
   HookParam hp[2];
   hp[0].type = HOOK_PARAM_NUMBER;
   hp[0].u.num = b;
   hp[1].type = HOOK_PARAM_SENTINEL;
   // The hook gets the button number on both press and release, before any check that the player
   // is alive.
   hooks_runParam("mouse", hp);
   // 4.
   if (!input_playerAlive())
      return;
   // 5. Thrust buttons in mouse flight.
   if (player_isFlag(PF_MOUSE_FLIGHT) && (b == SDL_BUTTON_MIDDLE || b == SDL_BUTTON_X1 || b == SDL_BUTTON_X2)) {
      uint32_t now = velk_ticks();
      if (pressed) {
         player_restoreControl(RC_MOVEMENT, nullptr);
         player_setFlag(PF_ACCEL);
         player_accel(1.);
         // A press within 250 ms of the previous one fires the afterburner, unless a toolkit
         // window is open or any hyperspace stage is set; every press refreshes the time.
         if (conf.doubletap_afterburn && !toolkit_open && !pilot_isFlag(player.p, PILOT_HYP_PREP) &&
             !pilot_isFlag(player.p, PILOT_HYP_BEGIN) && !pilot_isFlag(player.p, PILOT_HYPERSPACE) &&
             now - input_accelLast <= 250)
            pilot_afterburn(player.p);
         input_accelLast = now;
      } else {
         // Release stops both thrust and the afterburner.
         player_acc = 0.;
         player_rmFlag(PF_ACCEL);
         pilot_afterburnOver(player.p);
      }
      return;
   }
   // 6.
   if (!pressed || (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT) || cur_system == nullptr)
      return;
   // 7. The screen edge.
   if ((x <= 15. || y <= 15. || x >= gl_screen.w - 15. || y >= gl_screen.h - 15.) && input_clickEdge(event, x, y))
      return;
   // 8. The radar.
   const GuiRadar& R = gui_radar;
   // A rectangular radar is hit inside its half width and half height about its centre; a round
   // one is centred on its position with radius w. The offset times the radar scale is added to
   // the player's position.
   if (!R.closed) {
      double cx = (R.shape == RADAR_RECT) ? R.x + R.w / 2. : R.x;
      double cy = (R.shape == RADAR_RECT) ? R.y + R.h / 2. : R.y;
      double rx = fx - cx, ry = fy - cy;
      int hit = (R.shape == RADAR_RECT) ? (2. * std::fabs(rx) <= R.w && 2. * std::fabs(ry) <= R.h)
                                        : (rx * rx + ry * ry <= R.w * R.w);
      if (hit && input_clickPos(event, player.p->solid.pos.x + rx * R.res, player.p->solid.pos.y + ry * R.res, 1.,
                                10. * R.res, 15. * R.res))
         return;
   }
   // 9. Space.
   double s = std::floor(1. / camera_Z), gx, gy;
   input_screenToGame(x, y, &gx, &gy);
   // A left click on empty space clears the target; a right click never does.
   if (input_clickPos(event, gx, gy, s, 10. * s, 15. * s) == 0 && b == SDL_BUTTON_LEFT)
      player_targetClear();
}

void input_mouseEvent(const SDL_Event* event) {
   switch (event->type) {
   // The GUI script sees motion but cannot consume it; the pointer is stored relative to the game
   // view for mouse flight to steer to.
   case SDL_MOUSEMOTION: {
      gui_handleEvent(event);
      double x, y;
      gui_eventToScreen(event->motion.x, event->motion.y, &x, &y);
      player.mouse_x = x - gl_screen.x;
      player.mouse_y = y - gl_screen.y;
      break;
   }
   case SDL_MOUSEBUTTONDOWN:
   case SDL_MOUSEBUTTONUP:
      input_mouseButton(event);
      break;
   case SDL_MOUSEWHEEL:
      if (player.p == nullptr || event->wheel.y == 0)
         break;
      // Only the wheel's direction counts: each event multiplies the zoom target by 1.1 up or 0.9
      // down, so 1.0 becomes 1.1.
      cam_setZoomTarget(cam_getZoomTarget() * ((event->wheel.y > 0) ? 1.1 : 0.9));
      break;
   default:
      break;
   }
}
