// Camera. Stand-in: see camera.hpp.
#include "camera.hpp"

double camera_X = 0.;
double camera_Y = 0.;
double camera_Z = 1.;
