// Cost of weapons in flight on the real start-up of dat/ in Brannock: 100, 1000
// and 5000 weapons (a third each bolts, missiles and beams) against 200 and
// 1000 pilots, with the system's asteroid field filled to about 600 asteroids
// or emptied. Per step: the time of both layer updates (per weapon as a
// counter), the collision tests by kind and the radar-buffer reallocations.
// Needs a display for the program's window (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "array.hpp"
#include "faction.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "weapon.hpp"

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
   static BenchProgram p("bench_weapons", fillField);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};


const Outfit* firstOf(int (*is)(const Outfit*), bool needAmmo) {
   const Outfit* all = outfit_getAll();
   for (int i = 0; i < array_size(all); i++)
      if (is(&all[i]) && (!needAmmo || all[i].u.lau.ammo != nullptr))
         return &all[i];
   return nullptr;
}

// Fills the system with pilots and weapons; args: weapons, pilots, asteroids (0/1).
void BM_Weapons(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   const int nweap = (int)state.range(0), npil = (int)state.range(1);
   {
      Quiet quiet;
      StarSystem* sys = system_get(SYSTEM);
      sys->asteroid_fields[0].count = state.range(2) ? ASTEROIDS : 0;
      space_init(SYSTEM);
   }
   weapon_clear();
   const Ship* ship = &ship_getAll()[0];
   const int fac[2] = {faction_exists("Meridian"), faction_exists("Reavers")}; // enemies
   std::vector<unsigned int> ids;
   PilotFlags f;
   pilot_clearFlagsRaw(f);
   f[PILOT_NOOUTFITS] = 1;
   for (int i = 0; i < npil; i++) {
      vec2 pos;
      vect_cset(&pos, randfp() * 8000. - 4000., randfp() * 8000. - 4000.);
      ids.push_back(pilot_create(ship, "Target", fac[i % 2], nullptr, 0., &pos, nullptr, f, 0, -1));
   }
   const Outfit* bolt = firstOf(outfit_isBolt, false);
   const Outfit* lau = firstOf(outfit_isLauncher, true);
   const Outfit* beam = firstOf(outfit_isBeam, false);
   std::vector<PilotOutfitSlot> mounts((size_t)nweap);
   uint64_t realloc0 = weapon_vboRealloc;
   for (int i = 0; i < nweap; i++) {
      Pilot* sh = pilot_get(ids[(size_t)i % ids.size()]);
      sh->energy = 1e12;
      sh->target = ids[(size_t)(i + 1) % ids.size()];
      double dir = randfp() * 2. * M_PI;
      int kind = i % 3;
      if (kind == 0 && bolt != nullptr)
         weapon_add(bolt, 250., dir, &sh->solid.pos, &sh->solid.vel, sh, sh->target, 0.);
      else if (kind == 1 && lau != nullptr)
         weapon_add(lau, 250., dir, &sh->solid.pos, &sh->solid.vel, sh, sh->target, 0.);
      else if (beam != nullptr) {
         mounts[(size_t)i].outfit = beam;
         mounts[(size_t)i].heat_T = 250.;
         beam_start(beam, sh, &mounts[(size_t)i], dir, &sh->solid.pos, &sh->solid.vel);
      }
   }
   uint64_t reallocs = weapon_vboRealloc - realloc0;
   const double dt = 1. / 30.;
   uint64_t tp0 = weapon_testsPilot, ta0 = weapon_testsAsteroid, rs0 = weapon_vboRealloc;
   for (auto _ : state) {
      for (int l = 0; l < 2; l++) {
         Weapon** layer = (l == 0) ? wbackLayer : wfrontLayer;
         for (int i = 0; i < array_size(layer); i++) {
            layer[i]->status = 0; // keep every weapon flying: the cost stays that of n weapons
            layer[i]->timer = layer[i]->life;
         }
      }
      weapons_updateLayer(dt, 0);
      weapons_updateLayer(dt, 1);
   }
   double steps = (double)state.iterations();
   state.counters["per_weapon"] = benchmark::Counter((double)nweap * steps,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   state.counters["pilot_tests/step"] = (double)(weapon_testsPilot - tp0) / steps;
   state.counters["asteroid_tests/step"] = (double)(weapon_testsAsteroid - ta0) / steps;
   state.counters["radar_reallocs/add"] = (double)reallocs / std::max(1, nweap);
   state.counters["radar_reallocs/step"] = (double)(weapon_vboRealloc - rs0) / steps;
   weapon_clear();
   for (unsigned int id : ids)
      pilot_delete(pilot_get(id));
   pilots_update(0.);
}
BENCHMARK(BM_Weapons)
   ->ArgsProduct({{100, 1000, 5000}, {200, 1000}, {0, 1}})
   ->ArgNames({"weapons", "pilots", "asteroids"})
   ->Unit(benchmark::kMicrosecond);

}  // namespace
