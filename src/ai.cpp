// The AI engine: loads the profiles of "ai/" into environments of their own,
// binds pilots to them, runs each pilot's control step and tasks every frame,
// and hands hits and distress calls to the profiles. The `ai` Lua library the
// profiles call is at the end of this file.
#include "ai.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <lua.hpp>
#include <physfs.h>

#include "array.hpp"
#include "faction.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "physics.hpp"
#include "pilot.hpp"
#include "vlua_planet.hpp"
#include "vlua_jump.hpp"
#include "ship.hpp"
#include "player.hpp"
#include "pilot_outfit.hpp"
#include "outfit.hpp"
#include "opengl_tex.hpp"
#include "music.hpp"
#include "pilot_ew.hpp"
#include "pilot_hook.hpp"
#include "pilot_weapon.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_pilot.hpp"
#include "vlua_vec2.hpp"
#include "free_pool.hpp"

// Profiles are looked up as this directory plus the file name; ai_load only takes the ".lua" files
// found directly in it.
#define AI_PATH "ai/"
// The fallback equipment script, run through equip_generic when a pilot's faction has no equipper
// environment of its own.
#define AI_EQUIP_PATH "factions/equip/generic.lua"

// Loaded profiles, sorted by file name; ai_load erases a profile again when its file fails, so
// every entry has a loaded environment.
AI_Profile* profiles = nullptr;
// The pilot whose AI runs now: every `ai` library function reads and writes it through aiL_cur.
Pilot* cur_pilot = nullptr;
// Output bits (AI_PRIMARY, AI_SECONDARY, AI_DISTRESS) the library sets during a step; ai_think
// clears them first and acts on them only after the scripts return.
uint32_t pilot_flags = 0;
// Text for the next distress broadcast; aiL_distress writes it truncated to fit, and an empty
// first byte means no message.
char aiL_distressmsg[260] = "";
// AI_STATUS_CREATE only while ai_pinit runs a pilot's first initialisation; aiL_setcredits works
// only in that state.
int aiL_status = AI_STATUS_NORMAL;
// The environment of the generic equipment script, VLUA_NOENV when it is not loaded or its
// creation failed.
vlua_env equip_env = VLUA_NOENV;

// How many AI calls are running (nested entries count too): the `ai` library
// refuses to work outside them, where cur_pilot names no pilot of the call.
static int ai_depth = 0;

// Count of every Lua call made through ai_call, including failed ones.
unsigned long ai_luaCalls = 0;
// When nonzero, ai_call measures each call and adds its wall time in seconds to ai_luaTime.
int ai_timing = 0;
double ai_luaTime = 0.;

/*
 * Nested entries. A pilot created or hit while another pilot's AI runs enters
 * the AI itself; its entry keeps the outer call's state and puts it back, so
 * the outer step goes on firing, calling for help and cleaning up for its own
 * pilot, and its script's `mem` is its own pilot's memory again.
 */
namespace {
// A scoped guard: every engine entry into a pilot's AI creates one on the stack, so the global
// state is restored however the entry returns.
struct AICall {
   // Only a nested entry has an outer call to put back: at the outermost
   // level cur_pilot still names the last pilot run, which may be freed since.
   bool nested;
   // The outer cur_pilot to restore; nullptr at the outermost level, so cur_pilot is cleared when
   // the last call ends.
   Pilot* pilot;
   // The outer call's output bits: a nested create or hit must not drop a shot or distress the
   // outer script already asked for.
   uint32_t flags;
   int status;
   // The outer call's distress message; almost always empty, so only a set one
   // is copied (every pilot's think passes through here each step).
   bool message;
   char distressmsg[sizeof(aiL_distressmsg)];

   // Saves the outer state before the entry overwrites it; nested is read before ai_depth is
   // raised, so only a call inside another counts as nested.
   AICall()
      : nested(ai_depth > 0), pilot(nested ? cur_pilot : nullptr), flags(pilot_flags), status(aiL_status),
        message(aiL_distressmsg[0] != '\0') {
      if (message)
         std::memcpy(distressmsg, aiL_distressmsg, sizeof(distressmsg));
      // Raised last, so aiL_cur accepts library calls from here until the destructor lowers it.
      ai_depth++;
   }
   // Restores in reverse: the depth first, then the saved globals, then the outer pilot's mem.
   ~AICall() {
      ai_depth--;
      cur_pilot = pilot;
      pilot_flags = flags;
      aiL_status = status;
      // A message is copied back only when one was saved; otherwise the nested call's text is
      // wiped, so it cannot be broadcast for the outer pilot.
      if (message)
         std::memcpy(aiL_distressmsg, distressmsg, sizeof(distressmsg));
      else
         aiL_distressmsg[0] = '\0';
      // Re-points the profile's `mem` global at the restored pilot's table, since the nested entry
      // pointed it at its own pilot.
      if (cur_pilot != nullptr && cur_pilot->ai != nullptr)
         ai_setMemory();
   }
   // Copying is refused: every copy would lower ai_depth a second time and restore the state
   // twice.
   AICall(const AICall&) = delete;
   AICall& operator=(const AICall&) = delete;
};
} // namespace

/*
 * Loading.
 */
// Keeps a reference to the environment's global function `name` (-2 and a
// warning when it is not a function).
static int ai_loadFunc(AI_Profile* prof, const char* path, const char* name) {
   // Pushes the global through the profile's environment; on success luaL_ref pops the function
   // and keeps it alive in the registry.
   lua_State* L = velkL;
   vlua_getenv(prof->env, name);
   if (lua_isfunction(L, -1))
      return luaL_ref(L, LUA_REGISTRYINDEX);
   // A missing function leaves nothing on the stack and the profile still loads; -2 is the value
   // every user of these references tests for "none".
   lua_pop(L, 1);
   WARN(_("AI Profile '%s' is missing '%s' function!"), path, name);
   return -2;
}

// Fills the profile's environment and runs its file; -1 when it fails.
static int ai_loadProfile(AI_Profile* prof, const char* filename) {
   // Loading order matters: the library and the memory tables are in place before the file runs,
   // so its top-level code may use them.
   lua_State* L = velkL;
   std::string path = std::string(AI_PATH) + filename;
   // Drops the four characters of ".lua"; ai_load only passes names longer than four characters
   // ending so.
   prof->name.assign(filename, std::strlen(filename) - 4);
   prof->env = vlua_newEnv(1);
   if (prof->env == VLUA_NOENV)
      return -1;
   vlua_loadStandard(prof->env);
   vlua_register(prof->env, "ai", aiL_methods);
   // Builds __mem with __mem.def, and also sets `mem` to that same def table: the file's top-level
   // writes to mem fill the defaults each pilot's memory is later copied from.
   lua_newtable(L);      // __mem
   lua_newtable(L);      // def
   // A second reference to def, one for the field and one left for vlua_setenv "mem".
   lua_pushvalue(L, -1);
   lua_setfield(L, -3, "def");
   vlua_setenv(prof->env, "mem");
   // This setenv takes the __mem table, which sat below def on the stack.
   vlua_setenv(prof->env, "__mem");

   size_t len = 0;
   char* buf = vdata_read(path.c_str(), &len);
   int top = lua_gettop(L);
   // A file that cannot be read counts as a failure, -1, without running anything.
   int ret = (buf != nullptr) ? vlua_dobufenv(prof->env, buf, len, path.c_str()) : -1;
   std::free(buf);
   if (ret != 0) {
      // buf is only compared with nullptr after the free, to tell an unreadable file from a Lua
      // error whose text is on the stack.
      const char* err = (buf == nullptr) ? "file not readable" : lua_tostring(L, -1);
      WARN(_("Error loading AI file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           path.c_str(), err ? err : "");
      // Restores the stack to what it was before the run, dropping the error text and anything the
      // chunk left.
      lua_settop(L, top);
      return -1;
   }
   lua_settop(L, top);
   // The three entry points are resolved after the file has run, since it is the file that defines
   // them as globals.
   prof->control = ai_loadFunc(prof, path.c_str(), "control");
   prof->control_manual = ai_loadFunc(prof, path.c_str(), "control_manual");
   prof->refuel = ai_loadFunc(prof, path.c_str(), "refuel");
   return 0;
}

// Releases the registry references and the environment; the -2 sentinel keeps a missing function
// from being unreferenced.
static void ai_freeProfile(AI_Profile* prof) {
   for (int* ref : {&prof->control, &prof->control_manual, &prof->refuel}) {
      // Without a Lua state the references are only reset, not released.
      if (*ref != -2 && velkL != nullptr)
         luaL_unref(velkL, LUA_REGISTRYINDEX, *ref);
      *ref = -2;
   }
   vlua_freeEnv(prof->env);
   prof->env = VLUA_NOENV;
}

// Replaces any earlier equipment environment, so calling ai_load again does not keep two alive.
static void ai_loadEquip(void) {
   lua_State* L = velkL;
   if (equip_env != VLUA_NOENV)
      vlua_freeEnv(equip_env);
   // When the environment cannot be created equip_env stays VLUA_NOENV and ai_equip falls back to
   // doing nothing for factions without an equipper.
   equip_env = vlua_newEnv(1);
   if (equip_env == VLUA_NOENV)
      return;
   vlua_loadStandard(equip_env);
   size_t len = 0;
   char* buf = vdata_read(AI_EQUIP_PATH, &len);
   int top = lua_gettop(L);
   int ret = (buf != nullptr) ? vlua_dobufenv(equip_env, buf, len, AI_EQUIP_PATH) : -1;
   std::free(buf);
   // A failed script is only warned about; equip_env is kept, and calls to its missing
   // equip_generic then fail one by one in ai_equip.
   if (ret != 0) {
      const char* err = (buf == nullptr) ? "file not readable" : lua_tostring(L, -1);
      WARN(_("Error loading file: %s\n%s\nMost likely Lua file has improper syntax, please check"), AI_EQUIP_PATH,
           err ? err : "");
   }
   lua_settop(L, top);
}

// True when a quit request is pending (other window events are dropped).
static int ai_quitRequested(void) {
   // Drains the SDL queue so a close request during a long load is noticed; every other event is
   // discarded.
   SDL_Event ev;
   // SDL_WasInit guards runs without an initialised event system, such as a headless start, where
   // polling is skipped and only the existing quit flag counts.
   while (SDL_WasInit(SDL_INIT_EVENTS) && SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) {
         quit = 1;
         break;
      }
   }
   return quit;
}

// Profiles load in sorted file-name order; a quit request stops the loop between files, keeping
// the profiles already loaded.
int ai_load(void) {
   // Reuses an existing array, so a second call appends to the profiles already there.
   if (profiles == nullptr)
      profiles = array_create<AI_Profile>();
   std::vector<std::string> files;
   char** names = PHYSFS_enumerateFiles("ai");
   for (char** n = names; n != nullptr && *n != nullptr; n++) {
      std::string path = std::string(AI_PATH) + *n;
      PHYSFS_Stat st;
      // Directories are skipped; an entry whose stat fails is kept and is later filtered by its
      // extension.
      if (PHYSFS_stat(path.c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
         continue;
      files.push_back(*n);
   }
   PHYSFS_freeList(names);
   // Sorting gives a stable profile order whatever order PhysicsFS enumerates in.
   std::sort(files.begin(), files.end());

   for (const std::string& f : files) {
      if (ai_quitRequested())
         break;
      // Accepts only names longer than ".lua" that end with it, matching the suffix ai_loadProfile
      // strips.
      if (f.size() <= 4 || f.compare(f.size() - 4, 4, ".lua") != 0)
         continue;
      // The profile is grown first and filled in place, then popped off the back again on failure,
      // so the array only keeps loaded profiles.
      AI_Profile& prof = array_grow(&profiles);
      if (ai_loadProfile(&prof, f.c_str()) != 0) {
         ai_freeProfile(&prof);
         array_erase(&profiles, &array_back(profiles), array_end(profiles));
         WARN(_("Error loading AI profile '%s'"), (std::string(AI_PATH) + f).c_str());
      }
   }

   // The equipment script loads even after a quit request ended the loop.
   ai_loadEquip();
   return 0;
}

// Frees every profile and the equipment environment, leaving the globals as before ai_load.
void ai_exit(void) {
   for (int i = 0; i < array_size(profiles); i++)
      ai_freeProfile(&profiles[i]);
   array_free(profiles);
   profiles = nullptr;
   if (equip_env != VLUA_NOENV)
      vlua_freeEnv(equip_env);
   equip_env = VLUA_NOENV;
}

// A linear search by exact name; a miss is warned about here, so callers only pick a fallback.
AI_Profile* ai_getProfile(const char* name) {
   for (int i = 0; i < array_size(profiles); i++)
      if (profiles[i].name == name)
         return &profiles[i];
   WARN(_("AI Profile '%s' not found in AI stack"), name);
   return nullptr;
}

/*
 * Memory.
 */
void ai_setMemory(void) {
   // Points the profile's `mem` global at cur_pilot's table, so the script's `mem` reads the
   // memory of the pilot being run.
   lua_State* L = velkL;
   if (cur_pilot == nullptr || cur_pilot->ai == nullptr)
      return;
   vlua_env env = cur_pilot->ai->env;
   // The registry reference set by ai_newMemory is the fast path.
   if (cur_pilot->memory != LUA_NOREF) {
      // The table ai_newMemory put at __mem[id], kept by reference: the same
      // value without looking __mem up in the environment first.
      lua_rawgeti(L, LUA_REGISTRYINDEX, cur_pilot->memory);
      vlua_setenv(env, "mem");
      return;
   }
   // Without a reference, __mem[id] is used; a pilot with no entry there gets `mem` set to nil.
   vlua_getenv(env, "__mem");
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return;
   }
   lua_rawgeti(L, -1, (int)cur_pilot->id);
   vlua_setenv(env, "mem");
   lua_pop(L, 1);
}

// A fresh memory table for the pilot, filled from the defaults.
static void ai_newMemory(Pilot* p) {
   // Builds a table, shallow-copies every key of __mem.def into it, stores it at __mem[id] and
   // keeps a registry reference to it.
   lua_State* L = velkL;
   vlua_getenv(p->ai->env, "__mem");
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      return;
   }
   lua_newtable(L);
   // Stack here: def, the new table, __mem; the loop below copies def's pairs with rawset, so
   // metatables on the new table are not triggered.
   lua_getfield(L, -2, "def");
   if (lua_istable(L, -1)) {
      lua_pushnil(L);
      while (lua_next(L, -2) != 0) {
         // After lua_next the stack is value, key, def, new table; the key is duplicated under the
         // value so rawset consumes the copy and the original key stays for the next lua_next.
         lua_pushvalue(L, -2);
         lua_insert(L, -2);
         lua_rawset(L, -5);
      }
   }
   // Pops def, or the non-table found in its place.
   lua_pop(L, 1);
   // A pilot re-initialised gets a fresh table; the old reference is released first so it does not
   // leak.
   if (p->memory != LUA_NOREF)
      luaL_unref(L, LUA_REGISTRYINDEX, p->memory);
   lua_pushvalue(L, -1);
   p->memory = luaL_ref(L, LUA_REGISTRYINDEX);
   // Stores the table at __mem[id], popping it and leaving __mem to be popped next.
   lua_rawseti(L, -2, (int)p->id);
   lua_pop(L, 1);
}

// Releases the memory reference and clears the pilot's __mem entry so the table can be collected.
void ai_destroy(Pilot* p) {
   if (p->memory != LUA_NOREF && velkL != nullptr)
      luaL_unref(velkL, LUA_REGISTRYINDEX, p->memory);
   p->memory = LUA_NOREF;
   // The player's pilot keeps its __mem entry; only the reference is dropped for it.
   if (p->ai == nullptr || pilot_isPlayer(p) || velkL == nullptr)
      return;
   lua_State* L = velkL;
   vlua_getenv(p->ai->env, "__mem");
   if (lua_istable(L, -1)) {
      lua_pushnil(L);
      lua_rawseti(L, -2, (int)p->id);
   }
   lua_pop(L, 1);
}

/*
 * Binding a pilot.
 */
// Calls the function below its nargs arguments under env; 0 or -1 with the
// error text in err.
static int ai_call(vlua_env env, int nargs, std::string* err) {
   // Expects the function under its nargs arguments on the stack; the call pops them, and on
   // failure the error value is popped too, leaving the stack as before the push.
   lua_State* L = velkL;
   ai_luaCalls++;
   int ret;
   // Timing is optional, as it adds two clock reads to every call.
   if (ai_timing) {
      auto t0 = std::chrono::steady_clock::now();
      ret = vlua_pcall(env, nargs, 0);
      ai_luaTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
   } else
      ret = vlua_pcall(env, nargs, 0);
   if (ret != 0) {
      const char* e = lua_tostring(L, -1);
      *err = e ? e : "(non-string error)";
      lua_pop(L, 1);
      return -1;
   }
   return 0;
}

// Runs the faction's equipper "equip", or the generic script's "equip_generic" when the faction
// has none, passing the pilot as its only argument.
static void ai_equip(Pilot* p) {
   lua_State* L = velkL;
   vlua_env env = faction_getEquipper(p->faction);
   const char* func = "equip";
   if (env == VLUA_NOENV) {
      env = equip_env;
      func = "equip_generic";
   }
   // Neither environment exists: the pilot keeps whatever outfits it had.
   if (env == VLUA_NOENV)
      return;
   vlua_getenv(env, func);
   // The function's environment is set to the equipper's, held in the registry under the env
   // value; a non-function is passed on as is and ai_call reports the failure.
   if (lua_isfunction(L, -1)) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, env);
      lua_setfenv(L, -2);
   }
   lua_pushpilot(L, p->id);
   std::string err;
   if (ai_call(env, 1, &err) != 0)
      WARN(_("Pilot '%s' equip -> '%s': %s"), p->name.c_str(), func, err.c_str());
}

