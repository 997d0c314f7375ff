// Camera: view centre and zoom, following a pilot or resting on a point.
#include "camera.hpp"

#include <algorithm>
#include <cmath>

#include "background.hpp"
#include "conf.hpp"
#include "gui.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "physics.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "velk.hpp"

// Keeps the view centre and zoom in file-level state that cam_update advances once per game step.
// The setters only choose what to follow and whether to fly there. cam_update then either flies
// the centre toward a pilot or point at a capped speed, or follows a pilot with a look-ahead and
// easing. It moves the star and nebula parallax by the same offsets, then sets the zoom: manual
// toward target_Z, or automatic to fit the followed pilot's target. old_X/old_Y hold the last
// followed position, so each step carries the centre along by the pilot's own displacement. Every
// path ends by moving the sound listener.
double camera_X = 0.;
double camera_Y = 0.;
double camera_Z = 1.;

// Camera state: the camera is a single object for the whole run.
static double target_Z = 1.;
static int zoom_override = 0;
static unsigned int camera_followpilot = 0; // 0 none, 1 the player's pilot
// Set while the centre travels to a new target; cam_updateFly clears it once the centre comes
// within 100 units.
static int camera_fly = 0;
// The soft_over value: the most units the centre may move per second of flight.
static double camera_flyspeed = 0.;
static double target_X = 0., target_Y = 0.;
// Last followed position (or the centre after a jump or arrival); the follow step measures the
// pilot's displacement from it.
static double old_X = 0., old_Y = 0.;

void cam_reset(void) {
   camera_X = camera_Y = 0.;
   camera_Z = target_Z = 1.;
   zoom_override = 0;
   camera_followpilot = 0;
   camera_fly = 0;
   camera_flyspeed = target_X = target_Y = old_X = old_Y = 0.;
}

// Pilot 1 is whoever the player flies; every other id is looked up.
static Pilot* cam_pilot(unsigned int id) {
   if (id == 0)
      return nullptr;
   if (id == PLAYER_ID) {
      Pilot* p = player.p;
      // A player pilot marked for deletion counts as absent, so cam_update drops the follow and
      // the camera rests where it is.
      return (p != nullptr && !pilot_isFlag(p, PILOT_DELETE)) ? p : nullptr;
   }
   return pilot_get(id);
}

// Example with zoom_far 0.5 and zoom_near 2: 0.3 gives 0.5, 3 gives 2, and 1 stays 1.
static double cam_limit(double zoom) {
   if (zoom < conf.zoom_far)
      return conf.zoom_far;
   return std::min(zoom, conf.zoom_near);
}

static void cam_listener(double x, double y, double vx, double vy) {
   if (!sound_disabled)
      sound_updateListener(x, y, vx, vy);
}

// With soft_over the centre stays put and flies at that speed from the next cam_update. Without it
// the centre jumps onto the pilot. An unknown id keeps the centre and the id, and cam_update then
// clears the follow.
void cam_setTargetPilot(unsigned int id, int soft_over) {
   camera_followpilot = id;
   if (soft_over != 0) {
      camera_fly = 1;
      old_X = camera_X;
      old_Y = camera_Y;
      camera_flyspeed = (double)soft_over;
      cam_listener(camera_X, camera_Y, 0., 0.);
      return;
   }
   camera_fly = 0;
   Pilot* p = cam_pilot(id);
   if (p != nullptr) {
      camera_X = old_X = p->solid.pos.x;
      camera_Y = old_Y = p->solid.pos.y;
   }
   cam_listener(camera_X, camera_Y, 0., 0.);
}

void cam_setTargetPos(double x, double y, int soft_over) {
   camera_followpilot = 0;
   if (soft_over != 0) {
      target_X = x;
      target_Y = y;
      camera_fly = 1;
      old_X = camera_X;
      old_Y = camera_Y;
      camera_flyspeed = (double)soft_over;
      cam_listener(camera_X, camera_Y, 0., 0.);
   } else {
      camera_fly = 0;
      camera_X = old_X = x;
      camera_Y = old_Y = y;
      cam_listener(x, y, 0., 0.);
   }
}

static void cam_moveParallax(double dx, double dy) {
   background_moveStars((float)-dx, (float)-dy);
   nebu_movePuffs(-dx, -dy);
}

void cam_updateFly(double x, double y, double dt) {
   // Each step covers 25 × dt of the gap, capped at flyspeed × dt; a 1000-unit gap with dt 0.01
   // asks for 250 units, and flyspeed 5000 cuts that to 50.
   double dx = (x - camera_X) * 25. * dt;
   double dy = (y - camera_Y) * 25. * dt;
   double len = std::hypot(dx, dy);
   double max = camera_flyspeed * dt;
   if (len > max && len > 0.) {
      dx *= max / len;
      dy *= max / len;
   }
   camera_X += dx;
   camera_Y += dy;
   cam_moveParallax(dx, dy);
   double ex = x - camera_X, ey = y - camera_Y;
   // 10000 is 100 squared. Recording old_X/old_Y on arrival lets the follow step start from here
   // without a jump.
   if (ex * ex + ey * ey < 10000.) {
      camera_fly = 0;
      old_X = camera_X;
      old_Y = camera_Y;
   }
}

// Zoom change of one step toward `want`: at most zoom_speed per second, at the
// real-time pace whatever dt_mod is, and twice as fast outward.
static double cam_zoomStep(double want, double dt) {
   // Example: want 3, zoom 1, zoom_speed 0.5, dt 0.1, dt_mod 2 gives a change of 0.5 × 0.1 / 2 =
   // 0.025; the same step outward would be -0.05.
   double dz = std::clamp(want - camera_Z, -conf.zoom_speed, conf.zoom_speed);
   double mod = dt_mod > 0. ? dt_mod : 1.;
   double change = dz * dt / mod;
   if (change < 0.)
      change *= 2.;
   return camera_Z + change;
}

