// The music thread and the choice of music on OpenAL Soft's null output, with
// the fixture tracks of tests/data/sound/snd/music and a stepped fade clock.
#include <cmath>
#include <string>
#include <vector>

#include "sound_test.hpp"
#include "velk.hpp"
#include "vlua_music.hpp"

struct Music : SoundFixture {
   void SetUp() override {
      SoundFixture::SetUp();
      ASSERT_EQ(init(), 0);
      ASSERT_FALSE(music_disabled);
   }

   static int state(void) {
      SDL_LockMutex(music_state_lock);
      int s = music_state;
      SDL_UnlockMutex(music_state_lock);
      return s;
   }
   static bool waitState(int s) {
      return waitFor([s] { return state() == s; });
   }
   static int runchoose(void) {
      SDL_LockMutex(music_lock);
      int r = music_runchoose;
      SDL_UnlockMutex(music_lock);
      return r;
   }
   // The situations the fixture script was asked about, oldest first.
   static std::vector<std::string> chosen(void) {
      std::vector<std::string> out;
      vlua_getenv(music_env, "chosen");
      int n = (int)lua_objlen(velkL, -1);
      for (int i = 1; i <= n; i++) {
         lua_rawgeti(velkL, -1, i);
         out.emplace_back(lua_tostring(velkL, -1));
         lua_pop(velkL, 1);
      }
      lua_pop(velkL, 1);
      return out;
   }
   static void clearChosen(void) {
      lua_newtable(velkL);
      vlua_setenv(music_env, "chosen");
   }
   // Runs Lua in the music script's environment; "" or the error.
   static std::string lua(const std::string& code) {
      int top = lua_gettop(velkL);
      std::string err;
      if (vlua_dobufenv(music_env, code.data(), code.size(), "=test") != 0)
         err = lua_tostring(velkL, -1);
      lua_settop(velkL, top);
      return err;
   }
};

TEST_F(Music, CommandsAndStates) {
   ASSERT_EQ(music_load("long_a"), 0);
   EXPECT_EQ(state(), MUSIC_STATE_IDLE);
   struct Step {
      const char* what;
      int cmd;         // posted first (none: only the clock moves)
      uint32_t clock;  // then the fade clock moves this many ms
      int state;       // and the thread reaches this state
   } steps[] = {
      {"stop while stopped", MUSIC_CMD_STOP, 0, MUSIC_STATE_IDLE},
      {"fade out while stopped", MUSIC_CMD_FADEOUT, 0, MUSIC_STATE_IDLE},
      {"fade in", MUSIC_CMD_FADEIN, 0, MUSIC_STATE_FADEIN},
      {"fade in again", MUSIC_CMD_FADEIN, 0, MUSIC_STATE_FADEIN},
      {"fade in done after 2 s", MUSIC_CMD_NONE, 2000, MUSIC_STATE_PLAYING},
      {"pause", MUSIC_CMD_PAUSE, 0, MUSIC_STATE_PAUSED},
      {"pause while paused", MUSIC_CMD_PAUSE, 0, MUSIC_STATE_PAUSED},
      {"play resumes", MUSIC_CMD_PLAY, 0, MUSIC_STATE_PLAYING},
      {"fade out", MUSIC_CMD_FADEOUT, 500, MUSIC_STATE_FADEOUT},
      {"fade out again restarts it", MUSIC_CMD_FADEOUT, 600, MUSIC_STATE_FADEOUT},
      {"fade out done after 1 s", MUSIC_CMD_NONE, 400, MUSIC_STATE_IDLE},
      {"fade in from stopped", MUSIC_CMD_FADEIN, 1000, MUSIC_STATE_FADEIN},
      {"play during a fade in", MUSIC_CMD_PLAY, 0, MUSIC_STATE_PLAYING},
      {"stop", MUSIC_CMD_STOP, 0, MUSIC_STATE_IDLE},
   };
   for (const Step& s : steps) {
      if (s.cmd != MUSIC_CMD_NONE)
         music_postCommand(s.cmd);
      sound_testNow += s.clock;
      std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the thread sees the clock
      EXPECT_TRUE(waitState(s.state)) << s.what << ": state " << state();
   }
   // The fade-in's gain follows the clock; play ends it at full gain.
   music_al_volume(1.);
   music_postCommand(MUSIC_CMD_FADEIN);
   sound_testNow += 1000;
   EXPECT_TRUE(waitFor([] { return std::fabs(sourceGain(music_getSource()) - 0.5f) < 1e-3f; }));
   music_postCommand(MUSIC_CMD_PAUSE);
   EXPECT_EQ(state(), MUSIC_STATE_PAUSED);
   music_postCommand(MUSIC_CMD_PLAY);
   EXPECT_EQ(state(), MUSIC_STATE_PLAYING);
   EXPECT_FLOAT_EQ(sourceGain(music_getSource()), 1.f);
}

