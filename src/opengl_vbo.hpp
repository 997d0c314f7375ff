// Vertex buffers.
#pragma once
#include <glad/gl.h>

// A GL buffer name, the usage type it is refilled with and the byte size of its last full upload.
struct gl_vbo {
   GLuint id;
   int type;  // 1 stream, 2 dynamic, 3 static
   GLsizei size;
};

gl_vbo* gl_vboCreateStatic(GLsizei size, const void* data);
void gl_vboData(gl_vbo* vbo, GLsizei size, const void* data);
void gl_vboActivateAttribOffset(gl_vbo* vbo, GLuint index, GLuint offset, GLint size, GLenum type, GLsizei stride);
void gl_vboDestroy(gl_vbo* vbo);
