// Physics helpers shared by movement, the AI and the camera.
#include "physics.hpp"

#include <cmath>

double angle_diff(double a, double b) {
   double d = std::remainder(b - a, 2. * M_PI);
   return d;
}
