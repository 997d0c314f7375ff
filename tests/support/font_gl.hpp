// Test support for text drawing: a hidden SDL window with a GL 3.1 core context,
// the data pack mounted read-only, and the font program built from dat/glsl.
#pragma once
#include <SDL.h>
#include <glad/gl.h>
#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "opengl.hpp"
#include "shaders.hpp"
#include "vdata.hpp"

// Holds what font_gl_open makes and font_gl_close frees; w and h size the window, the viewport and
// the orthographic projection alike, so they must be set before opening.
struct FontGL {
   SDL_Window* window = nullptr;
   SDL_GLContext context = nullptr;
   GLuint vao = 0;
   int w = 800, h = 600;
};

// Returns the compiled shader's name, or 0 when the file cannot be read from the mounted pack or
// does not compile, in which case the compile log goes to stderr.
inline GLuint font_gl_compile(GLenum type, const char* file) {
   size_t size;
   char* src = vdata_read(file, &size);
   if (src == nullptr)
      return 0;
   // A "#version 140" line (GLSL for GL 3.1) is put in front of the source read from the pack.
   std::string text = std::string("#version 140\n\n") + src;
   free(src);
   GLuint s = glCreateShader(type);
   const char* p = text.c_str();
   glShaderSource(s, 1, &p, nullptr);
   glCompileShader(s);
   GLint ok = 0;
   glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
   if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof(log), nullptr, log);
      fprintf(stderr, "%s: %s\n", file, log);
      return 0;
   }
   return s;
}

// Opens the context and loads the font program; false when anything fails.
inline bool font_gl_open(FontGL* gl) {
   if (SDL_Init(SDL_INIT_VIDEO) != 0)
      return false;
   // A 3.1 core context matches the version 140 shaders compiled below.
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
   SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
   SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
   gl->window = SDL_CreateWindow("font test", 0, 0, gl->w, gl->h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
   if (gl->window == nullptr)
      return false;
   gl->context = SDL_GL_CreateContext(gl->window);
   // GL entry points can be loaded only once a context exists and is current, so gladLoadGL must
   // follow SDL_GL_CreateContext.
   if (gl->context == nullptr || gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) == 0)
      return false;
   // A core profile draws nothing unless some vertex array object is bound, so one is bound for
   // the context's whole life.
   glGenVertexArrays(1, &gl->vao);
   glBindVertexArray(gl->vao);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glViewport(0, 0, gl->w, gl->h);

   // PhysicsFS may already be up from another fixture; the pack is appended read-only, so earlier
   // mounts are searched before it.
   if (!PHYSFS_isInit())
      PHYSFS_init(nullptr);
   PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);

   // The paths are relative to the mounted pack, so they name its glsl folder.
   GLuint vs = font_gl_compile(GL_VERTEX_SHADER, "glsl/font.vert");
   GLuint fs = font_gl_compile(GL_FRAGMENT_SHADER, "glsl/font.frag");
   if (vs == 0 || fs == 0)
      return false;
   GLuint prog = glCreateProgram();
   glAttachShader(prog, vs);
   glAttachShader(prog, fs);
   glLinkProgram(prog);
   // Once linked, the program keeps its shaders, so the shader objects can be deleted at once.
   glDeleteShader(vs);
   glDeleteShader(fs);
   GLint ok = 0;
   glGetProgramiv(prog, GL_LINK_STATUS, &ok);
   if (!ok)
      return false;
   shaders.font.program = prog;
   // Each location is -1 when the linked program has no active input of that name.
   shaders.font.vertex = glGetAttribLocation(prog, "vertex");
   shaders.font.tex_coord = glGetAttribLocation(prog, "tex_coord");
   shaders.font.pen = glGetAttribLocation(prog, "pen");
   shaders.font.color = glGetAttribLocation(prog, "glyph_color");
   shaders.font.m = glGetAttribLocation(prog, "glyph_m");
   shaders.font.atlas = glGetAttribLocation(prog, "glyph_atlas");
   shaders_fontAtlases(prog);
   shaders.font.projection = glGetUniformLocation(prog, "projection");
   shaders.font.outline_color = glGetUniformLocation(prog, "outline_color");

   // A 1:1 pixel mapping with the origin at the bottom left: with w = 800, x = 0 lands at -1 in
   // clip space and x = 800 at 1.
   gl_screen.w = gl->w;
   gl_screen.h = gl->h;
   gl_screen.view_scale_x = gl_screen.view_scale_y = 1.;
   gl_view_matrix = gl_Matrix4_Ortho(0., gl->w, 0., gl->h, -1., 1.);
   return true;
}

// Undoes font_gl_open; shaders.font is zeroed so no stale program name is left behind, and
// PHYSFS_deinit drops every mount, including those made by others.
inline void font_gl_close(FontGL* gl) {
   glDeleteProgram(shaders.font.program);
   shaders.font = {};
   glDeleteVertexArrays(1, &gl->vao);
   SDL_GL_DeleteContext(gl->context);
   SDL_DestroyWindow(gl->window);
   PHYSFS_deinit();
   SDL_Quit();
}
