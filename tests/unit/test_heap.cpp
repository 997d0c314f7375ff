// The heap set up for loading: faulting pages in ahead (from another thread, while
// the memory is being written) never changes what is stored, it makes the pages
// resident, and it stops once start-up is over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fresh_process.hpp"
#include "heap.hpp"

// The process's resident memory in bytes.
static size_t residentBytes(void) {
   long pages = 0, resident = 0;
   FILE* f = fopen("/proc/self/statm", "r");
   if (f == nullptr)
      return 0;
   if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
   fclose(f);
   return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

static uint8_t patternAt(size_t block, size_t i) {
   return static_cast<uint8_t>((block * 131 + i * 7 + (i >> 12)) & 0xff);
}

TEST(Heap, PreparingKeepsMemoryInUseAndMakesPagesResident) {
   heap_init();
   heap_init();  // a second start-up in the same process changes nothing
   if (heap_spanSize() == 0)
      GTEST_SKIP() << "no huge-page span here (sanitizer build or no room for it)";

   // Blocks of many sizes written while another thread faults the same span in.
   std::vector<uint8_t*> blocks;
   std::vector<size_t> sizes;
   std::thread preparer([] {
      for (int i = 0; i < 32; i++)
         heap_prepare(size_t(2) << 20);
   });
   for (size_t b = 0; b < 24; b++) {
      size_t n = (size_t(1) << (10 + b % 14)) + b * 4093;
      uint8_t* p = static_cast<uint8_t*>(malloc(n));
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < n; i++)
         p[i] = patternAt(b, i);
      blocks.push_back(p);
      sizes.push_back(n);
   }
   preparer.join();
   for (size_t b = 0; b < blocks.size(); b++) {
      size_t bad = 0;
      for (size_t i = 0; i < sizes[b]; i++)
         bad += (blocks[b][i] != patternAt(b, i));
      EXPECT_EQ(bad, 0u) << "block " << b << " of " << sizes[b] << " bytes";
   }

   // Past what the blocks took, the next 32 MB become resident without a write.
   heap_prepare(size_t(64) << 20);
   size_t before = residentBytes();
   heap_prepare(size_t(32) << 20);
   EXPECT_GE(residentBytes(), before + (size_t(24) << 20));
   for (uint8_t* p : blocks)
      free(p);
}

// The end of start-up is for the whole process: in a process of its own, so that
// no other test finds preparing over.
TEST(Heap, NothingIsFaultedInOnceStartUpIsOver) {
   heap_init();
   if (heap_spanSize() == 0)
      GTEST_SKIP() << "no huge-page span here (sanitizer build or no room for it)";
   fresh_check([] {
      heap_prepareEnd();
      size_t before = residentBytes();
      heap_prepare(size_t(32) << 20);
      size_t after = residentBytes();
      if (after >= before + (size_t(4) << 20))
         return "resident memory went from " + std::to_string(before) + " to " + std::to_string(after) + " bytes\n";
      return std::string();
   });
}