// Binds a profile and runs its creation; the AICall guard makes this safe inside another pilot's
// AI, restoring that call's status, flags and memory afterwards.
int ai_pinit(Pilot* p, const char* ai) {
   lua_State* L = velkL;
   AICall call;

   // 1.-3. The profile, "dummy" when it is unknown.
   char buf[260];
   // Copies the name into a bounded buffer, truncating it to 259 characters before the lookup.
   std::snprintf(buf, sizeof(buf), "%s", ai);
   AI_Profile* prof = ai_getProfile(buf);
   if (prof == nullptr) {
      WARN(_("AI Profile '%s' not found, using dummy fallback."), buf);
      // With "dummy" also missing, p->ai ends up nullptr and every later AI entry skips this
      // pilot.
      prof = ai_getProfile("dummy");
   }
   p->ai = prof;

   // 4. Memory from the defaults.
   if (prof != nullptr && L != nullptr)
      ai_newMemory(p);

   // 5. A pilot made now is being created.
   int created = pilot_isFlag(p, PILOT_CREATED_AI);
   // Only the first initialisation enters create status; a re-initialised pilot keeps the outer
   // status, so for example aiL_setcredits refuses it unless the outer call is itself creating.
   if (!created)
      aiL_status = AI_STATUS_CREATE;

   // 6. Equipment.
   if (L != nullptr && !pilot_isFlag(p, PILOT_NOOUTFITS) && !pilot_isFlag(p, PILOT_NOEQUIP) &&
       (!created || aiL_status == AI_STATUS_CREATE) && !pilot_isFlag(p, PILOT_EMPTY) && p->id != PLAYER_ID)
      ai_equip(p);

   // 7. Healing.
   p->armour = p->armour_max;
   p->shield = p->shield_max;
   p->energy = p->energy_max;
   p->stress = 0.;
   p->stimer = 0.;
   p->sbonus = 0.;

   // 8. The profile's creation step.
   if (prof != nullptr && L != nullptr) {
      // cur_pilot and mem point at this pilot for the profile's "create"; a profile without it
      // fails the call and only a warning is logged.
      cur_pilot = p;
      ai_setMemory();
      vlua_getenv(prof->env, "create");
      std::string err;
      if (ai_call(prof->env, 0, &err) != 0)
         WARN(_("Pilot '%s' ai -> '%s': %s"), p->name.c_str(), "create", err.c_str());
   }

   // 9.
   pilot_setFlag(p, PILOT_CREATED_AI);
   return 0;
}

/*
 * Tasks.
 */
// Freed task records wait here for the next pushtask: scripts push and pop
// tasks all the time, and a step in a busy system should not allocate for it.
static FreePool<Task, 4096> ai_taskPool;

static Task* ai_newTask(void) {
   // The pool is tried first; a new Task is allocated only when it has none to give.
   Task* t = ai_taskPool.take();
   return t != nullptr ? t : new Task();
}

// Frees a whole chain: every task along next, and recursively each one's subtasks. To free one
// task alone its next must be cleared first, as ai_think and aiL_popsubtask do.
void ai_freetask(Task* t) {
   while (t != nullptr) {
      Task* next = t->next;
      ai_freetask(t->subtask);
      // Without a Lua state the references are only reset, since the registry is gone.
      if (velkL != nullptr) {
         if (t->func != -2)
            luaL_unref(velkL, LUA_REGISTRYINDEX, t->func);
         if (t->dat != -2)
            luaL_unref(velkL, LUA_REGISTRYINDEX, t->dat);
      }
      // As new, the name's buffer kept.
      t->next = t->subtask = nullptr;
      t->name.clear();
      t->func = t->dat = -2;
      t->done = 0;
      ai_taskPool.give(t);
      t = next;
   }
}

// The first task of the list not marked done; new tasks go at the head, so this is the newest
// still pending, or nullptr.
static Task* ai_curTask(Pilot* p) {
   for (Task* t = p->task; t != nullptr; t = t->next)
      if (!t->done)
         return t;
   return nullptr;
}

int ai_attackedCount = 0;
int ai_distressCount = 0;

static Pilot* aiL_cur(lua_State* L);

// Argument checks of the ai library. Its scripts get two texts, each naming
// the binding: "Too few arguments for %s." for a required argument that is
// missing, "Invalid parameter for %s." for one of the wrong kind.
static void aiL_needArg(lua_State* L, int ind, const char* func) {
   // Only a missing argument counts here; an explicit nil is left to the type check that follows.
   if (lua_isnone(L, ind))
      luaL_error(L, _("Too few arguments for %s."), func);
}
static void aiL_invalid(lua_State* L, const char* func) {
   luaL_error(L, _("Invalid parameter for %s."), func);
}
// A string that converts to a number passes, as lua_isnumber accepts it.
static double aiL_checknumber(lua_State* L, int ind, const char* func) {
   aiL_needArg(L, ind, func);
   if (!lua_isnumber(L, ind))
      aiL_invalid(L, func);
   return lua_tonumber(L, ind);
}
// Truncates towards zero after the range check, so 2.9 becomes 2 and -2.9 becomes -2.
static lua_Integer aiL_checkinteger(lua_State* L, int ind, const char* func) {
   double n = aiL_checknumber(L, ind, func);
   // Outside what an integer holds (NaN included) is no integer at all.
   if (!(n >= -9.0e15 && n <= 9.0e15))
      aiL_invalid(L, func);
   return (lua_Integer)n;
}
// lua_isstring also accepts numbers, which come back converted to their text.
static const char* aiL_checkstring(lua_State* L, int ind, const char* func) {
   aiL_needArg(L, ind, func);
   const char* s = lua_isstring(L, ind) ? lua_tostring(L, ind) : nullptr;
   if (s == nullptr)
      aiL_invalid(L, func);
   return s;
}
static vec2* aiL_checkvector(lua_State* L, int ind, const char* func) {
   aiL_needArg(L, ind, func);
   if (!lua_isvector(L, ind))
      aiL_invalid(L, func);
   return luaL_checkvector(L, ind);
}
// A pilot argument; a pilot that is gone keeps the pilot module's own error.
static Pilot* aiL_validpilot(lua_State* L, int ind, const char* func) {
   aiL_needArg(L, ind, func);
   if (!lua_ispilot(L, ind))
      aiL_invalid(L, func);
   return luaL_validpilotChecked(L, ind);
}
// The optional forms treat both a missing argument and nil as absent, returning the default.
static double aiL_optnumber(lua_State* L, int ind, double def, const char* func) {
   return lua_isnoneornil(L, ind) ? def : aiL_checknumber(L, ind, func);
}
static lua_Integer aiL_optinteger(lua_State* L, int ind, lua_Integer def, const char* func) {
   return lua_isnoneornil(L, ind) ? def : aiL_checkinteger(L, ind, func);
}
static const char* aiL_optstring(lua_State* L, int ind, const char* def, const char* func) {
   return lua_isnoneornil(L, ind) ? def : aiL_checkstring(L, ind, func);
}

