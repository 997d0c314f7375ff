// Hooks: the hook list, stack runs with their claims pass, the queue of runs
// requested during a game step, timers and date hooks, and the "hooks" section
// of saved games. Re-entrancy is the normal case: a hook may run stacks, add or
// remove hooks, or end its owner, so walks skip deleted hooks and nothing is
// freed while a run is under way.
#include "hook.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "array.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "menu.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "space.hpp"
#include "vlua_faction.hpp"
#include "vlua_jump.hpp"
#include "vlua_pilot.hpp"
#include "vlua_planet.hpp"

Hook* hook_list = nullptr;
unsigned int hook_id = 0;
int hook_atomic = 0;
HookQueue_t* hook_queue = nullptr;
static HookQueue_t* hook_queueTail = nullptr; // last of hook_queue: appends cost nothing
static int hook_queueLen = 0;                 // runs on hook_queue
static unsigned long long hook_queueSeq = 0;  // seq of the newest run ever queued
// Run records that left the queue, kept for the next runs, the last kept on
// top: freeing thousands of them at every end of step let the heap give their
// pages back to the system and fault them in again at the next step, fifty
// times the cost of the runs themselves. An array, not a list through the
// records: taking one reads no record. Made at the first run kept, and left
// to the end of the program (the records it holds are still reachable there).
static HookQueue_t** hook_queueFree = nullptr;
static int hook_queueFreeLen = 0;
static int hook_queueDropped = 0;             // a run was dropped since the last end of step
static int hook_queueToTell = 0;              // some stack lost runs not yet told

// What the queue keeps of one stack: how many hooks are on it (when a run's
// turn comes, a stack without one has nothing to run), its runs on the queue,
// and the runs it lost to the full queue since it last had its count told. A
// record lives while any of these is above zero.
struct HookQueueStack {
   const std::string* name = nullptr; // its key in hook_stacks
   int hooks = 0;                     // hook records on the stack, deleted ones not yet freed too
   int queued = 0;                    // its runs on hook_queue
   long long dropped = 0;             // runs lost to the full queue; the first warned
   HookQueue_t* newest = nullptr;     // its newest run on hook_queue
};
static std::unordered_map<std::string, HookQueueStack> hook_stacks;
vtime_t hook_time_accum = 0;
int hook_runningstack = 0;
int hook_loadingstack = 0;
int pilot_hookCleanup = 0;
int hook_nestDepth = 0;
HookOwnerOps hook_misnOps;
HookOwnerOps hook_eventOps;

int hook_recording = 0;
std::vector<HookRun> hook_runs;
void (*hook_runObserver)(unsigned int id, const HookParam* param) = nullptr;
long long hook_queueRecordsMade = 0;

static void hook_record(const char* stack, const HookParam* param) {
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
}

static int hook_playerAlive(void) {
   return player.p != nullptr && !player_isFlag(PF_DESTROYED);
}

static const HookOwnerOps* hook_ops(const Hook* h) {
   if (h->type == HOOK_TYPE_MISN)
      return &hook_misnOps;
   if (h->type == HOOK_TYPE_EVENT)
      return &hook_eventOps;
   return nullptr;
}

static vlua_env hook_ownerEnv(const Hook* h) {
   const HookOwnerOps* ops = hook_ops(h);
   if (ops == nullptr || ops->env == nullptr || h->parent == 0)
      return VLUA_NOENV;
   return ops->env(h->parent);
}

int hook_nestFull(void) {
   return hook_nestDepth > HOOK_NEST_MAX;
}

// Refusals of the nesting bound since the nesting last unwound, by what was
// refused: 'h' and the stack for hook runs, 's' and the script's name for
// starts. One entry per stack or script, however often it is refused.
static std::map<std::string, long long> hook_nestRefusals;

// Counts a refusal of key; 1 when it is the first since the nesting unwound.
static int hook_nestCount(const std::string& key) {
   return ++hook_nestRefusals[key] == 1;
}

void hook_nestUnwound(void) {
   for (const auto& r : hook_nestRefusals) {
      if (r.second < 2)
         continue;
      const char* name = r.first.c_str() + 1;
      if (r.first[0] == 'h')
         WARN(_("Hooks on '%s' were refused %lld more runs nested more than %d runs deep."), name, r.second - 1,
              HOOK_NEST_MAX);
      else
         WARN(_("Starting '%s' was refused %lld more times nested more than %d starts deep."), name,
              r.second - 1, HOOK_NEST_MAX);
   }
   hook_nestRefusals.clear();
}

int hook_startRefused(const char* name) {
   if (!hook_nestFull())
      return 0;
   if (hook_nestCount(std::string("s") + name))
      WARN(_("Starting '%s' nests more than %d starts deep."), name, HOOK_NEST_MAX);
   return 1;
}

