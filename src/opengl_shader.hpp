// Shader programs: reads GLSL sources of the data pack's "glsl/", expands their
// #include directives, prefixes the version and feature defines, and compiles and
// links them with readable error reports.
#pragma once
#include <cstddef>

#include <glad/gl.h>

// Builds one program from two files of "glsl/" with the standard prefix; a program
// that fails to build is fatal.
GLuint gl_program_vert_frag(const char* vertfile, const char* fragfile);
// Between these two, gl_program_vert_frag compiles each file once and shares the
// compiled stage among the programs that use it (a vertex stage most programs have
// in common, say); gl_shaderShareEnd releases the stages to their programs.
void gl_shaderShareBegin(void);
void gl_shaderShareEnd(void);

// Reads "glsl/" + filename and preprocesses it with prefix (null for none). Returns
// malloc'ed text (caller frees) and its length, or null with *length = 0 after
// "Shader '%s' not found.".
char* gl_shader_loadfile(const char* filename, size_t* length, const char* prefix);

// Joins prefix (may be null) and text and expands #include "file" directives with
// files of "glsl/". filename only names the source in warnings (may be null).
// Returns malloc'ed, NUL-terminated text and its length.
char* gl_shader_preprocess(size_t* length, const char* text, size_t len, const char* prefix,
                           const char* filename);

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0 on failure.
GLuint gl_shader_compile(GLenum type, const char* text, GLint length, const char* filename);

// Links two compiled stages into a program and deletes both; 0 on failure.
GLuint gl_program_make(GLuint vertex_shader, GLuint fragment_shader);
