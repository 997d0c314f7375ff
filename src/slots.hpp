// Slot properties and the outfit slot descriptor. Every outfit and every ship slot
// carries an `OutfitSlot` (kind, size, property, exclusivity); the named slot
// properties of "slots.xml" mark special slots (core systems a ship must fill, slots
// that take only their own outfits) and give them a display name and description.
#pragma once
#include <cstdint>

// The kind of a slot. "N/A" is for outfits that are never mounted (ammunition,
// fighters, maps, licences).
enum OutfitSlotType : int32_t {
   OUTFIT_SLOT_NULL = 0,
   OUTFIT_SLOT_NA = 1,
   OUTFIT_SLOT_STRUCTURE = 2,
   OUTFIT_SLOT_UTILITY = 3,
   OUTFIT_SLOT_WEAPON = 4,
};

enum OutfitSlotSize : int32_t {
   OUTFIT_SLOT_SIZE_NA = 0,
   OUTFIT_SLOT_SIZE_SMALL = 1,
   OUTFIT_SLOT_SIZE_MEDIUM = 2,
   OUTFIT_SLOT_SIZE_LARGE = 3,
};

// Embedded by value in every outfit and every ship slot.
struct OutfitSlot {
   unsigned int spid = 0;  // slot property id, 1-based; 0 none
   int exclusive = 0;      // ship slots only, from the slot's "exclusive" attribute
   OutfitSlotType type = OUTFIT_SLOT_NULL;
   OutfitSlotSize size = OUTFIT_SLOT_SIZE_NA;
};

// Reads "slots.xml". Slot properties are loaded before anything that names them.
int sp_load(void);
void sp_cleanup(void);
// The id (position + 1) of the property of that name; 0 for null (silently) or an
// unknown name (with a warning).
unsigned int sp_get(const char* name);
// Display text and description, or null; null and 0 for id 0 or past the table.
const char* sp_display(unsigned int spid);
const char* sp_description(unsigned int spid);
int sp_required(unsigned int spid);
int sp_exclusive(unsigned int spid);
