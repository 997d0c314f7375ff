// Physics bodies: creation and the two integrators, Euler for bolts and a
// sub-stepped one for pilots and missiles.
#include "physics.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <new>

#include "gettext.hpp"
#include "log.hpp"

static const double TWO_PI = 2. * M_PI;

// Reduces an angle of magnitude 2pi or more to [0, 2pi), as angle_diff expects.
static double angle_reduce(double a) {
   if (std::fabs(a) >= TWO_PI) {
      a = std::fmod(a, TWO_PI);
      if (a < 0.)
         a += TWO_PI;
   }
   return a;
}

double angle_diff(double ref, double target) {
   ref = angle_reduce(ref);
   target = angle_reduce(target);
   double d = target - ref;
   if (d >= M_PI)
      d -= TWO_PI;
   if (d <= -M_PI)
      d += TWO_PI;
   return d;
}

void solid_init(Solid* s, double mass, double dir, const vec2* pos, const vec2* vel, int update) {
   *s = Solid{};
   s->mass = mass;
   if (dir > TWO_PI || dir < 0.)
      dir = std::fmod(dir, TWO_PI);
   s->dir = dir;
   s->dir_target = std::numeric_limits<double>::infinity();
   if (vel != nullptr)
      vect_cset(&s->vel, vel->x, vel->y);
   else
      vect_cset(&s->vel, 0., 0.);
   if (pos != nullptr)
      vect_cset(&s->pos, pos->x, pos->y);
   else
      vect_cset(&s->pos, 0., 0.);
   s->speed_max = -1.;
   s->update = (update == SOLID_UPDATE_EULER) ? solid_update_euler : solid_update_rk4;
}

Solid* solid_create(double mass, double dir, const vec2* pos, const vec2* vel, int update) {
   Solid* s = new (std::nothrow) Solid;
   if (s == nullptr)
      ERR(_("Out of Memory"));
   solid_init(s, mass, dir, pos, vel, update);
   return s;
}

void solid_free(Solid* s) {
   delete s;
}

// Stops the turn exactly on the target when this step reached it, forgets the
// target (steering sets it again every frame) and keeps the heading in [0, 2pi).
static void solid_turnLimit(Solid* s, double start, double turned) {
   if (std::isfinite(s->dir_target)) {
      double d = angle_diff(start, s->dir_target);
      int same_sign = ((turned >= 0.) == (d >= 0.));
      if (d == 0. || (same_sign && std::fabs(turned) >= std::fabs(d)))
         s->dir = s->dir_target;
   }
   s->dir_target = std::numeric_limits<double>::infinity();
   if (s->dir >= TWO_PI)
      s->dir -= TWO_PI;
   else if (s->dir < 0.)
      s->dir += TWO_PI;
}

void solid_dirCosSinTake(Solid* s) {
   s->dir_cos = std::cos(s->dir);
   s->dir_sin = std::sin(s->dir);
   s->dir_cs = s->dir;
}

void solid_polar(Solid* s) {
   vect_cset(&s->pos, s->pos.x, s->pos.y);
   vect_cset(&s->vel, s->vel.x, s->vel.y);
}

// Sets a vector of the body, in full or (Solid::polar off) only x and y.
static inline void solid_set(const Solid* s, vec2* v, double x, double y) {
   if (s->polar)
      vect_cset(v, x, y);
   else {
      v->x = x;
      v->y = y;
   }
}

void solid_update_euler(Solid* s, double dt) {
   double start = s->dir;
   s->dir += s->dir_vel * dt;
   solid_turnLimit(s, start, s->dir_vel * dt);

   double a = s->thrust / s->mass;
   double c, sn;
   solid_dirCosSin(s, &c, &sn);
   double dvx = a * c * dt;
   double dvy = a * sn * dt;
   double vx = s->vel.x, vy = s->vel.y;
   solid_set(s, &s->pos, s->pos.x + (vx + dvx / 2.) * dt, s->pos.y + (vy + dvy / 2.) * dt);
   solid_set(s, &s->vel, vx + dvx, vy + dvy);
}

// One component of a sub-step's displacement from its starting velocity v (the
// fixed four-stage formula; acceleration enters only the velocity).
static inline double rk4_move(double v, double h) {
   double t = v + 2. * v + h * v;
   t = t + 2. * v + h * t;
   t = t + v + h * t;
   return t * h / 6.;
}

// Whether a body keeps its velocity through every sub-step of length h: it
// does not thrust (the acceleration is then a zero whatever its heading, as long
// as the heading stays finite), it is within its speed limit (the brake would
// act), and adding that zero leaves both components as they are (a component of
// zero could change the sign of its zero).
static inline bool solid_coasts(const Solid* s, double a0, double h, double vx, double vy) {
   if (a0 != 0. || !std::isfinite(s->dir) || !(std::fabs(s->dir_vel) < 1e300) || !std::isfinite(h))
      return false;
   if (!(vx != 0. && vy != 0. && std::isfinite(vx) && std::isfinite(vy)))
      return false;
   return s->speed_max < 0. || !(vect_len(vx, vy) > s->speed_max);
}

void solid_update_rk4(Solid* s, double dt) {
   // One sub-step per 100 units/s; long steps get at least one per 1/100 s.
   double speed = s->polar ? s->vel.mod : vect_len(s->vel.x, s->vel.y);
   int n = (int)(std::floor(std::floor(speed) * 0.01));
   if (dt > 0.01)
      n = std::max(n, (int)std::floor(100. * dt));
   if (n < 1)
      n = 1;
   double h = dt / n;

   double start = s->dir;
   double a0 = s->thrust / s->mass;
   double vx = s->vel.x, vy = s->vel.y;
   double px = s->pos.x, py = s->pos.y;
   double dir = s->dir;
   int loop = n;
   if (solid_coasts(s, a0, h, vx, vy)) {
      // No sub-step changes the velocity, so every one moves the body by the
      // same amount: the loop below's sums, without its heading's cos and sin
      // and the formula per sub-step.
      double mx = rk4_move(vx, h), my = rk4_move(vy, h);
      for (int i = 0; i < n; i++) {
         px += mx;
         py += my;
         dir += s->dir_vel * h;
      }
      loop = 0;
   }
   for (int i = 0; i < loop; i++) {
      // The heading's cos and sin come from the body's cache while the heading
      // is the one it holds (a body that does not turn never takes them apart).
      double c, sn;
      if (solid_sameBits(dir, s->dir))
         solid_dirCosSin(s, &c, &sn);
      else {
         c = std::cos(dir);
         sn = std::sin(dir);
      }
      double ax = a0 * c;
      double ay = a0 * sn;
      if (s->speed_max >= 0.) {
         double v = vect_len(vx, vy);
         if (v > s->speed_max) {
            double brake = 3. * (v - s->speed_max);
            ax -= brake * vx / v;
            ay -= brake * vy / v;
         }
      }
      px += rk4_move(vx, h);
      py += rk4_move(vy, h);
      vx += ax * h;
      vy += ay * h;
      dir += s->dir_vel * h;
   }
   s->dir = dir;
   solid_set(s, &s->vel, vx, vy);
   solid_set(s, &s->pos, px, py);
   solid_turnLimit(s, start, n * s->dir_vel * h);
}
