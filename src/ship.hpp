// Ship classes.
#pragma once
#include <string>

struct glTexture;

// The fields the renderer and tech groups read of a ship class.
struct Ship {
   std::string name;               // class name
   glTexture* gfx_space = nullptr; // space sprite sheet
   double dt_default = 1.;         // the class's time_mod
};

// Every ship class, in load order (an Array; none until ships are loaded).
extern Ship* ship_stack;
// Sort order of ship lists for qsort over `const Ship*` (by name until ships are built).
int ship_compareTech(const void* a, const void* b);

int ships_load(void);
void ships_free(void);
