// Nebula: the haze drawn straight or through its scaled framebuffer, the puffs a
// system gets, and the render target following the scale setting.
#include <gtest/gtest.h>

#include "camera.hpp"
#include "conf.hpp"
#include "gl_fixture.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "shaders.hpp"

class Nebula : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      conf.nebu_scale = 1.;
      conf.bg_brightness = 1.;
      ASSERT_EQ(nebu_init(), 0);
   }
   static void TearDownTestSuite() { nebu_exit(); }

   // How many of a grid of probes over the screen are not black.
   int litProbes() {
      int lit = 0;
      for (int y = 40; y < 720; y += 80)
         for (int x = 40; x < 1280; x += 80) {
            GLPixel p = gl_fixturePixel(x, y);
            if (p.r + p.g + p.b > 0)
               lit++;
         }
      return lit;
   }
};

TEST_F(Nebula, PrepGivesPuffsByDensity) {
   struct Case {
      double density;
      int puffs;
   };
   const Case cases[] = {{500., 250}, {301., 150}, {1., 0}};
   for (const Case& c : cases) {
      nebu_prep(c.density, 0.3);
      EXPECT_EQ(nebu_puffCount(), c.puffs) << c.density;
      EXPECT_DOUBLE_EQ(nebu_view, 1000. - c.density);
   }
}

TEST_F(Nebula, HazeDrawsStraightAndThroughTheFramebuffer) {
   nebu_prep(600., 0.6);
   for (double scale : {1., 2.}) {
      conf.nebu_scale = scale;
      ASSERT_EQ(nebu_resize(), 0);
      EXPECT_EQ(nebu_usesFBO(), scale != 1.) << scale;
      gl_fixtureClear();
      nebu_render(0.1);
      EXPECT_GT(litProbes(), 40) << "scale " << scale;
   }
   // Unchanged settings keep the target.
   ASSERT_EQ(nebu_resize(), 0);
   EXPECT_TRUE(nebu_usesFBO());
   conf.nebu_scale = 1.;
   nebu_resize();
   EXPECT_FALSE(nebu_usesFBO());
}

// The haze's eddy scale and horizon follow the nebula's full scale: the setting
// times the render scale, not the setting alone.
TEST_F(Nebula, HazeUniformsUseTheRenderScale) {
   const double saved_scale = gl_screen.scale, saved_z = camera_Z;
   conf.nebu_scale = 1.;
   gl_screen.scale = 2.;
   camera_Z = 1.;
   ASSERT_EQ(nebu_resize(), 0);
   nebu_prep(512., 0.5); // view 488, eddy scale 15000 / 8
   nebu_render(0.);
   nebu_renderOverlay();
   GLfloat bg_eddy = 0.f, ov_horizon = 0.f, ov_eddy = 0.f;
   glGetUniformfv(shaders.nebula_background.program, shaders.nebula_background.eddy_scale, &bg_eddy);
   glGetUniformfv(shaders.nebula_overlay.program, shaders.nebula_overlay.horizon, &ov_horizon);
   glGetUniformfv(shaders.nebula_overlay.program, shaders.nebula_overlay.eddy_scale, &ov_eddy);
   EXPECT_FLOAT_EQ(bg_eddy, 488.f / 2.f);
   EXPECT_FLOAT_EQ(ov_horizon, 488.f / 2.f);
   EXPECT_NEAR(ov_eddy, 1875.f / 2.f, 1e-3);
   gl_screen.scale = saved_scale;
   camera_Z = saved_z;
   nebu_resize();
}
