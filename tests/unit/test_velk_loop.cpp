// The frame loop's time keeping: frame timing on a stepped clock, the frame-rate
// limiter, and update_all cutting game time into fixed steps.
#include <gtest/gtest.h>

#include <vector>

#include "conf.hpp"
#include "velk.hpp"

namespace {

uint32_t clock_now = 0;
std::vector<uint32_t> sleeps;
std::vector<double> steps;

uint32_t fakeTicks(void) {
   return clock_now;
}
void fakeDelay(uint32_t ms) {
   sleeps.push_back(ms);
}
void countStep(double dt) {
   steps.push_back(dt);
}

class VelkLoop : public ::testing::Test {
 protected:
   void SetUp() override {
      velk_ticks = fakeTicks;
      velk_delay = fakeDelay;
      update_step = countStep;
      sleeps.clear();
      steps.clear();
      dt_mod = 1.;
      fps_dt = 1.;
      fps_skipped = 0;
      conf.vsync = 0;
      conf.maxfps = 0;
   }
   void TearDown() override { update_step = update_routine; }
   // Sets up one frame of the given length as frame timing measures it.
   static void frame(uint32_t ms) {
      time_ms = clock_now;
      clock_now += ms;
      velk_frameTiming();
   }
};

TEST_F(VelkLoop, UpdateAllCutsGameTimeIntoSteps) {
   struct Case {
      double game_dt;
      int steps;
      double step;
   };
   const Case cases[] = {
      {0.1, 3, 1. / 30.},
      {1. / 30., 1, 1. / 30.},
      {0.034, 2, 0.017},
      {0.01, 1, 0.01},
      {0.25, 8, 0.25 / 8.},
   };
   for (const Case& c : cases) {
      steps.clear();
      fps_skipped = 0;
      real_dt = c.game_dt;
      game_dt = c.game_dt;
      EXPECT_EQ(update_all(), 0) << c.game_dt;
      ASSERT_EQ((int)steps.size(), c.steps) << c.game_dt;
      double sum = 0.;
      for (double s : steps) {
         EXPECT_NEAR(s, c.step, 1e-12) << c.game_dt;
         sum += s;
      }
      EXPECT_NEAR(sum, c.game_dt, 1e-12);
   }
}

TEST_F(VelkLoop, LongFrameIsSkippedOnceThenSimulated) {
   frame(10);
   EXPECT_EQ(update_all(), 0);
   steps.clear();

   frame(300);  // after a fast frame: skipped
   EXPECT_EQ(update_all(), 1);
   EXPECT_TRUE(steps.empty());
   EXPECT_EQ(fps_skipped, 1);

   frame(300);  // a second long frame in a row: simulated in ⌈30 × 0.3⌉ steps
   EXPECT_EQ(update_all(), 0);
   EXPECT_EQ(steps.size(), 9u);
   EXPECT_EQ(fps_skipped, 0);
}

TEST_F(VelkLoop, StepsStopOnceTimeCompressionEnds) {
   // A step that lowers dt_mod ends the frame's steps once they cover dt_mod × real_dt.
   update_step = [](double dt) {
      steps.push_back(dt);
      dt_mod = 1.;
   };
   dt_mod = 4.;
   real_dt = 0.09;
   game_dt = 0.36;
   update_all();
   // 11 steps of 0.0327 s planned; after 3 they are past 0.09 s.
   EXPECT_EQ(steps.size(), 3u);
}

TEST_F(VelkLoop, FrameTimingMeasuresAcrossTickWrap) {
   dt_mod = 2.;
   clock_now = 0xFFFFFFF0u;
   frame(0x20);  // the counter wraps during the frame
   EXPECT_DOUBLE_EQ(real_dt, 0.032);
   EXPECT_DOUBLE_EQ(game_dt, 0.064);
   EXPECT_EQ(time_ms, 0x10u);
}

TEST_F(VelkLoop, FrameLimiterSleepsOutTheFrame) {
   struct Case {
      int vsync, maxfps;
      uint32_t frame_ms;
      std::vector<uint32_t> sleeps;
      double fps_dt_gain;
   };
   const Case cases[] = {
      {0, 60, 10, {6}, 1. / 60. - 0.010},
      {0, 60, 20, {}, 0.},   // already slower than the limit
      {0, 0, 10, {}, 0.},    // no limit
      {1, 60, 10, {}, 0.},   // vsync paces the frames instead
      {0, 30, 1, {32}, 1. / 30. - 0.001},
   };
   for (const Case& c : cases) {
      conf.vsync = c.vsync;
      conf.maxfps = c.maxfps;
      sleeps.clear();
      fps_dt = 1.;
      frame(c.frame_ms);
      EXPECT_EQ(sleeps, c.sleeps) << c.maxfps << " " << c.frame_ms;
      EXPECT_NEAR(fps_dt - 1., c.fps_dt_gain, 1e-9);
      // The measured times stay as measured; the next frame includes the sleep.
      EXPECT_DOUBLE_EQ(real_dt, c.frame_ms / 1000.);
   }
}

}  // namespace