// Creates a task named by argument 1 as a global function of the profile, with argument 2 kept as
// its data, and links it at the head of the pilot's list or of the current task's subtasks.
void ai_createTask(lua_State* L, int subtask) {
   Pilot* p = aiL_cur(L);
   // The argument count is taken before anything is pushed, so argument 2 exists only when a
   // script passed it; later arguments are ignored.
   int nargs = lua_gettop(L);
   const char* name = aiL_checkstring(L, 1, subtask ? "aiL_pushsubtask" : "aiL_pushtask");
   vlua_getenv(p->ai->env, name);
   // Raises when the profile has no global function by that name, before any task record exists.
   luaL_checktype(L, -1, LUA_TFUNCTION);
   Task* parent = nullptr;
   if (subtask) {
      // A subtask needs a pending task to hang under; the check raises before the record is taken
      // from the pool.
      parent = ai_curTask(p);
      if (parent == nullptr)
         luaL_error(L, _("Trying to add subtask '%s' to non-existent task."), name);
   }
   // Nothing below raises, so the new task cannot leak.
   Task* t = ai_newTask();
   t->name = name;
   // Pops the function looked up above into the registry; t->dat stays -2 when no data was passed.
   t->func = luaL_ref(L, LUA_REGISTRYINDEX);
   if (nargs > 1) {
      lua_pushvalue(L, 2);
      t->dat = luaL_ref(L, LUA_REGISTRYINDEX);
   }
   // Linking at the head makes the new task, or subtask, the one ai_think runs next.
   if (parent != nullptr) {
      t->next = parent->subtask;
      parent->subtask = t;
   } else {
      t->next = p->task;
      p->task = t;
   }
}

/*
 * Thinking.
 */
// Calls the function below its nargs arguments under the pilot's profile; a
// failure is logged and the step goes on.
static void ai_run(Pilot* p, int nargs) {
   // The function and its nargs arguments are already pushed by the caller.
   std::string err;
   if (ai_call(p->ai->env, nargs, &err) != 0)
      WARN(_("Pilot '%s' ai error: %s"), p->name.c_str(), err.c_str());
}

// A pilot's memory is read and written through its metatable (a profile may
// reckon a value when it is read, and a script may put its own metatable
// there), so these accesses run protected in the profile's environment: an
// error is logged and reads as nil instead of unwinding the engine.
// Arguments: the table, the key, and for a write the value.
static int ai_memGet(lua_State* L) {
   // Trims the stack to table and key, so extra values cannot shift lua_gettable's operands.
   lua_settop(L, 2);
   lua_gettable(L, 1);
   return 1;
}

// Trims to table, key and value; lua_settable pops the key and value.
static int ai_memSet(lua_State* L) {
   lua_settop(L, 3);
   lua_settable(L, 1);
   return 0;
}

// Pushes the pilot's memory table; 0 when it has none (nothing pushed).
static int ai_pushMemTable(const Pilot* p) {
   lua_State* L = velkL;
   // The registry reference and the __mem entry are the same table when both exist; the __mem
   // lookup is only the fallback.
   if (p->memory != LUA_NOREF)
      lua_rawgeti(L, LUA_REGISTRYINDEX, p->memory);
   else {
      vlua_getenv(p->ai->env, "__mem");
      if (lua_istable(L, -1))
         lua_rawgeti(L, -1, (int)p->id);
      else
         lua_pushnil(L);
      // Removes __mem from below the result, so one value is left either way.
      lua_remove(L, -2);
   }
   // A missing or non-table memory counts as none and is popped.
   if (lua_istable(L, -1))
      return 1;
   lua_pop(L, 1);
   return 0;
}

// Runs f on the memory with the key and the nargs values on top of the stack
// (popped), leaving nresults values (nil on failure); 0 on success.
static int ai_memCall(const Pilot* p, lua_CFunction f, const char* key, int nargs, int nresults) {
   // Runs the accessor under lua_pcall in the profile's environment, so a failing metamethod
   // becomes a warning instead of an error unwinding the engine.
   lua_State* L = velkL;
   if (L == nullptr)
      return -1;
   // A pilot without an AI or memory consumes its nargs values and still yields nresults nils, so
   // callers see the same stack either way.
   int ok = p->ai != nullptr && ai_pushMemTable(p);
   if (!ok) {
      lua_pop(L, nargs);
      for (int i = 0; i < nresults; i++)
         lua_pushnil(L);
      return -1;
   }
   // Rotates the stack from values, mem into f, mem, key, values; for ai_setMem (nargs 1) that is
   // f, mem, key, value, the order ai_memSet expects.
   lua_pushcfunction(L, f);
   lua_insert(L, -2 - nargs); // f, values, mem
   lua_insert(L, -1 - nargs); // f, mem, values
   lua_pushstring(L, key);
   lua_insert(L, -1 - nargs); // f, mem, key, values
   // 2 + nargs arguments: the table, the key and the values.
   if (vlua_pcall(p->ai->env, 2 + nargs, nresults) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN(_("Pilot '%s': its memory's '%s' failed: %s"), p->name.c_str(), key, (err != nullptr) ? err : "?");
      lua_pop(L, 1);
      for (int i = 0; i < nresults; i++)
         lua_pushnil(L);
      return -1;
   }
   return 0;
}

// Leaves exactly one value on the stack: the field, or nil on any failure.
void ai_pushMem(const Pilot* p, const char* key) {
   ai_memCall(p, ai_memGet, key, 0, 1);
}

// Pops the value on top of the stack and writes it to the key; -1 when there was no memory or the
// write raised.
int ai_setMem(const Pilot* p, const char* key) {
   return ai_memCall(p, ai_memSet, key, 1, 0);
}

// Any Lua truthy value counts; a missing key, a missing memory or a failed read all give 0.
int ai_memBool(const Pilot* p, const char* key) {
   lua_State* L = velkL;
   if (p->ai == nullptr || L == nullptr)
      return 0;
   ai_pushMem(p, key);
   int ret = lua_toboolean(L, -1);
   lua_pop(L, 1);
   return ret;
}

// The attacker is with the player: the player's faction or led by the player.
static int ai_withPlayer(const Pilot* p) {
   // The same test is used below for "on the player's side" in isenemy, isally, isbribed, hostile
   // and the distress standing.
   return p->faction == FACTION_PLAYER || p->parent == PLAYER_ID;
}

// Broadcasts the message, hands the call to every pilot that hears it and, when the attacker is
// with the player, takes standing once for that caller if someone not its enemy saw it.
static void ai_sendDistress(Pilot* p) {
   Pilot* attacker = pilot_getRef(p->target, &p->targetRef);
   // Without a live target there is nobody to call about: no broadcast, no hearers, no standing.
   if (attacker == nullptr)
      return;
   if (aiL_distressmsg[0] != '\0')
      pilot_broadcast(p, aiL_distressmsg, 0);

   // Hearers. The stack may grow under the calls (a hearer's script may create
   // pilots), so it is walked by index and ids are taken first.
   int witness = 0;
   // Ids are used instead of pointers, and each hearer is fetched again, since hearers' distress
   // handlers may create or remove pilots.
   std::vector<unsigned int> ids;
   for (int i = 0; i < array_size(pilot_stack); i++)
      ids.push_back(pilot_stack[i]->id);
   unsigned int att_id = attacker->id;
   for (unsigned int id : ids) {
      Pilot* h = pilot_get(id);
      // The caller itself, pilots without an AI and dead pilots do not hear.
      if (h == nullptr || h == p || h->ai == nullptr || pilot_isFlag(h, PILOT_DEAD))
         continue;
      // A hearer out of the caller's range still hears if it can see both the caller and the
      // attacker.
      if (pilot_inRangePilot(p, h) == 0) {
         Pilot* a = pilot_get(att_id);
         if (a == nullptr || pilot_inRangePilot(h, p) == 0 || pilot_inRangePilot(h, a) == 0)
            continue;
      }
      // The attacker is fetched again, as an earlier hearer's script may have removed it;
      // ai_getDistress then uses the caller's target id.
      ai_getDistress(h, p, pilot_get(att_id));
      // Any hearer not hostile to the caller's faction makes this a witnessed call.
      if (!areEnemies(p->faction, h->faction))
         witness = 1;
   }

   // Standing: once per caller, only with a witness.
   attacker = pilot_get(att_id);
   // The flag keeps the penalty to one per caller; only attacks by the player's side cost
   // standing.
   if (pilot_isFlag(p, PILOT_DISTRESSED) || attacker == nullptr || !ai_withPlayer(attacker))
      return;
   // Without a witness pilot, an inhabited real planet not hostile to the caller's faction within
   // its scaled radar range also counts.
   if (!witness && cur_system != nullptr) {
      for (int i = 0; i < array_size(cur_system->planets); i++) {
         const Planet* pl = cur_system->planets[i];
         if (!planet_hasService(pl, PLANET_SERVICE_INHABITED) || !pl->real || areEnemies(p->faction, pl->faction))
            continue;
         double r = p->rdr_range * cur_system->rdr_range_mod * pl->rdr_range_mod;
         if (vect_dist(&p->solid.pos, &pl->pos) < r) {
            witness = 1;
            break;
         }
      }
   }
   if (!witness)
      return;
   // The change is 1 − base_mass^0.2: a base mass of 32 gives 1 − 2 = −1, and one of 1 gives 0. A
   // pilot whose memory sets nofactionhit spares the player.
   if (!ai_memBool(p, "nofactionhit"))
      faction_modPlayer(p->faction, 1. - std::pow(p->base_mass, 0.2), "distress");
   pilot_setFlag(p, PILOT_DISTRESSED);
}

// Runs one AI step for the pilot: control when due, then the current task, then the outputs the
// scripts asked for, then removal of finished tasks.
void ai_think(Pilot* p, double dt) {
   (void)dt;
   lua_State* L = velkL;
   if (p == nullptr || p->ai == nullptr || L == nullptr)
      return;
   // The guard restores any outer AI call's state when this step returns, including early returns.
   AICall call;

   // 1.-4. The pilot, its memory, cleared outputs.
   cur_pilot = p;
   ai_setMemory();
   // Outputs start cleared each step, so a shot or distress happens only when this step's scripts
   // ask for it again.
   pilot_flags = 0;
   aiL_distressmsg[0] = '\0';
   p->solid.thrust = 0.;
   p->solid.dir_vel = 0.;
   // The player's held weapon set is left as the player set it.
   if (p->id != PLAYER_ID)
      p->weapset_held = 0;

   // 5. The control step: without a task, or when its timer ran out.
   int manual = pilot_isFlag(p, PILOT_MANUAL_CONTROL);
   Task* t = ai_curTask(p);
   // Control runs when no task is pending or when tcontrol has fallen below zero; the player and
   // pilots under manual control use control_manual.
   if (t == nullptr || p->tcontrol < 0.) {
      int ref = (pilot_isPlayer(p) || manual) ? p->ai->control_manual : p->ai->control;
      if (ref != -2) {
         lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
         ai_run(p, 0);
      }
      // tcontrol is reset from the profile's control_rate global each time control runs; a missing
      // or non-number value gives 0.
      vlua_getenv(p->ai->env, "control_rate");
      p->tcontrol = (lua_type(L, -1) == LUA_TNUMBER) ? lua_tonumber(L, -1) : 0.;
      lua_pop(L, 1);
      // Control may push or pop tasks, so the current task is looked up again.
      t = ai_curTask(p);
   }

   // 6. The player's pilot out of manual control only runs control_manual.
   if (pilot_isPlayer(p) && !manual)
      return;

   // 7. The current task, or its first subtask.
   if (t != nullptr) {
      // A task with subtasks runs its newest subtask instead; the subtask's data is passed if it
      // has some, else the parent task's.
      Task* run = (t->subtask != nullptr) ? t->subtask : t;
      lua_rawgeti(L, LUA_REGISTRYINDEX, run->func);
      int dat = (run->dat != -2) ? run->dat : t->dat;
      int nargs = 0;
      if (dat != -2) {
         lua_rawgeti(L, LUA_REGISTRYINDEX, dat);
         nargs = 1;
      }
      ai_run(p, nargs);
   }

   // 8. Idle hooks of a pilot under manual control with nothing left to do.
   if (pilot_isFlag(p, PILOT_MANUAL_CONTROL) && ai_curTask(p) == nullptr)
      pilot_runHookParam(p, PILOT_HOOK_IDLE, nullptr, 0);

   // 9. Outputs.
   if (pilot_flags & AI_PRIMARY)
      pilot_shoot(p, 0);
   if (pilot_flags & AI_SECONDARY)
      pilot_shoot(p, 1);
   if (pilot_flags & AI_DISTRESS)
      ai_sendDistress(p);

   // 10. Done tasks go.
   Task** link = &p->task;
   while (*link != nullptr) {
      Task* cur = *link;
      if (cur->done) {
         *link = cur->next;
         cur->next = nullptr;
         ai_freetask(cur);
      } else
         link = &cur->next;
   }
}

