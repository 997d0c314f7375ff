// Backgrounds outside nebulae: distant stars and nearer space dust drawn from
// static point buffers, two lists of scrolling images, and the background
// script of the current system ("bkg/<name>.lua") that places the images and
// may draw layers of its own (renderbg, renderfg, renderov).
#pragma once
#include "colour.hpp"

struct glTexture;

// One image of a background list.
struct BackgroundImage {
   unsigned int id = 0;
   glTexture* image = nullptr; // one share held by the image
   double x = 0., y = 0.;      // game units
   double move = 0.;           // parallax: 0 fixed on screen, 1 moves with the scene
   double scale = 1.;
   glColour col{};
};

extern float star_x, star_y; // parallax offsets of the stars
extern float dust_x, dust_y; // and of the dust

void background_initStars(int n);
void background_initDust(void);
// Draws the stars (stars = 1) or the dust (0).
void background_renderStars(int stars);
void background_render(double real_dt);
void background_renderOverlay(double dt);
// Creates and runs a background script; its environment or -2.
int background_create(const char* name);
// Switches to the script of a name, or to the default one when name is null.
void background_load(const char* name);
void background_clear(void);
void background_init(void);
void background_free(void);
void background_moveStars(float x, float y);
unsigned int background_addImage(const glTexture* image, double x, double y, double move, double scale,
                                 const glColour* col, int foreground);
// New shares of the textures of the back images, in order; the caller owns them.
glTexture** background_getTextures(void);
// The front (foreground nonzero) or back image list as it stands, sorted by move
// (an Array, null before the first image of that list); valid until the list changes.
const BackgroundImage* background_images(int foreground);

// Read-outs for tests and tools.
int background_starCount(void);
int background_dustCount(void);
// Moves of the images of one list (foreground or back), in drawing order.
int background_imageMoves(int foreground, double* moves, int max);