// A script hook run that would nest too deep is refused (warned of as above);
// it counts as its turn in the stack run or pass under way, so the pass does
// not try it again (the runs of the stack further out keep their own turns).
static int hook_nestRefused(Hook* h) {
   if (!hook_nestFull())
      return 0;
   h->ran_once = 1;
   if (!hook_nestCount("h" + h->stack))
      return 1;
   const HookOwnerOps* ops = hook_ops(h);
   const char* name = (ops != nullptr && ops->name != nullptr) ? ops->name(h->parent) : nullptr;
   if (name == nullptr)
      name = "?";
   if (h->type == HOOK_TYPE_MISN)
      WARN(_("Mission '%s' -> '%s': its hook on '%s' nests more than %d runs deep and does not run."), name,
           h->func.c_str(), h->stack.c_str(), HOOK_NEST_MAX);
   else
      WARN(_("Event '%s' -> '%s': its hook on '%s' nests more than %d runs deep and does not run."), name,
           h->func.c_str(), h->stack.c_str(), HOOK_NEST_MAX);
   return 1;
}

/*
 * Ids.
 */
// While a saved game's hooks are read, the ids in use are counted here, so that
// reading stays linear in the hooks (a scan of the list per hook made loading
// a save of many hooks take minutes).
static std::unordered_map<unsigned int, int> hook_loadIds;
static int hook_loadIndexed = 0;

static void hook_loadIdAdd(unsigned int id, int n) {
   if (!hook_loadIndexed)
      return;
   int& c = hook_loadIds[id];
   c += n;
   if (c <= 0)
      hook_loadIds.erase(id);
}

static int hook_idUsed(unsigned int id) {
   if (hook_loadIndexed)
      return hook_loadIds.count(id) != 0;
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->id == id)
         return 1;
   return 0;
}

// Set once the id counter has wrapped around (until the hooks are cleaned up):
// from then on the ids it counts through may be held by hooks made before, and
// two hooks of one id would share a stored argument and be removed together.
static int hook_idWrapped = 0;

static unsigned int hook_nextId(void) {
   unsigned int id = hook_id;
   do {
      id++;
      if (id == 0) {
         WARN(_("Hook id wrapped around to zero!"));
         id = 1;
         hook_idWrapped = 1;
      }
   } while ((hook_loadingstack || hook_idWrapped) && hook_idUsed(id));
   hook_id = id;
   return id;
}

// The queue's record of the stack, made when missing.
static HookQueueStack& hook_stackOf(const std::string& stack) {
   auto it = hook_stacks.try_emplace(stack).first;
   it->second.name = &it->first;
   return it->second;
}

// The record of the stack hook_qadd queued a run of last: a step's runs come
// mostly of one stack in a row (hits, deaths), which it then finds without
// hashing the name.
static HookQueueStack* hook_stackLast = nullptr;

// Forgets the record of a stack that has no hook, no queued run and no count
// left to tell.
static void hook_stackTrim(HookQueueStack* st) {
   if (st->hooks == 0 && st->queued == 0 && st->dropped == 0) {
      if (hook_stackLast == st)
         hook_stackLast = nullptr;
      hook_stacks.erase(*st->name);
   }
}

Hook* hook_new(int type, const char* stack) {
   Hook* h = new Hook;
   h->id = hook_nextId();
   hook_loadIdAdd(h->id, 1);
   h->stack = (stack != nullptr) ? stack : "";
   hook_stackOf(h->stack).hooks++;
   h->type = (HookType)type;
   h->created = 1;
   h->once = (h->stack == "safe");
   h->next = hook_list;
   hook_list = h;
   return h;
}

Hook* hook_get(unsigned int id) {
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->id == id)
         return h;
   return nullptr;
}

vlua_env hook_env(unsigned int id) {
   const Hook* h = hook_get(id);
   return (h != nullptr) ? hook_ownerEnv(h) : VLUA_NOENV;
}

/*
 * Stored arguments: the owner's table "__hook_arg", keyed by the hook id as a
 * number. Raw accesses only: nothing of a script's metatables runs here.
 */
static int hook_pushArgTable(unsigned int id) {
   lua_State* L = velkL;
   vlua_env env = hook_env(id);
   if (env == VLUA_NOENV)
      return 0;
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return 0;
   }
   lua_pushstring(L, "__hook_arg");
   lua_rawget(L, -2);
   lua_remove(L, -2);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return 0;
   }
   return 1;
}

void hookL_getarg(unsigned int id) {
   lua_State* L = velkL;
   if (!hook_pushArgTable(id)) {
      lua_pushnil(L);
      return;
   }
   lua_pushnumber(L, (lua_Number)id);
   lua_rawget(L, -2);
   lua_remove(L, -2);
}

