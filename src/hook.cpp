// Hooks (least form the calendar needs: the date-hook accumulator).
#include "hook.hpp"

vtime_t hook_time_accum = 0;

int hook_atomic = 0;

HookQueue_t* hook_queue = nullptr;

void hook_qadd(const char* stack, const HookParam* params) {
   HookQueue_t* q = new HookQueue_t;
   q->stack = stack;
   int n = 0;
   for (; params != nullptr && n < 3 && params[n].type != HOOK_PARAM_SENTINEL; n++) {
      q->hparam[n] = params[n];
      if (params[n].type == HOOK_PARAM_STRING) {
         q->strs[n] = params[n].u.str;
         q->hparam[n].u.str = q->strs[n].c_str();
      }
   }
   q->hparam[n].type = HOOK_PARAM_SENTINEL;
   HookQueue_t** tail = &hook_queue;
   while (*tail != nullptr)
      tail = &(*tail)->next;
   *tail = q;
}

void hook_exclusionEnd(double dt) {
   (void)dt;
   hook_atomic = 0;
   while (hook_queue != nullptr) {
      HookQueue_t* q = hook_queue;
      hook_queue = q->next;
      hooks_runParam(q->stack.c_str(), q->hparam);
      delete q;
   }
}

int hook_recording = 0;
std::vector<HookRun> hook_runs;

int hooks_runParam(const char* stack, const HookParam* param) {
   if (!hook_recording)
      return 0;
   HookRun run;
   run.stack = stack;
   for (int i = 0; param != nullptr && param[i].type != HOOK_PARAM_SENTINEL; i++) {
      HookParam p = param[i];
      std::string text;
      if (p.type == HOOK_PARAM_STRING) {
         text = p.u.str ? p.u.str : "";
         p.u.str = nullptr;
      }
      run.params.push_back(p);
      run.strs.push_back(text);
   }
   hook_runs.push_back(std::move(run));
   return 0;
}

int hooks_run(const char* stack) {
   return hooks_runParam(stack, nullptr);
}

int pilot_hookCleanup = 0;

void hook_rm(unsigned int id) {
   (void)id;
}