void cam_updatePilotZoom(const Pilot* follow, const Pilot* target, double dt) {
   double lower = conf.zoom_far;
   double upper = std::max(conf.zoom_near, conf.zoom_far);
   if (cur_system != nullptr && cur_system->nebula_density > 0. && nebu_view > 0.) {
      // In a nebula the zoom may not drop below e, so that no more than nebu_view units lie
      // between the centre and the nearer screen edge. If e is above zoom_near, the zoom is pinned
      // to zoom_near. If zoom_far is above e, the limits stay as they are.
      double e = (double)(std::min(gl_screen.w, gl_screen.h) / 2) / nebu_view;
      if (conf.zoom_far <= e) {
         if (e > conf.zoom_near)
            lower = upper = conf.zoom_near;
         else {
            lower = e;
            upper = std::max(conf.zoom_near, e);
         }
      }
   }
   double want = upper;
   if (target != nullptr) {
      double cw = 0., ch = 0.;
      if (target->ship != nullptr && target->ship->gfx_space != nullptr) {
         cw = target->ship->gfx_space->cell_w;
         ch = target->ship->gfx_space->cell_h;
      }
      // Zoom that fits the target, shifted by the GUI offset and given two cells of margin, into
      // half the screen on each axis; a width of 1280 with the target 400 units to the side and no
      // sprite gives 640 / 400 = 1.6.
      double zx = (gl_screen.w / 2.) / (std::fabs(target->solid.pos.x - follow->solid.pos.x + gui_xoff) + 2. * cw);
      double zy = (gl_screen.h / 2.) / (std::fabs(target->solid.pos.y - follow->solid.pos.y + gui_yoff) + 2. * ch);
      want = std::min(zx, zy);
   }
   double z = cam_zoomStep(want, dt);
   // The step toward want may overshoot, so the result is clamped to the nebula-adjusted range.
   camera_Z = (z < lower) ? lower : std::min(z, upper);
}

void cam_update(double dt) {
   Pilot* follow = nullptr;
   if (camera_followpilot != 0) {
      follow = cam_pilot(camera_followpilot);
      if (follow == nullptr) {
         camera_followpilot = 0;
         camera_fly = 0; // the flight step is skipped this time
      }
   }

   const Pilot* ztarget = nullptr;
   if (camera_fly) {
      if (follow != nullptr)
         cam_updateFly(follow->solid.pos.x, follow->solid.pos.y, dt);
      else
         cam_updateFly(target_X, target_Y, dt);
   } else if (follow != nullptr) {
      const vec2& p = follow->solid.pos;
      const vec2& v = follow->solid.vel;
      // The followed pilot's target steers the look-ahead and the zoom, unless the pilot targets
      // itself or is jumping.
      if (follow->target != follow->id && !pilot_isFlag(follow, PILOT_HYPERSPACE))
         ztarget = pilot_get(follow->target);
      // Moving the centre by the pilot's displacement keeps the pilot's screen offset; the easing
      // below then pulls toward the look-ahead point.
      double mx = p.x - old_X, my = p.y - old_Y;
      double cx = camera_X + mx, cy = camera_Y + my;
      old_X = p.x;
      old_Y = p.y;

      // Look ahead in the direction of flight; nothing when flying backwards.
      double f = (M_PI - std::fabs(angle_diff(std::atan2(v.y, v.x), follow->solid.dir))) / M_PI;
      double ax = f * 1.5 * v.x, ay = f * 1.5 * v.y;
      if (ztarget != nullptr) {
         ax += ztarget->solid.pos.x - p.x;
         ay += ztarget->solid.pos.y - p.y;
      }
      double a2 = ax * ax + ay * ay;
      // Above √5000 ≈ 70.7 units the look-ahead is scaled to length 50; 100 units becomes 50.
      if (a2 > 5000.) {
         double l = std::sqrt(a2);
         ax *= 50. / l;
         ay *= 50. / l;
      }
      double mod = dt_mod > 0. ? dt_mod : 1.;
      // With dt 0.02 and dt_mod 1, each step closes 1% of the gap to the look-ahead point.
      double k = 0.5 * dt / mod;
      double sx = k * (p.x + ax - cx), sy = k * (p.y + ay - cy);
      camera_X = cx + sx;
      camera_Y = cy + sy;
      // The parallax moves by the centre's whole movement this step: the carried displacement plus
      // the easing.
      cam_moveParallax(mx + sx, my + sy);
   }

   // A manual zoom without the player's pilot holds still: it is never handed
   // to the automatic zoom.
   if (conf.zoom_manual || zoom_override) {
      if (player.p != nullptr)
         camera_Z = cam_limit(cam_zoomStep(target_Z, dt));
   } else if (follow != nullptr)
      cam_updatePilotZoom(follow, ztarget, dt);

   if (follow != nullptr)
      cam_listener(follow->solid.pos.x, follow->solid.pos.y, follow->solid.vel.x, follow->solid.vel.y);
   else
      cam_listener(camera_X, camera_Y, (old_X - camera_X) * dt, (old_Y - camera_Y) * dt);
}

void cam_getPos(double* x, double* y) {
   *x = camera_X;
   *y = camera_Y;
}
double cam_getZoom(void) {
   return camera_Z;
}
double cam_getZoomTarget(void) {
   return target_Z;
}
unsigned int cam_getTarget(void) {
   return camera_followpilot;
}
void cam_zoomOverride(int enable) {
   zoom_override = enable;
}
void cam_setZoom(double zoom) {
   camera_Z = cam_limit(zoom);
}
void cam_setZoomTarget(double zoom) {
   target_Z = cam_limit(zoom);
}
