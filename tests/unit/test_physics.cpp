// Physics bodies: sub-step counts, the speed brake, the turn stop, angle_diff and
// solid creation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics.hpp"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Displacement of one sub-step of length h per unit of starting speed.
double stepFactor(double h) {
   double k = (1. + h) * (3. + h) + 2.;
   return (1. + k * (1. + h)) / 6. * h;
}

Solid body(double vx, double vy) {
   Solid s;
   vec2 v;
   vect_cset(&v, vx, vy);
   solid_init(&s, 1., 0., nullptr, &v, SOLID_UPDATE_RK4);
   return s;
}

// Position of a body starting at rest under constant acceleration a along x
// after n sub-steps of h: each sub-step moves with its starting speed.
double restDistance(double a, int n, double h) {
   double x = 0.;
   for (int i = 0; i < n; i++)
      x += stepFactor(h) * (i * a * h);
   return x;
}

TEST(Physics, SubStepCounts) {
   // At rest over 1/30 s: three sub-steps (the position shows how many).
   Solid s = body(0., 0.);
   s.thrust = 30.;
   solid_update_rk4(&s, 1. / 30.);
   EXPECT_NEAR(s.pos.x, restDistance(30., 3, 1. / 90.), 1e-12);
   EXPECT_GT(std::fabs(s.pos.x - restDistance(30., 2, 1. / 60.)), 1e-6);
   EXPECT_GT(std::fabs(s.pos.x - restDistance(30., 4, 1. / 120.)), 1e-6);
   EXPECT_NEAR(s.vel.x, 1., 1e-12);

   // One per 100 units/s otherwise: at 250 units/s and 0.01 s, two sub-steps of
   // the starting speed (no thrust, so every sub-step moves alike).
   struct Case {
      double v, dt;
      int n;
   } cases[] = {{250., 0.01, 2}, {250., 1. / 30., 3}, {450., 1. / 30., 4}, {50., 0.005, 1}};
   for (const Case& c : cases) {
      Solid b = body(c.v, 0.);
      solid_update_rk4(&b, c.dt);
      double h = c.dt / c.n;
      EXPECT_NEAR(b.pos.x, c.n * stepFactor(h) * c.v, 1e-9) << c.v << " " << c.dt;
   }
}

TEST(Physics, SpeedLimitBrakes) {
   // One sub-step: the brake is 3 x the excess, even without thrust.
   Solid s = body(90., 0.);
   s.speed_max = 50.;
   solid_update_rk4(&s, 0.01);
   EXPECT_NEAR(s.vel.x, 90. - 3. * 40. * 0.01, 1e-12);

   Solid free = body(90., 0.);
   free.speed_max = -1.;
   solid_update_rk4(&free, 0.01);
   EXPECT_DOUBLE_EQ(free.vel.x, 90.);

   // Under the limit nothing brakes.
   Solid slow = body(40., 0.);
   slow.speed_max = 50.;
   solid_update_rk4(&slow, 0.01);
   EXPECT_DOUBLE_EQ(slow.vel.x, 40.);
}

TEST(Physics, TurnStopsOnTarget) {
   struct Case {
      double dir, dir_vel, target, expect;
   } cases[] = {
      {0., 1., INF, 0.1},                        // no target: free turn
      {0., 1., 0.05, 0.05},                      // reached within the step: stops on it
      {0., 1., 2. * M_PI - 0.05, 0.1},           // on the other side: not across the sign change
      {1., 0., 1.5, 1.},                         // not turning: no snap
      {1., 0., 1., 1.},                          // already there
      {0.05, -1., 2. * M_PI - 0.02, 2. * M_PI - 0.02}, // through 0 and stop
   };
   for (const Case& c : cases) {
      for (int euler = 0; euler < 2; euler++) {
         Solid s = body(0., 0.);
         s.dir = c.dir;
         s.dir_vel = c.dir_vel;
         s.dir_target = c.target;
         if (euler)
            solid_update_euler(&s, 0.1);
         else
            solid_update_rk4(&s, 0.1);
         EXPECT_NEAR(s.dir, c.expect, 1e-12) << c.dir << " -> " << c.target << " euler " << euler;
         EXPECT_TRUE(std::isinf(s.dir_target));
      }
   }
   // The turn target equal to the heading after a step lands exactly on it.
   Solid s = body(0., 0.);
   s.dir_vel = 1.;
   s.dir_target = 0.05;
   solid_update_rk4(&s, 0.1);
   EXPECT_EQ(s.dir, 0.05);
}

TEST(Physics, AngleDiff) {
   struct Case {
      double a, b, d;
   } cases[] = {{0., M_PI, M_PI}, {0., -M_PI, M_PI}, {3. * M_PI / 2., 0., M_PI / 2.}, {0., 0.5, 0.5},
                {0.5, 0., -0.5},  {7., 0., 2. * M_PI - 7.}};
   for (const Case& c : cases)
      EXPECT_NEAR(angle_diff(c.a, c.b), c.d, 1e-12) << c.a << " " << c.b;
}

TEST(Physics, CreateAndEuler) {
   Solid* s = solid_create(2., 7., nullptr, nullptr, SOLID_UPDATE_EULER);
   EXPECT_DOUBLE_EQ(s->dir, 7. - 2. * M_PI);
   EXPECT_TRUE(std::isinf(s->dir_target));
   EXPECT_EQ(s->speed_max, -1.);
   EXPECT_EQ(s->update, solid_update_euler);
   EXPECT_EQ(s->vel.mod, 0.);
   solid_free(s);

   vec2 pos;
   vect_cset(&pos, 3., 4.);
   s = solid_create(2., -1., &pos, nullptr, SOLID_UPDATE_RK4);
   EXPECT_DOUBLE_EQ(s->dir, -1.);
   EXPECT_DOUBLE_EQ(s->pos.mod, 5.);
   EXPECT_EQ(s->update, solid_update_rk4);
   // The first step brings the heading into [0, 2pi).
   s->update(s, 0.01);
   EXPECT_NEAR(s->dir, 2. * M_PI - 1., 1e-12);
   solid_free(s);

   // Euler: thrust along the new heading, half the velocity change in the move.
   Solid e = body(10., 0.);
   e.update = solid_update_euler;
   e.mass = 2.;
   e.thrust = 4.;
   e.dir = M_PI / 2.;
   solid_update_euler(&e, 0.5);
   EXPECT_NEAR(e.vel.y, 1., 1e-12);
   EXPECT_NEAR(e.pos.x, 5., 1e-12);
   EXPECT_NEAR(e.pos.y, 0.25, 1e-12);
}

} // namespace