/*
 * Events.
 */
void ai_getDistress(Pilot* p, const Pilot* distressed, const Pilot* attacker) {
   // Counted even when the hearer's AI does not run.
   ai_distressCount++;
   lua_State* L = velkL;
   // Pilots under manual control, without a profile, or with no Lua state hear nothing.
   if (pilot_isFlag(p, PILOT_MANUAL_CONTROL) || p->ai == nullptr || L == nullptr)
      return;
   AICall call;
   cur_pilot = p;
   ai_setMemory();
   vlua_getenv(p->ai->env, "distress");
   // A profile without a distress function skips the call and only the guard's restore runs.
   if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return;
   }
   lua_pushpilot(L, distressed->id);
   // A missing attacker is replaced by the distressed pilot's target id.
   lua_pushpilot(L, (attacker != nullptr) ? attacker->id : distressed->target);
   std::string err;
   if (ai_call(p->ai->env, 2, &err) != 0)
      WARN(_("Pilot '%s' ai -> 'distress': %s"), p->name.c_str(), err.c_str());
}

void ai_attacked(Pilot* attacked, unsigned int attacker, double dmg) {
   // Hooks run first and always; the AI handler follows only for pilots the AI controls.
   ai_attackedCount++;
   lua_State* L = velkL;
   HookParam hparam[4];
   Pilot* a = pilot_get(attacker);
   // An attacker that no longer exists is passed to the hooks as nil; its id still goes to the AI
   // handler below.
   if (a != nullptr) {
      hparam[0].type = HOOK_PARAM_PILOT;
      hparam[0].u.lp = attacker;
   } else
      hparam[0].type = HOOK_PARAM_NIL;
   hparam[1].type = HOOK_PARAM_NUMBER;
   hparam[1].u.num = dmg;
   hparam[2].type = HOOK_PARAM_SENTINEL;
   // The pilot's own hook gets attacker and damage; the global "attacked" hook below also gets the
   // attacked pilot first.
   pilot_runHookParam(attacked, PILOT_HOOK_ATTACKED, hparam, 2);

   HookParam gparam[4];
   gparam[0].type = HOOK_PARAM_PILOT;
   gparam[0].u.lp = attacked->id;
   // Copies the two parameters after the attacked pilot, shifting them one place.
   gparam[1] = hparam[0];
   gparam[2] = hparam[1];
   gparam[3].type = HOOK_PARAM_SENTINEL;
   hooks_runParam("attacked", gparam);

   // A pilot under manual control or without AI only gets the hooks.
   if (pilot_isFlag(attacked, PILOT_MANUAL_CONTROL) || attacked->ai == nullptr || L == nullptr)
      return;
   AICall call;
   cur_pilot = attacked;
   ai_setMemory();
   vlua_getenv(attacked->ai->env, "attacked");
   // The profile's "attacked" handler gets the attacker's id even when that pilot is gone.
   lua_pushpilot(L, attacker);
   std::string err;
   if (ai_call(attacked->ai->env, 1, &err) != 0)
      WARN(_("Pilot '%s' ai -> 'attacked': %s"), attacked->name.c_str(), err.c_str());
}

/*
 * The `ai` library. Every function acts on cur_pilot and works only inside an
 * AI call the engine runs.
 */
static Pilot* aiL_cur(lua_State* L) {
   // Raises outside an engine AI call, and also when cur_pilot has lost its profile.
   if (ai_depth <= 0 || cur_pilot == nullptr || cur_pilot->ai == nullptr)
      luaL_error(L, _("The ai library can only be used while the engine runs a pilot's AI."));
   return cur_pilot;
}

#define RAD2DEG(a) ((a) * 180. / M_PI)
#define DEG2RAD(a) ((a) * M_PI / 180.)

// A target's position (a pilot or a vec2); 0 when the value is neither.
static int aiL_targetPos(lua_State* L, int ind, vec2* pos, vec2* vel, Pilot** pilot) {
   // A pilot target gives its position and velocity; a vector target is treated as standing still.
   if (lua_ispilot(L, ind)) {
      Pilot* t = luaL_validpilotChecked(L, ind);
      *pos = t->solid.pos;
      if (vel != nullptr)
         *vel = t->solid.vel;
      if (pilot != nullptr)
         *pilot = t;
      return 1;
   }
   if (lua_isvector(L, ind)) {
      *pos = *lua_tovector(L, ind);
      if (vel != nullptr)
         vect_cset(vel, 0., 0.);
      if (pilot != nullptr)
         *pilot = nullptr;
      return 1;
   }
   return 0;
}

static int aiL_pushtask(lua_State* L) {
   // Leaves no results, the task simply added.
   ai_createTask(L, 0);
   return 0;
}

static int aiL_pushsubtask(lua_State* L) {
   ai_createTask(L, 1);
   return 0;
}

// Marks the current task done; it stays in the list until the end of ai_think's step, but
// ai_curTask already skips it.
static int aiL_poptask(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr)
      return luaL_error(L, _("Trying to pop task when there are no tasks on the stack."));
   t->done = 1;
   return 0;
}

// Unlike poptask, the newest subtask is freed at once and its next subtask becomes current.
static int aiL_popsubtask(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr)
      return luaL_error(L, _("Trying to pop task when there are no tasks on the stack."));
   if (t->subtask == nullptr)
      return luaL_error(L, _("Trying to pop subtask when there are no subtasks for the task '%s'."),
                        t->name.c_str());
   Task* st = t->subtask;
   t->subtask = st->next;
   st->next = nullptr;
   ai_freetask(st);
   return 0;
}

// nil when no task is pending.
static int aiL_taskname(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr)
      lua_pushnil(L);
   else
      lua_pushstring(L, t->name.c_str());
   return 1;
}

// Returns nothing at all, not nil, when there is no task or it has no data.
static int aiL_taskdata(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr || t->dat == -2)
      return 0;
   lua_rawgeti(L, LUA_REGISTRYINDEX, t->dat);
   return 1;
}

static int aiL_subtaskname(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr || t->subtask == nullptr)
      lua_pushnil(L);
   else
      lua_pushstring(L, t->subtask->name.c_str());
   return 1;
}

static int aiL_subtaskdata(lua_State* L) {
   Task* t = ai_curTask(aiL_cur(L));
   if (t == nullptr || t->subtask == nullptr || t->subtask->dat == -2)
      return 0;
   lua_rawgeti(L, LUA_REGISTRYINDEX, t->subtask->dat);
   return 1;
}

// Pushes the id of the pilot being run.
static int aiL_pilot(lua_State* L) {
   lua_pushpilot(L, aiL_cur(L)->id);
   return 1;
}

// Returns the pilot's message table and swaps in an empty one, so each message is read once; a
// pilot without a table gets a new empty one, not stored.
static int aiL_messages(lua_State* L) {
   Pilot* p = aiL_cur(L);
   if (p->messages == LUA_NOREF || p->messages == LUA_REFNIL) {
      lua_newtable(L);
      return 1;
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, p->messages);
   lua_newtable(L);
   lua_rawseti(L, LUA_REGISTRYINDEX, p->messages);
   return 1;
}

// Takes effect only during creation; at any other time the call does nothing.
static int aiL_setcredits(lua_State* L) {
   Pilot* p = aiL_cur(L);
   if (aiL_status != AI_STATUS_CREATE)
      return 0;
   // The argument is first cut to 32 bits, then widened back to 64.
   p->credits = (int64_t)(int32_t)aiL_checkinteger(L, 1, __func__);
   return 0;
}

// A timer index, 0 or 1; anything else is refused rather than written past the two timers.
static int aiL_timerIndex(lua_State* L, const char* func) {
   // Each pilot has two timers; indices outside 0 and 1 raise.
   lua_Integer n = aiL_checkinteger(L, 1, func);
   if (n < 0 || n > 1)
      luaL_error(L, _("Invalid parameter for %s."), func);
   return (int)n;
}

static int aiL_settimer(lua_State* L) {
   Pilot* p = aiL_cur(L);
   int n = aiL_timerIndex(L, "aiL_settimer");
   // A non-number second argument sets the timer to 0.
   p->timer[n] = (lua_type(L, 2) == LUA_TNUMBER) ? lua_tonumber(L, 2) : 0.;
   return 0;
}

static int aiL_timeup(lua_State* L) {
   Pilot* p = aiL_cur(L);
   int n = aiL_timerIndex(L, "aiL_timeup");
   // A timer counts as up once it is below zero.
   lua_pushboolean(L, p->timer[n] < 0.);
   return 1;
}

static int aiL_shoot_indicator(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->shoot_indicator);
   return 1;
}

static int aiL_set_shoot_indicator(lua_State* L) {
   aiL_cur(L)->shoot_indicator = lua_toboolean(L, 1);
   return 0;
}

// A random other pilot: a pick that lands on the caller moves to the next index, wrapping to 0, so
// nothing is returned only when the caller is alone.
static int aiL_rndpilot(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   int n = array_size(pilot_stack);
   if (n == 0)
      return 0;
   int i = rng_int(0, n - 1);
   if (pilot_stack[i] == cur)
      i = (i + 1 < n) ? i + 1 : 0;
   if (pilot_stack[i] == cur)
      return 0;
   lua_pushpilot(L, pilot_stack[i]->id);
   return 1;
}

// Hands consider the pilots at the places given, or every pilot of the stack
// when none are (pilot_nearPlaces could not answer), in stack order.
template <typename F>
static void aiL_eachPilot(const std::vector<int>* places, F&& consider) {
   if (places != nullptr)
      for (int i : *places)
         consider(pilot_stack[i]);
   else
      for (int i = 0; i < array_size(pilot_stack); i++)
         consider(pilot_stack[i]);
}

static int aiL_nearestpilot(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // Starts at 1000, so only pilots nearer than that can be found; best is kept truncated, so with
   // a pilot at 412.7 the next must be under 412.
   int best = 1000;
   Pilot* found = nullptr;
   auto consider = [&](Pilot* p) {
      if (p == cur)
         return;
      double d = vect_dist(&cur->solid.pos, &p->solid.pos);
      if (d < best) {
         best = (int)d;
         found = p;
      }
   };
   // Only a pilot nearer than the first bound can count.
   aiL_eachPilot(pilot_nearPlaces(cur, (double)best, false), consider);
   if (found == nullptr)
      return 0;
   lua_pushpilot(L, found->id);
   return 1;
}

