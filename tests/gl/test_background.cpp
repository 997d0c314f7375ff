// Backgrounds: star and dust counts, script callbacks and their failures,
// image order and brightness; the Lua bkg and camera libraries.
#include <gtest/gtest.h>

#include <physfs.h>

#include <string>

#include "../support/gl_fixture.hpp"
#include "../support/lua_test.hpp"
#include "background.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "player.hpp"
#include "spfx.hpp"
#include "vlua.hpp"
#include "vlua_bkg.hpp"
#include "vlua_camera.hpp"
#include "vlua_tex.hpp"

class BackgroundTest : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      PHYSFS_mount(VELK_TEST_DATA "/background", nullptr, 0);
      if (velkL == nullptr)
         vlua_init();
   }
   // Closing the state runs the finalizers of the scripts' objects (leak checking).
   static void TearDownTestSuite() { vlua_exit(); }
   void SetUp() override {
      GLTest::SetUp();
      conf.zoom_far = 1.;
      conf.zoom_near = 2.;
      conf.zoom_stars = 1.;
      conf.bg_brightness = 1.;
   }
   void TearDown() override {
      background_clear();
      GLTest::TearDown();
   }
};

TEST_F(BackgroundTest, StarAndDustCountsForAScreen) {
   struct Case {
      double zoom_far;
      int n;
      int stars, dust;
   } cases[] = {
      {1., 1000, 1067, 21}, // (1280 x 720 + 62500) / 921600 x 1000
      {1., 0, 0, 21},       // no stars, still dust
      {0.5, 1000, 4271, 85},
   };
   ASSERT_EQ(gl_screen.w, 1280);
   ASSERT_EQ(gl_screen.h, 720);
   for (auto& c : cases) {
      conf.zoom_far = c.zoom_far;
      background_initStars(c.n);
      background_initDust();
      EXPECT_EQ(background_starCount(), c.stars) << c.n << " at " << c.zoom_far;
      EXPECT_EQ(background_dustCount(), c.dust) << c.n << " at " << c.zoom_far;
   }
}

TEST_F(BackgroundTest, StarPointsAreOneScaledPixel) {
   // At render scale 0.5 a scaled pixel is two real pixels: so is each star.
   double scale = gl_screen.scale;
   gl_screen.scale = 0.5;
   glPointSize(1.f);
   background_initStars(1000);
   background_renderStars(1);
   GLfloat size = 0.f;
   glGetFloatv(GL_POINT_SIZE, &size);
   gl_screen.scale = scale;
   EXPECT_FLOAT_EQ(size, 2.f);
   glPointSize(1.f);
   glLineWidth(1.f);
   while (glGetError() != GL_NO_ERROR) {
   }
}

TEST_F(BackgroundTest, ScriptCallbacksImageOrderAndFailures) {
   log_copy(0);
   log_copy(1);
   background_load("counting");
   double moves[4];
   ASSERT_EQ(background_imageMoves(0, moves, 4), 2);
   EXPECT_DOUBLE_EQ(moves[0], 0.2); // added second, drawn first
   EXPECT_DOUBLE_EQ(moves[1], 0.8);
   ASSERT_EQ(background_imageMoves(1, moves, 4), 1);

   background_render(0.25);
   background_render(0.25);
   background_renderOverlay(0.1); // no renderov: nothing happens, nothing logged
   std::string err = log_copyText(stderr);
   size_t first = err.find("Background script 'renderfg' error:");
   ASSERT_NE(first, std::string::npos);
   EXPECT_NE(err.find("Background script 'renderfg' error:", first + 1), std::string::npos); // every frame
   EXPECT_NE(err.find("fg broke"), std::string::npos);
   EXPECT_EQ(err.find("renderov"), std::string::npos);

   // Brightness 0 skips the images but not the script functions.
   conf.bg_brightness = 0.;
   background_render(0.25);
   background_clear();
   EXPECT_EQ(background_imageMoves(0, moves, 4), 0);
   EXPECT_EQ(background_imageMoves(1, moves, 4), 0);
}

TEST_F(BackgroundTest, ScriptFailuresLeaveNoBackground) {
   struct Case {
      const char* name;
      const char* warning;
   } cases[] = {
      {"missing", "Background script 'bkg/missing.lua' not found."},
      {"broken", "Error loading background file: bkg/broken.lua"},
   };
   for (auto& c : cases) {
      log_copy(0);
      log_copy(1);
      EXPECT_EQ(background_create(c.name), VLUA_NOENV);
      EXPECT_NE(std::string(log_copyText(stderr)).find(c.warning), std::string::npos) << c.name;
   }
   // bkg.clear inside background() drops the script itself: renderbg never runs.
   log_copy(0);
   log_copy(1);
   background_load("clearing");
   background_render(0.1);
   EXPECT_EQ(std::string(log_copyText(stderr)).find("must not run"), std::string::npos);
}

TEST_F(BackgroundTest, DefaultScriptsOfTheDataPackRun) {
   for (const char* name : {"default", "cloudy"}) {
      log_copy(0);
      log_copy(1);
      background_load(name);
      double moves[8];
      EXPECT_GT(background_imageMoves(0, moves, 8), 0) << name;
      background_render(0.1);
      EXPECT_EQ(std::string(log_copyText(stderr)).find("Warning"), std::string::npos) << name;
      background_clear();
   }
}

