// The player's share of a saved game: writing and reading the "player" element
// (flown and owned ships with their outfits by slot, ammunition, cargo and
// weapon sets; inventory, licences) and its siblings "missions_done",
// "events_done", "escorts" and "metadata", with "save_updater.lua" mapping
// ships, outfits and licences the data pack no longer has.
#pragma once
#include <cstdint>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct Pilot;
struct PilotOutfitSlot;
struct Outfit;
struct Planet;

// Indices of the unique missions (into mission_stack) and events (into
// event_data) the player finished: Arrays, or none; freed by player_cleanup.
extern int* missions_done;
extern int* events_done;

// The wall clock in seconds that the metadata's times use (time(nullptr));
// tests replace it to step it by hand.
extern int64_t (*player_saveClock)(void);

// Writes "player" and its four siblings at the writer's position. 0, or -1 when
// the player is not landed with a pilot, a name holds bytes XML cannot keep, or
// the writer fails: the saved-game writer then keeps the old save.
int player_save(xmlTextWriterPtr writer);
// Reads the player from the saved game's root element and places the player's
// pilot near the planet to land on, which it returns. None when the document has
// no "player" or it yields no usable pilot or planet: the saved game is damaged
// and the loader says so (the program runs on).
Planet* player_load(xmlNodePtr root);

int player_saveShip(xmlTextWriterPtr writer, Pilot* ship);
int player_saveShipSlot(xmlTextWriterPtr writer, const PilotOutfitSlot* slot, int i);
// Builds one ship from a "ship" element: the player's pilot when is_player is
// set (and none exists yet), else a ship appended to player_stack. 0, or -1 when
// no ship class results.
int player_parseShip(xmlNodePtr node, int is_player);
void player_parseShipSlot(xmlNodePtr node, Pilot* ship, PilotOutfitSlot* slot);
// The outfit a saved name stands for, through "save_updater.lua" when the data
// no longer has it; none when it is dropped (perhaps refunded).
const Outfit* player_tryGetOutfit(const char* name, int q);
// Calls the updater's function `type` ("outfit" or "ship") on a missing name.
// 1 with its result on top of the Lua stack for the caller to pop; 0 with
// nothing left when the script failed or the result was a refund (q items).
int player_runUpdaterScript(const char* type, const char* name, int q);