void hookL_unsetarg(unsigned int id) {
   lua_State* L = velkL;
   if (!hook_pushArgTable(id))
      return;
   lua_pushnumber(L, (lua_Number)id);
   lua_pushnil(L);
   lua_rawset(L, -3);
   lua_pop(L, 1);
}

int hook_parseParam(const HookParam* param) {
   lua_State* L = velkL;
   int n = 0;
   for (; param != nullptr && param[n].type != HOOK_PARAM_SENTINEL; n++) {
      const HookParam* p = &param[n];
      switch (p->type) {
         case HOOK_PARAM_NIL:
            lua_pushnil(L);
            break;
         case HOOK_PARAM_NUMBER:
            lua_pushnumber(L, p->u.num);
            break;
         case HOOK_PARAM_STRING:
            if (p->u.str != nullptr)
               lua_pushstring(L, p->u.str);
            else
               lua_pushnil(L);
            break;
         case HOOK_PARAM_BOOL:
            lua_pushboolean(L, p->u.b);
            break;
         case HOOK_PARAM_PILOT:
            lua_pushpilot(L, p->u.lp);
            break;
         case HOOK_PARAM_FACTION:
            lua_pushfaction(L, p->u.lf);
            break;
         case HOOK_PARAM_ASSET:
            lua_pushplanet(L, p->u.la);
            break;
         case HOOK_PARAM_JUMP: {
            LuaJump lj;
            lj.srcid = p->u.lj.srcid;
            lj.destid = p->u.lj.destid;
            lua_pushjump(L, lj);
            break;
         }
         default:
            WARN(_("Unknown Lua parameter type."));
            lua_pushnil(L);
            break;
      }
   }
   return n;
}

/*
 * Running one hook.
 */

// Pushes the hook's function: only a function its owner's own environment table
// holds. A lookup through the shared globals would let a crafted saved game name
// any library function ("os", "print"...), so nothing else is ever called.
static int hook_pushFunc(const Hook* h, vlua_env env) {
   lua_State* L = velkL;
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return -1;
   }
   lua_pushstring(L, h->func.c_str());
   lua_rawget(L, -2);
   lua_remove(L, -2);
   // Only a function of the owner's own script, or of the code it required:
   // those run in the owner's environment. What the environment's setup put
   // in its table (`require`) or a function of another environment is not the
   // owner's, and a saved game must not be able to name it.
   if (!lua_isfunction(L, -1) || lua_iscfunction(L, -1)) {
      lua_pop(L, 1);
      return -1;
   }
   lua_getfenv(L, -1);
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   const int own = lua_rawequal(L, -1, -2);
   lua_pop(L, 2);
   if (!own) {
      lua_pop(L, 1);
      return -1;
   }
   return 0;
}

// Calls the owner's function with the parameters and the stored argument.
static int hook_callScript(Hook* h, const HookOwnerOps* ops, vlua_env env, const HookParam* param) {
   lua_State* L = velkL;
   int top = lua_gettop(L);
   if (ops->run == nullptr || hook_pushFunc(h, env) != 0)
      return -1;
   int n = hook_parseParam(param);
   hookL_getarg(h->id);
   h->ran_once = 1;
   HookNest nest;
   int ret = ops->run(h->parent, h->func.c_str(), n + 1);
   lua_settop(L, top);
   return ret;
}

static int hook_runMisn(Hook* h, const HookParam* param, int claims) {
   vlua_env env = VLUA_NOENV;
   if (h->parent == 0) {
      WARN(_("Trying to run hook with nonexistent parent: deleting"));
      h->is_delete = 1;
      return 0;
   }
   env = hook_ownerEnv(h);
   if (env == VLUA_NOENV) {
      WARN(_("Trying to run hook with parent not in player mission stack: deleting"));
      h->is_delete = 1;
      return 0;
   }
   if (claims == 1) {
      int sysid = (cur_system != nullptr) ? cur_system->id : -1;
      if (hook_misnOps.claimsSys == nullptr || hook_misnOps.claimsSys(h->parent, sysid) != 1)
         return 0;
   }
   if (hook_nestRefused(h))
      return 0;
   if (h->once) {
      h->is_delete = 1;
      hookL_unsetarg(h->id);
   }
   if (hook_runObserver != nullptr)
      hook_runObserver(h->id, param);
   if (hook_callScript(h, &hook_misnOps, env, param) < 0)
      WARN(_("Hook [%s] '%lu' -> '%s' failed"), h->stack.c_str(), (unsigned long)h->id, h->func.c_str());
   return 0;
}

