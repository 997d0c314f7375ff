// The equipment tab of the landing window: the player's fleet and held
// outfits, fitting outfits into slots, and selling, swapping, stripping and
// renaming ships; also the short statistics text of a pilot.
#pragma once

#include <cstdint>

#include "equipment_slot.hpp"

struct Pilot;
struct PilotOutfitSlot;

extern unsigned int equipment_wid; // the window holding the tab, 0 none
extern SlotWidgetState eq_wgt;     // the tab's slot widget
extern uint32_t equipment_lastick; // the preview's rotation clock (ms)
extern double equipment_dir;       // the preview's heading (rad)

// Builds the tab in its sub-window (once per landing).
void equipment_open(unsigned int wid);
void equipment_genShipList(unsigned int wid);
void equipment_genOutfitList(unsigned int wid);
// Rebuilds the outfit list, the ship list or both, keeping selections.
void equipment_regenLists(unsigned int wid, int outfits, int ships);
// Select callbacks: the ship panel, and the outfit chosen in the list.
void equipment_updateShips(unsigned int wid, const char* str);
void equipment_updateOutfits(unsigned int wid, const char* str);
void equipment_changeTab(unsigned int wid, const char* wgt, int old, int tab);
void equipment_filterOutfits(unsigned int wid, const char* str);
// Actions of the buttons and the ship list.
void equipment_sellShip(unsigned int wid, const char* str);
void equipment_transChangeShip(unsigned int wid, const char* str);
void equipment_sellOutfit(unsigned int wid, const char* str);
void equipment_unequipShip(unsigned int wid, const char* str);
void equipment_renameShip(unsigned int wid, const char* str);
// Empties a filled slot, or fits the outfit chosen in the list into an empty
// one, on the ship shown.
void equipment_swapSlot(unsigned int wid, Pilot* p, PilotOutfitSlot* slot);
// Reloads ammunition and fighters and settles the weapon sets of the ship shown
// (the flown ship when none).
void equipment_addAmmo(void);
// The ship panel text of a pilot (what "txtDDesc" shows).
int equipment_shipPanel(char* buf, int size, const Pilot* p);
// The summary of a pilot's weapons and non-neutral statistics, lines joined by
// "\n"; returns the characters written (0: nothing to show).
int equipment_shipStats(char* buf, int size, const Pilot* s);
