// Cost of the spaceport bar while landed, on the real program on dat/: a New
// Game, then landed at Lumen Hollow with the bar tab open and its "News" cell
// selected (the ticker shown), as a player sees it.
//   BarAdd: 2,000 characters added one by one, as an event's npcAdd does
//   (the list rebuilt after each), timed in blocks of 250 (block_1_ms ...
//   block_8_ms): the blocks must cost about the same, not more and more.
//   NewsAdd/N: 10,000 news.add calls from a script with N characters in the
//   bar, timed in blocks of 1,000 (block_1_ms ... block_10_ms) and per add.
// Times are the main thread's CPU time (the machine may be shared); total_ms
// is also given as wall time (wall_ms).
// Every benchmark runs once: the store grows as it runs. Needs a display
// (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <SDL2/SDL.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue.hpp"
#include "land.hpp"
#include "menu.hpp"
#include "npc.hpp"
#include "opengl.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

constexpr const char* HOME = "Lumen Hollow"; // a bar planet of the start
constexpr unsigned int PARENT = 4000000000u; // no event of the game

// A new game, landed at HOME with the bar tab shown.
bool landAtBar(void) {
   if (!bench_landedAt(HOME) || land_windowsMap[LAND_WINDOW_BAR] < 0)
      return false;
   window_tabWinSetActive(land_wid, "tabLand", land_windowsMap[LAND_WINDOW_BAR]);
   return true;
}

BenchProgram& program() {
   static BenchProgram p("bench_bar", landAtBar);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};

// Adds n characters as an event's npcAdd does: portraits of the pack, names and
// priorities varied (about half draw the mark), each followed by the rebuild.
void addCharacters(int n) {
   static const char* const portraits[] = {"dock_officer.webp", "drift_salvager.webp", "freight_broker.webp",
                                           "lantern_keeper.webp"};
   static int made = 0;
   for (int i = 0; i < n; i++, made++) {
      char name[32];
      std::snprintf(name, sizeof(name), "Patron %d", rng_int(0, 999));
      npc_add_event(PARENT, "approach", name, rng_int(40, 60), npc_texture(portraits[made % 4]),
                    "A regular of the place.", nullptr);
      bar_genListIfLoaded();
   }
}

void BM_BarAdd(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not land at the bar (no display?)");
      return;
   }
   rng_seed(11);
   std::vector<double> blocks;
   for (auto _ : state) {
      Quiet quiet;
      npc_rm_parentEvent(PARENT);
      auto t0 = std::chrono::steady_clock::now();
      const double c0 = bench_cpuMs();
      for (int b = 0; b < 8; b++) {
         const double cb = bench_cpuMs();
         addCharacters(250);
         blocks.push_back(bench_cpuMs() - cb);
      }
      state.counters["total_ms"] = bench_cpuMs() - c0;
      state.counters["wall_ms"] = bench_msSince(t0);
      npc_rm_parentEvent(PARENT);
   }
   for (size_t b = 0; b < blocks.size() && b < 8; b++)
      state.counters["block_" + std::to_string(b + 1) + "_ms"] = blocks[b];
}
BENCHMARK(BM_BarAdd)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NewsAdd(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not land at the bar (no display?)");
      return;
   }
   const int chars = static_cast<int>(state.range(0));
   rng_seed(13);
   // A block of a thousand articles of the usual size, each one the newest.
   const std::string block =
      "for i = 1, 1000 do news.add('Generic', 'Bulletin ' .. i, 'The harbour master reports that the "
      "convoy bound for the outer belt was delayed by a drifting wreck; pilots are asked to keep "
      "their distance from the old station and to report any beacon they see.') end";
   std::vector<double> blocks;
   bool ok = true;
   for (auto _ : state) {
      Quiet quiet;
      npc_rm_parentEvent(PARENT);
      addCharacters(chars);
      auto t0 = std::chrono::steady_clock::now();
      const double c0 = bench_cpuMs();
      for (int b = 0; b < 10; b++) {
         const double cb = bench_cpuMs();
         ok = bench_lua(block) && ok;
         blocks.push_back(bench_cpuMs() - cb);
      }
      const double total = bench_cpuMs() - c0;
      state.counters["total_ms"] = total;
      state.counters["wall_ms"] = bench_msSince(t0);
      state.counters["per_add_ms"] = total / 10000.;
      npc_rm_parentEvent(PARENT);
   }
   if (!ok)
      state.SkipWithError("news.add failed");
   for (size_t b = 0; b < blocks.size() && b < 10; b++)
      state.counters["block_" + std::to_string(b + 1) + "_ms"] = blocks[b];
}
BENCHMARK(BM_NewsAdd)->Arg(0)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