static int hook_runEvent(Hook* h, const HookParam* param, int claims) {
   if (claims == 1) {
      int sysid = (cur_system != nullptr) ? cur_system->id : -1;
      int c = (hook_eventOps.claimsSys != nullptr) ? hook_eventOps.claimsSys(h->parent, sysid) : -1;
      if (c < 0)
         WARN(_("Trying to test claims of unknown event with id '%d'!"), (int)h->parent);
      if (c != 1)
         return 0;
   }
   vlua_env env = hook_ownerEnv(h);
   if (env != VLUA_NOENV && hook_nestRefused(h))
      return 0;
   if (h->once) {
      h->is_delete = 1;
      hookL_unsetarg(h->id);
   }
   if (env == VLUA_NOENV) {
      WARN(_("Hook [%s] '%lu' -> '%s' failed, event does not exist. Deleting hook."), h->stack.c_str(),
           (unsigned long)h->id, h->func.c_str());
      h->is_delete = 1;
      return 0;
   }
   if (hook_runObserver != nullptr)
      hook_runObserver(h->id, param);
   if (hook_callScript(h, &hook_eventOps, env, param) < 0) {
      h->is_delete = 1;
      hookL_unsetarg(h->id);
      WARN(_("Hook [%s] '%lu' -> '%s' failed"), h->stack.c_str(), (unsigned long)h->id, h->func.c_str());
   }
   return 0;
}

int hook_run(Hook* hook, const HookParam* param, int claims) {
   if (hook == nullptr || (menu_open & MENU_MAIN) || hook->is_delete)
      return 0;
   switch (hook->type) {
      case HOOK_TYPE_FUNC:
         // No claims: a native hook runs in the second pass only, once per stack
         // run. It deletes its hook itself when it should run once.
         if (claims == 1)
            return 0;
         if (hook_runObserver != nullptr)
            hook_runObserver(hook->id, param);
         if (hook->native != nullptr)
            hook->native(hook->data);
         return 0;
      case HOOK_TYPE_MISN:
         return hook_runMisn(hook, param, claims);
      case HOOK_TYPE_EVENT:
         return hook_runEvent(hook, param, claims);
      default:
         WARN(_("Invalid hook type '%u', deleting."), (unsigned int)hook->type);
         hook->is_delete = 1;
         return 0;
   }
}

/*
 * Stacks.
 */
// The stacks whose runs are under way, innermost last.
static std::vector<const char*> hook_stacksRunning;

// Whether a run of the stack by name takes the hook. Timer and date hooks run
// only from their passes at the end of the step: a run of "timer" or "date"
// by name (a script may trigger any stack) neither runs them nor touches their
// marks, which those passes read.
static int hook_onStack(const Hook* h, const char* stack) {
   return !h->is_timer && !h->is_date && h->stack == stack;
}

// A hook's marks in a run of its stack, kept by id while a nested run of the
// same stack goes.
struct HookMarks {
   unsigned int id;
   int ran_once;
   int created;
   bool operator<(const HookMarks& o) const { return id < o.id; }
};

int hooks_executeParam(const char* stack, const HookParam* param) {
   // A run nested in a run of the same stack (a hook that runs its own stack
   // again) has turns of its own; the outer run then goes on with its own
   // marks: a hook the inner run ran, or refused, still gets its turn out
   // there, and a hook made during the outer run, before the inner one or
   // during it, does not run in the outer run.
   int nested = 0;
   for (const char* s : hook_stacksRunning)
      nested |= strcmp(s, stack) == 0;
   std::vector<HookMarks> outer; // the outer run's marks of the hooks made before this run
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (hook_onStack(h, stack)) {
         if (nested)
            outer.push_back({h->id, h->ran_once, h->created});
         h->ran_once = 0;
         h->created = 0;
      }
   hook_runningstack++;
   hook_stacksRunning.push_back(stack);
   int run = 0;
   // The claims pass first, then every hook it left; newest first in each. A
   // hook made meanwhile sits at the head with the created mark and is skipped.
   for (int claims = 1; claims >= 0; claims--)
      for (Hook* h = hook_list; h != nullptr; h = h->next) {
         if (h->is_delete || h->ran_once || h->created || !hook_onStack(h, stack))
            continue;
         run++;
         hook_run(h, param, claims);
      }
   hook_stacksRunning.pop_back();
   hook_runningstack--;
   if (nested) {
      std::sort(outer.begin(), outer.end());
      for (Hook* h = hook_list; h != nullptr; h = h->next) {
         if (!hook_onStack(h, stack))
            continue;
         auto it = std::lower_bound(outer.begin(), outer.end(), HookMarks{h->id, 0, 0});
         if (it != outer.end() && it->id == h->id) {
            h->ran_once = it->ran_once;
            h->created = it->created;
         } else {
            // Made during this run, so during the outer one too.
            h->ran_once = 0;
            h->created = 1;
         }
      }
   }
   if (run > 0)
      claim_activateAll();
   return run;
}

