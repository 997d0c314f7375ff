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
//   Battle/pilots/weapons: the whole game step (update_routine) with AI pilots
//               of the pack's factions, ships and profiles and about five
//               weapons in flight per pilot: median and 90th percentile of 300
//               steps, the pilots stepped (the fighters carriers launch fly on
//               top of the pilots argument) and the time per pilot stepped,
//               allocations per step, memory per pilot and per weapon; pilots
//               double down the table at constant density.
// Needs a display for the program's window (./velk.sh bench runs it under Xvfb).
// The program's own output goes to a scratch folder under $TMPDIR, removed at
// exit, so that only the table is printed.
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <execinfo.h>
#include <malloc.h>
#include <time.h>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai.hpp"
#include "outfit.hpp"
#include "pilot_outfit.hpp"
#include "velk.hpp"
#include "vlua.hpp"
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
      weapons_updateLayers(dt);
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
   pilots_clean();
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
      weapons_updateLayers(dt);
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
      pilots_clean();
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

/*
 * The battle: the whole game step (update_routine) with n AI pilots of the
 * pack's factions, ships and profiles (raiders, patrols, traders) spread at a
 * constant density over the system, and about 5 n weapons in flight (a third
 * each bolts, missiles and beams), topped up between steps outside the timing.
 */

// Allocation counter: every malloc, calloc and realloc of the main thread while
// counting is on (operator new goes through malloc). The game's other threads
// (the GL driver's, the thread pool's) are not counted.
std::atomic<int> alloc_counting{0};
uint64_t alloc_count = 0;
__thread int alloc_mainThread = 0;

// Pilots of the battle, in turn: faction, ship, profile.
struct BattleKind {
   const char* faction;
   const char* ship;
   const char* ai;
};
constexpr BattleKind BATTLE_KINDS[] = {
   {"Reavers", "Dart", "raider"},  {"Reavers", "Wisp", "raider"},   {"Bastion", "Dart", "patrol"},
   {"Meridian", "Dart", "patrol"}, {"Meridian", "Wisp", "patrol"},  {"Guild", "Drover", "trader"},
   {"Driftborn", "Drover", "trader"}, {"Bastion", "Citadel", "patrol"},
};

size_t weaponsInFlight() {
   return (size_t)array_size(wbackLayer) + (size_t)array_size(wfrontLayer);
}

// Brings the weapons in flight back to want: bolts, missiles and beams in turn,
// each from a random live pilot at a random other one.
struct BattleArsenal {
   const Outfit* bolt = nullptr;
   const Outfit* launcher = nullptr;
   const Outfit* beam = nullptr;
   std::vector<PilotOutfitSlot> mounts; // the beams' mounts, never reallocated
   size_t next = 0, made = 0;

   void topUp(size_t want) {
      int n = array_size(pilot_stack);
      if (n < 2)
         return;
      // Mounts whose beam still flies stay taken.
      std::vector<char> busy(mounts.size(), 0);
      for (Weapon** layer : {wbackLayer, wfrontLayer})
         for (int i = 0; i < array_size(layer); i++)
            if (layer[i]->mount != nullptr && layer[i]->mount >= mounts.data() &&
                layer[i]->mount < mounts.data() + mounts.size())
               busy[(size_t)(layer[i]->mount - mounts.data())] = 1;
      for (size_t have = weaponsInFlight(); have < want; have++) {
         Pilot* sh = pilot_stack[rng_int(0, n - 1)];
         Pilot* t = pilot_stack[rng_int(0, n - 1)];
         if (sh == t || pilot_isFlag(sh, PILOT_DEAD) || pilot_isFlag(sh, PILOT_DELETE))
            continue;
         double dir = std::atan2(t->solid.pos.y - sh->solid.pos.y, t->solid.pos.x - sh->solid.pos.x);
         int kind = (int)(made++ % 3);
         if (kind == 0 && bolt != nullptr)
            weapon_add(bolt, 250., dir, &sh->solid.pos, &sh->solid.vel, sh, t->id, 0.);
         else if (kind == 1 && launcher != nullptr)
            weapon_add(launcher, 250., dir, &sh->solid.pos, &sh->solid.vel, sh, t->id, 0.);
         else if (beam != nullptr) {
            size_t k = 0;
            while (k < mounts.size() && busy[(next + k) % mounts.size()])
               k++;
            if (k == mounts.size())
               continue;
            size_t m = (next + k) % mounts.size();
            next = m + 1;
            busy[m] = 1;
            PilotOutfitSlot& slot = mounts[m];
            slot = PilotOutfitSlot{};
            slot.outfit = beam;
            slot.heat_T = 250.;
            unsigned int keep = sh->target;
            sh->target = t->id;
            slot.u.beamid = beam_start(beam, sh, &slot, dir, &sh->solid.pos, &sh->solid.vel);
            sh->target = keep;
         }
      }
   }
};

