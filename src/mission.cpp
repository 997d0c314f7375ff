// Missions: definitions and running instances (not built yet: the least its callers need).
#include "mission.hpp"

#include <lua.hpp>

int missions_load(void) {
   return 0;
}
int mission_start(const char* name, unsigned int* id) {
   (void)name;
   (void)id;
   return -1;
}
void missions_free(void) {
}
void mission_destHilight(void) {
}

// Stand-in until missions are built: nothing runs.
void missions_run(int loc, int faction, const Planet* pnt, const StarSystem* sys) {
   (void)loc;
   (void)faction;
   (void)pnt;
   (void)sys;
}

// Stand-in until missions are built: no definitions, no accepted missions.
MissionDef* mission_stack = nullptr;
Mission* player_missions[MISSION_MAX] = {};

// Stand-ins until missions are built: no offers, nothing to run or mark.
Mission* missions_genList(int* n, int faction, const char* planet, const char* sysname, int loc) {
   (void)faction;
   (void)planet;
   (void)sysname;
   (void)loc;
   *n = 0;
   return nullptr;
}
void missions_freeList(Mission* list, int n) {
   for (int i = 0; i < n; i++)
      mission_cleanup(&list[i]);
   delete[] list;
}
void mission_cleanup(Mission* mission) {
   if (mission != nullptr)
      *mission = Mission();
}
int misn_runFunc(Mission* mission, const char* func, int nargs) {
   (void)mission;
   (void)func;
   lua_pop(velkL, nargs + 1);
   return MISN_RUN_ERROR;
}
void misn_setEnv(Mission* mission) {
   (void)mission;
}
Mission* mission_getFromID(unsigned int id) {
   for (Mission* m : player_missions)
      if (m != nullptr && m->data != nullptr && m->id == id)
         return m;
   return nullptr;
}
void mission_sysMark(void) {
}
