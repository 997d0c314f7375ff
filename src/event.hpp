// Events: definitions and running instances.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

int events_load(void);
// Index of the event definition of that name; -1 with a warning when none.
int event_dataID(const char* name);
// Creates a running event of the definition; *id 0 asks for a new id. 0 on success.
int event_create(int dataid, unsigned int* id);
// A running event: its id and the index of its definition in event_data.
// Stand-in until events are built: nothing starts one.
struct Event {
   unsigned int id = 0;
   int data = -1;
};
extern Event* event_active; // Array of the running events, none while empty

void events_exit(void);
// Triggers of events.
enum EventTrigger {
   EVENT_TRIGGER_NONE = 0,
   EVENT_TRIGGER_ENTER = 1,
   EVENT_TRIGGER_LAND = 2,
   EVENT_TRIGGER_LOAD = 3,
};
// Starts the events of a trigger.
void events_trigger(int trigger);

/*
 * Stand-in until events are built: the definitions' names.
 */
#include <string>
struct EventDef {
   std::string name;
};
// Event definitions (an Array, none until events load).
extern EventDef* event_data;
// Stores `__evt` and pushes the named function of a running event's environment:
// 0, or -1 with nothing pushed when no running event has that id.
int event_runStart(unsigned int id, const char* func);
// Calls the function event_runStart pushed, below its nargs arguments.
int event_runFunc(unsigned int id, const char* func, int nargs);

// The saved game's "events" section: the running events that are saved, written
// inside the "events" element the caller opened; 0, or -1 on a write failure.
int events_saveActive(xmlTextWriterPtr writer);
// Reads the "events" elements among the saved game's root's children; 0 or -1.
int events_parseActive(xmlNodePtr root);
// Removes the running events that own no hook (after the hooks were read).
void event_checkValidity(void);