const Outfit* firstOutfit(int (*is)(const Outfit*), bool needAmmo) {
   const Outfit* all = outfit_getAll();
   for (int i = 0; i < array_size(all); i++)
      if (is(&all[i]) && (!needAmmo || all[i].u.lau.ammo != nullptr))
         return &all[i];
   return nullptr;
}

// CPU time of the calling thread: on a shared machine it swells less than the wall clock.
double threadSeconds() {
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

size_t heapInUse() {
   struct mallinfo2 mi = mallinfo2();
   return mi.uordblks + mi.hblkhd;
}

double luaInUse() {
   return (double)lua_gc(velkL, LUA_GCCOUNT, 0) * 1024. + lua_gc(velkL, LUA_GCCOUNTB, 0);
}

// LuaJIT's trace events, counted by a handler attached through the jit
// library (scripts cannot reach it: the library is not among their globals).
enum { JIT_COUNT_START, JIT_COUNT_READ };
void benchJit(lua_State* L, int what, double* traces = nullptr, double* aborts = nullptr) {
   static const char* START = R"(
local T, jit = ...
T.stop, T.abort = 0, 0
jit.attach(function(what) if what == "stop" or what == "abort" then T[what] = T[what] + 1 end end, "trace")
)";
   static const char* READ = R"(
local T, jit = ...
jit.attach(function() end)
return T.stop, T.abort
)";
   static int counts = LUA_NOREF;
   if (counts == LUA_NOREF) {
      lua_newtable(L);
      counts = luaL_ref(L, LUA_REGISTRYINDEX);
   }
   if (luaL_loadstring(L, what == JIT_COUNT_START ? START : READ) != 0) {
      lua_pop(L, 1);
      return;
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, counts);
   lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
   lua_getfield(L, -1, "jit");
   lua_remove(L, -2);
   if (lua_pcall(L, 2, 2, 0) != 0) {
      lua_pop(L, 1);
      return;
   }
   if (traces != nullptr)
      *traces = lua_tonumber(L, -2);
   if (aborts != nullptr)
      *aborts = lua_tonumber(L, -1);
   lua_pop(L, 2);
}

