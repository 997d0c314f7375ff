// Boarding: the player's boarding window, from which the player loots a
// disabled ship's credits, fuel and cargo, and the completion of an AI pilot's
// boarding. Every amount taken is scaled by the boarder's loot_mod.
#pragma once

struct Pilot;

// Set when the player docks onto a target; cleared when the window closes.
extern int board_boarded;
// Set by a hook script that cancels the boarding before the window opens.
extern int board_stopboard;
// The pilot the player boards.
extern unsigned int board_pilot_id;
// The pending one-shot hook that opens the window, 0 when none.
extern unsigned int board_hook_id;

// Runs the boarding hooks and opens the window (at a safe point); 0.
int board_hook(void* data);
// Fills the window's amounts from the player's current target.
void board_update(unsigned int wid);
// The window's buttons.
void board_stealCreds(unsigned int wid, const char* name);
void board_stealFuel(unsigned int wid, const char* name);
void board_stealCargo(unsigned int wid, const char* name);
void board_stealAll(unsigned int wid, const char* name);
void board_exit(unsigned int wid, const char* name);
// Moves ordinary cargo from target to boarder; the quantity taken from target.
int pilot_boardStealCargo(Pilot* boarder, Pilot* target);
// Finishes an AI pilot's boarding of its target.
void pilot_boardComplete(Pilot* boarder);
