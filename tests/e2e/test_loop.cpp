// The real program in this process, from start-up through the loading screen and
// the frame loop to shutdown, on the default data pack and a stepped clock. The
// tests share one start-up and run in order; the quit test comes last.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.hpp"
#include "load.hpp"
#include "opengl.hpp"
#include "velk.hpp"
#include "vtime.hpp"

namespace {

struct LoadFrame {
   double done;
   std::string shown;
   int bright;  // brightest channel inside the picture's square
};
std::vector<LoadFrame> load_frames;

// Sees each loading-screen frame before it is shown: keeps its progress and text,
// and how bright the centre of the picture is.
void observeLoadFrame(double done, const char* shown) {
   int n = 64;
   int x = gl_screen.real_w / 2 - n / 2;
   int y = gl_screen.real_h / 2 - n / 2;
   std::vector<uint8_t> px = harness_readPixels(x, y, n, n);
   int bright = 0;
   for (size_t i = 0; i < px.size(); i += 4)
      bright = std::max({bright, (int)px[i], (int)px[i + 1], (int)px[i + 2]});
   load_frames.push_back({done, shown ? shown : "", bright});
}

// Installed before start-up, so the very first loading frame is observed.
::testing::Environment* const harness_env = [] {
   loadscreen_hook = observeLoadFrame;
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());
}();

}  // namespace

TEST(Loop, LoadingScreenShowsPictureAndEveryStep) {
   loadscreen_hook = nullptr;
   ASSERT_GE(load_frames.size(), 2u);
   EXPECT_EQ(load_frames.front().shown, "Initializing subsystems...");
   EXPECT_EQ(load_frames.front().done, 0.);
   EXPECT_EQ(load_frames.back().shown, "Loading Completed!");
   EXPECT_EQ(load_frames.back().done, 1.);
   // Progress only rises, and the loaders' own texts come once each, in their
   // order (a step added among them changes neither).
   for (size_t i = 1; i < load_frames.size(); i++)
      EXPECT_GE(load_frames[i].done, load_frames[i - 1].done) << load_frames[i].shown;
   const char* in_order[] = {"Loading Commodities…",  "Loading Special Effects…", "Loading Damage Types…",
                             "Loading Outfits…",      "Loading Ships…",           "Loading Factions…",
                             "Loading Events…",       "Loading Missions…",        "Loading AI…",
                             "Loading Techs…",        "Loading the Universe…",    "Loading the UniDiffs…",
                             "Populating Maps…",      "Initializing Details…"};
   size_t at = 0;
   for (const char* text : in_order) {
      size_t found = load_frames.size();
      int times = 0;
      for (size_t i = 0; i < load_frames.size(); i++)
         if (load_frames[i].shown == text) {
            times++;
            found = std::min(found, i);
         }
      EXPECT_EQ(times, 1) << text;
      EXPECT_GT(found, at) << text << " is out of order";
      at = std::min(found, load_frames.size() - 1);
   }
   for (const LoadFrame& f : load_frames)
      EXPECT_GT(f.bright, 24) << "the loading picture is missing in frame \"" << f.shown << "\"";
}

TEST(Loop, ReachesMainMenuAndLogs) {
   EXPECT_NE(harness_stdout().find("Reached main menu"), std::string::npos);
   // The log file of the write directory has it too.
   EXPECT_NE(harness_readWriteFile("logs/stdout.txt").find("Reached main menu"), std::string::npos);
}

TEST(Loop, LuaRunsInReadWriteEnvironment) {
   std::string out;
   EXPECT_TRUE(harness_lua("return 6 * 7", &out));
   EXPECT_EQ(out, "42");
   EXPECT_TRUE(harness_lua("return __RW", &out));
   EXPECT_EQ(out, "true");
   EXPECT_FALSE(harness_lua("error('boom')", &out));
   EXPECT_NE(out.find("boom"), std::string::npos);
}

TEST(Loop, CalendarFollowsSteppedFrames) {
   ASSERT_TRUE(vtime_enable);
   vtime_t start = velk_time;
   // 30 frames of 1/30 s on a millisecond clock: 33, 33 and 34 ms in turn, one second.
   for (int i = 0; i < 30; i++)
      harness_frame(i % 3 == 2 ? 34 : 33);
   EXPECT_EQ(velk_time - start, 750000);
   EXPECT_FALSE(quit);
}

TEST(Loop, PushedQuitEndsLoopAndShutsDown) {
   harness_pushQuit();
   harness_frame(16);
   ASSERT_TRUE(quit);
   EXPECT_EQ(harness_shutdown(), 0);
}
