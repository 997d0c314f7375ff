// Missions: the definitions read from "missions/" (a Lua script with an XML header
// in a block comment), the running instances with their own Lua environments, the
// player's twelve slots of accepted missions and the marks missions put on the map.
#pragma once
#include <string>

#include <libxml/tree.h>

#include "vlua.hpp"

struct glTexture;
struct Claim;
struct Planet;
struct StarSystem;

// Where a mission is offered. Outfit, Shipyard and Commodity are read but never offered.
enum MissionAvailability {
   MIS_AVAIL_UNSET = -1, // an invalid "location" text
   MIS_AVAIL_NONE = 0,   // only started by name
   MIS_AVAIL_COMPUTER = 1,
   MIS_AVAIL_BAR = 2,
   MIS_AVAIL_OUTFIT = 3,
   MIS_AVAIL_SHIPYARD = 4,
   MIS_AVAIL_LAND = 5,
   MIS_AVAIL_COMMODITY = 6,
   MIS_AVAIL_SPACE = 7,
};

#define MISSION_UNIQUE 0x1 // offered and started only until the player finished it once

// One mission file. Empty strings stand for "none"; nothing changes after loading.
struct MissionDef {
   std::string name;
   int loc = MIS_AVAIL_NONE;
   int chance = 0;
   std::string planet;
   std::string system;
   int* factions = nullptr; // Array of faction ids, none when the header names none
   std::string cond;
   std::string done;
   int priority = 50;
   unsigned int flags = 0;
   std::string lua;        // the whole file, header included
   std::string sourcefile; // its path; also the chunk name
};
// Every definition, sorted by priority then name (an Array; none before loading).
extern MissionDef* mission_stack;

// Marker kinds, in the order scripts name them ("computer", "low", "high", "plot").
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

// A running mission. A record is empty while data is null. Records are moved
// whole (accepting copies one into a slot and empties the original), so nothing
// outside keeps a pointer into one but the slots and the `__misn` value.
struct Mission {
   const MissionDef* data = nullptr;
   unsigned int id = 0;
   int accepted = 0;
   std::string title;
   std::string desc;
   std::string reward;              // empty: none set
   glTexture* portrait = nullptr;   // a share of the giver's portrait
   std::string npc;                 // giver's name, empty: none
   std::string npc_desc;
   unsigned int* cargo = nullptr;   // Array of the mission-cargo ids it owns
   MissionMarker* markers = nullptr; // Array
   unsigned int osd = 0;            // objective list id, 0 none
   Claim* claims = nullptr;
   vlua_env env = VLUA_NOENV;
};

#define MISSION_MAX 12
// The player's accepted missions, filled from the front in the order of acceptance;
// a slot whose record has no data is free. The records live from loading to exit.
extern Mission* player_missions[MISSION_MAX];
// Last instance id handed out.
extern unsigned int mission_id;

// Loading step: reads every file below "missions/". Always 0.
int missions_load(void);
void missions_free(void);
// Reads one file into mission_stack when it is a mission definition.
void mission_parseFile(const char* path);
// The XML header of a mission or event file (from the first "<?xml " to just before
// the first "--]]"), parsed; none when it is missing (*missing set) or unparsable.
xmlDocPtr script_headerDoc(const char* buf, size_t len, const char* path, int* missing);
// Order of mission_stack: priority, then name.
int missions_cmp(const MissionDef* a, const MissionDef* b);
// Order of offers: priority, then NPC name, title or definition name.
int mission_compare(const Mission* a, const Mission* b);
// Index of the definition of that exact name, -1 when none.
int mission_getID(const char* name);
const MissionDef* mission_get(int id);

// Fills an empty record: new id when newid is set; runs the script and, with create,
// its `create`. Returns 0, -1 (the script failed to load), or create's result code.
int mission_init(Mission* mission, const MissionDef* def, int newid, int create);
// Frees what an instance holds (hooks, bar characters, cargo, objective list,
// environment, claim) and empties the record. An empty record is left alone.
void mission_cleanup(Mission* mission);
// Starts the mission of that name at once: -1 when no definition has the name, else
// mission_init's result. With id, the new instance's id is stored there.
int mission_start(const char* name, unsigned int* id);
// The offers of a location: an owned array of n records (none when none was made).
Mission* missions_genList(int* n, int faction, const char* planet, const char* sysname, int loc);
// Frees an offer list made by missions_genList, cleaning every record in it.
void missions_freeList(Mission* list, int n);
// Starts the missions of a location that start themselves (Land, Space). Planet
// and system none with faction -1: no filter.
void missions_run(int loc, int faction, const Planet* pnt, const StarSystem* sys);
// 1 when definition `id` may be offered at that faction, planet and system.
int mission_meetReq(int id, int faction, const char* planet, const char* sysname);

// Result codes of misn_runFunc.
enum {
   MISN_RUN_ERROR = -1,
   MISN_RUN_OK = 0,
   MISN_RUN_DONE = 1,     // the script ended the call with misn.finish
   MISN_RUN_DELETED = 2,  // the instance asked to be deleted and is gone
   MISN_RUN_ACCEPTED = 3, // the mission accepted itself during the call
};
// Calls the function pushed below its nargs arguments in the mission's environment
// (the caller has set `__misn`, misn_setEnv). func names it in warnings.
int misn_runFunc(Mission* mission, const char* func, int nargs);
// Stores `__misn` (a reference to the record) in the mission's environment.
void misn_setEnv(Mission* mission);
// The mission of the running environment (`__misn`), none outside missions.
Mission* misn_getFromLua(lua_State* L);
// The slot record whose mission has that id, none when not accepted.
Mission* mission_getFromID(unsigned int id);
// Removes an accepted mission's record from the slots: the later ones move up,
// the emptied record goes last. Does nothing for a record not in a slot.
void mission_shiftSlots(Mission* mission);

// Recomputes the marked flags and marker counts of every system from the
// accepted missions' markers, then mission_destHilight.
void mission_sysMark(void);
// Highlights the current system's jumps toward marked systems and the marked planets.
void mission_destHilight(void);

// A new inactive claim of a claim parameter (misn.claim, evt.claim): a table gives
// each of its values, a system value or a string itself (system values as systems,
// strings and numbers as strings, anything else passed over). None when the
// parameter is of none of these kinds.
Claim* vlua_claimParam(lua_State* L, int ind);
// The rest of misn.claim and evt.claim once the owner may claim: reads the claim
// parameter at index 1 (an error naming func when it is none); with a true second
// argument only tests it; otherwise keeps it in *owned, replacing what was there,
// and activates it unless it collides. Pushes the boolean result; returns 1.
int vlua_claimTake(lua_State* L, Claim** owned, const char* func);
// Registers the Lua library "misn" in a mission environment.
int vlua_loadMisn(vlua_env env);
