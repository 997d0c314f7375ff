// Hooks: carry game events (named stacks, timers, dates, pilot events) to scripts.
#pragma once
#include "vtime.hpp"

// Calendar time advanced since the last date-hook check; every forward move
// of the calendar adds to it.
extern vtime_t hook_time_accum;

// Set while a game step runs: hook runs are queued until hook_exclusionEnd.
extern int hook_atomic;

enum HookParamType {
   HOOK_PARAM_NIL,
   HOOK_PARAM_NUMBER,
   HOOK_PARAM_STRING,
   HOOK_PARAM_BOOL,
   HOOK_PARAM_PILOT,
   HOOK_PARAM_FACTION,
   HOOK_PARAM_ASSET,
   HOOK_PARAM_JUMP,
   HOOK_PARAM_SENTINEL,
};
struct HookParam {
   HookParamType type = HOOK_PARAM_NIL;
   union {
      double num;
      const char* str;
      int b;
   } u{};
};

// Ends hook exclusion: queued runs, timers, the pending jump and landing, date hooks.
void hook_exclusionEnd(double dt);
// Runs the named hook stack with parameters closed by HOOK_PARAM_SENTINEL (or none).
int hooks_runParam(const char* stack, const HookParam* param);
int hooks_run(const char* stack);
