// Cost of the current system's game step and of entering a system, on the real
// start-up of dat/: Brannock, its asteroid field filled to about 600 asteroids
// and its traffic spawned by the factions' own spawn scripts.
//   SystemStep: one step of space_update + pilots_update (per step).
//   SystemStepPilots/N: the same with N pilots flying without AI (per step and
//               per pilot).
//   SystemStepFighting/N: N pilots of two enemy factions under the "patrol"
//               profile, armed as the pack equips them, fighting (per step and
//               per pilot; "lua_share" is the part spent in their AI scripts).
//   SpaceInit:  space_init with its 900 pre-simulation steps (per entry and per
//               pre-simulation step).
// Needs a display for the program's window (./velk.sh bench runs it under Xvfb).
// The program's own output goes to a scratch folder under $TMPDIR, removed at
// exit, so that only the table is printed.
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
#include "weapon.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* SYSTEM = "Brannock";
constexpr int ASTEROIDS = 600;
constexpr const char* PILOT_SHIP = "Wisp";
constexpr const char* PILOT_FACTION = "Meridian";

// The field of the benchmark's system holds about ASTEROIDS asteroids.
bool fillField() {
   StarSystem* sys = system_get(SYSTEM);
   if (sys == nullptr || array_size(sys->asteroid_fields) == 0)
      return false;
   sys->asteroid_fields[0].count = ASTEROIDS;
   return true;
}

BenchProgram& program() {
   static BenchProgram p("bench_system_step", fillField);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};

void BM_SystemStep(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   if (cur_system == nullptr || cur_system->name != SYSTEM) {
      Quiet quiet;
      space_init(SYSTEM);
   }
   const double dt = 1. / 30.;
   for (auto _ : state) {
      space_update(dt);
      pilots_update(dt);
      weapons_updateLayer(dt, 0);
      weapons_updateLayer(dt, 1);
      weapons_purge();
   }
   state.counters["asteroids"] = cur_system->asteroid_fields[0].count;
   state.counters["pilots"] = array_size(pilot_stack);
}
BENCHMARK(BM_SystemStep)->Unit(benchmark::kMicrosecond);

// The step with state.range(0) pilots of a pack ship flying about without AI
// (no think slot), thrusting and turning so every part of their frame runs.
void BM_SystemStepPilots(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   if (cur_system == nullptr || cur_system->name != SYSTEM) {
      Quiet quiet;
      space_init(SYSTEM);
   }
   const Ship* ship = ship_get(PILOT_SHIP);
   if (ship == nullptr) {
      state.SkipWithError("no such ship class in dat/");
      return;
   }
   int faction = faction_get(PILOT_FACTION);
   int n = (int)state.range(0);
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   for (int i = 0; i < n; i++) {
      vec2 pos, vel;
      vect_pset(&pos, 3000. * randfp(), 2. * M_PI * randfp());
      vect_pset(&vel, 100. * randfp(), 2. * M_PI * randfp());
      Pilot* p = pilot_get(pilot_create(ship, nullptr, faction, nullptr, 2. * M_PI * randfp(), &pos, &vel, flags, 0, -1));
      p->ai = nullptr;
      p->think = nullptr;
      p->solid.thrust = p->thrust;
      p->solid.dir_vel = p->turn * (randfp() - 0.5);
   }
   const double dt = 1. / 30.;
   for (auto _ : state) {
      space_update(dt);
      pilots_update(dt);
   }
   state.counters["pilots"] = n;
   state.counters["per_pilot"] =
       benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   pilots_clean(0);
}
BENCHMARK(BM_SystemStepPilots)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// state.range(0) AI pilots, half Reavers and half Bastion, in one crowd.
void BM_SystemStepFighting(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   if (cur_system == nullptr || cur_system->name != SYSTEM) {
      Quiet quiet;
      space_init(SYSTEM);
   }
   const Ship* ship = ship_get("Dart");
   if (ship == nullptr) {
      state.SkipWithError("no such ship class in dat/");
      return;
   }
   int sides[2] = {faction_get("Reavers"), faction_get("Bastion")};
   int n = (int)state.range(0);
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   {
      Quiet quiet;
      for (int i = 0; i < n; i++) {
         vec2 pos;
         vect_pset(&pos, 2500. * randfp(), 2. * M_PI * randfp());
         pilot_create(ship, nullptr, sides[i % 2], "patrol", 2. * M_PI * randfp(), &pos, nullptr, flags, 0, -1);
      }
   }
   const double dt = 1. / 30.;
   ai_timing = 1;
   ai_luaTime = 0.;
   double total = 0.;
   for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      space_update(dt);
      pilots_update(dt);
      weapons_updateLayer(dt, 0);
      weapons_updateLayer(dt, 1);
      weapons_purge();
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   }
   ai_timing = 0;
   state.counters["pilots"] = n;
   state.counters["per_pilot"] =
       benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   state.counters["lua_share"] = (total > 0.) ? ai_luaTime / total : 0.;
   {
      Quiet quiet;
      pilots_clean(0);
   }
}
BENCHMARK(BM_SystemStepFighting)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SpaceInit(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   {
      Quiet quiet;
      for (auto _ : state)
         space_init(SYSTEM);
   }
   state.counters["per_presim_step"] =
       benchmark::Counter(900. * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   state.counters["asteroids"] = cur_system->asteroid_fields[0].count;
}
BENCHMARK(BM_SpaceInit)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