// Picks a pilot of the same faction, no faster than cur, in range, not its follower, and near in
// two seconds, that outclasses it enough to be led by.
static int aiL_getBoss(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* boss = nullptr;
   double best = 0.;
   double hc = cur->armour_max + cur->shield_max;
   // Where both will be in two seconds (x and y are all the distance reads).
   vec2 cfut{};
   // Both positions are projected two seconds ahead along current velocity.
   cfut.x = cur->solid.pos.x + 2. * cur->solid.vel.x;
   cfut.y = cur->solid.pos.y + 2. * cur->solid.vel.y;
   auto consider = [&](Pilot* b) {
      // Every test is a plain question of the two pilots: the cheapest go first
      // (most pilots of a crowded system are of another faction).
      if (b->faction != cur->faction || b == cur || b->speed > cur->speed || b->parent == cur->id)
         return;
      if (pilot_isFlag(b, PILOT_DISABLED) || pilot_isFlag(b, PILOT_DELETE) || pilot_isFlag(b, PILOT_DEAD) ||
          pilot_isFlag(b, PILOT_INVISIBLE) || pilot_isFlag(b, PILOT_HIDE))
         return;
      if (pilot_inRangePilot(cur, b) == 0)
         return;
      vec2 bfut{};
      bfut.x = b->solid.pos.x + 2. * b->solid.vel.x;
      bfut.y = b->solid.pos.y + 2. * b->solid.vel.y;
      // 25000000 is 5000 squared: the projected positions must be within 5000 units.
      if (vect_dist2(&cfut, &bfut) > 25000000.)
         return;
      double hb = b->armour_max + b->shield_max;
      // The score weighs relative damage by hull share: with equal hull and shield, hb/(hc+hb) is
      // 0.5, so reldps must exceed 0.5 to pass 0.25.
      double score = pilot_reldps(b, cur) * hb / (hc + hb);
      if (score > 0.25 && score > best) {
         best = score;
         boss = b;
      }
   };
   // Only the pilots cur might see can lead it.
   aiL_eachPilot(pilot_nearPlaces(cur, pilot_seeingReach(cur), true), consider);
   if (boss == nullptr)
      return 0;
   lua_pushpilot(L, boss->id);
   return 1;
}

static int aiL_getdistance(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   vec2 pos;
   if (!aiL_targetPos(L, 1, &pos, nullptr, nullptr))
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_getdistance");
   // Distance to a pilot or a vector; any other value raises.
   lua_pushnumber(L, vect_dist(&cur->solid.pos, &pos));
   return 1;
}

static int aiL_relsize(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   // cur's share of the combined mass: 100 against 300 gives 0.25.
   lua_pushnumber(L, cur->solid.mass / (cur->solid.mass + p->solid.mass));
   return 1;
}

static int aiL_relhp(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   double hc = cur->armour_max + cur->shield_max;
   // cur's share of combined maximum armour plus shield, the same shape as relsize.
   lua_pushnumber(L, hc / (p->armour_max + p->shield_max + hc));
   return 1;
}

static int aiL_reldps(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   lua_pushnumber(L, pilot_reldps(cur, p));
   return 1;
}

static int aiL_getstanding(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   double s;
   // Only player-faction pilots read the faction standing; others are 100 for allies, −100 for
   // enemies and 0 otherwise.
   if (p->faction == FACTION_PLAYER)
      s = faction_getPlayer(cur->faction);
   else if (areAllies(cur->faction, p->faction))
      s = 100.;
   else if (areEnemies(cur->faction, p->faction))
      s = -100.;
   else
      s = 0.;
   lua_pushnumber(L, s);
   return 1;
}

static int aiL_isenemy(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   // Against the player's side this is cur's hostility flag state, not the faction relation.
   if (ai_withPlayer(p))
      lua_pushboolean(L, pilot_isHostile(cur));
   else
      lua_pushboolean(L, areEnemies(cur->faction, p->faction));
   return 1;
}

static int aiL_isally(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   // Against the player's side cur is an ally when flagged friendly, or when its faction is the
   // player's or a friend of it and it is not flagged hostile.
   if (ai_withPlayer(p))
      lua_pushboolean(L, pilot_isFlag(cur, PILOT_FRIENDLY) ||
                             ((cur->faction == FACTION_PLAYER || faction_isPlayerFriend(cur->faction)) &&
                              !pilot_isFlag(cur, PILOT_HOSTILE)));
   else
      lua_pushboolean(L, areAllies(cur->faction, p->faction));
   return 1;
}

static int aiL_isbribed(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   // Bribery only matters towards the player's side.
   lua_pushboolean(L, ai_withPlayer(p) && pilot_isFlag(cur, PILOT_BRIBED));
   return 1;
}

static int aiL_haslockon(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->lockons > 0);
   return 1;
}
static int aiL_hasprojectile(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->projectiles > 0);
   return 1;
}
static int aiL_hascannons(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->ncannons > 0);
   return 1;
}
static int aiL_hasturrets(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->nturrets > 0);
   return 1;
}
static int aiL_hasafterburner(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->nafterburners > 0);
   return 1;
}

/*
 * Steering.
 */
static int aiL_accel(lua_State* L) {
   // The factor is not clamped: 0.5 gives half thrust, and values above 1 give more than the
   // ship's thrust.
   Pilot* p = aiL_cur(L);
   double n = aiL_optnumber(L, 1, 1., __func__);
   p->solid.thrust = n * p->thrust;
   return 0;
}

static int aiL_turn(lua_State* L) {
   Pilot* p = aiL_cur(L);
   // Clamped to 0..1, so a negative argument gives no turn.
   double n = std::clamp((double)aiL_checknumber(L, 1, __func__), 0., 1.);
   p->solid.dir_vel = n * p->turn;
   return 0;
}

static int aiL_rotate(lua_State* L) {
   Pilot* p = aiL_cur(L);
   // Takes a heading in degrees and returns the remaining difference in degrees, unsigned.
   double d = pilot_face(p, DEG2RAD(aiL_checknumber(L, 1, __func__)));
   lua_pushnumber(L, std::fabs(RAD2DEG(d)));
   return 1;
}

static int aiL_face(lua_State* L) {
   Pilot* p = aiL_cur(L);
   vec2 tpos;
   if (!aiL_targetPos(L, 1, &tpos, nullptr, nullptr))
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_face");
   int invert = lua_toboolean(L, 2);
   int compensate = lua_toboolean(L, 3);
   // Offset to the target; compensate removes the sideways drift from the aim, invert faces away.
   double dx = tpos.x - p->solid.pos.x, dy = tpos.y - p->solid.pos.y;
   const vec2& v = p->solid.vel;
   double dir;
   // At the target itself there is no bearing: without compensate nothing turns and 0 is returned;
   // with it the pilot faces against its velocity.
   if (dx == 0. && dy == 0.) {
      if (!compensate) {
         lua_pushnumber(L, 0.);
         return 1;
      }
      dir = std::atan2(-v.y, -v.x);
   } else if (compensate) {
      // k projects velocity on the line to the target; w is the remaining sideways velocity, and
      // the aim point is shifted by 100 times against it.
      double k = (v.x * dx + v.y * dy) / (dx * dx + dy * dy);
      double wx = v.x - k * dx, wy = v.y - k * dy;
      dir = std::atan2(dy - 100. * wy, dx - 100. * wx);
   } else
      dir = std::atan2(dy, dx);
   if (invert)
      dir += M_PI;
   double d = pilot_face(p, dir);
   lua_pushnumber(L, std::fabs(RAD2DEG(d)));
   return 1;
}

// Faces a goal while leaning away from enemies in range; a negative number as goal means cur's own
// position, so only the enemies steer.
static int aiL_careful_face(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   vec2 goal;
   Pilot* target = nullptr;
   if (lua_type(L, 1) == LUA_TNUMBER) {
      // Any non-negative number is refused.
      if (lua_tonumber(L, 1) >= 0.)
         return luaL_error(L, _("Invalid parameter for %s."), "aiL_careful_face");
      goal = cur->solid.pos;
   } else if (!aiL_targetPos(L, 1, &goal, nullptr, &target))
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_careful_face");
   double gx = goal.x - cur->solid.pos.x, gy = goal.y - cur->solid.pos.y;
   // The unit vector towards the goal; the 0.1 keeps a zero offset from dividing by zero.
   double gd = std::sqrt(gx * gx + gy * gy) + 0.1;
   double fx = gx / gd, fy = gy / gd;
   double hc = cur->armour_max + cur->shield_max;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* s = pilot_stack[i];
      if (pilot_isFlag(s, PILOT_DISABLED) || s == cur || s == target || pilot_inRangePilot(cur, s) != 1)
         continue;
      double r = vect_dist(&cur->solid.pos, &s->solid.pos);
      // Enemies nearer than 750 are not avoided.
      if (r < 750.)
         continue;
      if (!areEnemies(cur->faction, s->faction))
         continue;
      double hs = s->armour_max + s->shield_max;
      // The push falls with distance squared: equal hulls, reldps 1 and r = 2000 give k = 0.5 ×
      // 6000000 / 8e9 = 3.75e-4, a push of 0.75 against the goal's 1.
      double k = hs / (hc + hs) * 6000000. * pilot_reldps(s, cur) / (r * r * r);
      fx += (cur->solid.pos.x - s->solid.pos.x) * k;
      fy += (cur->solid.pos.y - s->solid.pos.y) * k;
   }
   double d = pilot_face(cur, std::atan2(fy, fx));
   lua_pushnumber(L, std::fabs(RAD2DEG(d)));
   return 1;
}

// The intercept turn of iface and idir: 180 and no d2 when the target is more
// than 90 degrees off, else the signed turn d2 (radians).
static int aiL_intercept(lua_State* L, const char* func, Pilot* p, double* diff, double* d2) {
   // Shared by iface and idir; raises with the caller's name on a missing or invalid target.
   if (lua_gettop(L) < 1)
      luaL_error(L, _("Too few arguments for %s."), func);
   vec2 tpos{}, tvel{};
   if (!aiL_targetPos(L, 1, &tpos, &tvel, nullptr))
      luaL_error(L, _("Invalid parameter for %s."), func);
   // Relative velocity of the target; alpha is the bearing from the pilot to it.
   double vx = tvel.x - p->solid.vel.x, vy = tvel.y - p->solid.vel.y;
   double alpha = std::atan2(tpos.y - p->solid.pos.y, tpos.x - p->solid.pos.x);
   *diff = angle_diff(p->solid.dir, alpha);
   if (std::fabs(*diff) >= M_PI_2)
      return 0;
   // c is the relative velocity across the line of sight; s maps it into −1..1: |c| = 200 gives 1
   // − 1/2 = 0.5.
   double c = vx * std::cos(alpha + M_PI_2) + vy * std::sin(alpha + M_PI_2);
   double s = ((c > 0.) - (c < 0.)) * (1. - 1. / (1. + 0.005 * std::fabs(c)));
   *d2 = angle_diff(0., -M_PI_2 * s - *diff);
   return 1;
}

static int aiL_iface(lua_State* L) {
   Pilot* p = aiL_cur(L);
   double diff, d2;
   if (!aiL_intercept(L, "aiL_iface", p, &diff, &d2)) {
      // Off by more than 90 degrees, the pilot turns at full rate towards the target's side and
      // 180 is returned.
      p->solid.dir_vel = (diff > 0.) ? p->turn : -p->turn;
      lua_pushnumber(L, 180.);
      return 1;
   }
   // Turns at full rate depending on d2's sign and returns its size in degrees.
   p->solid.dir_vel = (d2 > 0.) ? -p->turn : (d2 < 0.) ? p->turn : 0.;
   lua_pushnumber(L, std::fabs(RAD2DEG(d2)));
   return 1;
}

static int aiL_idir(lua_State* L) {
   Pilot* p = aiL_cur(L);
   double diff, d2;
   // The same intercept angle, signed and without turning the pilot.
   if (!aiL_intercept(L, "aiL_idir", p, &diff, &d2))
      lua_pushnumber(L, 180.);
   else
      lua_pushnumber(L, RAD2DEG(d2));
   return 1;
}

static int aiL_dir(lua_State* L) {
   Pilot* p = aiL_cur(L);
   if (lua_gettop(L) < 1)
      return luaL_error(L, _("Too few arguments for %s."), "aiL_dir");
   vec2 tpos;
   if (!aiL_targetPos(L, 1, &tpos, nullptr, nullptr))
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_dir");
   double a = std::atan2(tpos.y - p->solid.pos.y, tpos.x - p->solid.pos.x);
   // The signed bearing from the current facing to the target, in degrees.
   lua_pushnumber(L, RAD2DEG(angle_diff(p->solid.dir, a)));
   return 1;
}

