// Runs the real program as a child process for end-to-end tests: its own
// environment (HOME, XDG and APPDATA directories in a scratch folder the test holds
// as a ScratchDir, scratch.hpp), output captured to files, signals, and waiting for
// a line in its output.
#pragma once
#include <string>
#include <vector>

struct ProcRun {
   int pid = -1;
   std::string dir;       // scratch folder: home, config, data
   std::string out_path;  // captured standard output
   std::string err_path;  // captured standard error
   int status = -1;       // exit status once finished (negative signal number when killed)
};

// Starts the program with args in scratch folder dir; env entries "NAME=value" are added
// (an entry "NAME=" unsets NAME). Standard input is /dev/null.
ProcRun proc_start(const std::string& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, const char* program = nullptr);

// Waits until text appears in the output (stdout or stderr) or the process ends;
// true when it appeared. Gives up after timeout_s seconds.
bool proc_waitFor(ProcRun& p, const std::string& text, double timeout_s = 60);

// Waits for the process to end (killing it after timeout_s); returns the status.
int proc_wait(ProcRun& p, double timeout_s = 60);

void proc_signal(ProcRun& p, int sig);

std::string proc_readFile(const std::string& path);
std::string proc_stdout(const ProcRun& p);
std::string proc_stderr(const ProcRun& p);
