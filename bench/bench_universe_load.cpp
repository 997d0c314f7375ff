// Cost of loading the catalogues and the universe, step by step, on a pack ten
// times the size of dat/ (tools/make_bench_pack.py writes it into a scratch folder
// under $TMPDIR, removed at the end). The real start-up runs once on that pack, then
// the loaded data is unloaded and loaded again a few more times; every load is
// timed at the start of each step of load_all and each pass of the universe
// loaders. One row per step or pass, one iteration per load; the universe rows
// also give the time per system and per planet. Needs a display for the window the
// ship and planet images go to (./velk.sh bench runs it under Xvfb).
//
// The program's own log goes to the scratch folder while it loads, so that only
// the table is printed; the number of warnings it logged is printed after it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "array.hpp"
#include "load.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int LOADS = 5;    // the start-up's load and four more
constexpr int COPIES = 10;  // the pack is this many copies of dat/

// The timed stages in load order: load_all steps and universe passes. A stage
// ends at the next mark: the start of a pass, or the end of its step ("/" and the
// step's name).
const char* const stages[] = {
   "outfits", "ships", "factions", "techs", "planets", "asteroid kinds", "systems", "system jumps",
   "debris images", "presence", "dominant factions", "jump links", "planet links", "jump ids", "prices",
};
const char* const catalogue_steps[] = {"outfits", "ships", "factions", "techs"};

struct Mark {
   std::string name;
   Clock::time_point at;
};
std::vector<Mark> marks;          // of the load under way
std::map<std::string, std::vector<double>> seconds;  // per stage, one value per load
int nsystems = 0, nplanets = 0, warnings = 0;
std::string failure;

void mark(const char* name) {
   marks.push_back({name, Clock::now()});
}

void markEnd(const char* name) {
   marks.push_back({std::string("/") + name, Clock::now()});
}

void collect(void) {
   for (size_t i = 0; i + 1 < marks.size(); i++)
      seconds[marks[i].name].push_back(std::chrono::duration<double>(marks[i + 1].at - marks[i].at).count());
   marks.clear();
}

// Makes the pack, runs the loads with the program's output sent to a file, and
// removes the scratch folder. Fills `failure` when something could not run.
void measure(void) {
   const char* tmp = std::getenv("TMPDIR");
   std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk_unibench_XXXXXX";
   std::vector<char> buf(pattern.begin(), pattern.end());
   buf.push_back('\0');
   if (mkdtemp(buf.data()) == nullptr) {
      failure = "cannot make a scratch folder";
      return;
   }
   fs::path scratch = buf.data();
   fs::path dat = VELK_SOURCE_DAT;
   fs::path pack = scratch / "pack";
   std::string cmd = "python3 '" + (dat.parent_path() / "tools/make_bench_pack.py").string() + "' '" + dat.string() +
                     "' '" + pack.string() + "' " + std::to_string(COPIES);
   if (std::system(cmd.c_str()) != 0) {
      failure = "the pack generator failed: " + cmd;
      fs::remove_all(scratch);
      return;
   }
   fs::path home = scratch / "home";
   for (const char* d : {".config", ".cache", ".local/share"})
      fs::create_directories(home / d);
   setenv("HOME", home.c_str(), 1);
   setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
   setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
   setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);

   // The program's output goes to the log file until the loads are done.
   fs::path log = scratch / "log.txt";
   fflush(stdout);
   fflush(stderr);
   int out = dup(1), err = dup(2);
   int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   dup2(fd, 1);
   dup2(fd, 2);
   close(fd);

   load_stepHook = mark;
   load_stepEndHook = markEnd;
   space_loadHook = mark;
   std::string arg0 = "bench_universe_load", arg1 = pack.string();
   char* argv[] = {arg0.data(), arg1.data(), nullptr};
   if (velk_startup(2, argv) != 0) {
      failure = "the program could not start (no display?)";
   } else {
      collect();
      for (int i = 1; i < LOADS; i++) {
         load_stepHook = nullptr;
         unload_all();
         load_stepHook = mark;
         load_all();
         collect();
      }
      nsystems = array_size(systems_stack);
      nplanets = array_size(planet_stack);
      load_stepHook = nullptr;
      velk_shutdown();
   }
   load_stepHook = nullptr;
   load_stepEndHook = nullptr;
   space_loadHook = nullptr;

   fflush(stdout);
   fflush(stderr);
   dup2(out, 1);
   dup2(err, 2);
   close(out);
   close(err);

   std::ifstream in(log);
   for (std::string line; std::getline(in, line);)
      if (line.rfind("Warning: ", 0) == 0)
         warnings++;
   fs::remove_all(scratch);
}

bool isCatalogue(const std::string& stage) {
   for (const char* s : catalogue_steps)
      if (stage == s)
         return true;
   return false;
}

void BM_UniverseLoad(benchmark::State& state, std::string stage) {
   if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
   }
   const std::vector<double>& v = seconds[stage];
   size_t i = 0;
   for (auto _ : state) {
      state.SetIterationTime(i < v.size() ? v[i] : 0.);
      i++;
   }
   // Per system for the system passes, per planet for the planets, both for prices.
   using C = benchmark::Counter;
   if (!isCatalogue(stage) && stage != "planets")
      state.counters["per_system"] = C(nsystems, C::kIsIterationInvariantRate | C::kInvert);
   if (stage == "planets" || stage == "prices")
      state.counters["per_planet"] = C(nplanets, C::kIsIterationInvariantRate | C::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
   benchmark::Initialize(&argc, argv);
   measure();
   for (const char* stage : stages)
      benchmark::RegisterBenchmark(("BM_UniverseLoad/" + std::string(stage)).c_str(), BM_UniverseLoad, stage)
         ->UseManualTime()
         ->Iterations(LOADS)
         ->Unit(benchmark::kMillisecond);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   std::printf("%d copies of dat/: %d systems, %d planets; %d loads; %d warnings logged while loading\n", COPIES,
               nsystems, nplanets, LOADS, warnings);
   return failure.empty() ? 0 : 1;
}
