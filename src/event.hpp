// Events: scripted happenings the player does not accept. The definitions are read
// from "events/" (a Lua script with an XML header in a block comment); a running
// event is an instance of its script in a Lua environment of its own.
#pragma once

#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vlua.hpp"

struct Claim;

// When a definition is considered.
enum EventTrigger : int {
   EVENT_TRIGGER_NULL = 0,  // unset or invalid: never triggered
   EVENT_TRIGGER_NONE = 1,  // started only by a script or as the start event
   EVENT_TRIGGER_ENTER = 2, // entering a system (jump, take-off, teleport)
   EVENT_TRIGGER_LAND = 3,
   EVENT_TRIGGER_LOAD = 4,  // after a saved game was read, and at a new game
};

#define EVENT_FLAG_UNIQUE 0x1 // started only until the player finished it once

// One event file. Empty strings stand for "none"; nothing changes after loading.
struct EventDef {
   std::string name;
   std::string sourcefile; // the path; also the chunk name
   std::string lua;        // the whole file, header included
   unsigned int flags = 0;
   int trigger = EVENT_TRIGGER_NULL;
   std::string cond;
   double chance = 0.; // 0 to 1
   int priority = 50;  // smaller is considered first
};
// Every definition, sorted by event_cmp (an Array; none before loading).
extern EventDef* event_data;

// A running event. Records move when event_active grows or shrinks: keep the id,
// never a pointer.
struct Event {
   unsigned int id = 0; // never 0
   int data = -1;       // index in event_data
   vlua_env env = VLUA_NOENV;
   int save = 0;        // written to saved games
   Claim* claims = nullptr;
};
// The running events in creation order (an Array, none until the first one).
extern Event* event_active;

// Result codes of event_runFunc (the same as a mission's).
enum {
   EVENT_RUN_ERROR = -1,
   EVENT_RUN_OK = 0,
   EVENT_RUN_DONE = 1,    // the call ended with evt.finish's "__done__"
   EVENT_RUN_DELETED = 2, // the event asked to be removed and is gone
};

// Loading step: reads every file below "events/". Always 0.
int events_load(void);
// Cleans every running event and frees the definitions.
void events_exit(void);
// Reads one file into event_data when it is an event definition.
void event_parseFile(const char* path);
// Order of event_data: priority, then name byte-wise.
int event_cmp(const EventDef* a, const EventDef* b);
// Index of the first definition of exactly that name; -1 with a warning when none.
int event_dataID(const char* name);
// The running event of that id, or none.
Event* event_get(unsigned int id);
// The id of the event whose environment is running (its `__evt`), 0 outside events.
unsigned int event_curId(lua_State* L);

// Starts an instance of definition `dataid`. With *id non-zero (restoring a saved
// game) that id is used and `create` does not run; otherwise a new id is handed
// back through id (when given) and `create` runs. 0, or -1 when the script could not
// be loaded or run (the record then stays, inert, until the next game).
int event_create(int dataid, unsigned int* id);
// Stores `__evt` and pushes the named function of a running event's environment:
// 0, or -1 with nothing pushed when no running event has that id.
int event_runStart(unsigned int id, const char* func);
// Calls the function event_runStart pushed, below its nargs arguments, and pops them
// all: a result code (EVENT_RUN_OK, without running anything, for an unknown id).
int event_runFunc(unsigned int id, const char* func, int nargs);
// Cleans the event of that id and takes it out of event_active.
void event_remove(unsigned int id);
// Releases what an event holds: environment, hooks, bar characters, claim.
void event_cleanup(Event* ev);
// Cleans and drops every running event (a new or loaded game).
void events_cleanup(void);
// Considers every definition of the trigger: chance, the unique rule, condition.
void events_trigger(int trigger);

// The saved game's "events" section: one "event" per running event whose save flag
// is set, written inside the "events" element the caller opened, which it then
// closes. 0, or -1 when the writer failed (the save is then given up, never the
// program).
int events_saveActive(xmlTextWriterPtr writer);
// Reads the "events" elements among the saved game's root's children, after
// cleaning every running event: the scripts run, `create` does not, claims stay
// behind. 0.
int events_parseActive(xmlNodePtr root);
// Removes, with a warning, the running events that own no hook (after the hooks
// were read).
void event_checkValidity(void);

// Registers the Lua library "evt" in an event environment.
int vlua_loadEvt(vlua_env env);
