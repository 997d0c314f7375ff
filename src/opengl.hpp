// OpenGL context, window and screen: the view record, the 4 × 4 matrix type and
// the current projection.
#pragma once
#include <glad/gl.h>

// 16 floats, column-major: element of row r, column c at index 4c + r.
struct gl_Matrix4 {
   GLfloat m[16];
};

struct glInfo {
   int w, h;
   double view_scale_x, view_scale_y;
};
extern glInfo gl_screen;
extern gl_Matrix4 gl_view_matrix;

gl_Matrix4 gl_Matrix4_Identity(void);
gl_Matrix4 gl_Matrix4_Ortho(double left, double right, double bottom, double top, double nearv, double farv);
void gl_Matrix4_Translate(gl_Matrix4* m, double x, double y, double z);
void gl_Matrix4_Uniform(GLint location, const gl_Matrix4* m);
