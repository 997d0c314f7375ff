// Drawing primitives on top of the shared shape buffers: position, size and
// rotation all go into the projection matrix, so no buffer is made per draw.
#include "opengl_render.hpp"

#include <cmath>

#include "camera.hpp"
#include "gui.hpp"
#include "opengl_vbo.hpp"

// Draws rectangles, texture and sprite blits, shader quads, circles and lines without making a
// buffer per draw: each primitive copies gl_view_matrix, translates, rotates and scales it so that
// one of the shared unit buffers (square, square outline, circle) lands on the target, then sends
// it as the projection uniform. Each primitive binds its program, sets colour and matrices, draws,
// disables the vertex attribute and leaves program 0 bound. The sprite blits turn game positions
// into screen pixels through camera_X, camera_Y, camera_Z and the gui offsets, skip sprites lying
// wholly off screen, and hand the rest to gl_blitTexture. gl_renderShaderH needs its shader's
// program already bound by the caller.
static void gl_uniformColour(GLint location, const glColour* c) {
   glUniform4f(location, c->r, c->g, c->b, c->a);
}

// Points an attribute at a shared two-float-per-vertex buffer and enables it.
static void gl_shapeAttrib(gl_vbo* vbo, GLint attrib) {
   // The attribute reads two floats per vertex from offset 0 with stride 0.
   glEnableVertexAttribArray(attrib);
   gl_vboActivateAttribOffset(vbo, attrib, 0, 2, GL_FLOAT, 0);
}

// Translating and then scaling puts a buffer vertex (vx, vy) at (x + w*vx, y + h*vy), so with w =
// 10 and h = 4 the vertex (1, 1) lands at (x + 10, y + 4).
void gl_renderRect(double x, double y, double w, double h, const glColour* c) {
   gl_Matrix4 H = gl_view_matrix;
   gl_Matrix4_Translate(&H, x, y, 0.);
   gl_Matrix4_Scale(&H, w, h, 1.);
   gl_renderRectH(&H, c, 1);
}

void gl_renderRectEmpty(double x, double y, double w, double h, const glColour* c) {
   gl_Matrix4 H = gl_view_matrix;
   gl_Matrix4_Translate(&H, x, y, 0.);
   gl_Matrix4_Scale(&H, w, h, 1.);
   gl_renderRectH(&H, c, 0);
}

void gl_renderRectH(const gl_Matrix4* H, const glColour* c, int filled) {
   glUseProgram(shaders.solid.program);
   // A filled rectangle uses the square buffer as a 4-vertex triangle strip; an outline uses its
   // own buffer as a 5-point line strip.
   gl_shapeAttrib(filled ? gl_squareVBO : gl_squareEmptyVBO, shaders.solid.vertex);
   gl_uniformColour(shaders.solid.color, c);
   gl_Matrix4_Uniform(shaders.solid.projection, H);
   if (filled)
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   else
      glDrawArrays(GL_LINE_STRIP, 0, 5);
   // Disabling it keeps later draws with other programs from reading this buffer through the same
   // attribute index.
   glDisableVertexAttribArray(shaders.solid.vertex);
   glUseProgram(0);
}

// Texture matrix for the rectangle (tx, ty, tw, th) of a texture; for images
// stored top row first the vertical coordinate is flipped, so ty counts from
// the visual bottom for every kind of texture.
static gl_Matrix4 gl_texMatrix(const glTexture* t, double tx, double ty, double tw, double th) {
   gl_Matrix4 M = gl_Matrix4_Identity();
   if (t->flags & TEX_FLAG_FILE) {
      // The flip is applied after the rectangle's own mapping, so a coordinate t becomes 1 - (ty +
      // th*t): with ty = 0 and th = 0.25, t runs from 1 down to 0.75.
      M.m[5] = -1.f;
      M.m[13] = 1.f;
   }
   gl_Matrix4_Translate(&M, tx, ty, 0.);
   gl_Matrix4_Scale(&M, tw, th, 1.);
   return M;
}

