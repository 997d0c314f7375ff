// Outfits.
#pragma once
#include <string>

#include <libxml/tree.h>

#include "damagetype.hpp"
#include "slots.hpp"

// One outfit (not built yet: the name tech groups look outfits up by).
struct Outfit {
   std::string name;
};
// Every outfit, in load order (an Array; none until outfits are loaded).
extern Outfit* outfit_stack;
// Shop order for qsort over an array of `const Outfit*` (by name until outfits are built).
int outfit_compareTech(const void* outfit1, const void* outfit2);

int outfit_load(void);
int outfit_mapParse(void);
void outfit_free(void);

// A slot size from its name in outfit and ship files ("small", "medium", "large",
// any letter case); 0 for null (silently) or any other text (with a warning).
OutfitSlotSize outfit_toSlotSize(const char* s);
// Display names (untranslated English) of a slot's kind and of a slot size.
const char* outfit_slotName(const OutfitSlot* s);
const char* outfit_slotSize(OutfitSlotSize size);
// Fills a damage from a weapon's "damage" element: type "normal" unless named,
// penetration in percent, physical and disabling amounts.
void outfit_parseDamage(Damage* dmg, xmlNodePtr node);
