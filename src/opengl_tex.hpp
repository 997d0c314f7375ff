// Textures and sprite sheets. Stand-in: only the record and its load flags,
// which the drawing primitives read; the texture module replaces this file.
#pragma once
#include <cstdint>
#include <string>

#include <glad/gl.h>

#define TEX_FLAG_COLLISION (1 << 0)
#define TEX_FLAG_MIPMAPS (1 << 1)
#define TEX_FLAG_FILE (1 << 2)
#define TEX_FLAG_NOLOOKUP (1 << 3)

struct glTexture {
   std::string name;
   double w, h;
   double sx, sy;
   double cell_w, cell_h;
   double cell_rel_w, cell_rel_h;
   GLuint texture;
   uint8_t* collision;
   uint8_t flags;
};
