// The GL core on a real context: the window and base state gl_init leaves,
// and the primitives checked by reading the framebuffer back. The window is
// 1280 x 720 at scale 1, so scaled and real pixels coincide.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "colour.hpp"
#include "gl_fixture.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_vbo.hpp"
#include "render.hpp"
#include "camera.hpp"

using OpenGL = GLTest;
using OpenGLRender = GLTest;

static bool near(GLPixel p, int r, int g, int b, int tol = 1) {
   return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}
static bool lit(GLPixel p) {
   return p.r > 127;
}
static bool dark(GLPixel p) {
   return p.r == 0 && p.g == 0 && p.b == 0;
}

TEST_F(OpenGL, ContextAndScreen) {
   int major = 0, minor = 0;
   ASSERT_EQ(gl_parseVersion((const char*)glGetString(GL_VERSION), &major, &minor), 0);
   EXPECT_TRUE(major > 3 || (major == 3 && minor >= 1));
   GLint ctxflags = 0;
   glGetIntegerv(GL_CONTEXT_FLAGS, &ctxflags);
   EXPECT_TRUE(ctxflags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT); // no deprecated functions
   EXPECT_EQ(gl_screen.real_w, 1280);
   EXPECT_EQ(gl_screen.real_h, 720);
   EXPECT_EQ(gl_screen.scaled_w, 1280);
   EXPECT_EQ(gl_screen.w, 1280);
   EXPECT_DOUBLE_EQ(gl_screen.scale, 1.);
   EXPECT_TRUE(gl_screen.flags & SCREEN_DOUBLE_BUFFER);
   EXPECT_GE(gl_screen.texture_units, 2);
   EXPECT_GE(gl_screen.max_texture_size, 1024);
   EXPECT_GT(gl_screen.colour_bits, 0);
   EXPECT_TRUE(glIsEnabled(GL_BLEND));
   EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
   EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB));
   GLint vao = 0;
   glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
   EXPECT_NE(vao, 0);
   ASSERT_NE(gl_squareVBO, nullptr);
   EXPECT_EQ(gl_squareVBO->size, 8 * (int)sizeof(GLfloat));
   EXPECT_EQ(gl_squareEmptyVBO->size, 10 * (int)sizeof(GLfloat));
}

TEST_F(OpenGL, ScreenFramebuffersFollowResize) {
   gl_resize();
   for (int i = 0; i < 2; i++) {
      ASSERT_NE(gl_screen.screen_fbo[i], (GLuint)GL_INVALID_VALUE);
      glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.screen_fbo[i]);
      EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
      GLint w = 0, h = 0;
      glBindTexture(GL_TEXTURE_2D, gl_screen.screen_fbo_tex[i]);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
      EXPECT_EQ(w, gl_screen.real_w);
      EXPECT_EQ(h, gl_screen.real_h);
   }
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   EXPECT_EQ(gl_view_w, gl_screen.scaled_w);
   EXPECT_EQ(gl_view_h, gl_screen.scaled_h);
   EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGL, ColourBlindPassIsReplacedNotStacked) {
   gl_colorblind(0, 3); // nothing registered: nothing to do
   EXPECT_EQ(colorblind_pp, 0);
   gl_colorblind(1, 2);
   int first = colorblind_pp;
   EXPECT_NE(first, 0);
   gl_colorblind(1, 3);
   EXPECT_NE(colorblind_pp, first);
   EXPECT_EQ(render_postprocessRm(first), -1); // the first pass is gone
   gl_colorblind(0, 0);
   EXPECT_EQ(colorblind_pp, 0);
   GLint prog = -1;
   glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
   EXPECT_EQ(prog, 0);
}

TEST_F(OpenGLRender, RectFillsExactlyItsPixelsInSRGB) {
   gl_renderRect(100., 100., 50., 40., &cRed);
   // cRed is authored as sRGB (0.8, 0.2, 0.2): the sRGB window stores it back.
   EXPECT_TRUE(near(gl_fixturePixel(100, 100), 204, 51, 51));
   EXPECT_TRUE(near(gl_fixturePixel(149, 139), 204, 51, 51));
   EXPECT_TRUE(dark(gl_fixturePixel(99, 120)));
   EXPECT_TRUE(dark(gl_fixturePixel(150, 120)));
   EXPECT_TRUE(dark(gl_fixturePixel(120, 99)));
   EXPECT_TRUE(dark(gl_fixturePixel(120, 140)));
   GLint prog = -1;
   glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
   EXPECT_EQ(prog, 0);
   EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLRender, BlendingHappensInLinearLight) {
   gl_renderRect(10., 10., 20., 20., &cWhite);
   glColour half = {0.f, 0.f, 0.f, 0.5f};
   gl_renderRect(10., 10., 20., 20., &half);
   // Half of linear white is 0.5, which the sRGB window stores as 188, not 128.
   EXPECT_TRUE(near(gl_fixturePixel(20, 20), 188, 188, 188));
}

