// Cost of the hostility questions an AI asks every step: each pilot asks for its
// nearest enemy and whether it is hostile to the player, with 200 and 1000 pilots
// of several dat/ factions in one system of the real program. Reports the
// standing-script calls per step, the cost per pilot per step and the share of
// the time spent in those scripts, once asking the scripts every time and once
// with the per-step answer cache the game uses. Needs a display for the start-up
// (./velk.sh bench hostility runs it under Xvfb).
//
// The program's own log goes to a scratch folder under $TMPDIR (removed at the
// end), so that only the table is printed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "array.hpp"
#include "faction.hpp"
#include "pilot.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

namespace fs = std::filesystem;

std::string failure;
bool started = false;
fs::path scratch;
int out_fd = -1, err_fd = -1;
std::vector<int> factions; // dat/ factions with standing scripts

void quiet(const fs::path& log) {
   fflush(stdout);
   fflush(stderr);
   out_fd = dup(1);
   err_fd = dup(2);
   int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   dup2(fd, 1);
   dup2(fd, 2);
   close(fd);
}

void loud(void) {
   fflush(stdout);
   fflush(stderr);
   dup2(out_fd, 1);
   dup2(err_fd, 2);
   close(out_fd);
   close(err_fd);
}

// Starts the program on dat/ in a scratch home and makes the first system current.
void start(void) {
   const char* tmp = std::getenv("TMPDIR");
   std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk_hostbench_XXXXXX";
   std::vector<char> buf(pattern.begin(), pattern.end());
   buf.push_back('\0');
   if (mkdtemp(buf.data()) == nullptr) {
      failure = "cannot make a scratch folder";
      return;
   }
   scratch = buf.data();
   fs::path home = scratch / "home";
   for (const char* d : {".config", ".cache", ".local/share"})
      fs::create_directories(home / d);
   setenv("HOME", home.c_str(), 1);
   setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
   setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
   setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
   quiet(scratch / "log.txt");
   std::string arg0 = "bench_hostility";
   char* argv[] = {arg0.data(), nullptr};
   if (velk_startup(1, argv) != 0) {
      loud();
      failure = "the program could not start (no display?)";
      return;
   }
   started = true;
   factions_reset();
   if (array_size(systems_stack) > 0)
      space_init(systems_stack[0].name.c_str());
   loud();
   // Ids, not places on the stack.
   for (int i = 0; i < array_size(faction_stack); i++)
      if (faction_stack[i]->id != FACTION_PLAYER && faction_stack[i]->standing_env != VLUA_NOENV)
         factions.push_back(faction_stack[i]->id);
   if (factions.empty() || array_size(ship_stack) == 0)
      failure = "dat/ has no factions with standing scripts or no ships";
}

void stop(void) {
   quiet(scratch / "end.txt");
   if (started)
      velk_shutdown();
   loud();
   if (!failure.empty())
      std::fprintf(stderr, "%s\n", failure.c_str());
   fs::remove_all(scratch);
}

// n pilots of the factions in turn, ship classes in turn, spread over a disc.
void populate(int n) {
   pilots_clean();
   rng_seed(18);
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   for (int i = 0; i < n; i++) {
      vec2 pos;
      vect_pset(&pos, 8000. * std::sqrt(randfp()), 2. * M_PI * randfp());
      const Ship* s = &ship_stack[i % array_size(ship_stack)];
      pilot_create(s, nullptr, factions[i % factions.size()], nullptr, 0., &pos, nullptr, f, 0, -1);
   }
}

// One game step of the questions: the step's start, then every pilot asks, as
// the AI does in the think pass (where no pilot moves, so the nearest enemy is
// looked up through a grid made once). BENCH_HOSTILITY_SCAN=1 asks outside the
// pass, through the plain scan of the stack.
unsigned long long step(void) {
   static const bool scan = std::getenv("BENCH_HOSTILITY_SCAN") != nullptr;
   pilots_update(1. / 30.);
   unsigned long long sum = 0;
   if (!scan)
      pilot_thinkPass(1);
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      sum += pilot_getNearestEnemy(p);
      sum += pilot_isHostile(p);
   }
   if (!scan)
      pilot_thinkPass(0);
   return sum;
}

void BM_Hostility(benchmark::State& state) {
   if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
   }
   int n = (int)state.range(0);
   faction_standingCacheOn = (int)state.range(1);
   quiet(scratch / "run.txt");
   populate(n);
   faction_standingStats = FactionStandingStats{};
   faction_standingStats.timing = 1;
   double seconds = 0.;
   for (auto _ : state) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(step());
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   }
   faction_standingStats.timing = 0;
   loud();
   using C = benchmark::Counter;
   double steps = (double)state.iterations();
   state.counters["script_calls/step"] = faction_standingStats.calls / steps;
   state.counters["per_pilot"] = C(seconds / steps / n * 1e6);
   state.counters["lua_share"] = (seconds > 0.) ? faction_standingStats.seconds / seconds : 0.;
   state.SetLabel(std::string(faction_standingCacheOn ? "cached" : "uncached") + ", per_pilot in us");
   faction_standingCacheOn = 1;
}

} // namespace

int main(int argc, char** argv) {
   benchmark::Initialize(&argc, argv);
   start();
   benchmark::RegisterBenchmark("BM_Hostility", BM_Hostility)
      ->ArgsProduct({{200, 1000}, {0, 1}})
      ->ArgNames({"pilots", "cache"})
      ->Unit(benchmark::kMillisecond);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   if (scratch.empty())
      return 1;
   std::printf("%zu factions, %d ship classes, system %s\n", factions.size(), array_size(ship_stack),
               cur_system != nullptr ? cur_system->name.c_str() : "(none)");
   stop();
   return failure.empty() ? 0 : 1;
}
