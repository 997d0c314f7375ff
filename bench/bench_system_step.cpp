// Cost of the current system's game step and of entering a system, on the real
// start-up of dat/: Brannock, its asteroid field filled to about 600 asteroids.
//   SystemStep: one step of space_update + pilots_update (per step).
//   SystemStepPilots/N: the same with N pilots flying without AI (per step and
//               per pilot).
//   SystemStepAI/N: the whole game step with N pilots of the pack's ships,
//               half Reavers and half Bastion (enemies), flying the "patrol"
//               profile: thinking, moving, firing and hitting (per step and per
//               pilot; weapons in flight at the end).
//   SpaceInit:  space_init with its 900 pre-simulation steps (per entry and per
//               pre-simulation step).
// Needs a display for the program's window (./velk.sh bench runs it under Xvfb).
// The program's own output goes to a scratch folder under $TMPDIR, removed at
// exit, so that only the table is printed.
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

void BM_SystemStepAI(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   int n = (int)state.range(0);
   {
      Quiet quiet;
      space_init(SYSTEM);
      pilots_clean(0);
      const char* ships[] = {"Wisp", "Dart"};
      int factions[] = {faction_get("Reavers"), faction_get("Bastion")};
      PilotFlags flags;
      pilot_clearFlagsRaw(flags);
      for (int i = 0; i < n; i++) {
         vec2 pos;
         vect_pset(&pos, 4000. * randfp(), 2. * M_PI * randfp());
         pilot_create(ship_get(ships[i % 2]), nullptr, factions[i % 2], "patrol", 2. * M_PI * randfp(), &pos,
                      nullptr, flags, 0, -1);
      }
   }
   const double dt = 1. / 30.;
   {
      Quiet quiet; // script warnings of a long fight stay out of the table
      for (auto _ : state) {
         space_update(dt);
         weapons_updateLayer(dt, 0);
         weapons_updateLayer(dt, 1);
         weapons_purge();
         pilots_update(dt);
      }
   }
   state.counters["pilots"] = n;
   state.counters["weapons"] = array_size(wbackLayer) + array_size(wfrontLayer);
   state.counters["per_pilot"] =
       benchmark::Counter((double)n * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   Quiet quiet;
   pilots_clean(0);
   weapon_clear();
}
BENCHMARK(BM_SystemStepAI)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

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
