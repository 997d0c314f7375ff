// Scratch folders for tests: see scratch.hpp.
//
// Besides the holder's destructor, every folder is also removed when its process ends
// without running it: at exit() (a test ending the program), on abort() (a fatal
// engine error, e.g. in a death test's child, which makes its own folders when it
// runs the fixture again), and on SIGTERM or SIGINT (a run stopped from outside, or
// with Ctrl-C). Each process removes only the folders it made itself, so a forked
// child never deletes its parent's.
#include "scratch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Empties the folder open as fd and closes it, with system calls only (no memory
// is allocated), so that a signal handler can use it whatever the interrupted code
// was doing. Links are removed, never followed.
void scratch_emptyDir(int fd) {
   alignas(8) char buf[4096];
   // Removing entries while reading may skip some: read the folder again from its
   // start until a whole pass removes nothing.
   for (bool removed = true; removed;) {
      removed = false;
      lseek(fd, 0, SEEK_SET);
      long n;
      while ((n = syscall(SYS_getdents64, fd, buf, sizeof(buf))) > 0) {
         for (long off = 0; off < n;) {
            const struct dirent64* d = (const struct dirent64*)(buf + off);
            off += d->d_reclen;
            const char* name = d->d_name;
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
               continue;
            if (unlinkat(fd, name, 0) == 0) {
               removed = true;
               continue;
            }
            int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
               continue;
            scratch_emptyDir(sub);
            if (unlinkat(fd, name, AT_REMOVEDIR) == 0)
               removed = true;
         }
      }
   }
   close(fd);
}

// Removes a folder and everything in it; for signal handlers (see scratch_emptyDir).
void scratch_removeTree(const char* path) {
   int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
   if (fd < 0)
      return;
   scratch_emptyDir(fd);
   rmdir(path);
}

// Removes this process's folders: with std::filesystem at exit, with system calls
// only from a signal handler.
void scratch_removeOwn(bool locked, bool in_handler) {
   if (scratch_live == nullptr)
      return;
   pid_t me = getpid();
   for (const auto& [pid, dir] : *scratch_live) {
      if (pid != me)
         continue;
      if (in_handler) {
         scratch_removeTree(dir.c_str());
         continue;
      }
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
   }
   if (locked)
      scratch_live->clear();
}

void scratch_atExit(void) {
   std::lock_guard<std::mutex> g(scratch_lock);
   scratch_removeOwn(true, false);
}

// Removes what is known even when the lock is held (by the thread the signal
// interrupted, which will not go on).
void scratch_removeOwnFromHandler(void) {
   bool locked = scratch_lock.try_lock();
   scratch_removeOwn(false, true);
   if (locked)
      scratch_lock.unlock();
}

void scratch_onAbort(int sig) {
   scratch_removeOwnFromHandler();
   sigaction(SIGABRT, &scratch_prevAbort, nullptr);
   raise(sig);
}

// A test program asked to stop ends, by the same signal, once its folders are gone.
void scratch_onStop(int sig) {
   scratch_removeOwnFromHandler();
   signal(sig, SIG_DFL);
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
      scratch_catchSignals();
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

void scratch_catchSignals(void) {
   struct sigaction sa;
   memset(&sa, 0, sizeof(sa));
   sa.sa_handler = scratch_onStop;
   sigemptyset(&sa.sa_mask);
   sigaction(SIGTERM, &sa, nullptr);
   sigaction(SIGINT, &sa, nullptr);
}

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
