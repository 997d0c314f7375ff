// Scratch folders for tests: see scratch.hpp.
//
// Besides the holder's destructor, every folder is also removed when its process ends
// without running it: at exit() (a test ending the program) and on abort() (a fatal
// engine error, e.g. in a death test's child, which makes its own folders when it
// runs the fixture again). Each process removes only the folders it made itself, so a
// forked child never deletes its parent's.
#include "scratch.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::mutex scratch_lock;
std::vector<std::pair<pid_t, std::string>>* scratch_live = nullptr;  // never freed: used at exit
struct sigaction scratch_prevAbort;

void scratch_removeOwn(bool locked) {
   if (scratch_live == nullptr)
      return;
   pid_t me = getpid();
   for (const auto& [pid, dir] : *scratch_live) {
      if (pid != me)
         continue;
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
   }
   if (locked)
      scratch_live->clear();
}

void scratch_atExit(void) {
   std::lock_guard<std::mutex> g(scratch_lock);
   scratch_removeOwn(true);
}

void scratch_onAbort(int sig) {
   // The lock may be held by the thread that aborted; remove what is known anyway.
   bool locked = scratch_lock.try_lock();
   scratch_removeOwn(false);
   if (locked)
      scratch_lock.unlock();
   sigaction(SIGABRT, &scratch_prevAbort, nullptr);
   raise(sig);
}

void scratch_register(const std::string& dir) {
   std::lock_guard<std::mutex> g(scratch_lock);
   if (scratch_live == nullptr) {
      scratch_live = new std::vector<std::pair<pid_t, std::string>>;
      atexit(scratch_atExit);
      struct sigaction sa;
      memset(&sa, 0, sizeof(sa));
      sa.sa_handler = scratch_onAbort;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGABRT, &sa, &scratch_prevAbort);
   }
   scratch_live->emplace_back(getpid(), dir);
}

void scratch_unregister(const std::string& dir) {
   std::lock_guard<std::mutex> g(scratch_lock);
   if (scratch_live == nullptr)
      return;
   pid_t me = getpid();
   auto& v = *scratch_live;
   v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.first == me && e.second == dir; }),
           v.end());
}

}  // namespace

std::filesystem::path scratch_tmpdir(void) {
   const char* tmp = getenv("TMPDIR");
   return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

ScratchDir::ScratchDir(const char* tag) {
   std::string templ = (scratch_tmpdir() / ("velk-" + std::string(tag) + "-XXXXXX")).string();
   std::vector<char> buf(templ.begin(), templ.end());
   buf.push_back('\0');
   if (mkdtemp(buf.data()) == nullptr) {
      // No test can go on without its folder; say where it was to be and stop.
      fprintf(stderr, "cannot make the scratch folder %s: %s\n", templ.c_str(), strerror(errno));
      abort();
   }
   path_ = buf.data();
   owner_ = getpid();
   scratch_register(path_.string());
}

ScratchDir::~ScratchDir() {
   // Only the process that made the folder removes it (see scratch_removeOwn).
   if (owner_ != getpid())
      return;
   std::error_code ec;
   std::filesystem::remove_all(path_, ec);
   scratch_unregister(path_.string());
}
