// Catches any access to a block of memory, counted or not: the whole pages inside
// the block are made inaccessible while a PageGuard lives, and the first access to
// them is recorded and let through (the pages open again, the access is retried).
// A walk over a large array cannot miss the pages in its middle, however it is
// written. One guard at a time; the block must stay where it is (no reallocation,
// no free) while it is guarded.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace page_guard_detail {
inline uintptr_t lo = 0, hi = 0;
inline volatile uintptr_t touched = 0;
inline struct sigaction previous;

inline void open() {
   if (hi > lo)
      mprotect(reinterpret_cast<void*>(lo), hi - lo, PROT_READ | PROT_WRITE);
}

inline void onFault(int, siginfo_t* info, void*) {
   const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
   if (at >= lo && at < hi) {
      touched = at;
      open();
      return;
   }
   // Not ours: the handler before takes the fault when it comes again.
   sigaction(SIGSEGV, &previous, nullptr);
}
} // namespace page_guard_detail

class PageGuard {
 public:
   PageGuard(const void* begin, const void* end) {
      namespace d = page_guard_detail;
      const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
      d::lo = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
      d::hi = reinterpret_cast<uintptr_t>(end) / page * page;
      if (d::hi < d::lo)
         d::hi = d::lo;
      d::touched = 0;
      struct sigaction sa = {};
      sa.sa_sigaction = d::onFault;
      sa.sa_flags = SA_SIGINFO;
      sigemptyset(&sa.sa_mask);
      EXPECT_EQ(sigaction(SIGSEGV, &sa, &d::previous), 0);
      if (d::hi > d::lo) {
         EXPECT_EQ(mprotect(reinterpret_cast<void*>(d::lo), d::hi - d::lo, PROT_NONE), 0);
      }
   }
   ~PageGuard() {
      namespace d = page_guard_detail;
      d::open();
      sigaction(SIGSEGV, &d::previous, nullptr);
      d::lo = d::hi = 0;
   }
   PageGuard(const PageGuard&) = delete;
   PageGuard& operator=(const PageGuard&) = delete;

   // The guarded pages (0 when the block holds no whole page).
   size_t pages() const { return (page_guard_detail::hi - page_guard_detail::lo) / (size_t)sysconf(_SC_PAGESIZE); }
   // The address of the first access to the guarded pages, 0 when none came.
   uintptr_t touched() const { return page_guard_detail::touched; }
};
