// Pilot outfits: mounting and removing, ammunition and fighters, the equipment
// and spaceworthiness checks, fighter docking, and pilot_calcStats, which derives
// every value of a pilot from its ship class, outfits, cargo and script statistics.
#pragma once
#include <cstdint>

struct Pilot;
struct PilotOutfitSlot;
struct Outfit;

// Mounts without recomputing statistics; 0.
int pilot_addOutfitRaw(Pilot* p, const Outfit* o, PilotOutfitSlot* s);
// Empties a slot without recomputing statistics; 1 when it was already empty.
int pilot_rmOutfitRaw(Pilot* p, PilotOutfitSlot* s);
// Remakes Pilot::outfit_live from the slots (the update pass does, when stale).
void pilot_outfitLiveMake(Pilot* p);
// pilot_rmOutfitRaw then pilot_calcStats; -1 with a warning without pilot or slot.
int pilot_rmOutfit(Pilot* p, PilotOutfitSlot* s);
// Why the outfit may not go into the slot (translated), or none when it may.
const char* pilot_canEquip(const Pilot* p, const PilotOutfitSlot* s, const Outfit* o);
// 1 when the outfit fits the slot's kind, property and size.
int pilot_slotFits(const PilotOutfitSlot* s, const Outfit* o);
// The number of problems; with a buffer, one "!! " line each or "Spaceworthy".
int pilot_reportSpaceworthy(const Pilot* p, char* buf, int bufSize);
// Thrust, turn and speed from the current mass; returns the thrust.
double pilot_updateMass(Pilot* p);
void pilot_calcStats(Pilot* p);
// Ammunition and fighters; the number added or removed.
int pilot_addAmmo(Pilot* p, PilotOutfitSlot* s, const Outfit* ammo, int quantity);
int pilot_rmAmmo(Pilot* p, PilotOutfitSlot* s, int quantity);
// What a launcher or bay can hold with the pilot's statistics.
int pilot_maxAmmoO(const Pilot* p, const Outfit* o);
void pilot_fillAmmo(Pilot* p);
// A deployed fighter goes back into its carrier's bay: 0 docked, -1 not.
int pilot_dock(Pilot* p, Pilot* target);
// Deletes every deployed fighter among the pilot's escorts.
void pilot_undeployAll(Pilot* p);