int hooks_runParam(const char* stack, const HookParam* param) {
   if (stack == nullptr)
      return 0;
   int alive = hook_playerAlive();
   // A queued run is recorded when the queue carries it out.
   if (hook_recording && !(alive && hook_atomic))
      hook_record(stack, param);
   if (!alive)
      return 0;
   if (hook_atomic) {
      hook_qadd(stack, param);
      return 0;
   }
   return hooks_executeParam(stack, param);
}

int hooks_run(const char* stack) {
   return hooks_runParam(stack, nullptr);
}

int hook_runIDparam(unsigned int id, const HookParam* param) {
   // Without a player nothing runs, but the run counts (the claims still rebuild).
   if (!hook_playerAlive())
      return 0;
   Hook* h = hook_get(id);
   if (h == nullptr) {
      WARN(_("Attempting to run hook of id '%lu' which is not in the stack"), (unsigned long)id);
      return -1;
   }
   hook_run(h, param, -1);
   return 0;
}

// A record for a new run: a kept one when there is one.
static HookQueue_t* hook_qnew(void) {
   if (hook_queueFreeLen == 0) {
      hook_queueRecordsMade++;
      return new HookQueue_t;
   }
   return hook_queueFree[--hook_queueFreeLen];
}

// A text buffer a kept record holds on to at most: a long text a script
// passed once is not kept for ever.
static constexpr size_t hook_queueKeepText = 256;

// Keeps the record of a run that left the queue for a later run (as many as
// the queue holds), or frees it.
static void hook_qrelease(HookQueue_t* q) {
   if (hook_queueFreeLen >= HOOK_QUEUE_MAX) {
      delete q;
      return;
   }
   if (q->stack.capacity() > hook_queueKeepText)
      std::string().swap(q->stack);
   if (q->texts) {
      for (std::string& s : q->strs)
         if (s.capacity() > hook_queueKeepText)
            std::string().swap(s);
   }
   if (hook_queueFree == nullptr)
      hook_queueFree = new HookQueue_t*[HOOK_QUEUE_MAX];
   hook_queueFree[hook_queueFreeLen++] = q;
}

// Takes a run off the queue; the caller owns it.
static void hook_qunlink(HookQueue_t* q) {
   (q->prev != nullptr ? q->prev->next : hook_queue) = q->next;
   (q->next != nullptr ? q->next->prev : hook_queueTail) = q->prev;
   if (q->older != nullptr)
      q->older->newer = q->newer;
   if (q->newer != nullptr)
      q->newer->older = q->older;
   HookQueueStack* st = q->of;
   if (st->newest == q)
      st->newest = q->older;
   st->queued--;
   hook_queueLen--;
   q->next = q->prev = q->older = q->newer = nullptr;
   q->of = nullptr;
   // Tested on its own first: the compiler reads the record's counts in one
   // wide load, which waits for the store to `queued` above, once per run.
   if (st->queued == 0)
      hook_stackTrim(st);
}

// Takes the oldest run off the queue (null when empty); the caller owns it.
static HookQueue_t* hook_qpop(void) {
   HookQueue_t* q = hook_queue;
   if (q != nullptr)
      hook_qunlink(q);
   return q;
}

// A run of the stack lost to the full queue: the first warns.
static void hook_qdropped(HookQueueStack* st) {
   if (st->dropped++ == 0)
      WARN(_("Hook stack '%s' is not run: %d runs are queued already."), st->name->c_str(), hook_queueLen);
   hook_queueDropped = 1;
   hook_queueToTell = 1;
}

// Tells how many more runs each stack lost since its first.
static void hook_qtellDropped(void) {
   if (!hook_queueToTell)
      return;
   hook_queueToTell = 0;
   std::vector<HookQueueStack*> told;
   for (auto& e : hook_stacks)
      if (e.second.dropped > 0)
         told.push_back(&e.second);
   for (HookQueueStack* st : told) {
      if (st->dropped > 1)
         WARN(_("Hook stack '%s' lost %lld more runs to the full queue."), st->name->c_str(), st->dropped - 1);
      st->dropped = 0;
      hook_stackTrim(st);
   }
}

