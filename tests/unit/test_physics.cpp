// Physics bodies: sub-step counts, the speed brake, the turn stop, angle_diff and
// solid creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "physics.hpp"

namespace {

const double INF = std::numeric_limits<double>::infinity();

Solid body(double vx, double vy) {
   Solid s;
   vec2 v;
   vect_cset(&v, vx, vy);
   solid_init(&s, 1., 0., nullptr, &v, SOLID_UPDATE_RK4);
   return s;
}

// The expected positions below were worked out once, apart from this code, from
// the fixed four-stage formula: a sub-step of length h moves a body by
// (1 + ((1 + h)(3 + h) + 2)(1 + h)) h / 6 per unit of its starting speed, and
// thrust changes only the speed. Each value tells apart the sub-step counts
// around it.
TEST(Physics, SubStepCounts) {
   // At rest over 1/30 s under thrust 30: three sub-steps of 1/90 s. Two or four
   // would end at 0.0085436021090535 or 0.0126569745852623.
   Solid s = body(0., 0.);
   s.thrust = 30.;
   solid_update_rk4(&s, 1. / 30.);
   EXPECT_NEAR(s.pos.x, 0.011297441954986538, 1e-12);
   EXPECT_NEAR(s.vel.x, 1., 1e-12);

   // One per 100 units/s otherwise, and at least one per 1/100 s: without
   // thrust every sub-step moves alike.
   struct Case {
      double v, dt;
      int n;      // sub-steps
      double x;   // the position after the step
   } cases[] = {{250., 0.01, 2, 2.5188021354166663},
                {250., 1. / 30., 3, 8.4730814662399},
                {450., 1. / 30., 4, 15.188369502314815},
                {50., 0.005, 1, 0.2518802135416666}};
   for (const Case& c : cases) {
      Solid b = body(c.v, 0.);
      solid_update_rk4(&b, c.dt);
      EXPECT_NEAR(b.pos.x, c.x, 1e-9) << c.v << " " << c.dt << ": " << c.n << " sub-steps";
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

   // The brake is 3 x the excess of the speed over the limit, along the
   // velocity, whatever its direction and scale.
   struct Case {
      double vx, vy, max;
   } cases[] = {{90., 0., 50.}, {60., -80., 50.}, {-0.3, 0.4, 0.1}, {3e-3, -4e-3, 0.}};
   for (const Case& c : cases) {
      Solid b = body(c.vx, c.vy);
      b.speed_max = c.max;
      solid_update_rk4(&b, 0.01);
      double v = std::hypot(c.vx, c.vy);
      double keep = 1. - 3. * (v - c.max) / v * 0.01;
      EXPECT_DOUBLE_EQ(b.vel.x, c.vx * keep) << c.vx << " " << c.vy;
      EXPECT_DOUBLE_EQ(b.vel.y, c.vy * keep) << c.vx << " " << c.vy;
   }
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

// A body without thrust, within its limit, keeps its velocity through the
// sub-steps and skips the per-sub-step formula: it must end, to the bit, where
// the plain sub-steps (written out here) take it, turning or not.
TEST(Physics, CoastingMatchesThePlainSubSteps) {
   auto plain = [](Solid s, double dt) {
      double speed = vect_len(s.vel.x, s.vel.y);
      int n = std::max(1, (int)std::floor(std::floor(speed) * 0.01));
      if (dt > 0.01)
         n = std::max(n, (int)std::floor(100. * dt));
      double h = dt / n, px = s.pos.x, py = s.pos.y, vx = s.vel.x, vy = s.vel.y, dir = s.dir;
      for (int i = 0; i < n; i++) {
         double ax = 0. * std::cos(dir), ay = 0. * std::sin(dir);
         for (double* p : {&px, &py}) {
            double v = (p == &px) ? vx : vy;
            double t = v + 2. * v + h * v;
            t = t + 2. * v + h * t;
            t = t + v + h * t;
            *p += t * h / 6.;
         }
         vx += ax * h;
         vy += ay * h;
         dir += s.dir_vel * h;
      }
      return std::array<double, 5>{px, py, vx, vy, dir};
   };
   uint64_t seed = 12345;
   auto rnd = [&seed](double lo, double hi) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return lo + (hi - lo) * (double)(seed >> 11) / 9007199254740992.;
   };
   for (int k = 0; k < 200; k++) {
      Solid s = body(rnd(-900., 900.), rnd(-900., 900.));
      s.polar = (k % 2 == 0);
      s.pos.x = rnd(-1e5, 1e5);
      s.pos.y = rnd(-1e5, 1e5);
      s.dir = rnd(0., 6.2);
      s.dir_vel = (k % 3 == 0) ? 0. : rnd(-3., 3.);
      s.speed_max = (k % 4 == 0) ? -1. : std::hypot(s.vel.x, s.vel.y) * rnd(1., 2.);
      double dt = (k % 5 == 0) ? 0.05 : 1. / 60.;
      std::array<double, 5> want = plain(s, dt);
      solid_update_rk4(&s, dt);
      SCOPED_TRACE(k);
      EXPECT_EQ(std::memcmp(&s.pos.x, &want[0], 8), 0);
      EXPECT_EQ(std::memcmp(&s.pos.y, &want[1], 8), 0);
      EXPECT_EQ(std::memcmp(&s.vel.x, &want[2], 8), 0);
      EXPECT_EQ(std::memcmp(&s.vel.y, &want[3], 8), 0);
      // No turn target: the heading is the sum of the turns, kept in [0, 2pi).
      EXPECT_NEAR(s.dir, std::fmod(want[4] + 4. * M_PI, 2. * M_PI), 1e-12);
   }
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

// A body that keeps its heading's cos and sin between steps, and keeps only x
// and y (polar off), moves bit for bit as one that takes the heading apart
// afresh every step: through turns, stops, a heading set from outside (0 and
// -0 included) and both integrators; its polar half, once filled, is the one
// the plain body keeps.
TEST(Physics, CachedHeadingAndCartesianBodiesMoveAlike) {
   const double headings[] = {0.3, 0.3, 0., -0., 0., 1.7, 1.7, 6.2, 6.2, 6.2};
   for (int integ : {SOLID_UPDATE_RK4, SOLID_UPDATE_EULER}) {
      SCOPED_TRACE(integ == SOLID_UPDATE_RK4 ? "rk4" : "euler");
      vec2 v;
      vect_cset(&v, 120., -40.);
      Solid fast, plain;
      solid_init(&fast, 2., 0.3, nullptr, &v, integ);
      solid_init(&plain, 2., 0.3, nullptr, &v, integ);
      fast.polar = 0;
      for (int step = 0; step < 200; step++) {
         for (Solid* s : {&fast, &plain}) {
            int k = step / 20;
            if (step % 20 == 0) // set from outside, as a beam's turret is
               s->dir = headings[k];
            s->dir_vel = (k % 3 == 1) ? 0. : 0.4 * (k % 2 ? -1. : 1.);
            s->thrust = (k % 4 == 3) ? 0. : 300.;
            s->speed_max = 400.;
         }
         plain.dir_cs = std::nan(""); // never matches: taken apart afresh
         fast.update(&fast, 1. / 30.);
         plain.update(&plain, 1. / 30.);
         ASSERT_EQ(std::memcmp(&fast.pos.x, &plain.pos.x, 2 * sizeof(double)), 0) << "step " << step;
         ASSERT_EQ(std::memcmp(&fast.vel.x, &plain.vel.x, 2 * sizeof(double)), 0) << "step " << step;
         ASSERT_EQ(std::memcmp(&fast.dir, &plain.dir, sizeof(double)), 0) << "step " << step;
      }
      solid_polar(&fast);
      EXPECT_EQ(fast.pos.mod, plain.pos.mod);
      EXPECT_EQ(fast.pos.angle, plain.pos.angle);
      EXPECT_EQ(fast.vel.mod, plain.vel.mod);
      EXPECT_EQ(fast.vel.angle, plain.vel.angle);
      double c, sn;
      solid_dirCosSin(&fast, &c, &sn);
      EXPECT_EQ(c, std::cos(fast.dir));
      EXPECT_EQ(sn, std::sin(fast.dir));
   }
}
