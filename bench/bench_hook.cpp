// Costs of the hook system: reading the "hooks" section of a saved game with
// many hooks (a crafted save may hold any number; reading must stay linear),
// and the queue of the stack runs asked for during a game step.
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

// One game step's stack runs through the queue: n runs asked for during the
// step (pilots' hits and deaths ask for them), taken off by the end of step.
// No player pilot: nothing runs, so only the queue is measured. With hooked 0
// no hook is on the stack (as for "attacked" on most hits), with 1 one is.
// Steps of thousands of runs (a battle's deaths) show whether a step's cost
// stays linear in its runs.
static void BM_HookQueueStep(benchmark::State& state) {
   const int n = (int)state.range(0);
   if (state.range(1) != 0)
      hook_new(HOOK_TYPE_FUNC, "attacked");
   HookParam p[4];
   p[0].type = HOOK_PARAM_PILOT;
   p[0].u.lp = 2;
   p[1].type = HOOK_PARAM_PILOT;
   p[1].u.lp = 3;
   p[2].type = HOOK_PARAM_NUMBER;
   p[2].u.num = 12.5;
   p[3].type = HOOK_PARAM_SENTINEL;
   for (auto _ : state) {
      hook_atomic = 1;
      for (int i = 0; i < n; i++)
         hook_qadd("attacked", p);
      hook_exclusionEnd(0.);
   }
   hook_cleanup();
   state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HookQueueStep)->ArgsProduct({{170, 1000, 4000, 8000}, {0, 1}})->Unit(benchmark::kMicrosecond);
