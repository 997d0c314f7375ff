// Physics bodies and helpers shared by movement, the AI and the camera.
// Stand-in: the record that drawing code reads and `angle_diff`; the physics
// module (integrators, solid_create) completes it.
#pragma once
#include "vec2.hpp"

struct Solid {
   double mass;       // tonnes
   double dir;        // heading, radians
   double dir_vel;    // turn rate, radians per second
   double dir_target; // heading at which turning stops this step
   vec2 vel;          // distance units per second
   vec2 pos;          // distance units
   double thrust;     // engine force along the heading
   double speed_max;  // -1: none
   void (*update)(Solid*, double dt);
};

// Signed smallest difference b - a of two angles (radians), in [-pi, pi].
double angle_diff(double a, double b);
