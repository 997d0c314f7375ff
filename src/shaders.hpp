// The built-in shader table: one member per program with its locations.
#pragma once
#include <glad/gl.h>

struct Shaders {
   struct {
      GLuint program;
      GLint vertex;
      GLint tex_coord;
      GLint projection;
      GLint m;
      GLint color;
      GLint outline_color;
   } font;
};
extern Shaders shaders;
