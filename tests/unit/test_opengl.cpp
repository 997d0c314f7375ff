// Screen sizes, the view projection and matrix arithmetic of the GL core,
// computed without a context.
#include <cmath>

#include <gtest/gtest.h>

#include "camera.hpp"
#include "gui.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"

namespace {

// A homogeneous point in doubles, so the checks below are not limited by float rounding in the
// vector.
struct Vec4 {
   double x, y, z, w;
};

// Multiplies the matrix by a column vector. Element (row r, column c) is read from m[4 * c + r],
// the column-major layout that translation also uses: with w = 1, m[12..14] add to x, y and z.
Vec4 apply(const gl_Matrix4& m, Vec4 v) {
   double in[4] = {v.x, v.y, v.z, v.w}, out[4];
   for (int r = 0; r < 4; r++) {
      out[r] = 0.;
      for (int c = 0; c < 4; c++)
         out[r] += m.m[4 * c + r] * in[c];
   }
   return {out[0], out[1], out[2], out[3]};
}

// Puts the offsets in the fourth column, so apply adds them to any point with w = 1.
gl_Matrix4 translation(double x, double y, double z) {
   gl_Matrix4 t = gl_Matrix4_Identity();
   t.m[12] = (float)x;
   t.m[13] = (float)y;
   t.m[14] = (float)z;
   return t;
}

// Compares all 16 elements to within 1e-5, since the matrices hold floats.
void expectMatrixNear(const gl_Matrix4& a, const gl_Matrix4& b) {
   for (int i = 0; i < 16; i++)
      EXPECT_NEAR(a.m[i], b.m[i], 1e-5) << "element " << i;
}

} // namespace

TEST(OpenGLScreen, ScaleCases) {
   struct Case {
      int win_w, win_h, real_w, real_h;
      double scalefactor;
      double scale;
      int scaled_w, scaled_h;
      double window_scale_x, mouse_scale_x;
   };
   const Case cases[] = {
      {1920, 1080, 1920, 1080, 1., 1., 1920, 1080, 1., 1.},
      {800, 600, 800, 600, 1., 1.6, 1280, 960, 1., 1.6},         // 1280/800 beats 720/600
      {1280, 720, 2560, 1440, 1., 0.5, 1280, 720, 0.5, 0.5},     // high-density drawable
      {2560, 1440, 2560, 1440, 2., 0.5, 1280, 720, 1., 0.5},     // halved, no raise needed
      {2560, 1440, 2560, 1440, 4., 0.5, 1280, 720, 1., 0.5},     // 640 x 360 raised back
      {1920, 1080, 1920, 1080, 0., 1., 1920, 1080, 1., 1.},      // no scale factor: as 1
   };
   for (const Case& c : cases) {
      // Labels any failure with the drawable size and the factor of its case.
      SCOPED_TRACE(testing::Message() << c.real_w << "x" << c.real_h << " / " << c.scalefactor);
      ScreenInfo s{};
      ASSERT_EQ(gl_screenCompute(&s, c.win_w, c.win_h, c.real_w, c.real_h, c.scalefactor), 0);
      EXPECT_DOUBLE_EQ(s.scale, c.scale);
      EXPECT_EQ(s.scaled_w, c.scaled_w);
      EXPECT_EQ(s.scaled_h, c.scaled_h);
      EXPECT_EQ(s.w, c.scaled_w);
      EXPECT_EQ(s.h, c.scaled_h);
      EXPECT_EQ(s.real_w, c.real_w);
      EXPECT_DOUBLE_EQ(s.window_scale_x, c.window_scale_x);
      EXPECT_DOUBLE_EQ(s.mouse_scale_x, c.mouse_scale_x);
      EXPECT_EQ(s.view_scale_x, 1.);
      EXPECT_EQ(s.view_scale_y, 1.);
   }
}

// Sweeps drawables from 320 x 200 up to about 2000 x 1300 at a factor of 1. Each must come out at
// least 1280 x 720, and its width-to-height ratio may differ from the drawable's by at most 2 /
// scaled_h.
TEST(OpenGLScreen, NeverSmallerThanTheMinimum) {
   for (int rw = 320; rw <= 2000; rw += 7)
      for (int rh = 200; rh <= 1300; rh += 11) {
         ScreenInfo s{};
         ASSERT_EQ(gl_screenCompute(&s, rw, rh, rw, rh, 1.), 0);
         ASSERT_GE(s.scaled_w, 1280) << rw << "x" << rh;
         ASSERT_GE(s.scaled_h, 720) << rw << "x" << rh;
         // The aspect ratio of the drawable is kept to within a pixel.
         ASSERT_NEAR((double)s.scaled_w / s.scaled_h, (double)rw / rh, 2. / s.scaled_h) << rw << "x" << rh;
      }
}

