// The process heap, set up for loading: the memory start-up fills (textures the
// software GL driver keeps in ordinary memory, decoded images, glyph atlases) comes
// from one span marked for huge pages, and the thread pool touches that span ahead
// of the main thread, so the main thread rarely waits on the kernel for fresh pages.
#include "heap.hpp"

#include "threadpool.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define HEAP_TUNING 1
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The span: [heap_spanStart, heap_spanEnd), 2 MB aligned; empty when not made.
static uintptr_t heap_spanStart = 0;
static uintptr_t heap_spanEnd = 0;
// How far from the span's start has been handed to heap_prepare so far, and
// whether it still faults pages in (only while start-up loads).
static std::atomic<size_t> heap_prepared{0};
static std::atomic<bool> heap_preparing{true};

#define HEAP_HUGE (uintptr_t(2) << 20)
#define HEAP_SPAN (size_t(1) << 30)

/*
 * Each first touch of a fresh 4 kB page is a page fault, and on a virtual machine a
 * fault costs far more than zeroing the page: before this, faults were most of the
 * main thread's start-up time. So the main arena grows once, here, by a span marked
 * for huge pages (one fault per 2 MB), and blocks up to 32 MB (every texture of a
 * usual pack) come from the heap instead of mappings of their own, which the driver
 * would fault in page by page. The span is only address space until used. Every
 * thread allocates from this one arena, so the pool's decoded images, freed after
 * their upload, are reused for the next textures instead of fresh pages. Where
 * transparent huge pages are off, or the heap cannot grow, only the thresholds
 * change. The sanitizer build has its own allocator and skips this.
 */
void heap_init(void) {
#ifdef HEAP_TUNING
   static bool done = false;
   if (done)
      return;
   done = true;
   const int tail = static_cast<int>(HEAP_SPAN + (HEAP_SPAN >> 1));
   mallopt(M_ARENA_MAX, 1);
   mallopt(M_MMAP_THRESHOLD, 32 << 20);
   mallopt(M_TRIM_THRESHOLD, tail);  // the unused span stays ours
   mallopt(M_TOP_PAD, static_cast<int>(HEAP_SPAN));
   // A block larger than anything freed so far makes the heap grow by the pad.
   void* volatile block = malloc(size_t(16) << 20);
   uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
   mallopt(M_TOP_PAD, 128 << 10);  // later growth as usual
   if (block != nullptr) {
      uintptr_t a = (reinterpret_cast<uintptr_t>(block) + HEAP_HUGE - 1) & ~(HEAP_HUGE - 1);
      uintptr_t b = end & ~(HEAP_HUGE - 1);
      // When the block was mapped elsewhere the heap's end says nothing about it.
      if (b > a && b - a <= HEAP_SPAN + (size_t(16) << 20) &&
          madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE) == 0) {
         heap_spanStart = a;
         heap_spanEnd = b;
      }
   }
   free(block);
#endif
}

#ifdef HEAP_TUNING
// Where the heap's free top starts, from the span's start: what lies below is in
// use or in the allocator's free lists, and new blocks come from the top.
static size_t heap_topOffset(void) {
   struct mallinfo2 mi = mallinfo2();
   uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
   uintptr_t top = (mi.keepcost <= end) ? end - mi.keepcost : 0;
   return (top > heap_spanStart) ? top - heap_spanStart : 0;
}
#endif

void heap_prepare(size_t bytes) {
#ifdef HEAP_TUNING
   if (heap_spanEnd == heap_spanStart || bytes == 0 || !heap_preparing.load())
      return;
   size_t span = heap_spanEnd - heap_spanStart;
   // Right above what was handed out before, or above the heap's top when the main
   // thread has gone past that (it allocates more than the images alone).
   size_t top = heap_topOffset();
   size_t from = heap_prepared.load();
   size_t start;
   do
      start = (from > top) ? from : top;
   while (!heap_prepared.compare_exchange_weak(from, start + bytes));
   if (start >= span)
      return;
   size_t to = (bytes > span - start) ? span : start + bytes;
   uintptr_t a = (heap_spanStart + start) & ~(uintptr_t(4095));
   uintptr_t b = (heap_spanStart + to + 4095) & ~(uintptr_t(4095));
   // Faults the pages in as a write would, without writing: safe on memory in use.
   // A kernel without it says no, and the pages are faulted in when first used.
   madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
#else
   (void)bytes;
#endif
}

static int heap_prepareJob(void* data) {
   heap_prepare(reinterpret_cast<size_t>(data));
   return 0;
}

void heap_prepareAhead(size_t bytes) {
   if (heap_spanEnd == heap_spanStart || !threadpool_running())
      return;
   threadpool_submit(heap_prepareJob, reinterpret_cast<void*>(bytes));
}

void heap_prepareEnd(void) {
   // Later loading (a system's planets) mostly reuses freed textures' memory: the
   // frontier would only run ahead of use, into memory nothing takes.
   heap_preparing.store(false);
}

size_t heap_spanSize(void) {
   return heap_spanEnd - heap_spanStart;
}
