// Physics helpers shared by movement, the AI and the camera.
#pragma once

// Signed smallest difference b - a of two angles (radians), in [-pi, pi].
double angle_diff(double a, double b);
