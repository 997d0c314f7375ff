// Costs of the engine core's hot helpers: appending to arrays of records,
// digesting image files for the collision cache, random draws.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "array.hpp"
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
