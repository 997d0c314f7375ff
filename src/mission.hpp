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
 * Stand-in until missions are built: the records the spaceport and the saved
 * player read, and the offer and clean-up calls of the landing; nothing loads,
 * offers or accepts a mission.
 */
#include <string>

#include "vlua.hpp"
struct glTexture;
struct MissionDef {
   std::string name;
   int priority = 50;
};
// Mission definitions (an Array, none until missions load).
extern MissionDef* mission_stack;
// Marker kinds, in the order scripts name them.
enum MissionMarkerType {
   SYSMARKER_COMPUTER = 0,
   SYSMARKER_LOW = 1,
   SYSMARKER_HIGH = 2,
   SYSMARKER_PLOT = 3,
};
struct MissionMarker {
   int id = 0;
   int sys = 0;        // index in systems_stack
   std::string planet; // empty: none
   int type = SYSMARKER_HIGH;
};
#define MISSION_MAX 12
// A running mission, empty while data is null; `cargo` is an Array of the
// mission-cargo ids it owns, or none.
struct Mission {
   const MissionDef* data = nullptr;
   unsigned int id = 0;
   int accepted = 0;
   std::string title;
   std::string desc;
   std::string reward;
   glTexture* portrait = nullptr;
   std::string npc;
   std::string npc_desc;
   unsigned int* cargo = nullptr;
   MissionMarker* markers = nullptr; // Array
   vlua_env env = VLUA_NOENV;
};
// The player's accepted missions; a slot that is null or holds no data is free.
extern Mission* player_missions[MISSION_MAX];
// The offers of a location: an owned array of n records (none when none was made).
Mission* missions_genList(int* n, int faction, const char* planet, const char* sysname, int loc);
// Frees an offer list made by missions_genList, cleaning every record in it.
void missions_freeList(Mission* list, int n);
// Frees what an instance holds and empties the record.
void mission_cleanup(Mission* mission);
// Result codes of misn_runFunc.
enum {
   MISN_RUN_ERROR = -1,
   MISN_RUN_OK = 0,
   MISN_RUN_DONE = 1,
   MISN_RUN_DELETED = 2,
   MISN_RUN_ACCEPTED = 3,
};
// Calls the function pushed below its nargs arguments in the mission's environment.
int misn_runFunc(Mission* mission, const char* func, int nargs);
// Stores `__misn` (a reference to the record) in the mission's environment.
void misn_setEnv(Mission* mission);
// The slot record whose mission has that id, none when not accepted.
Mission* mission_getFromID(unsigned int id);
// Recomputes the marked flags and marker counts of every system.
void mission_sysMark(void);
