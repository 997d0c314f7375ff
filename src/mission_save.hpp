// Missions in the saved game: "mission_cargo" and "missions".
#pragma once
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct Commodity;

// Writes the "cargo" elements into "mission_cargo" (opened by the caller), ends
// it, then writes "missions". 0, or -1 when the writer fails.
int missions_saveActive(xmlTextWriterPtr writer);
// The "name" and "description" attributes of a temporary commodity, into the
// element open now. 0 or -1.
int missions_saveTempCommodity(xmlTextWriterPtr writer, const Commodity* c);
// The commodity an element with "name" and "description" names, made as a
// temporary commodity when none has that name; none with a warning.
Commodity* missions_loadTempCommodity(xmlNodePtr node);
// Reads every "mission_cargo" of the root (before the player's cargo is read).
int missions_loadCommodity(xmlNodePtr root);
// Cleans the twelve slots and fills them from the root's "missions" element.
int missions_parseActive(xmlNodePtr root);
