// Cost of saving a long career, on the real program on dat/: a New Game landed
// at Lumen Hollow, then 2,000 outfits in the store, 200 ships and a ship log of
// 10,000 lines (about 100,000 nodes in the saved game). Save/compress:C, plain
// (0) or gzip (1), eleven rounds of four, each timed apart and in turn:
//   write:  the document built and put on disk as save_all puts it (in memory,
//           gzip when on, "<file>.tmp" synced, the file before copied to the
//           backup and synced, both renamed, the folder synced), without any
//           check: the bench's own copy of those steps, into a file of its own;
//   save:   save_all itself, the file and its backup already there (the save
//           of every take-off after the first);
//   first:  save_all as the first save after a load, which makes no backup:
//           its one check is reading back its own document;
//   parse:  one load_parseSave of the saved game as stored, and the tree
//           freed: what one check costs.
// Medians of the rounds, main-thread CPU (the machine may be shared) and wall
// (fsync waits show only there): write_ms, save_ms, first_ms, parse_ms and
// their wall_ twins; checks_ms = save_ms - write_ms, and checks_parses the
// same in parses (checks_ms / parse_ms). MB is the file as stored, nodes what
// the parser built.
// Needs a display (./velk.sh bench runs it under Xvfb).
#include <benchmark/benchmark.h>

#include "bench_program.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <physfs.h>

#include "conf.hpp"
#include "buildinfo.hpp"
#include "dialogue.hpp"
#include "land.hpp"
#include "load.hpp"
#include "menu.hpp"
#include "pause.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "save.hpp"
#include "toolkit.hpp"
#include "velk.hpp"
#include "vlua.hpp"

