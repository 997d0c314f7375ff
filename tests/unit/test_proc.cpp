// The child-process helper of the end-to-end tests: waits end on a steady-clock
// deadline and say why they failed, and no child outlives its ProcRun or its test
// program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "proc.hpp"
#include "scratch.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
   return std::chrono::duration<double>(Clock::now() - t).count();
}

// True once pid names no process, or only a zombie nobody of ours has to reap
// (a reparented orphan waits for its new parent).
bool gone(int pid) {
   if (kill(pid, 0) != 0)
      return errno == ESRCH;
   std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
   std::string line;
   std::getline(stat, line);
   size_t paren = line.rfind(')');
   return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool goneWithin(int pid, double seconds) {
   Clock::time_point start = Clock::now();
   while (!gone(pid)) {
      if (since(start) > seconds)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return true;
}

}  // namespace

TEST(Proc, WaitForTextThatNeverComesEndsAtItsDeadlineAndKillsTheChild) {
   ScratchDir scratch("proc");
   ProcRun p = proc_start(scratch.str(), {"60"}, {}, "/bin/sleep");
   int pid = p.pid;
   ASSERT_GT(pid, 0);
   Clock::time_point start = Clock::now();
   ::testing::AssertionResult r = proc_waitFor(p, "never printed", 1.0);
   double took = since(start);
   EXPECT_FALSE(r);
   EXPECT_NE(std::string(r.message()).find("no \"never printed\" after"), std::string::npos) << r.message();
   EXPECT_GE(took, 1.0);
   EXPECT_LT(took, 20.0);  // a deadline, not a count of polls (slack for a loaded machine)
   // Killed and reaped: the pid names no process, not even a zombie.
   EXPECT_EQ(p.pid, -1);
   EXPECT_EQ(p.status, -SIGKILL);
   EXPECT_EQ(kill(pid, 0), -1);
   EXPECT_EQ(errno, ESRCH);
}

TEST(Proc, WaitForSaysHowAChildThatEndedSilentlyEnded) {
   ScratchDir scratch("proc");
   ProcRun p = proc_start(scratch.str(), {"-c", "echo something else; exit 3"}, {}, "/bin/sh");
   Clock::time_point start = Clock::now();
   ::testing::AssertionResult r = proc_waitFor(p, "ready", 60);
   EXPECT_FALSE(r);
   EXPECT_LT(since(start), 30.0);  // it did not wait out the deadline
   EXPECT_NE(std::string(r.message()).find("exited with status 3 without printing \"ready\""), std::string::npos)
      << r.message();
   EXPECT_EQ(p.status, 3);
}

TEST(Proc, WaitForFindsTheTextOnEitherStream) {
   const char* scripts[] = {"echo ready; exec sleep 60", "echo ready >&2; exec sleep 60", "echo ready"};
   for (const char* script : scripts) {
      ScratchDir scratch("proc");
      ProcRun p = proc_start(scratch.str(), {"-c", script}, {}, "/bin/sh");
      EXPECT_TRUE(proc_waitFor(p, "ready", 60)) << script;
   }
}

TEST(Proc, ChildIsKilledAndReapedWhenItsRunGoes) {
   ScratchDir scratch("proc");
   int pid;
   {
      ProcRun p = proc_start(scratch.str(), {"60"}, {}, "/bin/sleep");
      pid = p.pid;
      ASSERT_GT(pid, 0);
      // Moving the run hands the child over: the emptied one does not kill it.
      ProcRun moved = std::move(p);
      EXPECT_EQ(p.pid, -1);
      EXPECT_EQ(kill(pid, 0), 0);
   }
   EXPECT_EQ(kill(pid, 0), -1);
   EXPECT_EQ(errno, ESRCH);
}

TEST(Proc, WaitThatRunsOutFailsTheTestAndKillsTheChild) {
   ScratchDir scratch("proc");
   ProcRun p = proc_start(scratch.str(), {"60"}, {}, "/bin/sleep");
   int pid = p.pid;
   int status = 0;
   EXPECT_NONFATAL_FAILURE(status = proc_wait(p, 0.5), "had not ended after");
   EXPECT_EQ(status, -SIGKILL);
   EXPECT_EQ(kill(pid, 0), -1);
   EXPECT_EQ(errno, ESRCH);
}

TEST(Proc, ChildDiesWithItsTestProgram) {
   // A stand-in for a test program that crashes or is killed by CTest: it starts a
   // child and ends without any clean-up.
   ScratchDir scratch("proc");
   int report[2];
   ASSERT_EQ(pipe(report), 0);
   pid_t tester = fork();
   ASSERT_GE(tester, 0);
   if (tester == 0) {
      close(report[0]);
      ProcRun* p = new ProcRun(proc_start(scratch.str(), {"60"}, {}, "/bin/sleep"));
      if (write(report[1], &p->pid, sizeof(p->pid)) != (ssize_t)sizeof(p->pid))
         _exit(1);
      _exit(0);  // no destructor runs
   }
   close(report[1]);
   int child = -1;
   ASSERT_EQ(read(report[0], &child, sizeof(child)), (ssize_t)sizeof(child));
   close(report[0]);
   int st;
   ASSERT_EQ(waitpid(tester, &st, 0), tester);
   ASSERT_GT(child, 0);
   EXPECT_TRUE(goneWithin(child, 20.0)) << "pid " << child << " outlived its test program";
}

TEST(Scratch, FoldersGoWhenTheTestProgramIsStopped) {
   // A stand-in for a test program stopped from outside (SIGTERM) or with Ctrl-C
   // (SIGINT): it makes a folder with a file and a subfolder in it, then waits.
   ScratchDir parent("proc");  // the forked program's parent's: it stays
   for (int sig : {SIGTERM, SIGINT}) {
      int report[2];
      ASSERT_EQ(pipe(report), 0);
      pid_t tester = fork();
      ASSERT_GE(tester, 0);
      if (tester == 0) {
         close(report[0]);
         ScratchDir* mine = new ScratchDir("stopped");
         std::filesystem::create_directories(*mine / "sub" / "deeper");
         std::ofstream(*mine / "sub" / "file.txt") << "kept?";
         std::string path = mine->str() + "\n";
         if (write(report[1], path.data(), path.size()) != (ssize_t)path.size())
            _exit(1);
         for (;;)
            pause();
      }
      close(report[1]);
      std::string path;
      char c;
      while (read(report[0], &c, 1) == 1 && c != '\n')
         path += c;
      close(report[0]);
      ASSERT_TRUE(std::filesystem::is_directory(path + "/sub/deeper")) << path;
      ASSERT_EQ(kill(tester, sig), 0);
      int st = 0;
      ASSERT_EQ(waitpid(tester, &st, 0), tester);
      EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "signal " << sig << ", status " << st;
      EXPECT_FALSE(std::filesystem::exists(path)) << "signal " << sig << " left " << path;
   }
   EXPECT_TRUE(std::filesystem::is_directory(parent.path()));
}
