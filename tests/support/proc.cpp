// Child-process runner for end-to-end tests.
#include "proc.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VELK_PROGRAM
#define VELK_PROGRAM "corvane"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// CTest kills a test program after 600 s without a word on where it was: the waits
// of one program stop short of that and say which wait ran out.
constexpr double budget_s = 540.;
const Clock::time_point program_start = Clock::now();

double secondsSince(Clock::time_point t) {
   return std::chrono::duration<double>(Clock::now() - t).count();
}

// Kills the child if it still runs and reaps it.
void killAndReap(ProcRun& p) {
   if (p.pid <= 0)
      return;
   kill(p.pid, SIGKILL);
   int st;
   while (waitpid(p.pid, &st, 0) < 0 && errno == EINTR) {
   }
   p.pid = -1;
   p.status = -SIGKILL;
}

}  // namespace

ProcRun::ProcRun(ProcRun&& o) noexcept
   : pid(o.pid), dir(std::move(o.dir)), out_path(std::move(o.out_path)), err_path(std::move(o.err_path)),
     status(o.status) {
   o.pid = -1;
}

ProcRun& ProcRun::operator=(ProcRun&& o) noexcept {
   if (this != &o) {
      killAndReap(*this);
      pid = o.pid;
      dir = std::move(o.dir);
      out_path = std::move(o.out_path);
      err_path = std::move(o.err_path);
      status = o.status;
      o.pid = -1;
   }
   return *this;
}

ProcRun::~ProcRun() {
   killAndReap(*this);
}

double proc_budgetLeft(void) {
   return budget_s - secondsSince(program_start);
}

ProcRun proc_start(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const char* program) {
   ProcRun p;
   p.dir = dir;
   p.out_path = dir + "/proc_stdout.txt";
   p.err_path = dir + "/proc_stderr.txt";
   std::string prog = program ? program : VELK_PROGRAM;
   // The output files are emptied before the child starts, so a waiter never reads
   // what an earlier run in the same folder left there.
   int out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   pid_t parent = getpid();
   fflush(nullptr);  // nothing buffered here is written twice by the child
   pid_t pid = fork();
   if (pid == 0) {
      // The child goes when the test program goes, however it ends (a crash, CTest's
      // kill): no game is left running at the main menu.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
         _exit(125);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::string home = dir + "/home";
      mkdir(home.c_str(), 0755);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
      setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
      unsetenv("APPDATA");
      for (const std::string& e : env) {
         size_t eq = e.find('=');
         if (eq == std::string::npos)
            continue;
         std::string name = e.substr(0, eq), value = e.substr(eq + 1);
         if (value.empty())
            unsetenv(name.c_str());
         else
            setenv(name.c_str(), value.c_str(), 1);
      }
      if (chdir(dir.c_str()) != 0)
         _exit(126);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(prog.c_str()));
      for (const std::string& a : args)
         argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(prog.c_str(), argv.data());
      _exit(127);
   }
   close(out);
   close(err);
   p.pid = pid;
   return p;
}

static bool proc_poll(ProcRun& p) {
   if (p.pid <= 0)
      return true;
   int st;
   pid_t r = waitpid(p.pid, &st, WNOHANG);
   if (r == p.pid) {
      p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
      p.pid = -1;
      return true;
   }
   if (r < 0 && errno == ECHILD) {  // not ours to wait for (never started)
      p.pid = -1;
      return true;
   }
   return false;
}

namespace {

bool outputHas(const ProcRun& p, const std::string& text) {
   return proc_stdout(p).find(text) != std::string::npos || proc_stderr(p).find(text) != std::string::npos;
}

// The deadline of a wait of timeout_s seconds, cut to the program's budget; *by_budget
// tells which of the two it is.
Clock::time_point deadlineFor(double timeout_s, bool* by_budget) {
   double left = proc_budgetLeft();
   *by_budget = left < timeout_s;
   double s = *by_budget ? (left > 0 ? left : 0) : timeout_s;
   return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

std::string describeStatus(int status) {
   return status < 0 ? "was killed by signal " + std::to_string(-status) : "exited with status " + std::to_string(status);
}

}  // namespace

::testing::AssertionResult proc_waitFor(ProcRun& p, const std::string& text, double timeout_s) {
   Clock::time_point start = Clock::now();
   bool by_budget;
   Clock::time_point deadline = deadlineFor(timeout_s, &by_budget);
   for (;;) {
      if (outputHas(p, text))
         return ::testing::AssertionSuccess();
      if (proc_poll(p)) {
         // It may have printed the text just before it ended.
         if (outputHas(p, text))
            return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure()
                << "the program " << describeStatus(p.status) << " without printing \"" << text << "\" ("
                << secondsSince(start) << " s)";
      }
      if (Clock::now() >= deadline)
         break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   killAndReap(p);
   return ::testing::AssertionFailure()
          << "no \"" << text << "\" after " << secondsSince(start) << " s"
          << (by_budget ? " (the test program's " + std::to_string((int)budget_s) + " s budget for child processes ran out)"
                        : "")
          << "; the program was killed";
}

int proc_wait(ProcRun& p, double timeout_s) {
   Clock::time_point start = Clock::now();
   bool by_budget;
   Clock::time_point deadline = deadlineFor(timeout_s, &by_budget);
   for (;;) {
      if (proc_poll(p))
         return p.status;
      if (Clock::now() >= deadline)
         break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   killAndReap(p);
   ADD_FAILURE() << "the program had not ended after " << secondsSince(start) << " s"
                 << (by_budget ? " (the test program's budget for child processes ran out)" : "")
                 << "; it was killed";
   return p.status;
}

void proc_signal(ProcRun& p, int sig) {
   if (p.pid > 0)
      kill(p.pid, sig);
}

std::string proc_readFile(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   std::stringstream ss;
   ss << f.rdbuf();
   return ss.str();
}

std::string proc_stdout(const ProcRun& p) {
   return proc_readFile(p.out_path);
}
std::string proc_stderr(const ProcRun& p) {
   return proc_readFile(p.err_path);
}
