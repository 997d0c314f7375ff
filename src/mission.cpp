// Missions: definitions and running instances (not built yet: the least its callers need).
#include "mission.hpp"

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