TEST_F(Music, CommandsWakeTheThread) {
   // With a stream step of 20 s, only the sender's signal can make the
   // streaming thread take a command before the test's wait ends.
   struct StepBack {
      ~StepBack() { music_stepMs = 5; }
   } step_back;
   music_stepMs = 20000;
   ASSERT_EQ(music_load("long_a"), 0);
   music_postCommand(MUSIC_CMD_PLAY);
   ASSERT_EQ(state(), MUSIC_STATE_PLAYING);
   std::atomic<int> done{0};
   std::thread sender([&done] {
      for (int i = 0; i < 3; i++) {
         music_postCommand(MUSIC_CMD_PAUSE);
         music_postCommand(MUSIC_CMD_PLAY);
         done++;
      }
   });
   EXPECT_TRUE(waitFor([&done] { return done.load() == 3; })) << done.load() << " of 3 pairs taken";
   sender.join();
   EXPECT_EQ(state(), MUSIC_STATE_PLAYING);
}

TEST_F(Music, EndOfTrackAsksForIdle) {
   clearChosen();
   // A track shorter than one buffer: the end is seen when the source stops.
   music_choose("short");
   EXPECT_EQ(chosen(), std::vector<std::string>({"short"}));
   EXPECT_TRUE(music_isPlaying());
   ASSERT_TRUE(waitFor([] { return runchoose() == 1; }));
   EXPECT_EQ(state(), MUSIC_STATE_IDLE);
   EXPECT_EQ(music_situation, "idle");
   music_frame(0.016);
   EXPECT_EQ(chosen(), std::vector<std::string>({"short", "idle", "idle"}));
   EXPECT_EQ(runchoose(), 0);
}

TEST_F(Music, ForcedStopsAskForNothing) {
   ASSERT_EQ(music_load("long_a"), 0);
   music_postCommand(MUSIC_CMD_PLAY);
   ASSERT_EQ(state(), MUSIC_STATE_PLAYING);
   // Loading another track stops this one by force.
   ASSERT_EQ(music_load("long_b"), 0);
   EXPECT_EQ(state(), MUSIC_STATE_IDLE);
   EXPECT_EQ(runchoose(), 0);
   EXPECT_EQ(music_name, "long_b");

   // music.stop(true): a fade-out, then nothing is chosen.
   music_postCommand(MUSIC_CMD_PLAY);
   ASSERT_EQ(lua("music.stop(true)"), "");
   EXPECT_EQ(state(), MUSIC_STATE_FADEOUT);
   sound_testNow += 1000;
   ASSERT_TRUE(waitState(MUSIC_STATE_IDLE));
   EXPECT_EQ(runchoose(), 0);
   EXPECT_EQ(music_temp_disabled, 1);
   // The delay does not run while music is held off.
   music_timer = 1.;
   music_frame(5.);
   EXPECT_DOUBLE_EQ(music_timer, 1.);
   // A plain fade-out asks for "idle".
   ASSERT_EQ(lua("music.load('long_a') music.play() music.stop()"), "");
   EXPECT_EQ(music_temp_disabled, 0);
   sound_testNow += 1000;
   EXPECT_TRUE(waitFor([] { return runchoose() == 1; }));
}

TEST_F(Music, ReplayGainLimiter) {
   // +6 dB with a peak of 0.8: the gain would clip, so the soft limiter applies.
   MusicGain g{(float)std::pow(10., 6. * 0.05), 1.f / 0.8f};
   float left[] = {0.2f, 0.4f, -0.4f, 0.f};
   float right[] = {1.f, -1.f, 0.25f, 0.1f};
   float* pcm[] = {left, right};
   rg_filter(pcm, 2, 4, &g);
   EXPECT_NEAR(left[0], 0.399f, 1e-3);
   EXPECT_NEAR(left[1], 0.5f + 0.5f * std::tanh(2.f * (0.4f * g.scale - 0.5f)), 1e-6);
   EXPECT_NEAR(left[1], 0.5f + 0.5f * std::tanh(0.596f), 1e-3);
   EXPECT_NEAR(left[2], -left[1], 1e-6);
   EXPECT_LT(right[0], 1.f);
   EXPECT_GT(right[1], -1.f);
   // Below the peak's limit the gain is a plain factor; a gain of 0 leaves all.
   MusicGain plain{0.5f, 2.f}, off{0.f, 1.f};
   float x[] = {0.8f, -0.6f};
   float* one[] = {x};
   rg_filter(one, 1, 2, &plain);
   EXPECT_FLOAT_EQ(x[0], 0.4f);
   EXPECT_FLOAT_EQ(x[1], -0.3f);
   rg_filter(one, 1, 2, &off);
   EXPECT_FLOAT_EQ(x[0], 0.4f);
   // A tagged track plays through the filter without trouble.
   ASSERT_EQ(music_load("loud"), 0);
   music_postCommand(MUSIC_CMD_PLAY);
   EXPECT_TRUE(waitState(MUSIC_STATE_IDLE));
}