TEST_F(OpenGLRender, RectOutlineLeavesTheInsideEmpty) {
   gl_renderRectEmpty(200.5, 200.5, 40., 30., &cWhite);
   EXPECT_TRUE(lit(gl_fixturePixel(220, 200)));
   EXPECT_TRUE(lit(gl_fixturePixel(200, 215)));
   EXPECT_TRUE(lit(gl_fixturePixel(240, 215)));
   EXPECT_TRUE(lit(gl_fixturePixel(220, 230)));
   EXPECT_TRUE(dark(gl_fixturePixel(220, 215)));
}

// Bounding box of the lit pixels in a window around (cx, cy).
struct Box {
   int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
static Box litBox(int cx, int cy, int half) {
   Box b;
   for (int y = cy - half; y <= cy + half; y++)
      for (int x = cx - half; x <= cx + half; x++)
         if (lit(gl_fixturePixel(x, y))) {
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
            b.count++;
         }
   return b;
}

TEST_F(OpenGLRender, CircleCoversItsSquare) {
   gl_drawCircle(400., 400., 10., &cWhite, 1);
   Box b = litBox(400, 400, 16);
   EXPECT_EQ(b.x0, 390);
   EXPECT_EQ(b.x1, 409);
   EXPECT_EQ(b.y0, 390);
   EXPECT_EQ(b.y1, 409);
   EXPECT_NEAR(b.count, M_PI * 100., 20.);
   EXPECT_TRUE(dark(gl_fixturePixel(390, 390))); // corners of the square stay empty
   EXPECT_TRUE(lit(gl_fixturePixel(400, 400)));
}

TEST_F(OpenGLRender, RingIsHollow) {
   gl_drawCircle(600., 400., 20., &cWhite, 0);
   Box b = litBox(600, 400, 26);
   EXPECT_EQ(b.x0, 580);
   EXPECT_EQ(b.x1, 619);
   EXPECT_TRUE(dark(gl_fixturePixel(600, 400)));
   EXPECT_TRUE(dark(gl_fixturePixel(610, 400)));
   EXPECT_TRUE(lit(gl_fixturePixel(580, 400)));
   EXPECT_TRUE(lit(gl_fixturePixel(600, 419)));
}

TEST_F(OpenGLRender, LineIsTwoPixelsThickAndEndsAtItsPoints) {
   struct Case {
      double x1, y1, x2, y2;
   };
   // Horizontal (either direction) and vertical lines through whole-pixel
   // edges, so coverage is exact.
   const Case cases[] = {{700., 100., 800., 100.}, {800., 100., 700., 100.}};
   for (const Case& c : cases) {
      gl_fixtureClear();
      gl_drawLine(c.x1, c.y1, c.x2, c.y2, &cWhite);
      Box b = litBox(750, 100, 60);
      EXPECT_EQ(b.y0, 99);
      EXPECT_EQ(b.y1, 100);
      EXPECT_GE(b.x0, 699);
      EXPECT_LE(b.x0, 700);
      EXPECT_GE(b.x1, 799);
      EXPECT_LE(b.x1, 800);
   }
   gl_fixtureClear();
   gl_drawLine(900., 100., 900., 160., &cWhite);
   Box v = litBox(900, 130, 40);
   EXPECT_EQ(v.x0, 899);
   EXPECT_EQ(v.x1, 900);
   EXPECT_GE(v.y0, 99);
   EXPECT_LE(v.y1, 160);
}

TEST_F(OpenGLRender, DiagonalLineStaysInsideItsBounds) {
   gl_drawLine(1000., 300., 1060., 360., &cWhite);
   Box b = litBox(1030, 330, 45);
   EXPECT_GE(b.x0, 997);
   EXPECT_LE(b.x1, 1062);
   EXPECT_GE(b.y0, 297);
   EXPECT_LE(b.y1, 362);
   EXPECT_TRUE(lit(gl_fixturePixel(1030, 330)));
   EXPECT_TRUE(dark(gl_fixturePixel(1050, 320))); // off the diagonal
}

TEST_F(OpenGLRender, EqualPointsDrawATinyQuad) {
   gl_drawLine(500.5, 600., 500.5, 600., &cWhite);
   Box b = litBox(500, 600, 5);
   EXPECT_EQ(b.y0, 599);
   EXPECT_EQ(b.y1, 600);
   EXPECT_LE(b.x1 - b.x0, 1);
}

// A 2 x 2 texture whose data rows are red, green (row 0) and blue, white (row 1).
static void makeTexture(glTexture& t, uint8_t flags) {
   static const float data[] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1};
   t.w = t.h = 2.;
   t.sx = t.sy = 1.;
   t.cell_w = t.cell_h = 2.;
   t.cell_rel_w = t.cell_rel_h = 1.;
   t.flags = flags;
   glGenTextures(1, &t.texture);
   glBindTexture(GL_TEXTURE_2D, t.texture);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB_ALPHA, 2, 2, 0, GL_RGBA, GL_FLOAT, data);
   }

