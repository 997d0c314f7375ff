// Pilot weapon sets and firing (not built yet: the least the pilot module needs).
#pragma once

struct Pilot;
struct PilotOutfitSlot;

// Rebuilds the 15 weapon sets from the outfits.
void pilot_weaponAuto(Pilot* p);
// Recomputes the mean range and speed of one set.
void pilot_weapSetUpdateRange(Pilot* p, int id);
// Switches a slot off; 1 when it was switched off.
int pilot_outfitOff(Pilot* p, PilotOutfitSlot* o);
// Frees the rows of every weapon set.
void pilot_weapSetFree(Pilot* p);
// Fires the primary (level 0) or secondary (1) group of the active set; the
// number of weapons fired.
int pilot_shoot(Pilot* p, int level);
// Stops the group of a set that was firing; 1 when something changed.
int pilot_weaponSetShootStop(Pilot* p, int id, int level);
// A weapon-set key went down (type 1) or up (-1).
void pilot_weapSetPress(Pilot* p, int id, int type);