void hook_qadd(const char* stack, const HookParam* params) {
   if (stack == nullptr)
      return;
   // The stack's record, made for its first queued run when it has no hook.
   HookQueueStack* st = hook_stackLast;
   const size_t len = strlen(stack);
   if (st == nullptr || st->name->size() != len || memcmp(st->name->data(), stack, len) != 0) {
      st = &hook_stackOf(stack);
      hook_stackLast = st;
   }
   if (hook_queueLen >= HOOK_QUEUE_MAX) {
      // The stack with the most runs queued loses one of its own.
      HookQueueStack* most = st;
      for (auto& e : hook_stacks)
         if (e.second.queued > most->queued)
            most = &e.second;
      if (most == st) {
         hook_qdropped(st);
         return;
      }
      HookQueue_t* gone = most->newest;
      hook_qdropped(most); // before the unlink, which may forget its record
      hook_qunlink(gone);
      hook_qrelease(gone);
   }
   HookQueue_t* q = hook_qnew();
   q->seq = ++hook_queueSeq;
   // A kept record mostly held a run of the same stack.
   if (q->stack != *st->name)
      q->stack = *st->name;
   int n = 0;
   for (; params != nullptr && n < 3 && params[n].type != HOOK_PARAM_SENTINEL; n++) {
      q->hparam[n] = params[n];
      // The text is the run's own copy (strs keeps the text of an earlier
      // run of the record where it holds none).
      if (params[n].type == HOOK_PARAM_STRING && params[n].u.str != nullptr) {
         q->strs[n] = params[n].u.str;
         q->hparam[n].u.str = q->strs[n].c_str();
         q->texts = 1;
      }
   }
   q->hparam[n].type = HOOK_PARAM_SENTINEL;
   q->prev = hook_queueTail;
   (hook_queueTail != nullptr ? hook_queueTail->next : hook_queue) = q;
   hook_queueTail = q;
   hook_queueLen++;
   q->of = st;
   q->older = st->newest;
   if (st->newest != nullptr)
      st->newest->newer = q;
   st->newest = q;
   st->queued++;
}

/*
 * Removal and freeing.
 */
void hook_rm(unsigned int id) {
   Hook* h = hook_get(id);
   if (h == nullptr)
      return;
   h->is_delete = 1;
   hookL_unsetarg(id);
}

void hook_rmMisnParent(unsigned int parent) {
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->type == HOOK_TYPE_MISN && h->parent == parent)
         h->is_delete = 1;
}

void hook_rmEventParent(unsigned int parent) {
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->type == HOOK_TYPE_EVENT && h->parent == parent)
         h->is_delete = 1;
}

static void hook_dropPilotEntry(PilotHook** list, unsigned int id, int all) {
   for (int i = 0; *list != nullptr && i < array_size(*list);) {
      if ((*list)[i].id == id) {
         array_erase(list, &(*list)[i], &(*list)[i + 1]);
         if (!all)
            return;
      } else
         i++;
   }
}

void hook_free(Hook* h) {
   if (h == nullptr)
      return;
   auto it = hook_stacks.find(h->stack);
   if (it != hook_stacks.end()) {
      it->second.hooks--;
      hook_stackTrim(&it->second);
   }
   if (!pilot_hookCleanup) {
      hook_dropPilotEntry(&pilot_globalHooks, h->id, 0);
      for (int i = 0; i < array_size(pilot_stack); i++)
         hook_dropPilotEntry(&pilot_stack[i]->hooks, h->id, 1);
   }
   delete h;
}

void hook_purge(void) {
   if (hook_runningstack > 0)
      return;
   Hook** link = &hook_list;
   while (*link != nullptr) {
      Hook* h = *link;
      if (h->is_delete) {
         *link = h->next;
         hook_free(h);
      } else
         link = &h->next;
   }
}

void hook_cleanup(void) {
   if (hook_runningstack != 0)
      WARN(_("Running hook_cleanup while hook stack is being run!"));
   while (HookQueue_t* q = hook_qpop())
      delete q;
   while (hook_queueFreeLen > 0)
      delete hook_queueFree[--hook_queueFreeLen];
   hook_qtellDropped();
   hook_queueDropped = 0;
   while (hook_list != nullptr) {
      Hook* h = hook_list;
      hook_list = h->next;
      hook_free(h);
   }
   hook_idWrapped = 0;
}

/*
 * The end of the world update.
 */

// One timer or date pass of both kinds: claims pass, then the second pass.
static void hook_timerPasses(double dt) {
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      h->created = 0;
   hook_runningstack++;
   for (Hook* h = hook_list; h != nullptr; h = h->next) {
      if (!h->is_timer || h->is_delete || h->created || h->seconds > 0.)
         continue;
      // A timer set with no delay, held by a claimed owner, runs first. A
      // refused one stays for the second pass (ran_once tells them apart).
      h->ran_once = 0;
      hook_run(h, nullptr, 1);
      if (h->ran_once || h->is_delete) {
         h->is_delete = 1;
         hookL_unsetarg(h->id);
      }
   }
   for (Hook* h = hook_list; h != nullptr; h = h->next) {
      if (!h->is_timer || h->is_delete || h->created)
         continue;
      h->seconds -= dt;
      if (h->seconds > 0.)
         continue;
      hook_run(h, nullptr, 0);
      h->is_delete = 1;
      hookL_unsetarg(h->id);
   }
   hook_runningstack--;
   hook_purge();
}

