// Shader programs. Stand-in: builds one program from two "glsl/" files with
// the version prefix (no #include expansion); the shader module replaces it.
#pragma once
#include <glad/gl.h>

GLuint gl_program_vert_frag(const char* vertfile, const char* fragfile);
