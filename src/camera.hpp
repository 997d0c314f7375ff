// Camera: which part of space is on screen and at which zoom. Follows a pilot
// with a look-ahead or rests on a point, can fly between targets, zooms on its
// own or toward a chosen zoom, and drags the parallax offsets and the sound
// listener along with every movement.
#pragma once

extern double camera_X; // centre of the view, game units
extern double camera_Y;
extern double camera_Z; // zoom, screen pixels per game unit (larger is closer)

void cam_setTargetPilot(unsigned int id, int soft_over);
void cam_setTargetPos(double x, double y, int soft_over);
// One game step of dt seconds.
void cam_update(double dt);
void cam_updateFly(double x, double y, double dt);
struct Pilot;
void cam_updatePilotZoom(const Pilot* follow, const Pilot* target, double dt);

void cam_getPos(double* x, double* y);
double cam_getZoom(void);
double cam_getZoomTarget(void);
unsigned int cam_getTarget(void);
void cam_zoomOverride(int enable);
// Both limit the zoom to [zoom_far, zoom_near].
void cam_setZoom(double zoom);
void cam_setZoomTarget(double zoom);
// Back to the start-up state (centre 0, zoom 1, following nothing).
void cam_reset(void);
