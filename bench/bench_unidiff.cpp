// Cost of applying and removing a universe modification on a generated universe
// of a few hundred systems and planets (tools/make_bench_pack.py writes forty
// copies of dat/ into a scratch folder under $TMPDIR, removed at the end). The real
// start-up runs once on that pack; then the pack's "Vesper Relay" modification is
// applied and removed again a number of times. Each apply and each remove is timed
// in its parts: carrying out (or undoing) the hunks, then each rebuild (jump
// geometry, presence, prices, equipment lists). One row per part, one iteration
// per apply or remove. Needs a display for the window the images go to
// (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "array.hpp"
#include "space.hpp"
#include "unidiff.hpp"
#include "velk.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 10;  // applies and removes
constexpr int COPIES = 40;  // the pack is this many copies of dat/
const char* const DIFF = "Vesper Relay";

const char* const parts[] = {"hunks", "jumps", "presence", "prices", "lists"};

struct Mark {
   std::string name;
   Clock::time_point at;
};
std::vector<Mark> marks;  // of the apply or remove under way
std::string op;           // "apply" or "remove"
std::map<std::string, std::vector<double>> seconds;  // per "op/part", one value per round
int nsystems = 0, nplanets = 0;
std::string failure;

void mark(const char* name) {
   marks.push_back({op + "/" + name, Clock::now()});
}

void collect(void) {
   for (size_t i = 0; i + 1 < marks.size(); i++)
      seconds[marks[i].name].push_back(std::chrono::duration<double>(marks[i + 1].at - marks[i].at).count());
   marks.clear();
}

void measure(void) {
   const char* tmp = std::getenv("TMPDIR");
   std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk_diffbench_XXXXXX";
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

   // The program's output goes to a log file while it runs.
   fs::path log = scratch / "log.txt";
   fflush(stdout);
   fflush(stderr);
   int out = dup(1), err = dup(2);
   int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   dup2(fd, 1);
   dup2(fd, 2);
   close(fd);

   std::string arg0 = "bench_unidiff", arg1 = pack.string();
   char* argv[] = {arg0.data(), arg1.data(), nullptr};
   if (velk_startup(2, argv) != 0)
      failure = "the program could not start (no display?)";
   else {
      nsystems = array_size(systems_stack);
      nplanets = array_size(planet_stack);
      diff_rebuildHook = mark;
      for (int i = 0; i < ROUNDS && failure.empty(); i++) {
         op = "apply";
         mark("hunks");
         if (diff_apply(DIFF) != 0 || diff_findApplied(DIFF) == nullptr)
            failure = "the pack has no modification \"Vesper Relay\"";
         collect();
         op = "remove";
         mark("hunks");
         if (diff_findApplied(DIFF) != nullptr)
            diff_removeDiff(diff_findApplied(DIFF));
         collect();
      }
      diff_rebuildHook = nullptr;
      velk_shutdown();
   }

   fflush(stdout);
   fflush(stderr);
   dup2(out, 1);
   dup2(err, 2);
   close(out);
   close(err);
   fs::remove_all(scratch);
}

void BM_UniDiff(benchmark::State& state, std::string row) {
   if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
   }
   const std::vector<double>& v = seconds[row];
   size_t i = 0;
   for (auto _ : state) {
      state.SetIterationTime(i < v.size() ? v[i] : 0.);
      i++;
   }
   using C = benchmark::Counter;
   state.counters["per_system"] = C(nsystems, C::kIsIterationInvariantRate | C::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
   benchmark::Initialize(&argc, argv);
   measure();
   for (const char* o : {"apply", "remove"})
      for (const char* part : parts) {
         std::string row = std::string(o) + "/" + part;
         benchmark::RegisterBenchmark(("BM_UniDiff/" + row).c_str(), BM_UniDiff, row)
            ->UseManualTime()
            ->Iterations(ROUNDS)
            ->Unit(benchmark::kMillisecond);
      }
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   std::printf("%d copies of dat/: %d systems, %d planets; %d applies and removes of \"%s\"\n", COPIES, nsystems,
               nplanets, ROUNDS, DIFF);
   return failure.empty() ? 0 : 1;
}
