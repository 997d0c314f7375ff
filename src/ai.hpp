// The AI engine: Lua profiles and task stacks.
#pragma once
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

// The pilot whose AI code runs.
extern Pilot* cur_pilot;

void ai_exit(void);
int ai_load(void);
AI_Profile* ai_getProfile(const char* name);
// Binds a pilot to a profile and runs its creation step; 0 or -1.
int ai_pinit(Pilot* p, const char* ai);
// Frees a task, every task after it and their subtasks.
void ai_freetask(Task* t);
// The decision step of an AI pilot.
void ai_think(Pilot* p, double dt);
// The victim's AI learns of an attack (stand-in: counts the calls).
void ai_attacked(Pilot* attacked, unsigned int attacker, double dmg);
// A pilot hears the distress call of a victim of an attacker (stand-in: counts).
void ai_getDistress(Pilot* p, const Pilot* distressed, const Pilot* attacker);
extern int ai_attackedCount;
extern int ai_distressCount;
