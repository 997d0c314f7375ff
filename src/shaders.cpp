// Built-in shader table. Stand-in: see shaders.hpp.
#include "shaders.hpp"

#include <cstring>

#include "opengl_shader.hpp"

Shaders shaders;

static void shaders_loadShape(ShapeShader* s, const char* frag) {
   s->program = gl_program_vert_frag("project_pos.vert", frag);
   s->vertex = glGetAttribLocation(s->program, "vertex");
   s->projection = glGetUniformLocation(s->program, "projection");
   s->color = glGetUniformLocation(s->program, "color");
   s->dimensions = glGetUniformLocation(s->program, "dimensions");
   s->dt = glGetUniformLocation(s->program, "dt");
   s->parami = glGetUniformLocation(s->program, "parami");
   s->paramf = glGetUniformLocation(s->program, "paramf");
   s->paramv = glGetUniformLocation(s->program, "paramv");
}

void shaders_load(void) {
   GLuint p = gl_program_vert_frag("project.vert", "solid.frag");
   shaders.solid.program = p;
   shaders.solid.vertex = glGetAttribLocation(p, "vertex");
   shaders.solid.projection = glGetUniformLocation(p, "projection");
   shaders.solid.color = glGetUniformLocation(p, "color");

   p = gl_program_vert_frag("texture.vert", "texture.frag");
   shaders.texture.program = p;
   shaders.texture.vertex = glGetAttribLocation(p, "vertex");
   shaders.texture.projection = glGetUniformLocation(p, "projection");
   shaders.texture.color = glGetUniformLocation(p, "color");
   shaders.texture.tex_mat = glGetUniformLocation(p, "tex_mat");

   p = gl_program_vert_frag("texture.vert", "texture_interpolate.frag");
   shaders.texture_interpolate.program = p;
   shaders.texture_interpolate.vertex = glGetAttribLocation(p, "vertex");
   shaders.texture_interpolate.projection = glGetUniformLocation(p, "projection");
   shaders.texture_interpolate.color = glGetUniformLocation(p, "color");
   shaders.texture_interpolate.tex_mat = glGetUniformLocation(p, "tex_mat");
   shaders.texture_interpolate.sampler1 = glGetUniformLocation(p, "sampler1");
   shaders.texture_interpolate.sampler2 = glGetUniformLocation(p, "sampler2");
   shaders.texture_interpolate.inter = glGetUniformLocation(p, "inter");

   p = gl_program_vert_frag("postprocess.vert", "colorblind.frag");
   shaders.colorblind.program = p;
   shaders.colorblind.VertexPosition = glGetAttribLocation(p, "VertexPosition");
   shaders.colorblind.ClipSpaceFromLocal = glGetUniformLocation(p, "ClipSpaceFromLocal");
   shaders.colorblind.MainTex = glGetUniformLocation(p, "MainTex");
   shaders.colorblind.mode = glGetUniformLocation(p, "mode");

   shaders_loadShape(&shaders.sdfsolid, "sdfsolid.frag");
   shaders_loadShape(&shaders.circle, "circle.frag");
}

void shaders_unload(void) {
   glDeleteProgram(shaders.solid.program);
   glDeleteProgram(shaders.texture.program);
   glDeleteProgram(shaders.texture_interpolate.program);
   glDeleteProgram(shaders.colorblind.program);
   glDeleteProgram(shaders.sdfsolid.program);
   glDeleteProgram(shaders.circle.program);
   memset(&shaders, 0, sizeof(shaders));
}
