// SDL streams over PhysicsFS, so that SDL-based decoders read the data pack.
#pragma once
#include <SDL2/SDL_rwops.h>

// A read stream on a file of the search path; null with the SDL error
// "PhysicsFS error: %s" when it cannot be opened.
SDL_RWops* PHYSFSRWOPS_openRead(const char* path);