static void hook_datePasses(vtime_t taken) {
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      h->created = 0;
   hook_runningstack++;
   for (Hook* h = hook_list; h != nullptr; h = h->next) {
      if (!h->is_date || h->is_delete || h->created || h->resolution <= 0 || h->acc < h->resolution)
         continue;
      h->ran_once = 0;
      hook_run(h, nullptr, 1);
      if (h->ran_once)
         h->acc %= h->resolution;
   }
   for (Hook* h = hook_list; h != nullptr; h = h->next) {
      if (!h->is_date || h->is_delete || h->created || h->resolution <= 0)
         continue;
      h->acc += taken;
      if (h->acc < h->resolution)
         continue;
      hook_run(h, nullptr, 0);
      h->acc %= h->resolution;
   }
   hook_runningstack--;
   hook_purge();
}

void hook_exclusionEnd(double dt) {
   hook_atomic = 0;
   // Runs requested by these hooks run at once: the exclusion is over. Only
   // the runs queued before this point are carried out: a run queued while
   // they go (a script's hookTrigger always queues) waits for the next end of
   // step, so a hook that triggers its own stack runs once per step instead of
   // holding the game here for ever.
   // The runs not yet carried out stay on the queue, so that a game loaded or
   // cleaned up by one of them drops them. The last of them is known by its
   // place in the order of queuing, not by a count: the full queue's rule may
   // take one of them away meanwhile.
   const unsigned long long last = (hook_queueTail != nullptr) ? hook_queueTail->seq : 0;
   while (hook_queue != nullptr && hook_queue->seq <= last) {
      HookQueue_t* q = hook_queue;
      // A stack that has no hook now has nothing to run (a hook made by an
      // earlier run of this drain counts).
      const int hooked = q->of->hooks > 0;
      hook_qunlink(q);
      if (hook_recording)
         hook_record(q->stack.c_str(), q->hparam);
      if (hooked && hook_playerAlive())
         hooks_executeParam(q->stack.c_str(), q->hparam);
      hook_qrelease(q);
   }
   // An overflow is over at the first end of step that drops no run.
   if (!hook_queueDropped)
      hook_qtellDropped();
   hook_queueDropped = 0;
   if (player.p == nullptr) {
      hook_time_accum = 0;
      hook_purge();
      return;
   }
   if (!player_isFlag(PF_CREATING))
      hook_timerPasses(dt);
   if (player.p == nullptr) {
      hook_time_accum = 0;
      hook_purge();
      return;
   }
   player_checkJumpArrival();
   player_checkLandPending();
   vtime_t taken = hook_time_accum;
   hook_time_accum = 0;
   if (player.p != nullptr && !player_isFlag(PF_CREATING))
      hook_datePasses(taken);
   hook_purge();
}

/*
 * The "hooks" section of saved games.
 */
static const char* hook_unsavedStacks[] = {"p_death", "p_board", "p_disable", "p_jump",
                                           "p_attacked", "p_idle", "timer"};

static int hook_needSave(const Hook* h) {
   if (h->is_delete || h->type == HOOK_TYPE_FUNC)
      return 0;
   if (h->type != HOOK_TYPE_MISN && h->type != HOOK_TYPE_EVENT)
      return 0;
   if (h->type == HOOK_TYPE_EVENT &&
       (hook_ownerEnv(h) == VLUA_NOENV || hook_eventOps.saved == nullptr || !hook_eventOps.saved(h->parent)))
      return 0;
   for (const char* s : hook_unsavedStacks)
      if (h->stack == s)
         return 0;
   return 1;
}

int hook_save(xmlTextWriterPtr writer) {
   char buf[32];
   if (xmlTextWriterStartElement(writer, BAD_CAST "hooks") < 0)
      goto fail;
   for (const Hook* h = hook_list; h != nullptr; h = h->next) {
      if (!hook_needSave(h))
         continue;
      if (xmlTextWriterStartElement(writer, BAD_CAST "hook") < 0)
         goto fail;
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "type",
                                      BAD_CAST(h->type == HOOK_TYPE_MISN ? "misn" : "event")) < 0)
         goto fail;
      snprintf(buf, sizeof(buf), "%lu", (unsigned long)h->parent);
      if (xmlTextWriterWriteElement(writer, BAD_CAST "parent", BAD_CAST buf) < 0)
         goto fail;
      if (xmlTextWriterWriteElement(writer, BAD_CAST "func", BAD_CAST h->func.c_str()) < 0)
         goto fail;
      snprintf(buf, sizeof(buf), "%lu", (unsigned long)h->id);
      if (xmlTextWriterWriteElement(writer, BAD_CAST "id", BAD_CAST buf) < 0)
         goto fail;
      if (xmlTextWriterWriteElement(writer, BAD_CAST "stack", BAD_CAST h->stack.c_str()) < 0)
         goto fail;
      if (h->is_date) {
         snprintf(buf, sizeof(buf), "%lld", (long long)h->resolution);
         if (xmlTextWriterWriteElement(writer, BAD_CAST "resolution", BAD_CAST buf) < 0)
            goto fail;
         // How much of the interval has passed: without it a deadline counted
         // by a date hook started over on every load.
         snprintf(buf, sizeof(buf), "%lld", (long long)h->acc);
         if (xmlTextWriterWriteElement(writer, BAD_CAST "elapsed", BAD_CAST buf) < 0)
            goto fail;
      }
      if (xmlTextWriterEndElement(writer) < 0)
         goto fail;
   }
   if (xmlTextWriterEndElement(writer) < 0)
      goto fail;
   return 0;
