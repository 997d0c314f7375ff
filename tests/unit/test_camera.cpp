// Camera: flights, look-ahead, zoom rates and limits, the real-time pace.
#include <gtest/gtest.h>

#include <cmath>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "nebula.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "velk.hpp"

class CameraTest : public ::testing::Test {
 protected:
   Pilot me;
   StarSystem sys;
   void SetUp() override {
      cam_reset();
      conf.zoom_far = 0.5;
      conf.zoom_near = 2.;
      conf.zoom_speed = 0.25;
      conf.zoom_manual = 0;
      dt_mod = 1.;
      gl_screen.w = 1280;
      gl_screen.h = 720;
      me = Pilot{};
      me.id = PLAYER_ID;
      player.p = nullptr;
      cur_system = nullptr;
   }
   void TearDown() override {
      player.p = nullptr;
      cur_system = nullptr;
      cam_reset();
   }
};

TEST_F(CameraTest, FollowingAMissingPlayerKeepsTheCameraAndEnds) {
   cam_setTargetPos(10., 20., 0);
   cam_setTargetPilot(1, 0);
   EXPECT_EQ(cam_getTarget(), 1u);
   cam_update(1. / 30.);
   EXPECT_EQ(cam_getTarget(), 0u);
   EXPECT_DOUBLE_EQ(camera_X, 10.);
   EXPECT_DOUBLE_EQ(camera_Y, 20.);
}

TEST_F(CameraTest, FlightIsSpeedLimitedSlowsDownAndArrives) {
   const double dt = 1. / 30.;
   cam_setTargetPos(10000., 0., 2500);
   double prev = camera_X;
   int steps = 0;
   double last_step = 0.;
   while (steps < 10000) {
      cam_update(dt);
      double step = camera_X - prev;
      EXPECT_LE(step, 2500. * dt + 1e-9);
      prev = camera_X;
      last_step = step;
      steps++;
      if (10000. - camera_X < 100.)
         break;
   }
   EXPECT_LT(10000. - camera_X, 100.);
   (void)last_step;
   double rest = camera_X;
   cam_update(dt);
   EXPECT_DOUBLE_EQ(camera_X, rest); // resting on the point now

   // Below the speed limit a step covers 25 dt of the remaining distance.
   cam_reset();
   cam_setTargetPos(1000., 0., 1000000);
   cam_update(0.01);
   EXPECT_NEAR(camera_X, 250., 1e-9);
}

TEST_F(CameraTest, LookAheadFollowsTheFlightAndIsCapped) {
   struct Case {
      double speed, vel_angle, heading;
      double want_ahead; // camera goal ahead of the pilot along x
   } cases[] = {
      {40., 0., 0., 60.},  // straight ahead: 1.5 x speed
      {40., M_PI, 0., 0.}, // flying backwards: none
      {50., 0., 0., 50.},  // 75 ahead is cut to 50, not to 70.7
   };
   player.p = &me;
   for (const Case& c : cases) {
      cam_reset();
      me.solid = Solid{};
      vect_pset(&me.solid.vel, c.speed, c.vel_angle);
      me.solid.dir = c.heading;
      cam_setTargetPilot(PLAYER_ID, 0);
      // Smoothing converges on the look-ahead point; the pilot stays put.
      for (int i = 0; i < 4000; i++)
         cam_update(0.1);
      EXPECT_NEAR(camera_X, c.want_ahead, 0.01) << "speed " << c.speed << " angle " << c.vel_angle;
   }
}

TEST_F(CameraTest, ManualZoomRatesLimitsAndRealTimePace) {
   conf.zoom_manual = 1;
   player.p = &me;
   struct Case {
      double from, target, dtmod, dt, want;
   } cases[] = {
      {1., 10., 1., 0.1, 1. + 0.25 * 0.1},      // in: at most zoom_speed per second
      {1., 0.1, 1., 0.1, 1. - 2. * 0.25 * 0.1}, // out: twice as fast
      {1., 10., 2., 0.2, 1. + 0.25 * 0.1},      // double speed, same real time: same change
      {1.99, 10., 1., 1., 2.},                  // stops at zoom_near
      {0.52, 0.1, 1., 1., 0.5},                 // stops at zoom_far
   };
   for (const Case& c : cases) {
      dt_mod = c.dtmod;
      cam_setZoom(c.from);
      cam_setZoomTarget(c.target);
      cam_update(c.dt);
      EXPECT_NEAR(cam_getZoom(), c.want, 1e-12) << c.from << " -> " << c.target;
   }
}

TEST_F(CameraTest, SettersLimitTheZoom) {
   struct Case {
      double far, near, in, want;
   } cases[] = {{0.5, 2., 10., 2.}, {0.5, 2., 0.1, 0.5}, {0.5, 2., 1., 1.}, {2., 0.5, 1., 2.}, {2., 0.5, 3., 0.5}};
   for (const Case& c : cases) {
      conf.zoom_far = c.far;
      conf.zoom_near = c.near;
      cam_setZoom(c.in);
      EXPECT_DOUBLE_EQ(cam_getZoom(), c.want);
      cam_setZoomTarget(c.in);
      EXPECT_DOUBLE_EQ(cam_getZoomTarget(), c.want);
   }
}

TEST_F(CameraTest, NebulaLimitsHowFarTheCameraZoomsOut) {
   // View distance 360 across half the smaller side (360 px): zoom at least 1.
   sys.nebula_density = 640.;
   cur_system = &sys;
   nebu_view = 1000. - sys.nebula_density;
   player.p = &me;
   cam_setTargetPilot(PLAYER_ID, 0);
   cam_setZoom(1.5);
   for (int i = 0; i < 200; i++)
      cam_update(0.1);
   // No zoom target: the camera goes to the upper limit, zoom_near.
   EXPECT_NEAR(cam_getZoom(), 2., 1e-9);
   // A far target would want to zoom out below 0.5, but the nebula stops it at 1.
   Pilot far;
   far.id = 7;
   vect_cset(&far.solid.pos, 5000., 0.);
   Pilot* stack[] = {&far};
   pilot_stack = array_create<Pilot*>();
   array_push_back(&pilot_stack, stack[0]);
   me.target = 7;
   for (int i = 0; i < 200; i++)
      cam_update(0.1);
   EXPECT_NEAR(cam_getZoom(), 1., 1e-9);
   array_free(pilot_stack);
   pilot_stack = nullptr;
}

TEST_F(CameraTest, ManualZoomWithoutPlayerPilotHoldsTheZoom) {
   // Following another pilot while the zoom is manual (by setting or by a
   // script) but the player has no ship: the zoom stays where it is.
   Pilot other;
   other.id = 7;
   pilot_stack = array_create<Pilot*>();
   array_push_back(&pilot_stack, &other);
   cam_setTargetPilot(7, 0);
   for (int manual = 0; manual < 2; manual++) {
      conf.zoom_manual = manual;
      cam_zoomOverride(!manual);
      cam_setZoom(1.);
      cam_update(0.1);
      EXPECT_DOUBLE_EQ(cam_getZoom(), 1.) << "manual " << manual;
   }
   cam_zoomOverride(0);
   array_free(pilot_stack);
   pilot_stack = nullptr;
}
