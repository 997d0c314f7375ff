// The equipment tab of the landing window: the owned ships and their outfits.
#pragma once

// Builds the equipment tab in a tab sub-window.
void equipment_open(unsigned int wid);
// Refreshes the owned-ship list and the outfit list.
void equipment_updateShips(unsigned int wid, const char* str);
void equipment_updateOutfits(unsigned int wid, const char* str);