TEST_F(OpenGLRender, BlitTextureOrientation) {
   struct Case {
      uint8_t flags;
      int bottom_left[3]; // colour expected in the lower-left quarter
      int top_left[3];
   };
   // Data uploaded as file images are (top row first) is flipped so the image
   // shows upright; data from floats shows its first row at the bottom.
   const Case cases[] = {
      {0, {255, 0, 0}, {0, 0, 255}},
      {TEX_FLAG_FILE, {0, 0, 255}, {255, 0, 0}},
   };
   for (const Case& c : cases) {
      gl_fixtureClear();
      glTexture t;
      makeTexture(t, c.flags);
      gl_blitTexture(&t, 100., 300., 100., 100., 0., 0., 1., 1., nullptr, 0.);
      EXPECT_TRUE(near(gl_fixturePixel(125, 325), c.bottom_left[0], c.bottom_left[1], c.bottom_left[2]));
      EXPECT_TRUE(near(gl_fixturePixel(125, 375), c.top_left[0], c.top_left[1], c.top_left[2]));
      // A quarter turn counter-clockwise about the centre brings the upper
      // left quarter down to the lower left.
      gl_fixtureClear();
      gl_blitTexture(&t, 100., 300., 100., 100., 0., 0., 1., 1., nullptr, M_PI / 2.);
      EXPECT_TRUE(near(gl_fixturePixel(125, 325), c.top_left[0], c.top_left[1], c.top_left[2]));
      // A full turn puts every corner back.
      gl_fixtureClear();
      gl_blitTexture(&t, 100., 300., 100., 100., 0., 0., 1., 1., nullptr, 2. * M_PI);
      EXPECT_TRUE(near(gl_fixturePixel(101, 301), c.bottom_left[0], c.bottom_left[1], c.bottom_left[2]));
      EXPECT_TRUE(dark(gl_fixturePixel(99, 299)));
      EXPECT_TRUE(dark(gl_fixturePixel(200, 400)));
   }
}

TEST_F(OpenGLRender, SpriteCellsCountFromTheTopLeft) {
   // A 4 x 2 sheet of one-pixel cells, stored top row first like an image file.
   float data[2][4][4];
   for (int row = 0; row < 2; row++)
      for (int col = 0; col < 4; col++) {
         data[row][col][0] = col / 3.f;
         data[row][col][1] = (float)row;
         data[row][col][2] = 0.f;
         data[row][col][3] = 1.f;
      }
   glTexture t{};
   t.w = 4.;
   t.h = 2.;
   t.sx = 4.;
   t.sy = 2.;
   t.cell_w = t.cell_h = 1.;
   t.cell_rel_w = 0.25;
   t.cell_rel_h = 0.5;
   t.flags = TEX_FLAG_FILE;
   glGenTextures(1, &t.texture);
   glBindTexture(GL_TEXTURE_2D, t.texture);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
   glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, 2, 0, GL_RGBA, GL_FLOAT, data);

   camera_Z = 20.; // each cell covers 20 x 20 screen pixels around the centre
   struct Case {
      int sx, sy, r, g;
   };
   const Case cases[] = {{0, 0, 0, 0}, {3, 0, 255, 0}, {3, 1, 255, 255}, {1, 1, 85, 255}};
   for (const Case& c : cases) {
      gl_fixtureClear();
      gl_blitSprite(&t, 0., 0., c.sx, c.sy, nullptr);
      GLPixel p = gl_fixturePixel(640, 360);
      // Values are stored linear and encoded by the window: compare encoded.
      int er = (int)std::lround(col_linearToGamma(c.r / 255.) * 255.);
      int eg = (int)std::lround(col_linearToGamma(c.g / 255.) * 255.);
      EXPECT_TRUE(near(p, er, eg, 0)) << c.sx << "," << c.sy << " got " << (int)p.r << "," << (int)p.g;
      EXPECT_TRUE(near(gl_fixturePixel(630, 350), er, eg, 0)); // the cell spans 630..649
      EXPECT_TRUE(dark(gl_fixturePixel(629, 360)));
      EXPECT_TRUE(dark(gl_fixturePixel(650, 360)));
   }
   camera_Z = 1.;
}
