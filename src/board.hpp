// Boarding: the player's boarding window and an AI pilot's completed boarding.
#pragma once

struct Pilot;

extern int board_boarded;          // 1 while the player boards
extern int board_stopboard;        // set by a hook to cancel the player's boarding
extern unsigned int board_pilot_id; // the ship the player boards
extern unsigned int board_hook_id;  // the one-shot "safe" hook that opens the window, 0 none
// The body of the one-shot "safe" hook.
int board_hook(void* data);
// Finishes an AI pilot's boarding of its target.
void pilot_boardComplete(Pilot* p);
