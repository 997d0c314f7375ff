// Child-process runner for end-to-end tests.
#include "proc.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VELK_PROGRAM
#define VELK_PROGRAM "corvane"
#endif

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
   pid_t pid = fork();
   if (pid == 0) {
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
   return false;
}

bool proc_waitFor(ProcRun& p, const std::string& text, double timeout_s) {
   for (double t = 0; t < timeout_s; t += 0.05) {
      if (proc_stdout(p).find(text) != std::string::npos || proc_stderr(p).find(text) != std::string::npos)
         return true;
      if (proc_poll(p))
         return proc_stdout(p).find(text) != std::string::npos ||
                proc_stderr(p).find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return false;
}

int proc_wait(ProcRun& p, double timeout_s) {
   for (double t = 0; t < timeout_s; t += 0.05) {
      if (proc_poll(p))
         return p.status;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   kill(p.pid, SIGKILL);
   int st;
   waitpid(p.pid, &st, 0);
   p.pid = -1;
   p.status = -SIGKILL;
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
