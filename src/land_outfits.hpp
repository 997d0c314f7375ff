// The outfitter tab of the landing window.
#pragma once

// Refreshes the outfit lists of the open outfitter and equipment tabs.
void outfits_updateEquipmentOutfits(void);