TEST_F(Music, DelayCountsRealTime) {
   clearChosen();
   ASSERT_EQ(lua("music.delay('ambient', 10)"), "");
   dt_mod = 8.; // time compression does not shorten it: only real seconds count
   for (int i = 0; i < 9; i++)
      music_frame(1.);
   EXPECT_TRUE(chosen().empty());
   music_frame(1.);
   EXPECT_EQ(chosen(), std::vector<std::string>({"ambient", "idle"}));
   music_frame(1.);
   EXPECT_EQ(chosen().size(), 2u);
   dt_mod = 1.;

   // A situation change cancels a running delay.
   clearChosen();
   ASSERT_EQ(lua("music.delay('ambient', 10)"), "");
   music_choose("land");
   EXPECT_DOUBLE_EQ(music_timer, 0.);
   EXPECT_EQ(music_situation, "ambient");
   for (int i = 0; i < 20; i++)
      music_frame(1.);
   EXPECT_EQ(chosen(), std::vector<std::string>({"land"}));
}

TEST_F(Music, RepeatReloadsTheTrack) {
   clearChosen();
   music_choose("short");
   ASSERT_EQ(lua("music.setRepeat(true)"), "");
   ASSERT_TRUE(waitFor([] { return runchoose() == 1; }));
   music_frame(0.016);
   EXPECT_EQ(chosen(), std::vector<std::string>({"short"}));
   EXPECT_EQ(state(), MUSIC_STATE_FADEIN);
   EXPECT_EQ(music_name, "short");
   // A situation change ends the repeat.
   music_choose("a");
   EXPECT_EQ(music_temp_repeat, 0);
}

TEST_F(Music, LuaModule) {
   // Before any track: "none" and the time since the program started.
   sound_testNow = 4500;
   ASSERT_EQ(lua("name, t = music.current()"), "");
   vlua_getenv(music_env, "name");
   EXPECT_STREQ(lua_tostring(velkL, -1), "none");
   vlua_getenv(music_env, "t");
   EXPECT_DOUBLE_EQ(lua_tonumber(velkL, -1), 4.5);
   lua_pop(velkL, 2);

   ::testing::internal::CaptureStderr();
   EXPECT_EQ(lua("music.setRepeat(true)"), "");
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("Trying to set music on repeat when no music is loaded!"),
             std::string::npos);
   EXPECT_NE(lua("music.load('nope')").find("Music 'nope' invalid or failed to load."), std::string::npos);
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(lua("music.load('text')"), "");
   EXPECT_NE(::testing::internal::GetCapturedStderr().find("does not appear to be a Vorbis bitstream"),
             std::string::npos);
   EXPECT_EQ(lua("music.play()"), ""); // nothing to play: silent
   EXPECT_EQ(lua("assert(music.isPlaying())"), "");
   // A leading "/" names a data path as it is.
   EXPECT_EQ(lua("music.load('/snd/music/long_b.ogg') music.play()"), "");
   EXPECT_EQ(lua("local n = music.current() assert(n == '/snd/music/long_b.ogg', n)"), "");
   EXPECT_EQ(lua("music.pause() assert(music.isPlaying())"), "");
   EXPECT_EQ(state(), MUSIC_STATE_PAUSED);
   EXPECT_EQ(lua("music.resume()"), "");
   EXPECT_EQ(state(), MUSIC_STATE_PLAYING);
   EXPECT_NE(lua("music.delay('x')"), "");
   EXPECT_NE(lua("music.load()"), "");
}

TEST_F(Music, ChooseErrorsAreLogged) {
   lua_pushnil(velkL);
   vlua_setenv(music_env, "choose");
   ::testing::internal::CaptureStderr();
   music_choose("ambient");
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Error while choosing music:"), std::string::npos) << err;
}

TEST_F(Music, ShutdownJoinsTheThread) {
   ASSERT_EQ(music_load("long_a"), 0);
   music_postCommand(MUSIC_CMD_FADEIN);
   sound_exit();
   EXPECT_EQ(music_state, MUSIC_STATE_OFF);
   EXPECT_EQ(music_state_lock, nullptr);
   EXPECT_EQ(music_env, VLUA_NOENV);
   EXPECT_FALSE(sound_initialized);
}
