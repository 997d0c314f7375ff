// The ship log: named logs of time-stamped lines that missions, events and the
// player keep during one game, saved with it as the section "shiplog".
#pragma once
#include <string>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "vlua.hpp"
#include "vtime.hpp"

// One log. A deleted log keeps its slot (id -2) until the store is cleared, so
// slots stay in creation order and their count never falls during a game.
struct ShipLogSlot {
   int id = -2;                // 0 or more for a live log
   std::string name;           // title shown in the log list
   vtime_t removal = 0;        // 0: kept for ever; else deleted once the calendar passed it
   std::string idstr;          // the key scripts address the log by
   int has_idstr = 0;          // a log made without an id string has none
   int max = 0;                // most lines kept; 0 or less: unlimited
};

// Creates a log, or finds it (by id string, or by title with overwrite and no id
// string) and with overwrite empties it. Returns the log's id.
int shiplog_create(const char* idstr, const char* title, int overwrite, int maxlen);
// Adds a line to the log of that id string, making an "Error Log: Please Report"
// log when there is none. 0 added or a same-instant duplicate, -1 failure.
int shiplog_append(const char* idstr, const char* text);
int shiplog_appendByID(int logid, const char* text);
// Deletes one log and its lines; -1 deletes everything; below -1 nothing.
void shiplog_delete(int logid);
// The display lines of a log (-1: of every live log), newest first, as a malloc'd
// array of malloc'd strings for a list widget; the single line "Empty" when none.
char** shiplog_listLogEntries(int logid, int* n);
// Deletes logs whose removal time passed, then gives the live logs' titles and
// ids from the most recently created: malloc'd arrays (titles malloc'd too).
void shiplog_listLogs(int* n, char*** names, int** ids);
// Empties the store (new game, loading).
void shiplog_clear(void);
// The section "shiplog" of a saved game; 0, or -1 when the writer fails.
int shiplog_save(xmlTextWriterPtr writer);
// Clears the store and reads the "shiplog" elements among the root's children.
int shiplog_load(xmlNodePtr root);

// Read access for the log window and tests.
int shiplog_slotCount(void);
const ShipLogSlot* shiplog_slot(int i);
// Lines of one log (-1: all lines with a live id), newest first: text and time.
struct ShipLogLine {
   int logid;
   vtime_t time;
   std::string text;
};
std::vector<ShipLogLine> shiplog_lines(int logid);

// The Lua library "shiplog" of every standard environment.
extern const luaL_Reg shiplog_methods[];