namespace {

constexpr const char* HOME = "Lumen Hollow";

// The career: a new game landed at HOME, with its store, fleet and log.
bool career(void) {
   if (!bench_landedAt(HOME))
      return false;
   return bench_lua("local o = outfit.getAll()\n"
              "for i = 1, 2000 do player.outfitAdd(o[(i - 1) % #o + 1], 1) end\n"
              "local s = ship.getAll()\n"
              "for i = 1, 200 do player.addShip(s[(i - 1) % #s + 1], 'Hull ' .. i, true) end\n"
              "shiplog.create('career', 'A long career', false, 0)\n"
              "for i = 1, 10000 do shiplog.append('career', 'Day ' .. i .. ': traded, flew on.') end\n");
}

BenchProgram& program() {
   static BenchProgram p("bench_save", career);
   return p;
}

struct Quiet : BenchQuiet {
   Quiet() : BenchQuiet(program()) {}
};

std::string savesDir(void) {
   return std::string(PHYSFS_getWriteDir()) + "/saves";
}

// As the writer reads the file before: read() in 64 KiB pieces.
std::string readRaw(const std::string& path) {
   std::string out;
   int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
   if (fd < 0)
      return out;
   char buf[65536];
   ssize_t r;
   while ((r = read(fd, buf, sizeof(buf))) > 0)
      out.append(buf, (size_t)r);
   close(fd);
   return out;
}

bool writeSynced(const std::string& path, const std::string& data) {
   int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   if (fd < 0)
      return false;
   bool ok = write(fd, data.data(), data.size()) == (ssize_t)data.size() && fsync(fd) == 0;
   return close(fd) == 0 && ok;
}

int sinkWrite(void* ctx, const char* buf, int len) {
   static_cast<std::string*>(ctx)->append(buf, len);
   return len;
}
int sinkClose(void*) {
   return 0;
}

// The writer's steps without its checks, into saves/Alone.vs.
bool writeAlone(void) {
   std::string xml;
   xmlOutputBufferPtr ob = xmlOutputBufferCreateIO(sinkWrite, sinkClose, &xml, nullptr);
   xmlTextWriterPtr w = xmlNewTextWriter(ob);
   bool ok = xmlTextWriterSetIndentString(w, BAD_CAST " ") >= 0 && xmlTextWriterSetIndent(w, 1) >= 0 &&
             xmlTextWriterStartDocument(w, nullptr, "UTF-8", nullptr) >= 0 &&
             xmlTextWriterStartElement(w, BAD_CAST "velk_save") >= 0 &&
             xmlTextWriterStartElement(w, BAD_CAST "version") >= 0 &&
             xmlTextWriterWriteElement(w, BAD_CAST "velk", BAD_CAST VELK_VERSION) >= 0 &&
             xmlTextWriterWriteElement(w, BAD_CAST "player_name", BAD_CAST player.name.c_str()) >= 0 &&
             xmlTextWriterWriteElement(w, BAD_CAST "annotation", BAD_CAST player.name.c_str()) >= 0 &&
             xmlTextWriterEndElement(w) >= 0 && save_data(w) >= 0 && xmlTextWriterEndElement(w) >= 0 &&
             xmlTextWriterEndDocument(w) >= 0 && xmlTextWriterFlush(w) >= 0;
   xmlFreeTextWriter(w);
   std::string doc;
   if (ok && conf.save_compress) {
      z_stream zs{};
      deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
      doc.resize(deflateBound(&zs, xml.size()) + 64);
      zs.next_in = (Bytef*)xml.data();
      zs.avail_in = (uInt)xml.size();
      zs.next_out = (Bytef*)doc.data();
      zs.avail_out = (uInt)doc.size();
      ok = deflate(&zs, Z_FINISH) == Z_STREAM_END;
      doc.resize(zs.total_out);
      deflateEnd(&zs);
   } else
      doc = std::move(xml);
   const std::string dir = savesDir(), full = dir + "/Alone.vs";
   ok = ok && writeSynced(full + ".tmp", doc);
   const std::string old = readRaw(full);
   ok = ok && (old.empty() || writeSynced(full + ".backup.tmp", old));
   ok = ok && rename((full + ".tmp").c_str(), full.c_str()) == 0;
   ok = ok && (old.empty() || rename((full + ".backup.tmp").c_str(), (full + ".backup").c_str()) == 0);
   int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
   if (fd >= 0) {
      fsync(fd);
      close(fd);
   }
   return ok;
}

long nodes(xmlNodePtr n) {
   long count = 0;
   for (; n != nullptr; n = n->next) {
      count++;
      if (n->type == XML_ELEMENT_NODE) {
         for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
            count += 2;
         count += nodes(n->children);
      }
   }
   return count;
}

double median(std::vector<double> v) {
   std::sort(v.begin(), v.end());
   return v.empty() ? 0. : v[v.size() / 2];
}

void BM_Save(benchmark::State& state) {
   if (!program().ok) {
      state.SkipWithError("the program could not build the career (no display?)");
      return;
   }
   Quiet quiet;
   conf.save_compress = (int)state.range(0);
   const int rounds = 11;
   std::vector<double> write_ms, save_ms, first_ms, parse_ms, write_wall, save_wall, first_wall, parse_wall;
   bool ok = true;
   long built = 0;
   size_t stored = 0;
   for (auto _ : state) {
      // The file and its backup there before, as at every later take-off.
      save_loaded = 0;
      ok = save_all() == 0 && save_all() == 0 && writeAlone() && writeAlone();
      for (int r = 0; r < rounds && ok; r++) {
         auto w0 = std::chrono::steady_clock::now();
         double c0 = bench_cpuMs();
         ok = writeAlone();
         write_ms.push_back(bench_cpuMs() - c0);
         write_wall.push_back(bench_msSince(w0));

         player.p->credits += 1;
         w0 = std::chrono::steady_clock::now();
         c0 = bench_cpuMs();
         ok = save_all() == 0 && ok;
         save_ms.push_back(bench_cpuMs() - c0);
         save_wall.push_back(bench_msSince(w0));

         // The first save after a load makes no backup: its only check is the
         // read-back of its own document.
         player.p->credits += 1;
         save_loaded = 1;
         w0 = std::chrono::steady_clock::now();
         c0 = bench_cpuMs();
         ok = save_all() == 0 && ok;
         first_ms.push_back(bench_cpuMs() - c0);
         first_wall.push_back(bench_msSince(w0));

         const std::string bytes = readRaw(savesDir() + "/" + player.name + ".vs");
         stored = bytes.size();
         w0 = std::chrono::steady_clock::now();
         c0 = bench_cpuMs();
         xmlDocPtr d = load_parseSave(bytes.data(), bytes.size(), "saves/bench");
         double cpu = bench_cpuMs() - c0, wall = bench_msSince(w0);
         ok = d != nullptr && ok;
         if (d != nullptr)
            built = nodes(d->children);
         // A check frees what it parsed: that counts too.
         w0 = std::chrono::steady_clock::now();
         c0 = bench_cpuMs();
         xmlFreeDoc(d);
         parse_ms.push_back(cpu + bench_cpuMs() - c0);
         parse_wall.push_back(wall + bench_msSince(w0));
      }
   }
   if (!ok)
      state.SkipWithError("a save failed");
   state.counters["write_ms"] = median(write_ms);
   state.counters["save_ms"] = median(save_ms);
   state.counters["first_ms"] = median(first_ms);
   state.counters["parse_ms"] = median(parse_ms);
   state.counters["wall_write_ms"] = median(write_wall);
   state.counters["wall_save_ms"] = median(save_wall);
   state.counters["wall_first_ms"] = median(first_wall);
   state.counters["wall_parse_ms"] = median(parse_wall);
   state.counters["checks_ms"] = median(save_ms) - median(write_ms);
   state.counters["checks_parses"] = median(parse_ms) > 0. ? (median(save_ms) - median(write_ms)) / median(parse_ms) : 0.;
   state.counters["MB"] = (double)stored / 1e6;
   state.counters["nodes"] = (double)built;
}
BENCHMARK(BM_Save)->ArgName("compress")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
