// Hooks (least form the calendar needs: the date-hook accumulator).
#include "hook.hpp"

#include "gettext.hpp"
#include "log.hpp"
#include "player.hpp"
#include "player_request.hpp"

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
   // The native hooks on the "safe" stack run now, the step being over; each
   // runs once. By index: a hook may add hooks.
   for (size_t i = 0; i < hook_list.size(); i++) {
      Hook& h = hook_list[i];
      if (h.is_delete || h.native == nullptr || h.stack != "safe")
         continue;
      int (*f)(void) = h.native;
      h.is_delete = 1;
      f();
   }
   if (player.p == nullptr)
      return;
   // The player's pending arrival after a jump, then a pending landing.
   player_checkJumpArrival();
   player_checkLandPending();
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

std::vector<Hook> hook_list;
void (*hook_runObserver)(unsigned int id, const HookParam* param) = nullptr;

// No hook owns a script yet: running one only tells the observer.
int hook_run(Hook* hook, const HookParam* param, int claims) {
   (void)claims;
   if (hook_runObserver != nullptr)
      hook_runObserver(hook->id, param);
   return 0;
}

int hook_runIDparam(unsigned int id, const HookParam* param) {
   // Without a player nothing runs, but the run counts (the claims still rebuild).
   if (player.p == nullptr || player_isFlag(PF_DESTROYED))
      return 0;
   for (size_t i = 0; i < hook_list.size(); i++) {
      if (hook_list[i].id == id) {
         hook_run(&hook_list[i], param, 0);
         return 0;
      }
   }
   WARN(_("Attempting to run hook of id '%lu' which is not in the stack"), (unsigned long)id);
   return -1;
}

int claim_rebuilds = 0;

// No claims exist yet: only the rebuild is counted.
void claim_activateAll(void) {
   claim_rebuilds++;
}

// Stand-in until the hook system is built: a hook of a stack owned by a native
// function; its id and stack are recorded, and the caller sets the function.
// Only native hooks on "safe" run (at hook_exclusionEnd).
Hook* hook_new(int type, const char* stack) {
   static unsigned int last = 1000000;
   Hook& h = hook_list.emplace_back();
   h.id = ++last;
   h.type = type;
   h.stack = (stack != nullptr) ? stack : "";
   return &h;
}

HookOwnerOps hook_misnOps;
HookOwnerOps hook_eventOps;
void hook_rmMisnParent(unsigned int parent) {
   for (Hook& h : hook_list)
      if (h.type == HOOK_TYPE_MISN && h.parent == parent)
         h.is_delete = 1;
}
Hook* hook_get(unsigned int id) {
   for (Hook& h : hook_list)
      if (h.id == id)
         return &h;
   return nullptr;
}
