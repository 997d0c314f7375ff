// Hooks: carry game events (named stacks, timers, dates, pilot events) to scripts.
#pragma once
#include <string>
#include <vector>

#include "vtime.hpp"

// Calendar time advanced since the last date-hook check; every forward move
// of the calendar adds to it.
extern vtime_t hook_time_accum;

// Set while a pilot's own hooks are being removed, so that removing them does
// not edit that pilot's hook list meanwhile.
extern int pilot_hookCleanup;
// Removes a hook: marks it deleted and drops its stored argument from the
// "__hook_arg" table of the script that owns it. Stand-in: no hook exists yet.
void hook_rm(unsigned int id);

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
      unsigned int lp; // pilot id
      int lf;          // faction id
      int la;          // planet id
      struct {
         int srcid;
         int destid;
      } lj;
   } u{};
};

// A queued run of a hook stack: up to three parameters and the end marker.
// String parameters point into the entry's own copies.
struct HookQueue_t {
   HookQueue_t* next = nullptr;
   std::string stack;
   std::string strs[3];
   HookParam hparam[4];
};
// FIFO of queued runs, drained by hook_exclusionEnd.
extern HookQueue_t* hook_queue;
// Appends a run of the stack with the parameters (closed by HOOK_PARAM_SENTINEL,
// at most three are kept); the strings are copied.
void hook_qadd(const char* stack, const HookParam* params);

// Ends hook exclusion: queued runs, timers, the pending jump and landing, date hooks.
void hook_exclusionEnd(double dt);
// Runs the named hook stack with parameters closed by HOOK_PARAM_SENTINEL (or none).
int hooks_runParam(const char* stack, const HookParam* param);

// One run of a hook stack as hooks_runParam saw it. A string parameter's text is
// in strs at the parameter's index (its pointer in params is cleared).
struct HookRun {
   std::string stack;
   std::vector<HookParam> params; // without the end marker
   std::vector<std::string> strs;
};
// Observation point: while hook_recording is set, every run is appended to
// hook_runs (nothing is recorded otherwise).
extern int hook_recording;
extern std::vector<HookRun> hook_runs;
int hooks_run(const char* stack);

// A hook of the hook layer, as far as pilot hooks need one: its id. The layer's
// real hooks (stacks, owners, arguments) replace this record.
// Who owns a hook.
enum HookType {
   HOOK_TYPE_NULL = 0,
   HOOK_TYPE_MISN = 1,
   HOOK_TYPE_EVENT = 2,
   HOOK_TYPE_FUNC = 3,
};
struct Hook {
   Hook() = default;
   explicit Hook(unsigned int hid) : id(hid) {}
   unsigned int id = 0;
   int is_delete = 0;
   std::string stack;           // the stack it is on ("safe", ...), empty for pilot hooks
   int (*native)(void) = nullptr; // the native function of a native hook
   int is_timer = 0;
   double seconds = 0.;
   int is_date = 0;
   vtime_t resolution = 0, acc = 0;
   int type = 0;
   unsigned int parent = 0;
   std::string func;
};
#include "vlua.hpp"
// What the hook system needs of the owners of script hooks, filled by the
// missions and events modules.
struct HookOwnerOps {
   vlua_env (*env)(unsigned int parent) = nullptr;
   int (*claimsSys)(unsigned int parent, int sysid) = nullptr;
   int (*run)(unsigned int parent, const char* func, int nargs) = nullptr;
   int (*saved)(unsigned int parent) = nullptr;
};
extern HookOwnerOps hook_misnOps;
extern HookOwnerOps hook_eventOps;
// The hook of that id (deleted ones too), or none.
Hook* hook_get(unsigned int id);
// Marks deleted every hook of a mission.
void hook_rmMisnParent(unsigned int parent);
// Every hook, searched by id (first match).
extern std::vector<Hook> hook_list;
// Runs one hook at once with parameters closed by HOOK_PARAM_SENTINEL; claims
// set asks for the claims test first.
int hook_run(Hook* hook, const HookParam* param, int claims);
// Runs the hook of an id (pilot hooks): 0 when it counts as run (also when no
// player pilot is about, which runs nothing), -1 with a warning when no hook has
// that id.
int hook_runIDparam(unsigned int id, const HookParam* param);
// Observation point: called for every hook hook_run runs, with its parameters.
extern void (*hook_runObserver)(unsigned int id, const HookParam* param);

// Rebuilds every active claim from the running events and accepted missions.
void claim_activateAll(void);
// Observation point: the number of claim rebuilds so far.
extern int claim_rebuilds;
// Makes a hook on a named stack (type: who owns it); filled in by the caller.
Hook* hook_new(int type, const char* stack);
