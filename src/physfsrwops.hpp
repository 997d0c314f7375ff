// SDL stream adapter over PhysicsFS: image, sound and music decoders and the Lua
// file library read and write the virtual file system through SDL_RWops.
#pragma once
#include <SDL_rwops.h>
#include <physfs.h>

// A stream over a file of the search path, opened for reading; null with the SDL
// error "PhysicsFS error: %s" when it cannot be opened.
SDL_RWops* PHYSFSRWOPS_openRead(const char* fname);
// A stream over a file of the write directory, created or truncated.
SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname);
// A stream over a file of the write directory, for appending (created when missing).
SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname);
// Wraps a PhysicsFS file the caller opened; the stream owns it from then on
// (closing the stream closes the file).
SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle);