void gl_blitTexture(const glTexture* texture, double x, double y, double w, double h, double tx, double ty,
                    double tw, double th, const glColour* c, double angle) {
   if (texture == nullptr)
      return;
   glUseProgram(shaders.texture.program);
   glBindTexture(GL_TEXTURE_2D, texture->texture);
   // A null colour draws the texture untinted, as white.
   if (c == nullptr)
      c = &cWhite;

   gl_Matrix4 P = gl_view_matrix;
   // A rotated quad turns about its centre: move to the centre, rotate, then step back by half the
   // size.
   if (angle == 0.)
      gl_Matrix4_Translate(&P, x, y, 0.);
   else {
      gl_Matrix4_Translate(&P, x + w / 2., y + h / 2., 0.);
      gl_Matrix4_Rotate2d(&P, angle);
      gl_Matrix4_Translate(&P, -w / 2., -h / 2., 0.);
   }
   // Scaling comes last, so the rotation works on pixel distances rather than on the stretched
   // unit square.
   gl_Matrix4_Scale(&P, w, h, 1.);

   gl_shapeAttrib(gl_squareVBO, shaders.texture.vertex);
   gl_Matrix4 M = gl_texMatrix(texture, tx, ty, tw, th);

   gl_uniformColour(shaders.texture.color, c);
   gl_Matrix4_Uniform(shaders.texture.projection, &P);
   gl_Matrix4_Uniform(shaders.texture.tex_mat, &M);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(shaders.texture.vertex);
   glUseProgram(0);
}

// For example, with camera_X = 100, camera_Z = 2, a screen 800 wide and no gui offset, bx = 110
// gives 400 + 10 * 2 = 420.
void gl_gameToScreenCoords(double* nx, double* ny, double bx, double by) {
   *nx = gl_screen.w / 2. + gui_xoff + (bx - camera_X) * camera_Z;
   *ny = gl_screen.h / 2. + gui_yoff + (by - camera_Y) * camera_Z;
}

void gl_blitSprite(const glTexture* sprite, double bx, double by, int sx, int sy, const glColour* c) {
   if (sprite == nullptr)
      return;
   double Z = camera_Z;
   double w = gl_screen.w, h = gl_screen.h;
   // x is the left edge of the cell, half a cell left of its centre; a sprite more than one cell
   // beyond the screen is culled.
   double x = (bx - camera_X - sprite->cell_w / 2.) * Z + w / 2. + gui_xoff;
   if (x < -sprite->cell_w * Z || x > w + sprite->cell_w * Z)
      return;
   double y = (by - camera_Y - sprite->cell_h / 2.) * Z + h / 2. + gui_yoff;
   if (y < -sprite->cell_h * Z || y > h + sprite->cell_h * Z)
      return;
   double tx = sx * sprite->cell_w / sprite->w;
   // Rows are counted from the top, the texture from the bottom: in a grid of 4 rows, row 0 gives
   // ty = 3 * cell_h / h, which is 0.75.
   double ty = (sprite->sy - 1. - sy) * sprite->cell_h / sprite->h;
   gl_blitTexture(sprite, x, y, sprite->cell_w * Z, sprite->cell_h * Z, tx, ty, sprite->cell_rel_w,
                  sprite->cell_rel_h, c, 0.);
}

