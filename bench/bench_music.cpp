// Cost of a music command as the main thread sees it: the time from posting a
// command to the music thread until the thread has taken it, for pause/resume
// pairs on a playing track and for track changes (load another track, then fade
// it in, as music.load and music.play do). Runs on OpenAL Soft's null output
// with the source tree's data pack; real time, since the main thread mostly waits.
#include <benchmark/benchmark.h>

#include <SDL_timer.h>
#include <physfs.h>

#include <chrono>
#include <cstdlib>

#include "conf.hpp"
#include "music.hpp"
#include "sound.hpp"
#include "vlua.hpp"

namespace {

void bench_soundExit(void) {
   if (sound_initialized)
      sound_exit();
}

// Sets sound and music up once; false when that failed.
bool bench_soundOpen(void) {
   static int state = 0; // 0 untried, 1 open, -1 failed
   if (state != 0)
      return state > 0;
   state = -1;
   setenv("ALSOFT_DRIVERS", "null", 0);
   if (!PHYSFS_init(nullptr) || !PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1))
      return false;
   vlua_init();
   conf.nosound = 0;
   conf.al_efx = 1;
   conf.volume = conf.sound = conf.music = 1.;
   if (sound_init() != 0 || music_disabled)
      return false;
   std::atexit(bench_soundExit);
   state = 1;
   return true;
}

void BM_MusicPauseResume(benchmark::State& state) {
   if (!bench_soundOpen()) {
      state.SkipWithError("no sound");
      return;
   }
   music_load("combat");
   music_postCommand(MUSIC_CMD_PLAY);
   for (auto _ : state) {
      music_postCommand(MUSIC_CMD_PAUSE);
      music_postCommand(MUSIC_CMD_PLAY);
   }
   state.SetItemsProcessed(state.iterations());
   music_postCommand(MUSIC_CMD_STOP);
}
BENCHMARK(BM_MusicPauseResume)->Iterations(400)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MusicTrackChange(benchmark::State& state) {
   if (!bench_soundOpen()) {
      state.SkipWithError("no sound");
      return;
   }
   const char* const tracks[] = {"combat", "ambient_deep"};
   int i = 0;
   for (auto _ : state) {
      music_load(tracks[i++ & 1]);
      music_postCommand(MUSIC_CMD_FADEIN);
   }
   state.SetItemsProcessed(state.iterations());
   music_postCommand(MUSIC_CMD_STOP);
}
BENCHMARK(BM_MusicTrackChange)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Track changes a frame apart (16 ms, not timed), as a script changes tracks in
// a game: what the frame that changes the track pays.
void BM_MusicTrackChangePerFrame(benchmark::State& state) {
   if (!bench_soundOpen()) {
      state.SkipWithError("no sound");
      return;
   }
   const char* const tracks[] = {"combat", "ambient_deep"};
   int i = 0;
   double tl = 0, tf = 0;
   for (auto _ : state) {
      auto a = std::chrono::steady_clock::now();
      music_load(tracks[i++ & 1]);
      auto b = std::chrono::steady_clock::now();
      music_postCommand(MUSIC_CMD_FADEIN);
      auto c = std::chrono::steady_clock::now();
      tl += std::chrono::duration<double, std::micro>(b - a).count();
      tf += std::chrono::duration<double, std::micro>(c - b).count();
      state.PauseTiming();
      SDL_Delay(16);
      state.ResumeTiming();
   }
   state.SetItemsProcessed(state.iterations());
   state.counters["load_us"] = tl / state.iterations();
   state.counters["fadein_us"] = tf / state.iterations();
   music_postCommand(MUSIC_CMD_STOP);
}
BENCHMARK(BM_MusicTrackChangePerFrame)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
