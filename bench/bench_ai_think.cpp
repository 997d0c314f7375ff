// Cost of the AI's think pass on the real start-up of dat/: 200 and 1000 pilots
// of the pack's ship classes, half Reavers and half Bastion (enemies), all
// flying the pack's "patrol" profile in Brannock.
//   per_pilot:      think pass time per pilot per step
//   lua_calls:      Lua calls per pilot per step
//   lua_share:      the part of the think time spent inside Lua
// Needs a display for the program's window (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai.hpp"
#include "array.hpp"
#include "faction.hpp"
#include "pilot.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* SYSTEM = "Brannock";
constexpr int ASTEROIDS = 600;

// The field of the benchmark's system holds about ASTEROIDS asteroids.
bool fillField() {
   StarSystem* sys = system_get(SYSTEM);
   if (sys == nullptr || array_size(sys->asteroid_fields) == 0)
      return false;
   sys->asteroid_fields[0].count = ASTEROIDS;
   return true;
}

BenchProgram& program() {
   static BenchProgram p("bench_ai_think", fillField);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};

// Enters the system afresh with n patrol pilots spread over 8000 units.
void populate(int n) {
   Quiet quiet;
   space_init(SYSTEM);
   pilots_clean();
   const char* ships[] = {"Wisp", "Dart"};
   int factions[] = {faction_get("Reavers"), faction_get("Bastion")};
   for (int i = 0; i < n; i++) {
      PilotFlags f;
      pilot_clearFlagsRaw(f);
      vec2 pos;
      vect_cset(&pos, (randfp() - 0.5) * 8000., (randfp() - 0.5) * 8000.);
      pilot_create(ship_get(ships[i % 2]), nullptr, factions[i % 2], "patrol", 0., &pos, nullptr, f, 0, -1);
   }
}

void BM_AiThink(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   int n = (int)state.range(0);
   populate(n);
   const double dt = 1. / 30.;
   unsigned long calls0 = ai_luaCalls;
   ai_luaTime = 0.;
   ai_timing = 1;
   double total = 0.;
   for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < array_size(pilot_stack); i++) {
         Pilot* p = pilot_stack[i];
         p->tcontrol -= dt;
         for (double& t : p->timer)
            if (t > 0.)
               t -= dt;
         ai_think(p, dt);
      }
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   }
   ai_timing = 0;
   double steps = (double)state.iterations();
   state.counters["pilots"] = array_size(pilot_stack);
   state.counters["per_pilot_us"] = 1e6 * total / (steps * n);
   state.counters["lua_calls"] = (double)(ai_luaCalls - calls0) / (steps * n);
   state.counters["lua_share"] = (total > 0.) ? ai_luaTime / total : 0.;
   Quiet quiet;
   pilots_clean();
}
BENCHMARK(BM_AiThink)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
