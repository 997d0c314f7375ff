// Hooks: carry game events (named stacks, timers, dates, pilot events) to the
// scripts of missions and events, and to a few native functions. Stack runs
// requested while a game step updates the world are queued until it ends.
#pragma once
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "claim.hpp"
#include "vlua.hpp"
#include "vtime.hpp"

// Who owns a hook.
enum HookType : int {
   HOOK_TYPE_NULL = 0,
   HOOK_TYPE_MISN = 1,  // a mission script: parent is the mission id
   HOOK_TYPE_EVENT = 2, // an event script: parent is the event id
   HOOK_TYPE_FUNC = 3,  // a native function called with its data pointer
};

// One hook. All hooks sit in hook_list, newest first.
struct Hook {
   Hook* next = nullptr;
   unsigned int id = 0; // never 0
   std::string stack;   // "land", "safe", "timer", "date", "p_death", any custom name
   int created = 0;     // made during the run or pass under way: skipped by it
   int is_delete = 0;   // dead: never runs again, freed by the next purge
   int ran_once = 0;    // already ran in its stack's current run
   int once = 0;        // one-shot ("safe"): deleted as it runs
   int is_timer = 0;
   double seconds = 0.; // timers: game seconds left
   int is_date = 0;
   vtime_t resolution = 0; // dates: calendar interval between runs
   vtime_t acc = 0;        // dates: calendar time gathered since the last run
   HookType type = HOOK_TYPE_NULL;
   unsigned int parent = 0;            // mission or event id
   std::string func;                   // Lua function of the parent's environment
   int (*native)(void* data) = nullptr; // HOOK_TYPE_FUNC
   void* data = nullptr;                // handed to native
};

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
      const char* str; // borrowed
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
struct HookQueueStack; // what the queue keeps of one stack (hook.cpp)
// What a step's queueing and draining touch comes first (records are kept
// and reused, see HOOK_QUEUE_MAX).
struct HookQueue_t {
   HookQueue_t* next = nullptr;    // the next newer run
   HookQueue_t* prev = nullptr;    // the next older run
   HookQueue_t* older = nullptr;   // the next older run of the same stack
   HookQueue_t* newer = nullptr;   // the next newer run of the same stack
   HookQueueStack* of = nullptr;   // its stack's record
   unsigned long long seq = 0;     // order of queuing, rising: a drain takes the runs up to its start's
   HookParam hparam[4];
   std::string stack;
   int texts = 0;                  // strs holds text of this run or of an earlier run of the record
   std::string strs[3];
};

extern Hook* hook_list;           // every hook, newest first
extern unsigned int hook_id;      // last id handed out
extern int hook_atomic;           // set while a game step updates the world
extern HookQueue_t* hook_queue;   // queued stack runs, oldest first; at most HOOK_QUEUE_MAX
extern vtime_t hook_time_accum;   // calendar time advanced since the last date check
extern int hook_runningstack;     // stack runs and passes under way
extern int hook_loadingstack;     // set while hooks are read from a saved game
// Set while a pilot removes its own hooks: freeing a hook then leaves that
// pilot's hook list alone.
extern int pilot_hookCleanup;

/*
 * What the hook system needs of the owners of script hooks. The missions and
 * events modules fill these at start-up; a slot left empty means no owner of
 * that kind exists (its hooks are deleted when they come to run).
 */
struct HookOwnerOps {
   // The owner's environment; VLUA_NOENV when no such owner runs.
   vlua_env (*env)(unsigned int parent) = nullptr;
   // Whether the owner's claim holds the system: 1 yes, 0 no, -1 unknown owner.
   int (*claimsSys)(unsigned int parent, int sysid) = nullptr;
   // Calls the function lying below its nargs arguments on the Lua stack the way
   // the owner runs its own functions (it sets "__misn" or "__evt" and honours
   // "__done__" and deletion), popping them all; negative on failure.
   int (*run)(unsigned int parent, const char* func, int nargs) = nullptr;
   // 1 when the owner is written to saved games (its hooks are then saved too).
   int (*saved)(unsigned int parent) = nullptr;
   // The owner's name for messages (its definition's name); null when unknown.
   const char* (*name)(unsigned int parent) = nullptr;
};
extern HookOwnerOps hook_misnOps;
extern HookOwnerOps hook_eventOps;

/*
 * Script runs nested through the engine. A hook's function, or the start of an
 * event or mission, may make the engine run more scripts before it returns: a
 * move of the player runs the "enter" stack and starts what entering a system
 * starts, a start runs the new script's `create`. Real chains are a few deep;
 * one that sets itself off again would nest until the game hangs or the C
 * stack runs out. So every hook run and every start counts one level while it
 * lasts, and one that would sit inside more than HOOK_NEST_MAX others is
 * refused (a start answers as failed), and the game goes on. A refused hook
 * run counts only at the level that refused it: the runs of the same stack
 * further out still run their hooks. A script that sets itself off twice per
 * run is refused billions of times: the first refusal of each stack or script
 * warns, naming it, the others are counted, and the count is told once the
 * nesting has unwound.
 */
#define HOOK_NEST_MAX 32

