// What saved games in the "saves" folder cost the title screen: the list
// (load_refresh, which the main menu runs at start-up and every load window on
// opening), and the main menu's file work (the list, then the newest listed
// save opened again for its universe modifications, load_gameDiff). The folder
// holds one saved game: an ordinary one, or one shaped as a shared file may be:
// attributes by the hundred thousand on one element, one field repeated
// 300,000 times, a 67 KB gzip file inflating to 64 MiB of empty elements, or
// the costliest file the node bound lets through. The folder lives in a scratch
// directory under $TMPDIR, removed at the end; no window or data pack is
// needed. Warnings go to standard error: send it to a file (2>log) to count
// them without a terminal's cost. "peak_MB" is the process's peak resident
// memory after the case: run one case a process (--benchmark_filter) to read
// it for that case.
#include <benchmark/benchmark.h>

#include <physfs.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "array.hpp"
#include "load.hpp"

namespace {

namespace fs = std::filesystem;

enum Kind {
   NORMAL,          // 40,000 ship log entries, about 2.4 MB
   ATTRS_PLAYER,    // 100,000 attributes on "player", about 1 MB
   ATTRS_VERSION,   // 100,000 attributes on "version", about 1 MB
   ATTRS_MILLION,   // 1,000,000 attributes on "player", about 11 MB
   REPEATED_FIELD,  // "credits" 300,000 times in "player", about 7.5 MB
   ELEMENTS_GZIP,   // "<a/>" to just under 64 MiB, gzip: about 67 KB on disk
   NODES_AT_BOUND,  // 499,900 "<a>x</a>": just under a million nodes, about 4 MB
};

std::string attrs(int n) {
   std::string a;
   for (int i = 0; i < n; i++)
      a += " a" + std::to_string(i) + "=\"x\"";
   return a;
}

std::string saveDoc(Kind kind) {
   std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<velk_save>\n <version";
   d += (kind == ATTRS_VERSION) ? attrs(100000) : "";
   d += ">\n  <velk>0.12.0</velk>\n  <data>Corvane</data>\n  <player_name>Bench</player_name>\n"
        "  <annotation>Bench</annotation>\n </version>\n <last_played>1700000000</last_played>\n <diffs/>\n"
        " <player";
   d += (kind == ATTRS_PLAYER) ? attrs(100000) : (kind == ATTRS_MILLION) ? attrs(1000000) : "";
   d += " name=\"Bench\">\n  <credits>12345</credits>\n";
   if (kind == REPEATED_FIELD)
      for (int i = 0; i < 300000; i++)
         d += "  <credits>12345</credits>\n";
   d += "  <location>Lumen Hollow</location>\n"
        "  <location_system>Sefari</location_system>\n  <time>\n   <years>600</years>\n   <days>10</days>\n"
        "   <seconds>5</seconds>\n  </time>\n  <ship name=\"Wing\" model=\"Kestrel\"/>\n </player>\n <shiplog>\n";
   if (kind == NORMAL)
      for (int i = 0; i < 40000; i++)
         d += "  <entry id=\"1\" t=\"" + std::to_string(i) + "\">A line of the ship log.</entry>\n";
   d += " </shiplog>\n";
   if (kind == NODES_AT_BOUND)
      for (int i = 0; i < 499900; i++)
         d += "<a>x</a>";
   if (kind != ELEMENTS_GZIP)
      d += "</velk_save>\n";
   return d;
}

// gzip of `head`, then "<a/>" up to just under 64 MiB in all, then the root's
// end; compressed piece by piece, so that the bench itself never holds the
// inflated file (its peak memory stays the reader's).
std::string elementsGzip(const std::string& head) {
   const std::string tail = "</velk_save>\n";
   std::string unit;
   for (int i = 0; i < 16384; i++)
      unit += "<a/>";
   size_t left = ((size_t)64 << 20) - 64 - head.size() - tail.size();
   std::string out;
   char buf[65536];
   z_stream zs{};
   deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
   auto feed = [&](const char* p, size_t n, int flush) {
      zs.next_in = (Bytef*)p;
      zs.avail_in = (uInt)n;
      do {
         zs.next_out = (Bytef*)buf;
         zs.avail_out = sizeof(buf);
         deflate(&zs, flush);
         out.append(buf, sizeof(buf) - zs.avail_out);
      } while (zs.avail_out == 0);
   };
   feed(head.data(), head.size(), Z_NO_FLUSH);
   while (left >= 4) {
      const size_t n = std::min(unit.size(), left / 4 * 4);
      feed(unit.data(), n, Z_NO_FLUSH);
      left -= n;
   }
   feed(tail.data(), tail.size(), Z_FINISH);
   deflateEnd(&zs);
   return out;
}

double peakMB(void) {
   struct rusage ru;
   getrusage(RUSAGE_SELF, &ru);
   return (double)ru.ru_maxrss / 1024.0;
}

struct Folder {
   fs::path dir;
   Folder() {
      const char* tmp = getenv("TMPDIR");
      std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velk_bench_XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr)
         return;
      dir = pattern;
      fs::create_directories(dir / "saves");
      PHYSFS_init(nullptr);
      PHYSFS_setWriteDir(dir.c_str());
      PHYSFS_mount(dir.c_str(), nullptr, 1);
   }
   ~Folder() {
      load_free();
      PHYSFS_deinit();
      if (!dir.empty())
         fs::remove_all(dir);
   }
};

Folder& folder(void) {
   static Folder f;
   return f;
}

// Puts the kind's file alone in the folder; its size in bytes, or 0.
size_t place(benchmark::State& state) {
   Folder& f = folder();
   if (f.dir.empty()) {
      state.SkipWithError("no scratch folder");
      return 0;
   }
   std::string doc = saveDoc((Kind)state.range(0));
   if (state.range(0) == ELEMENTS_GZIP)
      doc = elementsGzip(doc);
   std::ofstream out(f.dir / "saves" / "Bench.vs", std::ios::binary);
   out << doc;
   return doc.size();
}

// The list alone.
void BM_SaveList(benchmark::State& state) {
   const size_t size = place(state);
   for (auto _ : state)
      load_refresh();
   state.counters["MB"] = (double)size / 1e6;
   state.counters["listed"] = array_size(load_getList());
   state.counters["peak_MB"] = peakMB();
}

// The main menu's share: the list, then the newest save's modifications.
void BM_MainMenuSaves(benchmark::State& state) {
   const size_t size = place(state);
   for (auto _ : state) {
      load_refresh();
      if (array_size(load_getList()) > 0)
         load_gameDiff(load_getList()[0].path.c_str());
   }
   state.counters["MB"] = (double)size / 1e6;
   state.counters["listed"] = array_size(load_getList());
   state.counters["peak_MB"] = peakMB();
}

#define SAVE_KINDS(b)                                                                                          \
   BENCHMARK(b)                                                                                                \
      ->ArgName("kind")                                                                                        \
      ->Arg(NORMAL)                                                                                            \
      ->Arg(ATTRS_PLAYER)                                                                                      \
      ->Arg(ATTRS_VERSION)                                                                                     \
      ->Arg(ATTRS_MILLION)                                                                                     \
      ->Arg(REPEATED_FIELD)                                                                                    \
      ->Arg(ELEMENTS_GZIP)                                                                                     \
      ->Arg(NODES_AT_BOUND)                                                                                    \
      ->Iterations(1)                                                                                          \
      ->Unit(benchmark::kMillisecond)

SAVE_KINDS(BM_SaveList);
SAVE_KINDS(BM_MainMenuSaves);

} // namespace
