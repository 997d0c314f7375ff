// Vertex buffers: a small handle over GL buffer objects and the four shared
// shape buffers that every primitive draws with.
#pragma once
#include <glad/gl.h>

// Usage kinds of a gl_vbo.
#define VBO_TYPE_STREAM 1
#define VBO_TYPE_DYNAMIC 2
#define VBO_TYPE_STATIC 3

struct gl_vbo {
   GLuint id;
   int type;   // VBO_TYPE_*
   GLsizei size; // bytes
};

// Shared shapes (two floats per vertex), alive between gl_init and gl_exit:
// the unit square and the square around the origin as strips of 4, the unit
// square's outline as a line strip of 5, and the closed outline of a
// triangle of circumradius 0.5 pointing along +x as a line strip of 4.
extern gl_vbo* gl_squareVBO;
extern gl_vbo* gl_circleVBO;
extern gl_vbo* gl_squareEmptyVBO;
extern gl_vbo* gl_triangleVBO;

void gl_initVBO(void);
void gl_exitVBO(void);

gl_vbo* gl_vboCreateStatic(GLsizei size, const void* data);
gl_vbo* gl_vboCreateStream(GLsizei size, const void* data);
void gl_vboData(gl_vbo* vbo, GLsizei size, const void* data);
void gl_vboSubData(gl_vbo* vbo, GLint offset, GLsizei size, const void* data);
void gl_vboActivateAttribOffset(gl_vbo* vbo, GLuint index, GLuint offset, GLint size, GLenum type, GLsizei stride);
void gl_vboDestroy(gl_vbo* vbo);
