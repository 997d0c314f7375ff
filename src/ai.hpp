// The AI engine: Lua profiles of "ai/", each pilot's memory and task list, the
// per-frame decision step and the events (hits, distress calls) that reach a
// profile. The `ai` Lua library the profiles call lives in ai.cpp as well.
#pragma once
#include <cstdint>
#include <string>

#include "vlua.hpp"

struct Pilot;

// One AI profile: a file of "ai/" run in its own environment.
struct AI_Profile {
   std::string name;
   vlua_env env = VLUA_NOENV;
   int control = -2;        // registry references; -2 when absent
   int control_manual = -2;
   int refuel = -2;
};

// One node of a pilot's task list.
struct Task {
   Task* next = nullptr;
   std::string name;
   int func = -2;           // registry reference of the task function
   int done = 0;
   Task* subtask = nullptr;
   int dat = -2;            // registry reference of the data, -2 none
};

// Bits of pilot_flags: what the running think asked the engine to do.
#define AI_PRIMARY 1
#define AI_SECONDARY 2
#define AI_DISTRESS 4

// Values of aiL_status.
#define AI_STATUS_NORMAL 1
#define AI_STATUS_CREATE 2

// Every loaded profile (an Array, in load order).
extern AI_Profile* profiles;
// The pilot whose AI code runs (none outside AI calls, unless the comm window set it).
extern Pilot* cur_pilot;
extern uint32_t pilot_flags;
extern char aiL_distressmsg[260];
extern int aiL_status;
extern vlua_env equip_env;
// Read-outs for benchmarks: Lua calls made by the engine, and, while
// ai_timing is set, the seconds spent inside them.
extern unsigned long ai_luaCalls;
extern int ai_timing;
extern double ai_luaTime;
// The `ai` library.
extern const luaL_Reg aiL_methods[];

// Loads every profile of "ai/" and "factions/equip/generic.lua"; 0.
int ai_load(void);
// Releases the profiles and the equipment environment (before the Lua state goes).
void ai_exit(void);
AI_Profile* ai_getProfile(const char* name);
// Binds a pilot to a profile and runs its creation step; 0.
int ai_pinit(Pilot* p, const char* ai);
// Drops a freed pilot's memory table (the player's pilot keeps its own).
void ai_destroy(Pilot* p);
// Frees a task, every task after it and their subtasks.
void ai_freetask(Task* t);
// The decision step of an AI pilot.
void ai_think(Pilot* p, double dt);
void ai_attacked(Pilot* attacked, unsigned int attacker, double dmg);
void ai_getDistress(Pilot* p, const Pilot* distressed, const Pilot* attacker);
// Whether the pilot's AI memory holds a true `key` (0 without a profile).
int ai_memBool(const Pilot* p, const char* key);
// Pushes the pilot's AI memory value of `key`: nil without a profile or memory,
// or when the read fails (a metatable's error, logged).
void ai_pushMem(const Pilot* p, const char* key);
// Sets `key` of the pilot's AI memory to the value on top of the stack (popped);
// 0, or -1 when there is no memory or the write fails (logged).
int ai_setMem(const Pilot* p, const char* key);
// Points the profile's `mem` at cur_pilot's own memory table.
void ai_setMemory(void);
// Puts a task named by Lua argument 1 (data: argument 2) on cur_pilot's list.
void ai_createTask(lua_State* L, int subtask);
// Calls of ai_attacked and ai_getDistress so far (tests read them).
extern int ai_attackedCount;
extern int ai_distressCount;
