// Drawing primitives: rectangles, texture and sprite blits, shape programs,
// circles and lines, in scaled screen pixels (origin bottom left, y up)
// except the sprite blits, which take game positions through the camera.
// Each primitive binds its program, draws and leaves program 0 bound.
#pragma once
#include "colour.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "shaders.hpp"

void gl_renderRect(double x, double y, double w, double h, const glColour* c);
void gl_renderRectEmpty(double x, double y, double w, double h, const glColour* c);
void gl_renderRectH(const gl_Matrix4* H, const glColour* c, int filled);

void gl_blitTexture(const glTexture* texture, double x, double y, double w, double h, double tx, double ty,
                    double tw, double th, const glColour* c, double angle);
void gl_gameToScreenCoords(double* nx, double* ny, double bx, double by);
void gl_blitSprite(const glTexture* sprite, double bx, double by, int sx, int sy, const glColour* c);
void gl_blitSpriteInterpolateScale(const glTexture* sa, const glTexture* sb, double inter, double bx, double by,
                                   double scalew, double scaleh, int sx, int sy, const glColour* c);

void gl_renderShader(double x, double y, double w, double h, double angle, const ShapeShader* shd,
                     const glColour* c, int center);
void gl_renderShaderH(const ShapeShader* shd, const gl_Matrix4* H, const glColour* c, int center);

void gl_drawCircle(double x, double y, double r, const glColour* c, int filled);
void gl_drawLine(double x1, double y1, double x2, double y2, const glColour* c);