static int aiL_drift_facing(lua_State* L) {
   Pilot* p = aiL_cur(L);
   // The angle between the direction of travel and the facing, in degrees.
   lua_pushnumber(L, RAD2DEG(angle_diff(p->solid.vel.angle, p->solid.dir)));
   return 1;
}

static int aiL_brake(lua_State* L) {
   lua_pushboolean(L, pilot_brake(aiL_cur(L)));
   return 1;
}

static int aiL_stop(lua_State* L) {
   Pilot* p = aiL_cur(L);
   // Below 5 the velocity is set to zero; faster pilots are left as they are.
   if (vect_odist(&p->solid.vel) < 5.)
      vect_cset(&p->solid.vel, 0., 0.);
   return 0;
}

// The speed of p along the line from cur to p: positive when it is moving away. With a true second
// argument p's own velocity is used instead of the relative one.
static int aiL_relvel(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   int absolute = lua_toboolean(L, 2);
   double vx = p->solid.vel.x, vy = p->solid.vel.y;
   if (!absolute) {
      vx -= cur->solid.vel.x;
      vy -= cur->solid.vel.y;
   }
   double dx = p->solid.pos.x - cur->solid.pos.x, dy = p->solid.pos.y - cur->solid.pos.y;
   double dist = std::sqrt(dx * dx + dy * dy);
   double dot = vx * dx + vy * dy;
   // At a distance of 1 or less the raw dot product is returned, not divided.
   if (dist > 1.)
      dot /= dist;
   lua_pushnumber(L, dot);
   return 1;
}

// cur's position + Kp × (goal − cur's position) + Kd × (vel − cur's velocity).
static void aiL_pushPD(lua_State* L, const Pilot* cur, double gx, double gy, const vec2& vel, double Kp, double Kd) {
   // For example Kp 0.5, a goal 100 ahead and matched velocities give a point 50 ahead of cur.
   vec2 out;
   vect_cset(&out, cur->solid.pos.x + Kp * (gx - cur->solid.pos.x) + Kd * (vel.x - cur->solid.vel.x),
             cur->solid.pos.y + Kp * (gy - cur->solid.pos.y) + Kd * (vel.y - cur->solid.vel.y));
   lua_pushvector(L, out);
}

static int aiL_follow_accurate(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   double radius = (double)aiL_checkinteger(L, 2, __func__);
   double angle = (double)aiL_checkinteger(L, 3, __func__);
   double Kp = (double)aiL_checkinteger(L, 4, __func__);
   double Kd = (double)aiL_checkinteger(L, 5, __func__);
   // "absolute" puts the point at the given angle, "keepangle" at cur's current bearing from p,
   // and anything else at the angle relative to p's heading.
   const char* method = aiL_optstring(L, 6, "velocity", __func__);
   double beta;
   if (std::strcmp(method, "absolute") == 0)
      beta = DEG2RAD(angle);
   else if (std::strcmp(method, "keepangle") == 0)
      beta = std::atan2(cur->solid.pos.y - p->solid.pos.y, cur->solid.pos.x - p->solid.pos.x);
   else
      beta = DEG2RAD(angle) + p->solid.vel.angle;
   aiL_pushPD(L, cur, p->solid.pos.x + radius * std::cos(beta), p->solid.pos.y + radius * std::sin(beta),
              p->solid.vel, Kp, Kd);
   return 1;
}

// The same controller around a fixed point moving with the given velocity, at an absolute angle in
// degrees.
static int aiL_face_accurate(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   vec2* point = aiL_checkvector(L, 1, __func__);
   vec2* vel = aiL_checkvector(L, 2, __func__);
   double radius = (double)aiL_checkinteger(L, 3, __func__);
   double angle = DEG2RAD((double)aiL_checkinteger(L, 4, __func__));
   double Kp = (double)aiL_checkinteger(L, 5, __func__);
   double Kd = (double)aiL_checkinteger(L, 6, __func__);
   aiL_pushPD(L, cur, point->x + radius * std::cos(angle), point->y + radius * std::sin(angle), *vel, Kp, Kd);
   return 1;
}

static int aiL_minbrakedist(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // a is the acceleration from full thrust; t = v / a is the time to cancel the speed.
   double a = cur->thrust / cur->solid.mass;
   double v, u, t;
   // With a pilot, the relative speed is braked; u is that speed, capped by cur's remaining room
   // below its top speed, never negative.
   if (lua_gettop(L) > 0 && !lua_isnil(L, 1)) {
      Pilot* p = aiL_validpilot(L, 1, __func__);
      double dvx = p->solid.vel.x - cur->solid.vel.x, dvy = p->solid.vel.y - cur->solid.vel.y;
      v = std::sqrt(dvx * dvx + dvy * dvy);
      t = v / a;
      double w = cur->speed - vect_odist(&p->solid.vel);
      u = (w > v) ? v : std::max(0., w);
   } else {
      v = vect_odist(&cur->solid.vel);
      u = std::min(v, cur->speed);
      t = v / a;
   }
   // The distance covered during the turn time and the burn, minus the distance braking itself
   // removes; floored at zero.
   double d = (3.455751918948773 / cur->turn + t) * u - 0.5 * a * t * t;
   lua_pushnumber(L, std::max(0., d));
   return 1;
}

static int aiL_getflybydistance(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   vec2 tpos;
   if (!aiL_targetPos(L, 1, &tpos, nullptr, nullptr))
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_getflybydistance");
   // Projects the offset to the target on the direction perpendicular to travel, truncated towards
   // zero.
   double a = cur->solid.vel.angle + M_PI_2;
   double d = (tpos.x - cur->solid.pos.x) * std::cos(a) + (tpos.y - cur->solid.pos.y) * std::sin(a);
   lua_pushnumber(L, std::trunc(d));
   return 1;
}

static int aiL_ismaxvel(lua_State* L) {
   Pilot* p = aiL_cur(L);
   // Speed close to the top: with speed 300, thrust 3000 and mass 100 the threshold is 300 − 5 +
   // 10 = 305.
   lua_pushboolean(L, vect_odist(&p->solid.vel) > p->speed - 5. + p->thrust / (3. * p->solid.mass));
   return 1;
}

static int aiL_isstopped(lua_State* L) {
   // Stopped means speed below 5, the same threshold stop snaps at.
   lua_pushboolean(L, vect_odist(&aiL_cur(L)->solid.vel) < 5.);
   return 1;
}

/*
 * Combat: targets, enemies, aim and weapons.
 */
static int aiL_settarget(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   pilot_setTarget(cur, p->id);
   return 0;
}

static int aiL_getenemy(lua_State* L) {
   // 0 means no enemy and returns nothing.
   unsigned int id = pilot_getNearestEnemy(aiL_cur(L));
   if (id == 0)
      return 0;
   lua_pushpilot(L, id);
   return 1;
}

static int aiL_shoot(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // While cooling down a shot request is ignored; otherwise ai_think fires the primary or, with a
   // true argument, the secondary group after the scripts return.
   if (pilot_isFlag(cur, PILOT_COOLDOWN))
      return 0;
   pilot_flags |= lua_toboolean(L, 1) ? AI_SECONDARY : AI_PRIMARY;
   return 0;
}

static int aiL_distress(lua_State* L) {
   aiL_cur(L);
   if (lua_gettop(L) == 0)
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_distress");
   // A string is copied truncated to the buffer, nil sends the call without a message, and
   // anything else raises.
   if (lua_isstring(L, 1))
      std::snprintf(aiL_distressmsg, sizeof(aiL_distressmsg), "%s", lua_tostring(L, 1));
   else if (lua_isnil(L, 1))
      aiL_distressmsg[0] = '\0';
   else
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_distress");
   // The call itself goes out in ai_think's step 9, after the scripts return.
   pilot_flags |= AI_DISTRESS;
   return 0;
}

static int aiL_aim(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const Pilot* p = aiL_validpilot(L, 1, __func__);
   // Turns towards the aim angle for the target and returns the remaining difference in degrees.
   double diff = pilot_face(cur, pilot_aimAngle(cur, p));
   lua_pushnumber(L, std::fabs(RAD2DEG(diff)));
   return 1;
}

static int aiL_combat(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // No argument turns combat on, as does any true value.
   if (lua_gettop(L) == 0 || lua_toboolean(L, 1))
      pilot_setFlag(cur, PILOT_COMBAT);
   else
      pilot_rmFlag(cur, PILOT_COMBAT);
   return 0;
}

// A weapon set named by argument ind: an index (kept within the 15 sets) or a
// set name; the active set when absent and allowed.
static int aiL_weapSetArg(lua_State* L, int ind, const char* func, int allow_none) {
   // The active set is used only when absence is allowed.
   if (allow_none && lua_isnoneornil(L, ind))
      return aiL_cur(L)->active_set;
   if (lua_type(L, ind) == LUA_TNUMBER)
      return std::clamp((int)lua_tointeger(L, ind), 0, PILOT_WEAPON_SETS - 1);
   if (lua_type(L, ind) == LUA_TSTRING) {
      const char* name = lua_tostring(L, ind);
      int id = pilot_weapSetFromString(name);
      if (id < 0)
         luaL_error(L, _("'%s' is not a valid weapon set name."), name);
      return id;
   }
   luaL_error(L, _("Invalid parameter for %s."), func);
   return 0;
}

// The level argument of the range and speed queries: negative for both, else
// 0 or 1; anything above 1 is refused (the sets have two levels).
static int aiL_levelArg(lua_State* L, int ind, const char* func) {
   // Absent means −1, and any negative value reads both levels.
   int level = (int)aiL_optinteger(L, ind, -1, func);
   if (level > 1)
      luaL_error(L, _("Invalid parameter for %s."), func);
   return level;
}

// Whether some row of a set holds a slot that is off.
static int aiL_setHasOff(const PilotWeaponSet* ws) {
   // Rows with no slot are skipped.
   for (int i = 0; i < array_size(ws->slots); i++)
      if (ws->slots[i].slot != nullptr && ws->slots[i].slot->state == PILOT_OUTFIT_OFF)
         return 1;
   return 0;
}

static int aiL_weapSet(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   int id = aiL_weapSetArg(L, 1, "aiL_weapSet", 0);
   PilotWeaponSet* ws = &cur->weapon_sets[id];
   // With one argument the set is pressed unless it is an active set with nothing off.
   if (lua_gettop(L) < 2) {
      if (ws->type != WEAPSET_TYPE_ACTIVE || aiL_setHasOff(ws))
         pilot_weapSetPress(cur, id, 1);
      return 0;
   }
   int on = lua_toboolean(L, 2);
   if (ws->type == WEAPSET_TYPE_ACTIVE) {
      // Active sets are pressed only when their state does not match the request, judged by
      // whether some slot is off.
      if (on == aiL_setHasOff(ws))
         pilot_weapSetPress(cur, id, 1);
   } else if (on)
      pilot_weapSetPress(cur, id, 1);
   else if (ws->type == WEAPSET_TYPE_WEAPON && array_size(ws->slots) > 0) {
      pilot_weapSetHold(cur, id, 0);
      if (pilot_weaponSetShootStop(cur, ws, -1))
         pilot_calcStats(cur);
   }
   return 0;
}

static int aiL_getweaprange(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const PilotWeaponSet* ws = &cur->weapon_sets[aiL_weapSetArg(L, 1, "aiL_getweaprange", 1)];
   int level = aiL_levelArg(L, 2, "aiL_getweaprange");
   // A negative level adds the two levels' values.
   lua_pushnumber(L, (level < 0) ? ws->range[0] + ws->range[1] : ws->range[level]);
   return 1;
}

static int aiL_getweapspeed(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const PilotWeaponSet* ws = &cur->weapon_sets[aiL_weapSetArg(L, 1, "aiL_getweapspeed", 1)];
   int level = aiL_levelArg(L, 2, "aiL_getweapspeed");
   lua_pushnumber(L, (level < 0) ? ws->speed[0] + ws->speed[1] : ws->speed[level]);
   return 1;
}

