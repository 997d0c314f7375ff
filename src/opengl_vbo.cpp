// Vertex buffers: creation, new contents and attribute binding of GL
// buffer objects, and the shared shape buffers made at start-up.
#include "opengl_vbo.hpp"

#include <cstdint>

// Shared shape buffers, filled by gl_initVBO and destroyed and reset to null by gl_exitVBO; they
// are null before init and after exit.
gl_vbo* gl_squareVBO = nullptr;
gl_vbo* gl_circleVBO = nullptr;
gl_vbo* gl_squareEmptyVBO = nullptr;
gl_vbo* gl_triangleVBO = nullptr;

// Maps the buffer type to a GL usage hint. Any value other than static or dynamic, including an
// unknown one, gets GL_STREAM_DRAW.
static GLenum gl_vboUsage(int type) {
   switch (type) {
      case VBO_TYPE_STATIC: return GL_STATIC_DRAW;
      case VBO_TYPE_DYNAMIC: return GL_DYNAMIC_DRAW;
      default: return GL_STREAM_DRAW;
   }
}

// Creates the GL buffer and fills it with size bytes of data. It then binds 0, so GL_ARRAY_BUFFER
// is left unbound on return.
static gl_vbo* gl_vboCreate(GLsizei size, const void* data, int type) {
   gl_vbo* vbo = new gl_vbo{0, type, size};
   glGenBuffers(1, &vbo->id);
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glBufferData(GL_ARRAY_BUFFER, size, data, gl_vboUsage(type));
   glBindBuffer(GL_ARRAY_BUFFER, 0);
   return vbo;
}

gl_vbo* gl_vboCreateStatic(GLsizei size, const void* data) {
   return gl_vboCreate(size, data, VBO_TYPE_STATIC);
}

gl_vbo* gl_vboCreateStream(GLsizei size, const void* data) {
   return gl_vboCreate(size, data, VBO_TYPE_STREAM);
}

// Replaces the whole store with size new bytes, using the usage hint of the buffer's type. Unlike
// creation, it leaves the buffer bound.
void gl_vboData(gl_vbo* vbo, GLsizei size, const void* data) {
   vbo->size = size;
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glBufferData(GL_ARRAY_BUFFER, size, data, gl_vboUsage(vbo->type));
}

// Overwrites bytes in place without resizing. Offset plus size must stay within the size last
// uploaded, and vbo->size is left unchanged.
void gl_vboSubData(gl_vbo* vbo, GLint offset, GLsizei size, const void* data) {
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glBufferSubData(GL_ARRAY_BUFFER, offset, size, data);
}

void gl_vboActivateAttribOffset(gl_vbo* vbo, GLuint index, GLuint offset, GLint size, GLenum type, GLsizei stride) {
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   // While a buffer is bound, GL reads the pointer argument as a byte offset into that buffer,
   // hence the cast from an integer.
   glVertexAttribPointer(index, size, type, GL_FALSE, stride, (const void*)(uintptr_t)offset);
}

void gl_vboDestroy(gl_vbo* vbo) {
   if (vbo == nullptr)
      return;
   glDeleteBuffers(1, &vbo->id);
   delete vbo;
}

void gl_initVBO(void) {
   // Two floats per vertex. The square runs (0,0), (1,0), (0,1), (1,1), which is triangle-strip
   // order. The circle quad spans -1 to 1 in the same order.
   static const GLfloat square[] = {0., 0., 1., 0., 0., 1., 1., 1.};
   static const GLfloat circle[] = {-1., -1., 1., -1., -1., 1., 1., 1.};
   // Outline of the unit square; the fifth point repeats the first to close the loop.
   static const GLfloat squareEmpty[] = {0., 0., 1., 0., 1., 1., 0., 1., 0., 0.};
   // Each corner lies 0.5 from the origin: 0.25² + 0.4330127² = 0.0625 + 0.1875 = 0.25. The last
   // point repeats the first to close the outline.
   static const GLfloat triangle[] = {-0.25f, -0.4330127f, 0.5f, 0.f, -0.25f, 0.4330127f, -0.25f, -0.4330127f};
   gl_squareVBO = gl_vboCreateStatic(sizeof(square), square);
   gl_circleVBO = gl_vboCreateStatic(sizeof(circle), circle);
   gl_squareEmptyVBO = gl_vboCreateStatic(sizeof(squareEmpty), squareEmpty);
   gl_triangleVBO = gl_vboCreateStatic(sizeof(triangle), triangle);
}

void gl_exitVBO(void) {
   gl_vboDestroy(gl_squareVBO);
   gl_vboDestroy(gl_circleVBO);
   gl_vboDestroy(gl_squareEmptyVBO);
   gl_vboDestroy(gl_triangleVBO);
   // Reset so that a second gl_exitVBO finds null, which gl_vboDestroy ignores.
   gl_squareVBO = gl_circleVBO = gl_squareEmptyVBO = gl_triangleVBO = nullptr;
}
