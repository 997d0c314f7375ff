// The 2-D vector of the whole engine: Cartesian and polar forms kept side by
// side, written only through vect_cset and vect_pset so the two always agree.
#pragma once

struct vec2 {
   double x;
   double y;
   double mod;   // length
   double angle; // radians, counter-clockwise from +x
};

// The length of (x, y): the square root of the sum of squares, several times
// cheaper than std::hypot and within a unit of the last place of it. Where the
// squares could overflow or fall into the subnormals, and for NaN or infinite
// parts, std::hypot answers.
inline double vect_len(double x, double y) {
   double sq = x * x + y * y;
   if (sq >= 1e-290 && sq <= 1e290)
      return __builtin_sqrt(sq);
   return __builtin_hypot(x, y);
}

void vect_cset(vec2* v, double x, double y);
void vect_pset(vec2* v, double mod, double angle);
// Distances between two vectors and from the origin, from x and y.
double vect_dist(const vec2* v, const vec2* u);
double vect_dist2(const vec2* v, const vec2* u);
double vect_odist(const vec2* v);
double vect_odist2(const vec2* v);
