// Costs of the hook system: reading the "hooks" section of a saved game with
// many hooks (a crafted save may hold any number; reading must stay linear).
#include <benchmark/benchmark.h>

#include <string>

#include <libxml/parser.h>

#include "hook.hpp"

// A "hooks" section of n mission hooks with ids 1..n, as a save writes them.
static xmlDocPtr bench_hookSave(int n) {
   std::string xml = "<player><hooks>";
   for (int i = 1; i <= n; i++)
      xml += "<hook type=\"misn\"><parent>1</parent><func>f</func><id>" + std::to_string(i) +
             "</id><stack>land</stack></hook>";
   xml += "</hooks></player>";
   return xmlReadMemory(xml.data(), (int)xml.size(), "save", nullptr, XML_PARSE_HUGE);
}

static void BM_HookLoad(benchmark::State& state) {
   xmlDocPtr doc = bench_hookSave((int)state.range(0));
   for (auto _ : state) {
      hook_id = 0;
      hook_load(xmlDocGetRootElement(doc));
      benchmark::DoNotOptimize(hook_list);
   }
   hook_cleanup();
   xmlFreeDoc(doc);
   state.SetItemsProcessed(state.iterations() * state.range(0));
   state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HookLoad)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