// cloudy's renderbg draws its haze with the gfx and shader modules: without
// images, stars or dust, part of the screen still lights up.
TEST_F(BackgroundTest, CloudyHazeIsDrawnByItsScript) {
   log_copy(0);
   log_copy(1);
   conf.bg_brightness = 0.;
   background_initStars(0);
   conf.zoom_far = 1e6;  // no dust either
   background_initDust();
   background_load("cloudy");
   for (int frame = 0; frame < 2; frame++) {
      gl_fixtureClear();
      background_render(0.5);
   }
   int lit = 0, n = 0;
   for (int y = 5; y < 720; y += 20)
      for (int x = 5; x < 1280; x += 20, n++)
         lit += (gl_fixturePixel(x, y).b > 8) ? 1 : 0;
   EXPECT_GT(lit, n / 20) << lit << " of " << n;
   EXPECT_EQ(std::string(log_copyText(stderr)).find("Warning"), std::string::npos);
   EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
   conf.zoom_far = 1.;
   background_initDust();
}

TEST_F(BackgroundTest, LuaBkgAndCameraLibraries) {
   LuaTestState ts;
   vlua_loadStandard(ts.env);
   vlua_loadBackground(ts.env);
   vlua_loadCamera(ts.env);
   vlua_register(ts.env, "tex", texL_methods, 1);
   EXPECT_EQ(ts.run("local t = tex.open('gfx/bkg/star.png'); return bkg.image(t, 0, 0, 0.5, 1, true)"), "");
   double moves[2];
   EXPECT_EQ(background_imageMoves(1, moves, 2), 1);
   EXPECT_NE(ts.run("bkg.image(1, 0, 0, 0.5, 1)").find("tex expected"), std::string::npos);

   cam_reset();
   player.p = nullptr;
   EXPECT_EQ(ts.run("camera.set()"), ""); // no player pilot: nothing, no error
   conf.zoom_far = 0.25;
   EXPECT_EQ(ts.run("camera.setZoom(2, true)"), "");
   EXPECT_EQ(ts.run("local z, f, n = camera.getZoom(); assert(z == 2 and f == 4 and n == 0.5)"), "");
   EXPECT_EQ(ts.run("camera.setZoom(1000, true); assert(camera.getZoom() == 4)"), "");
   EXPECT_EQ(ts.run("camera.set(vec2.new(30, 40)); local v = camera.get(); assert(v:get() == 30)"), "");
   EXPECT_NE(ts.run("camera.shake('x')").find("Invalid parameter for camL_shake."), std::string::npos);

   LuaTestState ro(false);
   vlua_loadBackground(ro.env);
   vlua_loadCamera(ro.env);
   EXPECT_NE(ro.run("bkg.clear()").find("Cannot call bkgL_clear in read-only environment."), std::string::npos);
   EXPECT_NE(ro.run("camera.setZoom(2)").find("Cannot call camL_setZoom in read-only environment."),
             std::string::npos);
   cam_reset();
}

// A fly speed past the int's range is the fastest there is: read with a cast,
// 2^32 + 1 units a second crawled at one and 1e300 jumped. NaN is refused.
TEST_F(BackgroundTest, CameraFlySpeedsPastTheIntsRangeAreClamped) {
   LuaTestState ts;
   vlua_loadStandard(ts.env);
   vlua_loadCamera(ts.env);
   struct Case {
      const char* speed;
      double moved; // in a step of 10 ms toward a point 1000 units away
   } cases[] = {{"2^32 + 1", 250.}, {"1e300", 250.}, {"1/0", 250.}, {"100.9", 1.}};
   for (const Case& c : cases) {
      cam_reset();
      ASSERT_EQ(ts.run(std::string("camera.set(vec2.new(1000, 0), true, ") + c.speed + ")"), "") << c.speed;
      cam_updateFly(1000., 0., 0.01);
      double x, y;
      cam_getPos(&x, &y);
      EXPECT_NEAR(x, c.moved, 1e-6) << c.speed;
   }
   cam_reset();
   EXPECT_NE(ts.run("camera.set(vec2.new(1000, 0), true, 0/0)").find("Invalid parameter for camL_set."),
             std::string::npos);
   double x, y;
   cam_getPos(&x, &y);
   EXPECT_EQ(x, 0.);
   cam_reset();
}

// A negative (or NaN) shake amount counts as none: the shake force stays where
// it was instead of going below 0, where it would never decay back.
TEST_F(BackgroundTest, CameraShakeBelowZeroCountsAsNone) {
   LuaTestState ts;
   vlua_loadCamera(ts.env);
   spfx_clear();
   for (const char* code : {"camera.shake(-5)", "camera.shake(0/0)", "camera.shake(-1/0)"}) {
      EXPECT_EQ(ts.run(code), "") << code;
      EXPECT_EQ(shake_force_mod, 0.) << code;
   }
   EXPECT_EQ(ts.run("camera.shake(0.25); camera.shake(-3)"), "");
   EXPECT_DOUBLE_EQ(shake_force_mod, 0.25);
   EXPECT_EQ(ts.run("camera.shake()"), "");
   EXPECT_DOUBLE_EQ(shake_force_mod, 1.);
   spfx_clear();
}