// Stack runs waiting on the queue at most, above anything ordinary play asks
// for (5,000 pilots dying in one step): a script that triggers its own stack
// twice per run would double the queue every step. Every queued run counts,
// whether its stack has a hook or not. When it is full, the stack with the
// most runs queued loses its own: a run of another stack takes the place of
// its newest, a run of its own is dropped. The first run a stack loses warns;
// the count of the others is told at the first end of step that drops none (or
// when the hooks are cleaned up). The records of carried-out runs are kept for
// later runs, as many as the queue holds, so a step of thousands of runs asks
// the heap for nothing.
#define HOOK_QUEUE_MAX 8192
extern int hook_nestDepth; // script runs and starts under way, one inside the other
// 1 when a hook run or a start begun now would nest too deep.
int hook_nestFull(void);
// 1 when a start of the script of that name (an event or a mission) begun now
// would nest too deep: it is refused, with the warning described above.
int hook_startRefused(const char* name);
// Tells the counts of the refusals since the nesting last unwound.
void hook_nestUnwound(void);
// Counts one level for as long as it lives.
struct HookNest {
   HookNest() { hook_nestDepth++; }
   ~HookNest() {
      if (--hook_nestDepth == 0)
         hook_nestUnwound();
   }
   HookNest(const HookNest&) = delete;
   HookNest& operator=(const HookNest&) = delete;
};

// A new hook on the stack, linked at the head of hook_list with a new id and the
// created mark; one-shot on "safe". The caller fills the owner and the timer or
// date fields.
Hook* hook_new(int type, const char* stack);
// The hook of that id (deleted ones too), or none.
Hook* hook_get(unsigned int id);
// The environment of the hook's owner; VLUA_NOENV for none and for native hooks.
vlua_env hook_env(unsigned int id);
// Pushes the argument the owner stored for the hook ("__hook_arg"[id]), or nil.
void hookL_getarg(unsigned int id);
// Drops the argument the owner stored for the hook.
void hookL_unsetarg(unsigned int id);
// Pushes the parameters up to the end marker; the number pushed.
int hook_parseParam(const HookParam* param);
// Runs one hook; claims 1 is the claims pass (script hooks run only when their
// owner claims the current system), 0 and -1 (pilot hooks) run without that test.
int hook_run(Hook* hook, const HookParam* param, int claims);
// Runs every eligible hook of the stack now; the number of hooks counted.
int hooks_executeParam(const char* stack, const HookParam* param);
// The entry point of engine code: nothing without a live player pilot; queued
// while hook_atomic is set (at most three parameters are kept); otherwise run
// at once. Parameters are closed by HOOK_PARAM_SENTINEL, or null for none.
int hooks_runParam(const char* stack, const HookParam* param);
int hooks_run(const char* stack);
// Runs the hook of an id as a pilot hook: 0 (also when no player pilot is about,
// which runs nothing), -1 with a warning when no hook has that id.
int hook_runIDparam(unsigned int id, const HookParam* param);
// Appends a run of the stack to the queue (at most three parameters are kept;
// strings are copied). Every run waits there, also one of a stack that has no
// hook yet: a hook made later in the step (by a run queued before it) still
// gets it. Whether the stack has anything to run is asked when the run's turn
// comes, which costs nothing for a stack without a hook.
void hook_qadd(const char* stack, const HookParam* params);
// Ends the world-update exclusion: the runs that were queued when it began,
// timers, the player's pending arrival and landing, date hooks, then the purge
// of deleted hooks.
void hook_exclusionEnd(double dt);
// Marks a hook deleted and drops its stored argument.
void hook_rm(unsigned int id);
// Mark deleted every hook of a mission or event.
void hook_rmMisnParent(unsigned int parent);
void hook_rmEventParent(unsigned int parent);
// Releases one hook record already unlinked from hook_list, and drops its id
// from the pilots' hook lists (unless pilot_hookCleanup is set).
void hook_free(Hook* h);
// Frees every deleted hook, unless a stack run or pass is under way.
void hook_purge(void);
// Frees every hook and every queued run, and the queue's kept storage
// (loading a game, exit).
void hook_cleanup(void);

// Writes the "hooks" element of a saved game; -1 when the writer failed.
int hook_save(xmlTextWriterPtr writer);
// Replaces every hook by those of the "hooks" elements under parent.
int hook_load(xmlNodePtr parent);

// One run of a hook stack as hooks_runParam took it: at once, or for a run
// queued during a game step (also with hook_qadd) when the queue carries it out.
// A string parameter's text is in strs at the parameter's index (its pointer in
// params is cleared).
struct HookRun {
   std::string stack;
   std::vector<HookParam> params; // without the end marker
   std::vector<std::string> strs;
};
// Observation point: while hook_recording is set, every run is appended to
// hook_runs, whether a player pilot is about (and hooks run) or not.
extern int hook_recording;
extern std::vector<HookRun> hook_runs;
// Observation point: the queued-run records taken from the heap since start
// (kept records are used first), so a test counts what a step costs.
extern long long hook_queueRecordsMade;
// Observation point: called for every hook hook_run runs, with its parameters.
extern void (*hook_runObserver)(unsigned int id, const HookParam* param);
