// Start-up time: from the program's start to "Reached main menu" on the source
// tree's dat/, split by start-up and loading step, the median of several runs.
//
// Each run is a fresh process (start-up runs once per process): this program runs
// itself again with "--child", which brings the engine up in-process with the step
// hooks set and writes each step's monotonic time to a file. The parent takes the
// clock just before it forks, so a run's total includes exec and dynamic linking.
// Beside each step's wall time the table gives the main thread's CPU time in it:
// on a machine busy with other work the wall times swell, while the main thread's
// own work (what decoding on the pool takes off it) still shows.
// All runs share one scratch home (its caches, e.g. collision bitmaps and the GL
// driver's shader cache, are warm after the first run, which is not counted).
// Needs an X display: ./velk.sh bench starts Xvfb when there is none.
//
// BENCH_STARTUP_COPIES=N measures on a pack N times the size of dat/ instead,
// written by tools/make_bench_pack.py (as bench_universe_load does) into the scratch
// folder: how start-up grows with the pack's ships, outfits and their images.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "load.hpp"
#include "velk.hpp"

namespace fs = std::filesystem;

static int64_t bench_clockNs(clockid_t id) {
   timespec ts;
   clock_gettime(id, &ts);
   return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}
static int64_t bench_nowNs(void) {
   return bench_clockNs(CLOCK_MONOTONIC);
}

/*
 * The child: one start-up, its steps written as "name<TAB>ns<TAB>cpu ns" lines (the
 * monotonic clock and the main thread's CPU clock; the hooks run on the main thread).
 */

static FILE* child_out = nullptr;

static void child_mark(const char* step) {
   fprintf(child_out, "%s\t%lld\t%lld\n", step, (long long)bench_nowNs(),
           (long long)bench_clockNs(CLOCK_THREAD_CPUTIME_ID));
}

static void child_loadMark(const char* step) {
   std::string name = std::string("load: ") + step;
   child_mark(name.c_str());
}

static int child_main(const char* result_path, const char* dat_path) {
   child_out = fopen(result_path, "w");
   if (child_out == nullptr)
      return 1;
   velk_stepHook = child_mark;
   load_stepHook = child_loadMark;
   char arg0[] = "corvane";
   std::string dat = dat_path;
   char* argv[] = {arg0, dat.data(), nullptr};
   int r = velk_startup(2, argv);
   fclose(child_out);
   // Nothing after the main menu is measured; the process ends without shutting down.
   _exit(r == 0 ? 0 : 1);
}

/*
 * The parent: runs the child and collects its marks.
 */

struct StartupRun {
   std::vector<std::pair<std::string, double>> steps;  // step and its length in ms, in order
   std::vector<double> cpu;                            // the main thread's CPU ms in each step
   double total = 0.;                                  // ms from fork to the main menu
   double total_cpu = 0.;                              // the main thread's CPU ms to the main menu
};

static std::string bench_self;
static fs::path bench_home;
static std::string bench_dat = VELK_SOURCE_DAT;  // the pack the children load
static std::vector<StartupRun> bench_runs;