// A zero-sized drawable returns -1 and leaves the sizes of the previous call in place.
TEST(OpenGLScreen, EmptyDrawableKeepsTheLastSizes) {
   ScreenInfo s{};
   ASSERT_EQ(gl_screenCompute(&s, 1920, 1080, 1920, 1080, 1.), 0);
   EXPECT_EQ(gl_screenCompute(&s, 1920, 1080, 0, 0, 1.), -1);
   EXPECT_EQ(s.scaled_w, 1920);
   EXPECT_EQ(s.real_h, 1080);
}

// The viewport's offset shifts the view matrix. x = 100 on a 1280-wide scaled screen moves the
// origin to clip -1 + 2 * 100 / 1280, and y = 50 on 720 moves it to -1 + 2 * 50 / 720. gl_screen
// takes the new rectangle.
TEST(OpenGLScreen, ViewportMapsTheViewOrigin) {
   gl_screen = ScreenInfo{};
   gl_screen.scaled_w = 1280;
   gl_screen.scaled_h = 720;
   gl_view_x = 0;
   gl_view_y = 0;
   gl_view_w = 1280;
   gl_view_h = 720;
   gl_viewport(100, 50, 800, 600);
   Vec4 p = apply(gl_view_matrix, {0., 0., 0., 1.});
   EXPECT_NEAR(p.x, -1. + 200. / 1280., 1e-6);
   EXPECT_NEAR(p.y, -1. + 100. / 720., 1e-6);
   EXPECT_EQ(gl_screen.x, 100);
   EXPECT_EQ(gl_screen.y, 50);
   EXPECT_EQ(gl_screen.w, 800);
   EXPECT_EQ(gl_screen.h, 600);
   EXPECT_EQ(gl_view_w, 1280); // the default view is not touched
   EXPECT_EQ(gl_view_h, 720);
   // The far corner of the scaled screen (without the offset) is clip (1, 1).
   gl_viewport(0, 0, 1280, 720);
   Vec4 q = apply(gl_view_matrix, {1280., 720., 0., 1.});
   EXPECT_NEAR(q.x, 1., 1e-6);
   EXPECT_NEAR(q.y, 1., 1e-6);
}

// For Ortho(0, 1280, 0, 720, -1, 1), the diagonal is 2 / width, 2 / height and -2 / depth = -1.
// The last column holds -(r + l) / (r - l) = -1, -(t + b) / (t - b) = -1 and -(f + n) / (f - n) =
// 0. All off-diagonal elements outside that column stay zero.
TEST(OpenGLMatrix, OrthoElements) {
   gl_Matrix4 m = gl_Matrix4_Ortho(0., 1280., 0., 720., -1., 1.);
   EXPECT_FLOAT_EQ(m.m[0], 2.f / 1280.f);
   EXPECT_FLOAT_EQ(m.m[5], 2.f / 720.f);
   EXPECT_FLOAT_EQ(m.m[10], -1.f);
   EXPECT_FLOAT_EQ(m.m[12], -1.f);
   EXPECT_FLOAT_EQ(m.m[13], -1.f);
   EXPECT_FLOAT_EQ(m.m[14], 0.f);
   EXPECT_FLOAT_EQ(m.m[15], 1.f);
   for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
      EXPECT_EQ(m.m[i], 0.f) << i;
}

// Translate and Scale in place must equal base multiplied on the right by the matching matrix, as
// Mult(base, T) and not Mult(T, base). Multiplying by the identity on either side must return
// base.
TEST(OpenGLMatrix, InPlaceOperationsMultiplyOnTheRight) {
   gl_Matrix4 base = gl_Matrix4_Ortho(-3., 5., -2., 7., -1., 4.);
   gl_Matrix4_Rotate2d(&base, 0.3); // not symmetric, so order matters

   gl_Matrix4 t = base;
   gl_Matrix4_Translate(&t, 10., -4., 2.);
   gl_Matrix4 tt = translation(10., -4., 2.);
   expectMatrixNear(t, gl_Matrix4_Mult(&base, &tt));

   gl_Matrix4 s = base;
   gl_Matrix4_Scale(&s, 2., -3., 0.5);
   gl_Matrix4 ss = gl_Matrix4_Identity();
   ss.m[0] = 2.f;
   ss.m[5] = -3.f;
   ss.m[10] = 0.5f;
   expectMatrixNear(s, gl_Matrix4_Mult(&base, &ss));

   gl_Matrix4 id = gl_Matrix4_Identity();
   expectMatrixNear(gl_Matrix4_Mult(&base, &id), base);
   expectMatrixNear(gl_Matrix4_Mult(&id, &base), base);
}

