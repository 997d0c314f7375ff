// Built-in shader table. Stand-in: only the programs the GL core draws with,
// in the member layout of the full table; the shader module replaces it.
#pragma once
#include <glad/gl.h>

// Member layout shared by every shape program.
struct ShapeShader {
   GLuint program;
   GLint vertex;
   GLint projection;
   GLint color;
   GLint dimensions;
   GLint dt;
   GLint parami;
   GLint paramf;
   GLint paramv;
};

struct Shaders {
   struct {
      GLuint program;
      GLint vertex;
      GLint projection;
      GLint color;
   } solid;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection;
      GLint color;
      GLint tex_mat;
   } texture;
   struct {
      GLuint program;
      GLint vertex;
      GLint projection;
      GLint color;
      GLint tex_mat;
      GLint sampler1;
      GLint sampler2;
      GLint inter;
   } texture_interpolate;
   struct {
      GLuint program;
      GLint VertexPosition;
      GLint ClipSpaceFromLocal;
      GLint MainTex;
      GLint mode;
   } colorblind;
   ShapeShader sdfsolid;
   ShapeShader circle;
};

extern Shaders shaders;

void shaders_load(void);
void shaders_unload(void);
