// The mouse side of the input handler: the pointer mouse flight steers to,
// mouse events offered to the GUI script and the "mouse" hook, thrust buttons
// in mouse flight, wheel zoom, and clicks that select (left) or send autonav
// (right): on the overlay map, at the screen edge, on the radar and in space.
#pragma once
#include <SDL.h>

// A pointer event after the toolkit step of input_handle; wheel turns too.
void input_mouseEvent(const SDL_Event* event);
// Finds what lies under a point in game coordinates and acts by button; 1 when used.
int input_clickPos(const SDL_Event* event, double x, double y, double scale, double minpr, double minr);
int input_clickedPilot(unsigned int id, int autonav);
int input_clickedPlanet(int ind, int autonav);
int input_clickedJump(int ind, int autonav);
// Game coordinates of a screen point.
void input_screenToGame(double x, double y, double* gx, double* gy);
// The pick radius of an asteroid: its image's size (with a warning and minr
// when its image index is beyond its type's images).
double input_asteroidPickRadius(int type, int image, double scale, double minr);
