// Cost of a large hold, on the real program on dat/: a New Game in space with
// the default interface, and a mission of the bench's own that adds its cargo.
//   MissionCargoAdd/N: N calls of misn.cargoAdd from the mission's script, one
//   entry each, timed in ten blocks (block_1_ms ... block_10_ms): the blocks
//   must cost about the same, not more and more as the hold grows. per_add_us
//   is the mean of one add. The mission is cleaned up (its cargo removed)
//   outside the timing.
// Times are the main thread's CPU time (the machine may be shared); total_ms is
// also given as wall time (wall_ms). Needs a display (./velk.sh bench runs it
// under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "array.hpp"
#include "dialogue.hpp"
#include "menu.hpp"
#include "mission.hpp"
#include "pause.hpp"
#include "player.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

constexpr const char* MISSION = "Bench Cargo";

// The bench's mission: accepted at once; add(n) adds n mission cargos of the
// pack's "Raw Ore", one tonne each.
constexpr const char* SCRIPT = "function create() misn.accept() end\n"
                               "function add(n)\n"
                               "   local c = commodity.get('Raw Ore')\n"
                               "   for i = 1, n do misn.cargoAdd(c, 1) end\n"
                               "end\n";

// A new game in space, with the bench's mission among the definitions (added
// before any instance points into the list).
bool inSpace(void) {
   MissionDef& d = array_grow(&mission_stack);
   d.name = MISSION;
   d.lua = SCRIPT;
   d.loc = MIS_AVAIL_NONE;
   d.priority = 50;
   d.sourcefile = "missions/bench_cargo.lua";
   if (!bench_newGame())
      return false;
   for (int i = 0; i < 3; i++)
      update_routine(1. / 30.);
   return true;
}

BenchProgram& program() {
   static BenchProgram p("bench_cargo", inSpace);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};

Mission* slotOf(unsigned int id) {
   for (Mission* m : player_missions)
      if (m->data != nullptr && m->id == id)
         return m;
   return nullptr;
}

// Runs add(n) in the mission; false when the script failed.
bool add(Mission* m, int n) {
   misn_setEnv(m);
   vlua_getenv(m->env, "add");
   lua_pushnumber(velkL, n);
   return misn_runFunc(m, "add", 1) >= 0;
}

void BM_MissionCargoAdd(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start a game (no display?)");
      return;
   }
   const int n = static_cast<int>(state.range(0));
   std::vector<double> blocks;
   bool ok = true;
   for (auto _ : state) {
      Quiet quiet;
      unsigned int id = 0;
      Mission* m = (mission_start(MISSION, &id) >= 0) ? slotOf(id) : nullptr;
      if (m == nullptr) {
         ok = false;
         break;
      }
      auto t0 = std::chrono::steady_clock::now();
      const double c0 = bench_cpuMs();
      for (int b = 0; b < 10; b++) {
         const double cb = bench_cpuMs();
         ok = add(m, n / 10) && ok;
         blocks.push_back(bench_cpuMs() - cb);
      }
      const double total = bench_cpuMs() - c0;
      state.counters["total_ms"] = total;
      state.counters["wall_ms"] = bench_msSince(t0);
      state.counters["per_add_us"] = 1e3 * total / n;
      ok = ok && array_size(m->cargo) == n;
      mission_cleanup(m);
   }
   if (!ok)
      state.SkipWithError("the mission could not add its cargo");
   for (size_t b = 0; b < blocks.size() && b < 10; b++)
      state.counters["block_" + std::to_string(b + 1) + "_ms"] = blocks[b];
}
BENCHMARK(BM_MissionCargoAdd)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