// args: pilots (the battle's ships; the fighters their carriers launch fly on
// top), weapons. Counters: median and 90th percentile of the step in ms (wall;
// cpu_median_ms, cpu_p10_ms, cpu_p90_ms, cpu_mean_ms: the main thread's CPU
// time), the pilots stepped and the fighters among them (means over the timed
// steps), per pilot stepped (µs, median of each step's time over its pilots),
// allocations per step, memory per pilot and per weapon (C++ heap and Lua),
// pilots replaced over the run.
void BM_Battle(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not start on dat/ (no display?)");
      return;
   }
   const int n = (int)state.range(0);
   const size_t nweap = (size_t)state.range(1);
   Quiet quiet;
   rng_seed(35); // before the entry, which places the field's rocks
   space_init(SYSTEM);
   pilots_clean();
   weapon_clear();
   const double radius = 8000. * std::sqrt(n / 1000.);
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   lua_gc(velkL, LUA_GCCOLLECT, 0);
   size_t heap0 = heapInUse();
   double lua0 = luaInUse();
   size_t made = 0;
   // The dead are replaced between steps, so the battle keeps its size: n
   // ships, not counting the fighters the carriers among them launch (those
   // fly on top of the n, and the step is counted per pilot it stepped).
   auto reinforce = [&]() {
      int alive = 0;
      for (int i = 0; i < array_size(pilot_stack); i++)
         alive += !pilot_isFlag(pilot_stack[i], PILOT_DEAD) && !pilot_isFlag(pilot_stack[i], PILOT_DELETE) &&
                  !pilot_isFlag(pilot_stack[i], PILOT_CARRIED);
      for (; alive < n; alive++) {
         const BattleKind& k = BATTLE_KINDS[made++ % std::size(BATTLE_KINDS)];
         vec2 pos;
         vect_pset(&pos, radius * std::sqrt(randfp()), 2. * M_PI * randfp());
         pilot_create(ship_get(k.ship), nullptr, faction_get(k.faction), k.ai, 2. * M_PI * randfp(), &pos,
                      nullptr, flags, 0, -1);
      }
   };
   reinforce();
   lua_gc(velkL, LUA_GCCOLLECT, 0);
   double heapPerPilot = (double)(heapInUse() - heap0) / n;
   double luaPerPilot = (luaInUse() - lua0) / n;

   BattleArsenal arsenal;
   arsenal.bolt = firstOutfit(outfit_isBolt, false);
   arsenal.launcher = firstOutfit(outfit_isLauncher, true);
   arsenal.beam = firstOutfit(outfit_isBeam, false);
   arsenal.mounts.resize(nweap);
   size_t heap1 = heapInUse(), w0 = weaponsInFlight();
   arsenal.topUp(nweap);
   double heapPerWeapon = (double)(heapInUse() - heap1) / std::max<size_t>(1, weaponsInFlight() - w0);

   const double dt = 1. / 30.;
   for (int i = 0; i < 30; i++) { // the battle settles: tasks made, targets chosen
      reinforce();
      arsenal.topUp(nweap);
      update_routine(dt);
   }
   // With BENCH_JIT set, LuaJIT's trace events of the timed steps are counted
   // (each compiled trace costs two mprotect calls of its machine-code area).
   // Off by default: a handler that runs while a trace records could change
   // what is compiled.
   const bool jitCount = std::getenv("BENCH_JIT") != nullptr;
   if (jitCount)
      benchJit(velkL, JIT_COUNT_START);
   std::vector<double> times, cpu, perPilot;
   uint64_t allocs = 0;
   double stepped = 0., fighters = 0.;
   alloc_mainThread = 1;
   for (auto _ : state) {
      reinforce();
      arsenal.topUp(nweap);
      // The pilots this step updates: the battle's ships and the fighters out.
      int np = array_size(pilot_stack);
      int nf = 0;
      for (int i = 0; i < np; i++)
         nf += pilot_isFlag(pilot_stack[i], PILOT_CARRIED);
      alloc_count = 0;
      alloc_counting = 1;
      auto t0 = std::chrono::steady_clock::now();
      double c0 = threadSeconds();
      update_routine(dt);
      cpu.push_back(threadSeconds() - c0);
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      alloc_counting = 0;
      allocs += alloc_count;
      state.SetIterationTime(s);
      times.push_back(s);
      perPilot.push_back(s / std::max(1, np));
      stepped += np;
      fighters += nf;
   }
   if (jitCount) {
      double traces = 0., aborts = 0.;
      benchJit(velkL, JIT_COUNT_READ, &traces, &aborts);
      state.counters["jit_traces"] = traces;
      state.counters["jit_aborts"] = aborts;
   }
   std::sort(times.begin(), times.end());
   double median = times[times.size() / 2], p90 = times[times.size() * 9 / 10];
   state.counters["median_ms"] = median * 1e3;
   state.counters["p90_ms"] = p90 * 1e3;
   std::sort(cpu.begin(), cpu.end());
   state.counters["cpu_median_ms"] = cpu[cpu.size() / 2] * 1e3;
   state.counters["cpu_p10_ms"] = cpu[cpu.size() / 10] * 1e3;
   state.counters["cpu_p90_ms"] = cpu[cpu.size() * 9 / 10] * 1e3;
   double cpuSum = 0.;
   for (double c : cpu)
      cpuSum += c;
   state.counters["cpu_mean_ms"] = cpuSum / (double)cpu.size() * 1e3; // the rare long steps count here
   // Per pilot stepped: the median of each step's time over its pilots.
   std::sort(perPilot.begin(), perPilot.end());
   state.counters["us/pilot"] = perPilot[perPilot.size() / 2] * 1e6;
   state.counters["stepped"] = stepped / (double)times.size();
   state.counters["fighters"] = fighters / (double)times.size();
   state.counters["allocs/step"] = (double)allocs / (double)times.size();
   state.counters["heap_B/pilot"] = heapPerPilot;
   state.counters["lua_B/pilot"] = luaPerPilot;
   state.counters["heap_B/weapon"] = heapPerWeapon; // 0 once freed weapons are reused
   state.counters["sizeof_pilot"] = (double)sizeof(Pilot);
   state.counters["sizeof_weapon"] = (double)sizeof(Weapon);
   state.counters["replaced"] = (double)(made - (size_t)n);
   weapon_clear();
   pilots_clean();
}
BENCHMARK(BM_Battle)
   ->Args({200, 1000})
   ->Args({125, 625})
   ->Args({250, 1250})
   ->Args({500, 2500})
   ->Args({1000, 5000})
   ->Args({2000, 10000})
   ->ArgNames({"pilots", "weapons"})
   ->Iterations(300)
   ->UseManualTime()
   ->Unit(benchmark::kMillisecond);

}  // namespace