static bool bench_runOnce(StartupRun* run) {
   fs::path result = bench_home / "marks.txt";
   fs::remove(result);
   int64_t t0 = bench_nowNs();
   pid_t pid = fork();
   if (pid == 0) {
      int log = open((bench_home / "run.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      std::string home = bench_home.string() + "/home";
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
      setenv("ALSOFT_DRIVERS", "null", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(bench_self.c_str(), bench_self.c_str(), "--child", result.c_str(), bench_dat.c_str(), (char*)nullptr);
      _exit(127);
   }
   int status = 0;
   waitpid(pid, &status, 0);
   if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return false;

   std::ifstream in(result);
   struct Mark {
      std::string name;
      int64_t ns, cpu;
   };
   std::vector<Mark> marks;
   marks.push_back({"process start", t0, 0});
   std::string line;
   while (std::getline(in, line)) {
      size_t tab2 = line.rfind('\t');
      size_t tab = (tab2 == std::string::npos || tab2 == 0) ? std::string::npos : line.rfind('\t', tab2 - 1);
      if (tab == std::string::npos)
         continue;
      marks.push_back({line.substr(0, tab), atoll(line.c_str() + tab + 1), atoll(line.c_str() + tab2 + 1)});
   }
   if (marks.size() < 2 || marks.back().name != "reached")
      return false;
   run->steps.clear();
   run->cpu.clear();
   for (size_t i = 0; i + 1 < marks.size(); i++) {
      run->steps.emplace_back(marks[i].name, (double)(marks[i + 1].ns - marks[i].ns) / 1e6);
      // The main thread's clock starts with the process: the first step's CPU time
      // covers exec and dynamic linking.
      run->cpu.push_back((double)(marks[i + 1].cpu - marks[i].cpu) / 1e6);
   }
   run->total = (double)(marks.back().ns - t0) / 1e6;
   run->total_cpu = (double)marks.back().cpu / 1e6;
   return true;
}

static void BM_StartupToMainMenu(benchmark::State& state) {
   for (auto _ : state) {
      StartupRun run;
      if (!bench_runOnce(&run)) {
         state.SkipWithError("the start-up failed; see run.log in the scratch home");
         break;
      }
      state.SetIterationTime(run.total / 1000.);
      bench_runs.push_back(run);
   }
}
BENCHMARK(BM_StartupToMainMenu)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond)
   ->ReportAggregatesOnly(true);

static double bench_median(std::vector<double> v) {
   if (v.empty())
      return 0.;
   std::sort(v.begin(), v.end());
   size_t n = v.size();
   return (n % 2) ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.;
}

// One row per step, in start-up order, with the median of its lengths over the runs.
static void bench_printTable(void) {
   if (bench_runs.empty())
      return;
   std::vector<std::string> order;
   std::map<std::string, std::vector<double>> lengths, cpus;
   std::vector<double> totals, total_cpus;
   for (const StartupRun& r : bench_runs) {
      for (size_t i = 0; i < r.steps.size(); i++) {
         const std::string& name = r.steps[i].first;
         if (lengths.find(name) == lengths.end())
            order.push_back(name);
         lengths[name].push_back(r.steps[i].second);
         cpus[name].push_back(r.cpu[i]);
      }
      totals.push_back(r.total);
      total_cpus.push_back(r.total_cpu);
   }
   printf("\nStart-up to \"Reached main menu\", median of %zu runs (ms):\n", bench_runs.size());
   printf("  %-36s %8s %10s\n", "step", "wall", "main CPU");
   for (const std::string& name : order) {
      const char* shown = (name == "main menu") ? "main menu (unload screen, menu)" : name.c_str();
      printf("  %-36s %8.1f %10.1f\n", shown, bench_median(lengths[name]), bench_median(cpus[name]));
   }
   printf("  %-36s %8.1f %10.1f\n", "total", bench_median(totals), bench_median(total_cpus));
}

int main(int argc, char** argv) {
   if (argc == 4 && strcmp(argv[1], "--child") == 0)
      return child_main(argv[2], argv[3]);

   bench_self = fs::canonical("/proc/self/exe").string();
   const char* tmp = getenv("TMPDIR");
   std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/velk-bench-startup-XXXXXX";
   if (mkdtemp(templ.data()) == nullptr) {
      perror("mkdtemp");
      return 1;
   }
   bench_home = templ;

   const char* copies = getenv("BENCH_STARTUP_COPIES");
   if (copies != nullptr && atoi(copies) > 1) {
      fs::path dat = VELK_SOURCE_DAT;
      fs::path pack = bench_home / "pack";
      std::string cmd = "python3 '" + (dat.parent_path() / "tools/make_bench_pack.py").string() + "' '" +
                        dat.string() + "' '" + pack.string() + "' " + std::to_string(atoi(copies));
      if (std::system(cmd.c_str()) != 0) {
         fprintf(stderr, "The pack generator failed: %s\n", cmd.c_str());
         fs::remove_all(bench_home);
         return 1;
      }
      bench_dat = pack.string();
      printf("On a pack of %d copies of dat/\n", atoi(copies));
   }

   // Warm-up: the first run fills the scratch home's caches and is not counted.
   StartupRun warm;
   if (!bench_runOnce(&warm)) {
      std::ifstream log(bench_home / "run.log");
      fprintf(stderr, "The start-up failed; its output:\n%s\n",
              std::string(std::istreambuf_iterator<char>(log), {}).c_str());
      fs::remove_all(bench_home);
      return 1;
   }

   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   bench_printTable();
   std::error_code ec;
   fs::remove_all(bench_home, ec);
   return 0;
}
