// Nebula: the haze drawn straight or through its scaled framebuffer, the puffs a
// system gets, and the render target following the scale setting.
#include <gtest/gtest.h>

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
