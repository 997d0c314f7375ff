// Start-up time: from the program's start to "Reached main menu" on the source
// tree's dat/, split by start-up and loading step, the median of several runs.
//
// Each run is a fresh process (start-up runs once per process): this program runs
// itself again with "--child", which brings the engine up in-process with the step
// hooks set and writes each step's monotonic time to a file. The parent takes the
// clock just before it forks, so a run's total includes exec and dynamic linking.
// All runs share one scratch home (its caches, e.g. collision bitmaps and the GL
// driver's shader cache, are warm after the first run, which is not counted).
// Needs an X display: ./velk.sh bench starts Xvfb when there is none.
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

static int64_t bench_nowNs(void) {
   timespec ts;
   clock_gettime(CLOCK_MONOTONIC, &ts);
   return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/*
 * The child: one start-up, its steps written as "name<TAB>ns" lines.
 */

static FILE* child_out = nullptr;

static void child_mark(const char* step) {
   fprintf(child_out, "%s\t%lld\n", step, (long long)bench_nowNs());
}

static void child_loadMark(const char* step) {
   std::string name = std::string("load: ") + step;
   child_mark(name.c_str());
}

static int child_main(const char* result_path) {
   child_out = fopen(result_path, "w");
   if (child_out == nullptr)
      return 1;
   velk_stepHook = child_mark;
   load_stepHook = child_loadMark;
   char arg0[] = "corvane";
   std::string dat = VELK_SOURCE_DAT;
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
   double total = 0.;                                  // ms from fork to the main menu
};

static std::string bench_self;
static fs::path bench_home;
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
      execl(bench_self.c_str(), bench_self.c_str(), "--child", result.c_str(), (char*)nullptr);
      _exit(127);
   }
   int status = 0;
   waitpid(pid, &status, 0);
   if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return false;

   std::ifstream in(result);
   std::string name;
   long long ns;
   std::vector<std::pair<std::string, int64_t>> marks;
   marks.emplace_back("process start", t0);
   std::string line;
   while (std::getline(in, line)) {
      size_t tab = line.rfind('\t');
      if (tab == std::string::npos)
         continue;
      name = line.substr(0, tab);
      ns = atoll(line.c_str() + tab + 1);
      marks.emplace_back(name, ns);
   }
   if (marks.size() < 2 || marks.back().first != "reached")
      return false;
   run->steps.clear();
   for (size_t i = 0; i + 1 < marks.size(); i++)
      run->steps.emplace_back(marks[i].first, (double)(marks[i + 1].second - marks[i].second) / 1e6);
   run->total = (double)(marks.back().second - t0) / 1e6;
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
   std::map<std::string, std::vector<double>> lengths;
   std::vector<double> totals;
   for (const StartupRun& r : bench_runs) {
      for (const auto& [name, ms] : r.steps) {
         if (lengths.find(name) == lengths.end())
            order.push_back(name);
         lengths[name].push_back(ms);
      }
      totals.push_back(r.total);
   }
   printf("\nStart-up to \"Reached main menu\", median of %zu runs (ms):\n", bench_runs.size());
   for (const std::string& name : order) {
      const char* shown = (name == "main menu") ? "main menu (unload screen, menu)" : name.c_str();
      printf("  %-36s %8.1f\n", shown, bench_median(lengths[name]));
   }
   printf("  %-36s %8.1f\n", "total", bench_median(totals));
}

int main(int argc, char** argv) {
   if (argc == 3 && strcmp(argv[1], "--child") == 0)
      return child_main(argv[2]);

   bench_self = fs::canonical("/proc/self/exe").string();
   const char* tmp = getenv("TMPDIR");
   std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/velk-bench-startup-XXXXXX";
   if (mkdtemp(templ.data()) == nullptr) {
      perror("mkdtemp");
      return 1;
   }
   bench_home = templ;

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