static int aiL_getweapammo(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const PilotWeaponSet* ws = &cur->weapon_sets[aiL_weapSetArg(L, 1, "aiL_getweapammo", 1)];
   // Unlike range and speed, any level other than 0 or 1 matches no row, giving 0.
   int level = (int)aiL_optinteger(L, 2, -1, __func__);
   double sum = 0.;
   int n = 0;
   for (int i = 0; i < array_size(ws->slots); i++) {
      const PilotWeaponSetOutfit* row = &ws->slots[i];
      if (level >= 0 && row->level != level)
         continue;
      const PilotOutfitSlot* s = row->slot;
      if (s == nullptr || s->outfit == nullptr)
         continue;
      double cap;
      // Launchers and fighter bays only; the capacity is the outfit's amount scaled by the pilot's
      // capacity stat and rounded.
      if (outfit_isLauncher(s->outfit))
         cap = std::round(s->outfit->u.lau.amount * cur->stats.ammo_capacity);
      else if (outfit_isFighterBay(s->outfit))
         cap = std::round(s->outfit->u.bay.amount * cur->stats.fbay_capacity);
      else
         continue;
      if (cap <= 0.)
         continue;
      // The average fill over the counted outfits: 10 of 20 and 5 of 5 give (0.5 + 1) / 2 = 0.75.
      sum += s->quantity / cap;
      n++;
   }
   lua_pushnumber(L, (n > 0) ? sum / n : 0.);
   return 1;
}

// Enemies for getenemy_size and getenemy_heuristic: hostile, able to fight and
// surely seen by cur.
static int aiL_validEnemy(const Pilot* cur, const Pilot* b) {
   if (b == cur)
      return 0;
   // Hostile by faction, or by the player-side hostility flags in either direction.
   int enemies = areEnemies(cur->faction, b->faction) || (ai_withPlayer(cur) && pilot_isHostile(b)) ||
                 (ai_withPlayer(b) && pilot_isHostile(cur));
   if (!enemies)
      return 0;
   if (pilot_isDisabled(b) || pilot_isFlag(b, PILOT_INVINCIBLE) || pilot_isFlag(b, PILOT_DELETE) ||
       pilot_isFlag(b, PILOT_DEAD) || pilot_isFlag(b, PILOT_INVISIBLE) || pilot_isFlag(b, PILOT_HIDE))
      return 0;
   // Must be fully in range, not just seen as a blip.
   return pilot_inRangePilot(cur, b) == 1;
}

static int aiL_getenemy_size(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   if (lua_gettop(L) < 2)
      return luaL_error(L, _("Too few arguments for %s."), "aiL_getenemy_size");
   // Bounds are inclusive; a lower bound above the upper raises.
   uint32_t lb = (uint32_t)aiL_checkinteger(L, 1, __func__);
   uint32_t ub = (uint32_t)aiL_checkinteger(L, 2, __func__);
   if (ub < lb)
      return luaL_error(L, "Invalid Bounds");
   const Pilot* best = nullptr;
   double best_d = 0.;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* b = pilot_stack[i];
      if (!aiL_validEnemy(cur, b) || b->solid.mass < lb || b->solid.mass > ub)
         continue;
      // Squared distances suffice for picking the nearest.
      double d = vect_dist2(&cur->solid.pos, &b->solid.pos);
      if (best == nullptr || d < best_d) {
         best = b;
         best_d = d;
      }
   }
   if (best == nullptr)
      return 0;
   lua_pushpilot(L, best->id);
   return 1;
}

// The weights are target values: the enemy whose relative mass, hull and damage are closest to
// them wins, plus its squared distance divided by the last weight.
static int aiL_getenemy_heuristic(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   double w_mass = (double)aiL_checkinteger(L, 1, __func__);
   double w_dps = (double)aiL_checkinteger(L, 2, __func__);
   double w_hp = (double)aiL_checkinteger(L, 3, __func__);
   double w_range = (double)aiL_checkinteger(L, 4, __func__);
   const Pilot* best = nullptr;
   double best_s = 0.;
   double cur_hp = cur->armour_max + cur->shield_max;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* b = pilot_stack[i];
      if (!aiL_validEnemy(cur, b))
         continue;
      double rm = cur->solid.mass / (cur->solid.mass + b->solid.mass);
      double rh = cur_hp / (b->armour_max + b->shield_max + cur_hp);
      double s = std::fabs(rm - w_mass) + std::fabs(rh - w_hp) + std::fabs(pilot_reldps(cur, b) - w_dps) +
                 vect_dist2(&cur->solid.pos, &b->solid.pos) / w_range;
      if (best == nullptr || s < best_s) {
         best = b;
         best_s = s;
      }
   }
   if (best == nullptr)
      return 0;
   lua_pushpilot(L, best->id);
   return 1;
}

static int aiL_hostile(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const Pilot* p = aiL_validpilot(L, 1, __func__);
   // Only hostility towards the player's side is recorded; otherwise the call does nothing.
   if (!ai_withPlayer(p))
      return 0;
   pilot_rmFlag(cur, PILOT_FRIENDLY);
   pilot_rmFlag(cur, PILOT_BRIBED);
   // Friendly and bribed are cleared every time, but the player's enemy count rises only on the
   // first change to hostile.
   if (pilot_isFlag(cur, PILOT_HOSTILE))
      return 0;
   pilot_setFlag(cur, PILOT_HOSTILE);
   player.enemies++;
   if (pilot_isDisabled(cur))
      player.disabled_enemies++;
   // Combat music starts when the player has at least one enemy not disabled.
   if (player.enemies > player.disabled_enemies)
      music_choose("combat");
   return 0;
}

/*
 * Travel: jumps, planets, gathering, boarding, refuelling and docking.
 */

// A jump the AI may leave through.
static int aiL_jumpUsable(const JumpPoint* jp) {
   // Hidden and exit-only jumps are never offered as exits.
   return !jp_isFlag(jp, JP_HIDDEN) && !jp_isFlag(jp, JP_EXITONLY);
}

static void aiL_pushJumpOf(lua_State* L, const JumpPoint* jp) {
   // The target id is used when the target system is not resolved to a pointer.
   lua_pushjump(L, LuaJump{cur_system->id, (jp->target != nullptr) ? jp->target->id : jp->target_id});
}

static int aiL_sethyptarget(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   aiL_needArg(L, 1, __func__);
   if (!lua_isjump(L, 1))
      aiL_invalid(L, __func__);
   StarSystem* sys = nullptr;
   JumpPoint* jp = luaL_validjumpSystem(L, 1, nullptr, &sys);
   // Only jumps out of the current system are accepted.
   if (cur_system == nullptr || jp->from != cur_system)
      return luaL_error(L, "%s", _("Jump point must be in current system."));
   // Index of the jump in the current system's array, found from its pointer.
   cur->nav_hyperspace = (int)(jp - cur_system->jumps);
   double a = 2. * M_PI * randfp();
   // A random point within half the jump's radius, returned as the place to fly to.
   double r = randfp() * 0.5 * jp->radius;
   vec2 v;
   vect_cset(&v, jp->pos.x + r * std::cos(a), jp->pos.y + r * std::sin(a));
   lua_pushvector(L, v);
   return 1;
}

static int aiL_nearhyptarget(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const JumpPoint* best = nullptr;
   double best_d = 0.;
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->jumps); i++) {
      const JumpPoint* jp = &cur_system->jumps[i];
      if (!aiL_jumpUsable(jp))
         continue;
      double d = vect_dist2(&cur->solid.pos, &jp->pos);
      if (best == nullptr || d < best_d) {
         best = jp;
         best_d = d;
      }
   }
   if (best == nullptr)
      return 0;
   aiL_pushJumpOf(L, best);
   return 1;
}

static int aiL_rndhyptarget(lua_State* L) {
   aiL_cur(L);
   std::vector<const JumpPoint*> ok;
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->jumps); i++)
      if (aiL_jumpUsable(&cur_system->jumps[i]))
         ok.push_back(&cur_system->jumps[i]);
   if (ok.empty())
      return 0;
   aiL_pushJumpOf(L, ok[rng_int(0, (int)ok.size() - 1)]);
   return 1;
}

// −2 when jumping is forbidden, −3 without fuel, −1 when no valid jump is set or cur is outside
// its radius scaled by jump_distance, and nil once preparation starts.
static int aiL_hyperspace(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   if (pilot_isFlag(cur, PILOT_NOJUMP)) {
      lua_pushnumber(L, -2);
      return 1;
   }
   if (cur->fuel_consumption > cur->fuel) {
      lua_pushnumber(L, -3);
      return 1;
   }
   const JumpPoint* jp = (cur_system != nullptr && cur->nav_hyperspace >= 0 &&
                          cur->nav_hyperspace < array_size(cur_system->jumps))
                            ? &cur_system->jumps[cur->nav_hyperspace]
                            : nullptr;
   double r = (jp != nullptr) ? jp->radius * cur->stats.jump_distance : 0.;
   if (jp == nullptr || vect_dist2(&cur->solid.pos, &jp->pos) > r * r) {
      lua_pushnumber(L, -1);
      return 1;
   }
   pilot_setFlag(cur, PILOT_HYP_PREP);
   pilot_rmFlag(cur, PILOT_LOCALJUMP);
   PilotWeaponSet* ws = &cur->weapon_sets[cur->active_set];
   // Weapons of the active set stop on both levels before jumping.
   for (int level = 0; level < 2; level++)
      if (pilot_weaponSetShootStop(cur, ws, level))
         pilot_calcStats(cur);
   lua_pushnil(L);
   return 1;
}

static int aiL_localjump(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // 0 when a jump cannot start now: no fuel, or already landing, taking off, jumping or disabled.
   if (cur->fuel_consumption > cur->fuel || pilot_isFlag(cur, PILOT_TAKINGOFF) ||
       pilot_isFlag(cur, PILOT_LANDING) || pilot_isFlag(cur, PILOT_HYP_PREP) ||
       pilot_isFlag(cur, PILOT_HYPERSPACE) || pilot_isDisabled(cur)) {
      lua_pushnumber(L, 0);
      return 1;
   }
   cur->solid.thrust = 0.;
   cur->solid.dir_vel = 0.;
   pilot_setFlag(cur, PILOT_LOCALJUMP);
   pilot_setFlag(cur, PILOT_HYP_PREP);
   pilot_setFlag(cur, PILOT_HYPERSPACE);
   // The delay is 3.75 to 5 seconds, randomised.
   cur->ptimer = 5. * (0.75 + 0.25 * randfp());
   // For the player's pilot timer 0 is set below zero, so timeup(0) reads true.
   if (pilot_isPlayer(cur))
      cur->timer[0] = -2.;
   lua_pushnumber(L, 1);
   return 1;
}

static int aiL_instantJump(lua_State* L) {
   lua_pushboolean(L, aiL_cur(L)->stats.misc_instant_jump);
   return 1;
}

// The index of a planet of the current system.
static int aiL_planetIndex(const Planet* pnt) {
   for (int i = 0; i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i] == pnt)
         return i;
   return -1;
}

// The nearest planet to pos having the services, of a faction not hostile to lf.
static Planet* aiL_nearestPlanet(const vec2* pos, unsigned int services, int lf) {
   Planet* best = nullptr;
   double best_d = 0.;
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->planets); i++) {
      Planet* pnt = cur_system->planets[i];
      // Every bit of services must be present: asking for inhabited and landable refuses a planet
      // with only one.
      if ((pnt->services & services) != services || areEnemies(lf, pnt->faction))
         continue;
      double d = vect_dist2(pos, &pnt->pos);
      if (best == nullptr || d < best_d) {
         best = pnt;
         best_d = d;
      }
   }
   return best;
}

static int aiL_nearestplanet(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Planet* pnt = aiL_nearestPlanet(&cur->solid.pos, PLANET_SERVICE_INHABITED, cur->faction);
   if (pnt == nullptr)
      return 0;
   // Also becomes the pilot's navigation planet.
   cur->nav_planet = aiL_planetIndex(pnt);
   lua_pushplanet(L, pnt->id);
   return 1;
}

