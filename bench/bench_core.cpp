// Costs of the engine core's hot helpers: appending to arrays of records,
// digesting image files for the collision cache, random draws, a glyph's distance
// field.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "array.hpp"
#include "distance_field.hpp"
#include "md5.hpp"
#include "rng.hpp"

struct BenchRecord {
   std::string name;
   double x, y;
};

static void BM_ArrayPushRecords(benchmark::State& state) {
   for (auto _ : state) {
      BenchRecord* a = array_create<BenchRecord>();
      for (int i = 0; i < state.range(0); i++)
         array_push_back(&a, BenchRecord{"pilot", (double)i, 0.});
      benchmark::DoNotOptimize(a);
      array_free(a);
   }
   state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayPushRecords)->Arg(128)->Arg(4096);

static void BM_Md5(benchmark::State& state) {
   std::vector<uint8_t> data(state.range(0), 0x5a);
   uint8_t digest[16];
   for (auto _ : state) {
      md5_state_t st;
      md5_init(&st);
      md5_append(&st, data.data(), (int)data.size());
      md5_finish(&st, digest);
      benchmark::DoNotOptimize(digest);
   }
   state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(1 << 20);

static void BM_RandInt(benchmark::State& state) {
   rng_seed(1);
   for (auto _ : state)
      benchmark::DoNotOptimize(rng_int(0, 99));
}
BENCHMARK(BM_RandInt);

// The field of one glyph as the default font makes it: an anti-aliased ring about
// 10 by 13 pixels (an "o") inside the border a 12-pixel font gets (23 pixels).
static void BM_GlyphDistanceField(benchmark::State& state) {
   const int b = 274 / 12 + 1, gw = 10, gh = 13;
   const int w = gw + 2 * b, h = gh + 2 * b;
   std::vector<unsigned char> img(static_cast<size_t>(w) * h, 0);
   for (int y = 0; y < gh; y++)
      for (int x = 0; x < gw; x++) {
         double dx = (x + 0.5 - gw / 2.) / (gw / 2.), dy = (y + 0.5 - gh / 2.) / (gh / 2.);
         double r = std::sqrt(dx * dx + dy * dy);
         double cover = std::fmin(1., std::fmax(0., 1. - std::fabs(r - 0.7) * 4.));
         img[static_cast<size_t>(y + b) * w + x + b] = static_cast<unsigned char>(cover * 255.);
      }
   for (auto _ : state) {
      double spread;
      float* f = make_distance_mapbf(img.data(), w, h, &spread);
      benchmark::DoNotOptimize(f);
      free(f);
   }
}
BENCHMARK(BM_GlyphDistanceField)->Unit(benchmark::kMicrosecond);
