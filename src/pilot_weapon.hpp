// Pilot weapon sets and firing: the 15 sets of every pilot, firing one slot
// (energy, heat, ammunition, fire timers, staggering of identical weapons),
// beams, activated outfits and the afterburner.
#pragma once

struct Pilot;
struct PilotOutfitSlot;
struct PilotWeaponSet;
struct Outfit;
struct vec2;

void pilot_weapSetAdd(Pilot* p, int id, PilotOutfitSlot* o, int level);
void pilot_weapSetRmSlot(Pilot* p, int id, int type);
// Recomputes the mean range and speed of one set.
void pilot_weapSetUpdateRange(Pilot* p, int id);
int pilot_weapSetFromString(const char* name);
const char* pilot_weapSetName(Pilot* p, int id);
// Rebuilds the 15 weapon sets from the outfits.
void pilot_weaponAuto(Pilot* p);
void pilot_weaponSafe(Pilot* p);
void pilot_weapSetPress(Pilot* p, int id, int type);
// Fires the active set's outfits of a level (0 primary, 1 secondary); the
// number of shots.
int pilot_shoot(Pilot* p, int level);
// Fires the held instant sets (each distinct outfit once); the number of shots.
int pilot_shootHeldSets(Pilot* p);
int pilot_shootWeaponSetOutfit(Pilot* p, PilotWeaponSet* ws, const Outfit* o, int level, double time);
int pilot_shootWeapon(Pilot* p, PilotOutfitSlot* w, double time);
int pilot_weaponSetShootStop(Pilot* p, PilotWeaponSet* ws, int level);
void pilot_stopBeam(Pilot* p, PilotOutfitSlot* w);
double pilot_weapFlyTime(const Outfit* o, const Pilot* parent, const vec2* pos, const vec2* vel);
// Switches a slot off; 1 when it was switched off.
int pilot_outfitOff(Pilot* p, PilotOutfitSlot* o);
void pilot_afterburn(Pilot* p);
// Frees the rows of every weapon set.
void pilot_weapSetFree(Pilot* p);
