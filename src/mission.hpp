// Missions: definitions and running instances.
#pragma once

int missions_load(void);
// Starts the mission of that name: its create result (0 normal), -1 when unknown.
int mission_start(const char* name, unsigned int* id);
void missions_free(void);
// Recomputes the mission highlights of the current system's planets and jumps.
void mission_destHilight(void);
// Where missions can be offered.
enum MissionAvailability {
   MIS_AVAIL_NONE = 0,
   MIS_AVAIL_COMPUTER = 1,
   MIS_AVAIL_BAR = 2,
   MIS_AVAIL_OUTFIT = 3,
   MIS_AVAIL_SHIPYARD = 4,
   MIS_AVAIL_LAND = 5,
   MIS_AVAIL_COMMODITY = 6,
   MIS_AVAIL_SPACE = 7,
};
struct Planet;
struct StarSystem;
// Runs the missions available at a location (faction -1, planet and system none: no filter).
void missions_run(int loc, int faction, const Planet* pnt, const StarSystem* sys);

// Mission definitions and the player's accepted missions. Stand-in until
// missions are built: the stores exist, nothing loads or fills them.
#include <string>
#define MISSION_MAX 12 // slots of accepted missions
struct MissionDef {
   std::string name;
};
struct Mission {
   const MissionDef* data = nullptr; // its definition, none for a free slot
   unsigned int id = 0;              // 0: free slot
};
extern MissionDef* mission_stack;              // Array of definitions
extern Mission* player_missions[MISSION_MAX]; // the accepted missions, none for a free slot
extern int* missions_done;                     // Array: mission_stack indices of finished unique missions
