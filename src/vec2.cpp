// The 2-D vector of the whole engine: Cartesian and polar forms kept in step.
#include "vec2.hpp"

#include <cmath>

void vect_cset(vec2* v, double x, double y) {
   v->x = x;
   v->y = y;
   v->mod = vect_len(x, y);
   // atan2(0, 0) is 0 here, so the zero vector keeps angle 0.
   v->angle = std::atan2(y, x);
   // A negative zero y would give -pi; the angle stays in (-pi, pi].
   if (v->angle <= -M_PI)
      v->angle = M_PI;
}

// Modulus and angle are kept as given, not normalised: callers read back what
// they stored (a negative modulus or an angle past a full turn included).
void vect_pset(vec2* v, double mod, double angle) {
   v->mod = mod;
   v->angle = angle;
   v->x = mod * std::cos(angle);
   v->y = mod * std::sin(angle);
}

double vect_dist(const vec2* v, const vec2* u) {
   return vect_len(v->x - u->x, v->y - u->y);
}

double vect_dist2(const vec2* v, const vec2* u) {
   double dx = v->x - u->x, dy = v->y - u->y;
   return dx * dx + dy * dy;
}

double vect_odist(const vec2* v) {
   return vect_len(v->x, v->y);
}

double vect_odist2(const vec2* v) {
   return v->x * v->x + v->y * v->y;
}
