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

/*
 * Stand-in until missions are built: the definitions' names and the player's
 * twelve mission slots, which the saved player element reads.
 */
#include <string>
struct MissionDef {
   std::string name;
};
// Mission definitions (an Array, none until missions load).
extern MissionDef* mission_stack;
#define MISSION_MAX 12
// A running mission: active while its id is nonzero; `cargo` is an Array of the
// mission-cargo ids it owns, or none.
struct Mission {
   const MissionDef* data = nullptr;
   unsigned int id = 0;
   unsigned int* cargo = nullptr;
};
// The player's accepted missions; a null slot is free.
extern Mission* player_missions[MISSION_MAX];
