// Camera. Stand-in: only the view centre and zoom that drawing reads; the
// camera module replaces this file.
#pragma once

extern double camera_X; // centre of the view, game units
extern double camera_Y;
extern double camera_Z; // zoom, screen pixels per game unit

void cam_update(double dt);
// Sets the zoom (screen pixels per game unit).
void cam_setZoom(double zoom);
