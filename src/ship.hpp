// Ship classes.
#pragma once

struct glTexture;

// The fields the renderer reads of a ship class.
struct Ship {
   glTexture* gfx_space = nullptr; // space sprite sheet
   double dt_default = 1.;         // the class's time_mod
};

int ships_load(void);
void ships_free(void);
