// Vertex buffers (the static buffers fonts use).
#include "opengl_vbo.hpp"

#include <cstdint>

static GLenum gl_vboUsage(int type) {
   return type == 3 ? GL_STATIC_DRAW : type == 2 ? GL_DYNAMIC_DRAW : GL_STREAM_DRAW;
}

gl_vbo* gl_vboCreateStatic(GLsizei size, const void* data) {
   gl_vbo* vbo = new gl_vbo{0, 3, size};
   glGenBuffers(1, &vbo->id);
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
   glBindBuffer(GL_ARRAY_BUFFER, 0);
   return vbo;
}

void gl_vboData(gl_vbo* vbo, GLsizei size, const void* data) {
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glBufferData(GL_ARRAY_BUFFER, size, data, gl_vboUsage(vbo->type));
   vbo->size = size;
}

void gl_vboActivateAttribOffset(gl_vbo* vbo, GLuint index, GLuint offset, GLint size, GLenum type, GLsizei stride) {
   glBindBuffer(GL_ARRAY_BUFFER, vbo->id);
   glVertexAttribPointer(index, size, type, GL_FALSE, stride, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

void gl_vboDestroy(gl_vbo* vbo) {
   if (vbo == nullptr)
      return;
   glDeleteBuffers(1, &vbo->id);
   delete vbo;
}