fail:
   WARN(_("xmlw: unable to write the hooks"));
   return -1;
}

static void hook_parseOne(xmlNodePtr node) {
   HookType type = HOOK_TYPE_MISN;
   xmlChar* t = xmlGetProp(node, BAD_CAST "type");
   if (t != nullptr) {
      if (strcmp((const char*)t, "event") == 0)
         type = HOOK_TYPE_EVENT;
      else if (strcmp((const char*)t, "misn") != 0) {
         WARN(_("Hook of unknown type '%s' found, skipping."), (const char*)t);
         xmlFree(t);
         return;
      }
      xmlFree(t);
   }
   unsigned long id = 0, parent = 0;
   long long resolution = 0, elapsed = 0;
   int has_res = 0;
   std::string stack, func, idtext;
   for (xmlNodePtr n = node->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      const char* name = (const char*)n->name;
      xmlChar* c = xmlNodeGetContent(n);
      const char* text = (c != nullptr) ? (const char*)c : "";
      if (strcmp(name, "id") == 0) {
         id = strtoul(text, nullptr, 10);
         idtext = text;
      } else if (strcmp(name, "stack") == 0)
         stack = text;
      else if (strcmp(name, "parent") == 0)
         parent = strtoul(text, nullptr, 10);
      else if (strcmp(name, "func") == 0)
         func = text;
      else if (strcmp(name, "resolution") == 0) {
         resolution = strtoll(text, nullptr, 10);
         has_res = 1;
      } else if (strcmp(name, "elapsed") == 0)
         elapsed = strtoll(text, nullptr, 10);
      else
         WARN(_("Save has unknown hook node '%s'."), name);
      xmlFree(c);
   }
   if (parent == 0 || parent > 0xFFFFFFFFul || func.empty() || stack.empty()) {
      WARN(_("Invalid hook."));
      return;
   }
   // An altered saved game could give a date hook no interval: it would run
   // every step and its remainder divides by zero.
   if (has_res && resolution <= 0) {
      WARN(_("Date hook '%lu' has an invalid resolution '%lld', skipping."), id, resolution);
      return;
   }
   // Every id the game hands out (unsigned 32 bits) comes back; one past that
   // range (or a negative one, which reads as past it) names no hook it made.
   // A high id only brings the wrap-around of the counter nearer, after which
   // new ids skip the ones in use.
   if (id > 0xFFFFFFFFul) {
      WARN(_("Hook [%s] -> '%s' has an invalid id '%.40s', skipping."), stack.c_str(), func.c_str(),
           idtext.c_str());
      return;
   }
   Hook* h = hook_new(type, stack.c_str());
   h->parent = (unsigned int)parent;
   h->func = func;
   if (id != 0) {
      hook_loadIdAdd(h->id, -1);
      h->id = (unsigned int)id;
      hook_loadIdAdd(h->id, 1);
      if (has_res) {
         h->is_date = 1;
         h->resolution = (vtime_t)resolution;
         // Saves from before it was kept have none: the interval starts over.
         // An altered value outside the interval counts as none.
         h->acc = (elapsed > 0 && elapsed < resolution) ? (vtime_t)elapsed : 0;
      }
   }
}

int hook_load(xmlNodePtr parent) {
   hook_cleanup();
   hook_loadingstack = 1;
   hook_loadIds.clear();
   hook_loadIndexed = 1;
   for (xmlNodePtr n = (parent != nullptr) ? parent->children : nullptr; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || strcmp((const char*)n->name, "hooks") != 0)
         continue;
      for (xmlNodePtr c = n->children; c != nullptr; c = c->next)
         if (c->type == XML_ELEMENT_NODE && strcmp((const char*)c->name, "hook") == 0)
            hook_parseOne(c);
   }
   hook_loadingstack = 0;
   hook_loadIndexed = 0;
   hook_loadIds.clear();
   // Each read hook went to the front: turn the list round so that it keeps the
   // saved order (newest first), and saving again writes the same document.
   Hook* rev = nullptr;
   while (hook_list != nullptr) {
      Hook* h = hook_list;
      hook_list = h->next;
      h->next = rev;
      rev = h;
   }
   hook_list = rev;
   for (const Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->id > hook_id)
         hook_id = h->id;
   return 0;
}
