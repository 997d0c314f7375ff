// Camera. Stand-in: see camera.hpp.
#include "camera.hpp"

double camera_X = 0.;
double camera_Y = 0.;
double camera_Z = 1.;

void cam_update(double dt) {
   (void)dt;
}
void cam_setZoom(double zoom) {
   camera_Z = zoom;
}