TEST(OpenGLMatrix, TransformsApplyToVerticesInReverseOrder) {
   // T(10, 0) * R(90 deg) * S(2, 3): the vertex is scaled, turned, then moved.
   gl_Matrix4 m = gl_Matrix4_Identity();
   gl_Matrix4_Translate(&m, 10., 0., 0.);
   gl_Matrix4_Rotate2d(&m, M_PI / 2.);
   gl_Matrix4_Scale(&m, 2., 3., 1.);
   // (1, 0) scales to (2, 0), turns to (0, 2) and moves to (10, 2).
   Vec4 p = apply(m, {1., 0., 0., 1.});
   EXPECT_NEAR(p.x, 10., 1e-6); // (2, 0) turned counter-clockwise is (0, 2)
   EXPECT_NEAR(p.y, 2., 1e-6);
   Vec4 q = apply(m, {0., 1., 0., 1.});
   EXPECT_NEAR(q.x, 7., 1e-6); // (0, 3) turned is (-3, 0)
   EXPECT_NEAR(q.y, 0., 1e-6);
   // A full turn is the identity within float precision.
   gl_Matrix4 r = gl_Matrix4_Identity();
   // A turn of 2 pi leaves only float rounding in the sine and cosine terms, which the 1e-5
   // tolerance absorbs.
   gl_Matrix4_Rotate2d(&r, 2. * M_PI);
   expectMatrixNear(r, gl_Matrix4_Identity());
}

// The version is read after any "OpenGL ES" prefix, including its -CM and -CL forms. Only major
// and minor are taken, so a third number and the vendor text are ignored. An empty string, text
// with no version and null all return -1, and the outputs are checked only when parsing succeeds.
TEST(OpenGLVersion, Parse) {
   struct Case {
      const char* text;
      int ret, major, minor;
   };
   const Case cases[] = {
      {"4.5 (Core Profile) Mesa 22.3.6", 0, 4, 5},
      {"3.1.0 NVIDIA 500.1", 0, 3, 1},
      {"OpenGL ES 3.2 Mesa 22.3.6", 0, 3, 2},
      {"OpenGL ES-CM 1.1", 0, 1, 1},
      {"OpenGL ES-CL 1.0", 0, 1, 0},
      {"", -1, 0, 0},
      {"garbage", -1, 0, 0},
      {nullptr, -1, 0, 0},
   };
   for (const Case& c : cases) {
      int major = 0, minor = 0;
      EXPECT_EQ(gl_parseVersion(c.text, &major, &minor), c.ret) << (c.text ? c.text : "(null)");
      if (c.ret == 0) {
         EXPECT_EQ(major, c.major);
         EXPECT_EQ(minor, c.minor);
      }
   }
}

// The camera centre lands at the screen centre plus the GUI offset: 640 + 10 = 650 and 360 - 20 =
// 340. A point 200 units right of and above the camera, at zoom 0.5, lies 100 pixels away: 750 and
// 440.
TEST(OpenGLScreen, GameToScreenCoords) {
   gl_screen = ScreenInfo{};
   gl_screen.w = 1280;
   gl_screen.h = 720;
   camera_X = 100.;
   camera_Y = -50.;
   camera_Z = 0.5;
   gui_xoff = 10.;
   gui_yoff = -20.;
   double x, y;
   gl_gameToScreenCoords(&x, &y, 100., -50.); // the camera centre
   EXPECT_DOUBLE_EQ(x, 650.);
   EXPECT_DOUBLE_EQ(y, 340.);
   gl_gameToScreenCoords(&x, &y, 300., 150.);
   EXPECT_DOUBLE_EQ(x, 750.);
   EXPECT_DOUBLE_EQ(y, 440.);
   // Restores the camera and GUI offsets so later tests start from zoom 1 at the origin.
   camera_X = camera_Y = 0.;
   camera_Z = 1.;
   gui_xoff = gui_yoff = 0.;
}