// With BENCH_ALLOC_SITES set, the call chains of the counted allocations are
// kept (the last ALLOC_SITES of them) and printed at exit, to find where the
// step allocates.
constexpr int ALLOC_SITES = 4096, ALLOC_DEPTH = 8;
void* alloc_sites[ALLOC_SITES][ALLOC_DEPTH];
int alloc_nsites = 0;
int alloc_inSite = 0;
void allocSite() {
   static const bool on = std::getenv("BENCH_ALLOC_SITES") != nullptr;
   if (!on || alloc_inSite)
      return;
   alloc_inSite = 1;
   void** site = alloc_sites[alloc_nsites % ALLOC_SITES];
   int n = backtrace(site, ALLOC_DEPTH);
   for (int k = n; k < ALLOC_DEPTH; k++)
      site[k] = nullptr;
   alloc_nsites++;
   alloc_inSite = 0;
}
struct AllocSitesOut {
   ~AllocSitesOut() {
      for (int i = 0; i < std::min(alloc_nsites, ALLOC_SITES); i++) {
         int n = 0;
         while (n < ALLOC_DEPTH && alloc_sites[i][n] != nullptr)
            n++;
         std::fprintf(stderr, "alloc %d\n", i);
         backtrace_symbols_fd(alloc_sites[i], n, 2);
      }
   }
} alloc_sitesOut;

// The allocation counter's side: the program's malloc family, counted on the
// main thread while a battle step runs.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
   if (alloc_counting.load(std::memory_order_relaxed) && alloc_mainThread) {
      alloc_count++;
      allocSite();
   }
   return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
   if (alloc_counting.load(std::memory_order_relaxed) && alloc_mainThread)
      alloc_count++;
   return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
   if (alloc_counting.load(std::memory_order_relaxed) && alloc_mainThread)
      alloc_count++;
   return __libc_realloc(p, size);
}
}
