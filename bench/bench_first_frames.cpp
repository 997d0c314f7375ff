// The first seconds of flight: a New Game on dat/ through the main menu's own
// steps (name prompt answered), then 600 frames of the real frame loop, drawn
// and swapped, each frame's main-thread CPU time and wall time kept. A frame
// that costs far more than the hundredth is work the program does on first use
// (programs and states the driver meets for the first time, buffers growing):
// loading is where that belongs.
//   FirstFrames: main-thread CPU (ms) of the New Game itself (its name prompt
//   included: first-use work moved out of flight goes there), then per frame
//   over frames 1-60, 61-600 and the first frame, the worst frame, the total of
//   the 600, and how many frames cost more than twice the steady median.
// BENCH_FRAMES_OUT=FILE writes the frames one by one; BENCH_PERF_CTL=FIFO
// turns a waiting perf record on for frames 1-60 (perf's --control fifo:FIFO -D -1),
// or for frames A to B with BENCH_PERF_FRAMES=A-B.
// One process is one player's first flight: the driver's caches live in the
// scratch home, so they start cold. Run the program several times for medians.
// Needs a display (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "dialogue.hpp"
#include "menu.hpp"
#include "opengl.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "toolkit.hpp"
#include "velk.hpp"

namespace {

constexpr int FRAMES = 600;

BenchProgram& program() {
   static BenchProgram p("bench_first_frames", nullptr);
   return p;
}

double threadSeconds() {
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

// BENCH_PERF_CTL names the control fifo of a `perf record --control fifo:CTL -D -1`:
// the profile then holds frames 1-60 only.
void perfControl(const char* cmd) {
   const char* ctl = std::getenv("BENCH_PERF_CTL");
   if (ctl == nullptr)
      return;
   if (FILE* f = std::fopen(ctl, "w")) {
      std::fprintf(f, "%s\n", cmd);
      std::fclose(f);
   }
}

double median(std::vector<double> v) {
   if (v.empty())
      return 0.;
   std::sort(v.begin(), v.end());
   return v[v.size() / 2];
}

void BM_FirstFrames(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   std::vector<double> cpu, wall;
   double newGame = 0.;
   // BENCH_PERF_FRAMES=A-B narrows the profiled frames (counted from 1).
   int perfFirst = 0, perfEnd = 60;
   if (const char* r = std::getenv("BENCH_PERF_FRAMES")) {
      int a = 0, b = 0;
      if (std::sscanf(r, "%d-%d", &a, &b) == 2 && a >= 1 && b >= a) {
         perfFirst = a - 1;
         perfEnd = b;
      }
   }
   for (auto _ : state) {
      BenchQuiet quiet(program());
      // The main menu's "New Game", then the frames of flight.
      toolkit_destroyAll();
      menu_open = 0;
      pause_game();
      dialogue_frameHook = bench_answerPrompts;
      double n0 = threadSeconds();
      player_new();
      newGame = (threadSeconds() - n0) * 1e3;
      dialogue_frameHook = nullptr;
      cpu.clear();
      wall.clear();
      for (int i = 0; i < FRAMES && !quit; i++) {
         if (i == perfFirst || i == perfEnd)
            perfControl(i == perfFirst ? "enable" : "disable");
         auto t0 = std::chrono::steady_clock::now();
         double c0 = threadSeconds();
         velk_frame();
         cpu.push_back((threadSeconds() - c0) * 1e3);
         wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
   }
   if (cpu.size() < (size_t)FRAMES || player.p == nullptr) {
      state.SkipWithError("the new game did not reach 600 frames of flight");
      return;
   }
   std::vector<double> first(cpu.begin(), cpu.begin() + 60), rest(cpu.begin() + 60, cpu.end());
   double steady = median(rest);
   state.counters["cpu_new_game_ms"] = newGame;
   state.counters["cpu_first_ms"] = cpu[0];
   state.counters["cpu_med_1_60_ms"] = median(first);
   state.counters["cpu_med_61_600_ms"] = steady;
   state.counters["cpu_max_ms"] = *std::max_element(cpu.begin(), cpu.end());
   state.counters["cpu_sum_1_60_ms"] = std::accumulate(first.begin(), first.end(), 0.);
   state.counters["cpu_sum_ms"] = std::accumulate(cpu.begin(), cpu.end(), 0.);
   state.counters["slow_frames"] =
      (double)std::count_if(cpu.begin(), cpu.end(), [&](double c) { return c > 2. * steady; });
   state.counters["wall_med_1_60_ms"] = median(std::vector<double>(wall.begin(), wall.begin() + 60));
   state.counters["wall_med_61_600_ms"] = median(std::vector<double>(wall.begin() + 60, wall.end()));
   // BENCH_FRAMES_OUT names a file for the frames one by one (frame, CPU ms, wall ms).
   if (const char* out = std::getenv("BENCH_FRAMES_OUT")) {
      if (FILE* f = std::fopen(out, "w")) {
         for (size_t i = 0; i < cpu.size(); i++)
            std::fprintf(f, "%zu\t%.3f\t%.3f\n", i + 1, cpu[i], wall[i]);
         std::fclose(f);
      }
   }
}
BENCHMARK(BM_FirstFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