static int aiL_planetfrompos(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   const vec2* pos = aiL_checkvector(L, 1, __func__);
   // Like nearestplanet, but around a given position and requiring landing too.
   Planet* pnt = aiL_nearestPlanet(pos, PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND, cur->faction);
   if (pnt == nullptr)
      return 0;
   cur->nav_planet = aiL_planetIndex(pnt);
   lua_pushplanet(L, pnt->id);
   return 1;
}

static int aiL_rndplanet(lua_State* L) {
   aiL_cur(L);
   int n = (cur_system != nullptr) ? array_size(cur_system->planets) : 0;
   if (n == 0)
      return 0;
   // Any planet of the system, whatever its services; nav_planet is not changed.
   lua_pushplanet(L, cur_system->planets[rng_int(0, n - 1)]->id);
   return 1;
}

static int aiL_landplanet(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   if (pilot_isFlag(cur, PILOT_NOLAND) || cur_system == nullptr)
      return 0;
   int only_friends = lua_toboolean(L, 1);
   std::vector<int> ok;
   for (int i = 0; i < array_size(cur_system->planets); i++) {
      const Planet* pnt = cur_system->planets[i];
      if (!planet_hasService(pnt, PLANET_SERVICE_INHABITED) || !planet_hasService(pnt, PLANET_SERVICE_LAND))
         continue;
      // With a true argument only allied planets pass; otherwise any not hostile.
      if (only_friends ? !areAllies(cur->faction, pnt->faction) : areEnemies(cur->faction, pnt->faction))
         continue;
      ok.push_back(i);
   }
   if (ok.empty())
      return 0;
   // Picks one at random and makes it the navigation planet.
   int i = ok[rng_int(0, (int)ok.size() - 1)];
   cur->nav_planet = i;
   lua_pushplanet(L, cur_system->planets[i]->id);
   return 1;
}

// The planet targeted by cur, if it may land there.
static Planet* aiL_landTarget(const Pilot* cur) {
   // Checks that nav_planet still indexes the current system, since it may be stale.
   if (cur_system == nullptr || cur->nav_planet < 0 || cur->nav_planet >= array_size(cur_system->planets))
      return nullptr;
   Planet* pnt = cur_system->planets[cur->nav_planet];
   if (!planet_hasService(pnt, PLANET_SERVICE_LAND) || pilot_isFlag(cur, PILOT_NOLAND))
      return nullptr;
   return pnt;
}

static int aiL_canLand(lua_State* L) {
   lua_pushboolean(L, aiL_landTarget(aiL_cur(L)) != nullptr);
   return 1;
}

static int aiL_land(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Planet* pnt = aiL_landTarget(cur);
   if (pnt == nullptr)
      return luaL_error(L, _("Pilot '%s' cannot land."), cur->name.c_str());
   // False unless within the planet's radius and at a speed of at most 25 (625 squared).
   if (vect_dist2(&cur->solid.pos, &pnt->pos) > pnt->radius * pnt->radius ||
       cur->solid.vel.x * cur->solid.vel.x + cur->solid.vel.y * cur->solid.vel.y > 625.) {
      lua_pushboolean(L, 0);
      return 1;
   }
   pilot_setFlag(cur, PILOT_LANDING);
   // Landing takes two seconds scaled by the ship's time factor.
   cur->landing_delay = cur->ptimer = 2. * cur->ship->time_mod;
   HookParam hp[2];
   hp[0].type = HOOK_PARAM_ASSET;
   hp[0].u.la = pnt->id;
   hp[1].type = HOOK_PARAM_SENTINEL;
   pilot_runHookParam(cur, PILOT_HOOK_LAND, hp, 1);
   lua_pushboolean(L, 1);
   return 1;
}

static int aiL_getgatherable(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   // Without a radius every gatherable counts; the result is the 0-based index of the nearest
   // strictly inside it.
   double rad = lua_isnoneornil(L, 1) ? HUGE_VAL : aiL_checknumber(L, 1, __func__);
   int best = -1;
   double best_d = HUGE_VAL;
   for (int i = 0; i < array_size(gatherable_stack); i++) {
      double d = vect_dist(&cur->solid.pos, &gatherable_stack[i].pos);
      if (rad > d && d < best_d) {
         best = i;
         best_d = d;
      }
   }
   if (best < 0)
      return 0;
   lua_pushnumber(L, best);
   return 1;
}

static int aiL_gatherablepos(lua_State* L) {
   aiL_cur(L);
   int i = (int)aiL_checkinteger(L, 1, __func__);
   // Out-of-range indices return nothing rather than raising.
   if (i < 0 || i >= array_size(gatherable_stack))
      return 0;
   vec2 pos; // the step moves x and y only
   vect_cset(&pos, gatherable_stack[i].pos.x, gatherable_stack[i].pos.y);
   lua_pushvector(L, pos);
   lua_pushvector(L, gatherable_stack[i].vel);
   return 2;
}

static int aiL_setasterotarget(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   int field = (int)aiL_checkinteger(L, 1, __func__);
   int ast = (int)aiL_checkinteger(L, 2, __func__);
   // Weapons and aiming index the fields with these later: only real ones pass.
   if (cur_system == nullptr || field < 0 || field >= array_size(cur_system->asteroid_fields) || ast < 0 ||
       ast >= cur_system->asteroid_fields[field].count)
      return luaL_error(L, _("Invalid parameter for %s."), "aiL_setasterotarget");
   cur->nav_anchor = field;
   cur->nav_asteroid = ast;
   // A pilot targeting itself marks an asteroid target here.
   cur->target = cur->id;
   return 0;
}

static int aiL_canboard(lua_State* L) {
   aiL_cur(L);
   const Pilot* p = aiL_validpilot(L, 1, __func__);
   // Only disabled pilots not boarded yet can be boarded.
   lua_pushboolean(L, pilot_isDisabled(p) && !pilot_isFlag(p, PILOT_BOARDED));
   return 1;
}

// Whether cur is close and slow enough against t to dock with it.
static int aiL_inContact(const Pilot* cur, const Pilot* t) {
   // The docking reach is 0.8 of the target's sprite cell width; without graphics it is zero.
   double w = (t->ship != nullptr && t->ship->gfx_space != nullptr) ? t->ship->gfx_space->cell_w : 0.;
   if (vect_dist(&cur->solid.pos, &t->solid.pos) > 0.8 * w)
      return 0;
   double dx = t->solid.vel.x - cur->solid.vel.x;
   double dy = t->solid.vel.y - cur->solid.vel.y;
   // Relative speed must be at most 25.
   return dx * dx + dy * dy <= 625.;
}

static int aiL_board(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* t = pilot_getRef(cur->target, &cur->targetRef);
   if (t == nullptr || t == cur || !pilot_isDisabled(t) || !aiL_inContact(cur, t)) {
      lua_pushboolean(L, 0);
      return 1;
   }
   // Matches the target's velocity, then runs the board hook on the target and the boarding hook
   // on cur.
   cur->solid.vel = t->solid.vel;
   pilot_setFlag(t, PILOT_BOARDED);
   cur->ptimer = 3.;
   pilot_setFlag(cur, PILOT_BOARDING);
   HookParam hp[2];
   hp[0].type = HOOK_PARAM_PILOT;
   hp[0].u.lp = cur->id;
   hp[1].type = HOOK_PARAM_SENTINEL;
   pilot_runHookParam(t, PILOT_HOOK_BOARD, hp, 1);
   hp[0].u.lp = t->id;
   pilot_runHookParam(cur, PILOT_HOOK_BOARDING, hp, 1);
   lua_pushboolean(L, 1);
   return 1;
}

static int aiL_refuel(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* t = pilot_getRef(cur->target, &cur->targetRef);
   // Without a live target refuelling is cancelled and false returned.
   if (t == nullptr || t == cur) {
      pilot_rmFlag(cur, PILOT_REFUELING);
      lua_pushboolean(L, 0);
      return 1;
   }
   if (!aiL_inContact(cur, t)) {
      lua_pushboolean(L, 0);
      return 1;
   }
   pilot_setFlag(cur, PILOT_REFUELBOARDING);
   cur->ptimer = 3.;
   lua_pushboolean(L, 1);
   return 1;
}

static int aiL_dock(lua_State* L) {
   Pilot* cur = aiL_cur(L);
   Pilot* p = aiL_validpilot(L, 1, __func__);
   // pilot_dock decides what happens; nothing is returned to the script.
   pilot_dock(cur, p);
   return 0;
}

// The table registered as the `ai` library in each profile environment; the names are what scripts
// call, and the null pair ends it.
const luaL_Reg aiL_methods[] = {
   {"pushtask", aiL_pushtask},
   {"poptask", aiL_poptask},
   {"taskname", aiL_taskname},
   {"taskdata", aiL_taskdata},
   {"pushsubtask", aiL_pushsubtask},
   {"popsubtask", aiL_popsubtask},
   {"subtaskname", aiL_subtaskname},
   {"subtaskdata", aiL_subtaskdata},
   {"ismaxvel", aiL_ismaxvel},
   {"isstopped", aiL_isstopped},
   {"isenemy", aiL_isenemy},
   {"isally", aiL_isally},
   {"haslockon", aiL_haslockon},
   {"hasprojectile", aiL_hasprojectile},
   {"pilot", aiL_pilot},
   {"rndpilot", aiL_rndpilot},
   {"nearestpilot", aiL_nearestpilot},
   {"dist", aiL_getdistance},
   {"flyby_dist", aiL_getflybydistance},
   {"minbrakedist", aiL_minbrakedist},
   {"isbribed", aiL_isbribed},
   {"getstanding", aiL_getstanding},
   {"accel", aiL_accel},
   {"turn", aiL_turn},
   {"rotate", aiL_rotate},
   {"face", aiL_face},
   {"careful_face", aiL_careful_face},
   {"iface", aiL_iface},
   {"dir", aiL_dir},
   {"idir", aiL_idir},
   {"drift_facing", aiL_drift_facing},
   {"brake", aiL_brake},
   {"stop", aiL_stop},
   {"relvel", aiL_relvel},
   {"follow_accurate", aiL_follow_accurate},
   {"face_accurate", aiL_face_accurate},
   {"settarget", aiL_settarget},
   {"hascannons", aiL_hascannons},
   {"hasturrets", aiL_hasturrets},
   {"hasafterburner", aiL_hasafterburner},
   {"shoot", aiL_shoot},
   {"getenemy", aiL_getenemy},
   {"relsize", aiL_relsize},
   {"reldps", aiL_reldps},
   {"relhp", aiL_relhp},
   {"settimer", aiL_settimer},
   {"timeup", aiL_timeup},
   {"distress", aiL_distress},
   {"aim", aiL_aim},
   {"combat", aiL_combat},
   {"weapset", aiL_weapSet},
   {"getenemy_size", aiL_getenemy_size},
   {"getenemy_heuristic", aiL_getenemy_heuristic},
   {"hostile", aiL_hostile},
   {"getweaprange", aiL_getweaprange},
   {"getweapspeed", aiL_getweapspeed},
   {"getweapammo", aiL_getweapammo},
   {"sethyptarget", aiL_sethyptarget},
   {"nearhyptarget", aiL_nearhyptarget},
   {"rndhyptarget", aiL_rndhyptarget},
   {"hyperspace", aiL_hyperspace},
   {"localjump", aiL_localjump},
   {"instantJump", aiL_instantJump},
   {"nearestplanet", aiL_nearestplanet},
   {"planetfrompos", aiL_planetfrompos},
   {"rndplanet", aiL_rndplanet},
   {"landplanet", aiL_landplanet},
   {"canLand", aiL_canLand},
   {"land", aiL_land},
   {"getgatherable", aiL_getgatherable},
   {"gatherablepos", aiL_gatherablepos},
   {"setasterotarget", aiL_setasterotarget},
   {"canboard", aiL_canboard},
   {"board", aiL_board},
   {"refuel", aiL_refuel},
   {"dock", aiL_dock},
   {"getBoss", aiL_getBoss},
   {"setcredits", aiL_setcredits},
   {"messages", aiL_messages},
   {"shoot_indicator", aiL_shoot_indicator},
   {"set_shoot_indicator", aiL_set_shoot_indicator},
   {nullptr, nullptr},
};
