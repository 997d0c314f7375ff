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
// Fires the active set's outfits of a level (0 primary, 1 secondary); the
// number of shots.
int pilot_shoot(Pilot* p, int level);
