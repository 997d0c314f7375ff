// Hooks (least form the calendar needs: the date-hook accumulator).
#include "hook.hpp"

vtime_t hook_time_accum = 0;

int hook_atomic = 0;

void hook_exclusionEnd(double dt) {
   (void)dt;
   hook_atomic = 0;
}

int hooks_runParam(const char* stack, const HookParam* param) {
   (void)stack;
   (void)param;
   return 0;
}

int hooks_run(const char* stack) {
   return hooks_runParam(stack, nullptr);
}
