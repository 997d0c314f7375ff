// Physics bodies: the point mass every pilot and weapon in flight moves as, its
// two integrators, and the angle helper shared with the AI, the camera and the
// renderer.
#pragma once
#include <bit>
#include <cstdint>

#include "vec2.hpp"

// Position and velocity come first: they are what other ships and weapons read
// of a body, and they share one cache line when the body starts a line.
struct Solid {
   vec2 pos{};             // distance units
   vec2 vel{};             // distance units per second
   double mass = 0.;       // tonnes
   double dir = 0.;        // heading, radians, in [0, 2pi) after each step
   double dir_vel = 0.;    // turn rate, radians per second
   double dir_target = 0.; // heading at which turning stops this step; +inf: none
   double thrust = 0.;     // engine force along the heading (not acceleration)
   double speed_max = -1.; // limit enforced by solid_update_rk4; negative: none
   void (*update)(Solid*, double dt) = nullptr;
   // 0: the integrators keep only x and y of pos and vel, and leave mod and
   // angle as they were (solid_polar fills them). For bodies no reader asks
   // the polar form of: it costs an atan2 and a hypot per vector and step.
   int polar = 1;
   // cos and sin of dir_cs (solid_dirCosSin): a heading that does not change
   // between steps is not taken apart again.
   double dir_cs = -1., dir_cos = 1., dir_sin = 0.;
};

enum SolidIntegrator {
   SOLID_UPDATE_RK4 = 0,   // pilots and missiles
   SOLID_UPDATE_EULER = 1, // bolts
};

// Fills a body: mass, heading (reduced by 2pi when above 2pi or below 0, keeping
// its sign), position and velocity (zero when none), no turn target, no speed
// limit and the chosen integrator.
void solid_init(Solid* s, double mass, double dir, const vec2* pos, const vec2* vel, int update);
// The same on a new body (the caller deletes it).
Solid* solid_create(double mass, double dir, const vec2* pos, const vec2* vel, int update);
void solid_free(Solid* s);
void solid_update_euler(Solid* s, double dt);
void solid_update_rk4(Solid* s, double dt);
// cos and sin of the heading, the same values std::cos and std::sin give.
// The same double, bit for bit (0 and -0 have sines of different signs).
inline bool solid_sameBits(double a, double b) {
   return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}
void solid_dirCosSinTake(Solid* s);
inline void solid_dirCosSin(Solid* s, double* c, double* sn) {
   if (!solid_sameBits(s->dir, s->dir_cs))
      solid_dirCosSinTake(s);
   *c = s->dir_cos;
   *sn = s->dir_sin;
}
// Fills the polar half of pos and vel from x and y (see Solid::polar).
void solid_polar(Solid* s);

// Signed difference from ref to target in (-pi, pi].
double angle_diff(double ref, double target);
