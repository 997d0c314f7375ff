// Time to read the saved-game list (load_refresh, which the main menu runs at
// start-up and every load window on opening) over a "saves" folder holding one
// saved game of about 2 MB: an ordinary one, or one with its bulk as 100,000
// attributes on one element (the root, or "player"), as a shared file may be.
// The folder lives in a scratch directory under $TMPDIR, removed at the end; no
// window or data pack is needed.
#include <benchmark/benchmark.h>

#include <physfs.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "array.hpp"
#include "load.hpp"

namespace {

namespace fs = std::filesystem;

enum Where { NOWHERE, ROOT, PLAYER };

// A saved game with what the list reads, padded to about 2 MB: by 100,000
// attributes on one element, or by ship log entries.
std::string saveDoc(Where where) {
   std::string attrs;
   for (int i = 0; i < 100000; i++)
      attrs += " a" + std::to_string(i) + "=\"xxxxxxxxxxxxx\"";
   std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<velk_save";
   d += (where == ROOT) ? attrs : "";
   d += ">\n <version>\n  <velk>0.12.0</velk>\n  <data>Corvane</data>\n  <player_name>Bench</player_name>\n"
        "  <annotation>Bench</annotation>\n </version>\n <last_played>1700000000</last_played>\n <diffs/>\n"
        " <player";
   d += (where == PLAYER) ? attrs : "";
   d += " name=\"Bench\">\n  <credits>12345</credits>\n  <location>Lumen Hollow</location>\n"
        "  <location_system>Sefari</location_system>\n  <time>\n   <years>600</years>\n   <days>10</days>\n"
        "   <seconds>5</seconds>\n  </time>\n  <ship name=\"Wing\" model=\"Kestrel\"/>\n </player>\n <shiplog>\n";
   if (where == NOWHERE)
      for (int i = 0; i < 40000; i++)
         d += "  <entry id=\"1\" t=\"" + std::to_string(i) + "\">A line of the ship log.</entry>\n";
   d += " </shiplog>\n</velk_save>\n";
   return d;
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

void BM_SaveList(benchmark::State& state) {
   Folder& f = folder();
   if (f.dir.empty()) {
      state.SkipWithError("no scratch folder");
      return;
   }
   const std::string doc = saveDoc((Where)state.range(0));
   {
      std::ofstream out(f.dir / "saves" / "Bench.vs", std::ios::binary);
      out << doc;
   }
   for (auto _ : state) {
      load_refresh();
      if (array_size(load_getList()) != 1)
         state.SkipWithError("the save was not listed");
   }
   state.counters["MB"] = (double)doc.size() / 1e6;
}

BENCHMARK(BM_SaveList)
   ->ArgName("attrs_on")
   ->Arg(NOWHERE)
   ->Arg(ROOT)
   ->Arg(PLAYER)
   ->Iterations(1)
   ->Unit(benchmark::kMillisecond);

} // namespace