void gl_blitSpriteInterpolateScale(const glTexture* sa, const glTexture* sb, double inter, double bx, double by,
                                   double scalew, double scaleh, int sx, int sy, const glColour* c) {
   if (sa == nullptr)
      return;
   double Z = camera_Z;
   double w = gl_screen.w, h = gl_screen.h;
   // W and H are the drawn cell size after the sprite scale and the camera zoom.
   double W = scalew * Z * sa->cell_w;
   double H = scaleh * Z * sa->cell_h;
   double x = (bx - camera_X - scalew * sa->cell_w / 2.) * Z + w / 2. + gui_xoff;
   if (x < -W || x > w + W)
      return;
   double y = (by - camera_Y - scaleh * sa->cell_h / 2.) * Z + h / 2. + gui_yoff;
   if (y < -H || y > h + H)
      return;
   double tx = sx * sa->cell_w / sa->w;
   double ty = (sa->sy - 1. - sy) * sa->cell_h / sa->h;

   // At the ends of the blend one texture is drawn alone; sb is sampled with sa's cell geometry.
   if (sb == nullptr || inter == 1.) {
      gl_blitTexture(sa, x, y, W, H, tx, ty, sa->cell_rel_w, sa->cell_rel_h, c, 0.);
      return;
   }
   if (inter == 0.) {
      gl_blitTexture(sb, x, y, W, H, tx, ty, sa->cell_rel_w, sa->cell_rel_h, c, 0.);
      return;
   }

   if (c == nullptr)
      c = &cWhite;
   glUseProgram(shaders.texture_interpolate.program);
   // sb goes on unit 1 and sa on unit 0, and unit 0 is left active for later binds.
   glActiveTexture(GL_TEXTURE1);
   glBindTexture(GL_TEXTURE_2D, sb->texture);
   glActiveTexture(GL_TEXTURE0);
   glBindTexture(GL_TEXTURE_2D, sa->texture);
   glUniform1i(shaders.texture_interpolate.sampler1, 0);
   glUniform1i(shaders.texture_interpolate.sampler2, 1);
   gl_uniformColour(shaders.texture_interpolate.color, c);
   glUniform1f(shaders.texture_interpolate.inter, (GLfloat)inter);

   gl_Matrix4 P = gl_view_matrix;
   gl_Matrix4_Translate(&P, x, y, 0.);
   gl_Matrix4_Scale(&P, W, H, 1.);
   gl_Matrix4_Uniform(shaders.texture_interpolate.projection, &P);
   gl_shapeAttrib(gl_squareVBO, shaders.texture_interpolate.vertex);
   gl_Matrix4 M = gl_texMatrix(sa, tx, ty, sa->cell_rel_w, sa->cell_rel_h);
   gl_Matrix4_Uniform(shaders.texture_interpolate.tex_mat, &M);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(shaders.texture_interpolate.vertex);
   glUseProgram(0);
}

void gl_renderShader(double x, double y, double w, double h, double angle, const ShapeShader* shd,
                     const glColour* c, int center) {
   gl_Matrix4 H = gl_view_matrix;
   gl_Matrix4_Translate(&H, x, y, 0.);
   if (angle != 0.)
      gl_Matrix4_Rotate2d(&H, angle);
   gl_Matrix4_Scale(&H, w, h, 1.);
   // The uniform goes to whichever program is current, so the caller must have bound shd's
   // program.
   glUniform2f(shd->dimensions, (GLfloat)w, (GLfloat)h);
   gl_renderShaderH(shd, &H, c, center);
}

void gl_renderShaderH(const ShapeShader* shd, const gl_Matrix4* H, const glColour* c, int center) {
   gl_shapeAttrib(center ? gl_circleVBO : gl_squareVBO, shd->vertex);
   // A null colour leaves the colour uniform as it was last set.
   if (c != nullptr)
      gl_uniformColour(shd->color, c);
   gl_Matrix4_Uniform(shd->projection, H);
   glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
   glDisableVertexAttribArray(shd->vertex);
   // Unbinds the program that the caller bound.
   glUseProgram(0);
}

void gl_drawCircle(double x, double y, double r, const glColour* c, int filled) {
   gl_Matrix4 H = gl_view_matrix;
   gl_Matrix4_Translate(&H, x, y, 0.);
   gl_Matrix4_Scale(&H, r, r, 1.);
   glUseProgram(shaders.circle.program);
   // The radius as the matrix holds it, so that the shader's edge falls
   // exactly on the quad's.
   GLfloat rr = H.m[0] / gl_view_matrix.m[0];
   glUniform2f(shaders.circle.dimensions, rr, rr);
   // Passes filled to the circle program as its integer parameter.
   glUniform1i(shaders.circle.parami, filled);
   gl_renderShaderH(&shaders.circle, &H, c, 1);
}

void gl_drawLine(double x1, double y1, double x2, double y2, const glColour* c) {
   double a = atan2(y2 - y1, x2 - x1);
   double s = hypot(x2 - x1, y2 - y1);
   glUseProgram(shaders.sdfsolid.program);
   glUniform1f(shaders.sdfsolid.paramf, 1.f);
   // The quad sits at the segment's midpoint with width (s + 1) / 2 and height 1, rotated by a, so
   // (0, 0) to (10, 0) gives centre (5, 0), width 5.5 and angle 0.
   gl_renderShader((x1 + x2) / 2., (y1 + y2) / 2., (s + 1.) / 2., 1., a, &shaders.sdfsolid, c, 1);
}
