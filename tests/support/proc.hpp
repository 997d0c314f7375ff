// Runs the real program as a child process for end-to-end tests: its own
// environment (HOME, XDG and APPDATA directories in a scratch folder the test holds
// as a ScratchDir, scratch.hpp), output captured to files, signals, and waiting for
// a line in its output.
//
// Every wait runs against a deadline on the steady clock, never a count of polls, so
// a busy machine makes a wait slower but not longer than asked. All waits of one test
// program also share a budget below CTest's time limit: a run that is too slow fails
// naming the wait it was in instead of being killed silently. A child still running
// when its ProcRun goes (a failed ASSERT, a thrown exception) is killed and reaped,
// and a child whose test program dies is killed by the kernel.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ProcRun {
   int pid = -1;
   std::string dir;       // scratch folder: home, config, data
   std::string out_path;  // captured standard output
   std::string err_path;  // captured standard error
   int status = -1;       // exit status once finished (negative signal number when killed)

   ProcRun() = default;
   ProcRun(ProcRun&& o) noexcept;
   ProcRun& operator=(ProcRun&& o) noexcept;
   ProcRun(const ProcRun&) = delete;
   ProcRun& operator=(const ProcRun&) = delete;
   ~ProcRun();  // kills (SIGKILL) and reaps the child if it still runs
};

// Starts the program with args in scratch folder dir; env entries "NAME=value" are added
// (an entry "NAME=" unsets NAME). Standard input is /dev/null.
ProcRun proc_start(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, const char* program = nullptr);

// Waits until text appears in the output (stdout or stderr) or the process ends.
// Succeeds when the text appeared; otherwise the result says why (the process ended
// first, with its status, or the deadline of timeout_s seconds passed, in which case
// the child is killed and reaped). Use it in ASSERT_TRUE / EXPECT_TRUE.
::testing::AssertionResult proc_waitFor(ProcRun& p, const std::string& text, double timeout_s = 60);

// Waits for the process to end and returns its status. When timeout_s seconds pass
// first, the child is killed and reaped, the test fails saying so, and the status
// is -SIGKILL.
int proc_wait(ProcRun& p, double timeout_s = 60);

void proc_signal(ProcRun& p, int sig);

// Seconds of the shared budget left for the waits of this test program.
double proc_budgetLeft(void);

std::string proc_readFile(const std::string& path);
std::string proc_stdout(const ProcRun& p);
std::string proc_stderr(const ProcRun& p);
