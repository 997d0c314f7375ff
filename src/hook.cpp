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

int hooks_runParam(const char* stack, const HookParam* param) {
   (void)stack;
   (void)param;
   return 0;
}

int hooks_run(const char* stack) {
   return hooks_runParam(stack, nullptr);
}
