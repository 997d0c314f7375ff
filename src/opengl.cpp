// OpenGL context, window and screen (the matrix helpers and view record fonts use).
#include "opengl.hpp"

glInfo gl_screen = {1280, 720, 1.0, 1.0};
gl_Matrix4 gl_view_matrix = gl_Matrix4_Identity();

gl_Matrix4 gl_Matrix4_Identity(void) {
   gl_Matrix4 m = {};
   m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.f;
   return m;
}

gl_Matrix4 gl_Matrix4_Ortho(double left, double right, double bottom, double top, double nearv, double farv) {
   gl_Matrix4 m = {};
   m.m[0] = static_cast<GLfloat>(2. / (right - left));
   m.m[5] = static_cast<GLfloat>(2. / (top - bottom));
   m.m[10] = static_cast<GLfloat>(-2. / (farv - nearv));
   m.m[12] = static_cast<GLfloat>(-(right + left) / (right - left));
   m.m[13] = static_cast<GLfloat>(-(top + bottom) / (top - bottom));
   m.m[14] = static_cast<GLfloat>(-(farv + nearv) / (farv - nearv));
   m.m[15] = 1.f;
   return m;
}

void gl_Matrix4_Translate(gl_Matrix4* m, double x, double y, double z) {
   for (int r = 0; r < 4; r++)
      m->m[12 + r] = static_cast<GLfloat>(m->m[12 + r] + x * m->m[r] + y * m->m[4 + r] + z * m->m[8 + r]);
}

void gl_Matrix4_Uniform(GLint location, const gl_Matrix4* m) {
   glUniformMatrix4fv(location, 1, GL_FALSE, m->m);
}
