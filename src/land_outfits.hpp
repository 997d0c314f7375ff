// The outfitter tab of the landing window.
#pragma once

// Refreshes the outfit lists of the open outfitter and equipment tabs.
void outfits_updateEquipmentOutfits(void);

struct Outfit;
// Builds the outfitter in the window; with a list (an Array the window then
// owns and frees when it closes) it sells exactly that list.
void outfits_open(unsigned int wid, const Outfit** outfits);
// Refreshes the outfitter tab.
void outfits_update(unsigned int wid, const char* str);
