// The player's requests of the world: to land, to jump, to hail and to board;
// and what the end of a game step carries out for them (the arrival after a
// jump, the pending landing).
#pragma once

struct Planet;

// 0 allowed, 1 not now, 2 refused by the planet, 3 impossible.
int player_checkLand(int loud, int silent);
// player_checkLand, then the landing starts (0).
int player_land(int loud, int silent);
// Withdraws a clearance the targeted planet no longer grants.
void player_checkLandAck(void);
// 1 when a hyperspace preparation started.
int player_jump(int loud);
void player_hail(void);
// 0 boarding started (or a fighter recovered), 1 not yet, 2 impossible.
int player_board(void);
// 1 when the planet is real and within the player's communication range.
int player_inCommRange(const Planet* p);
// End of a game step: the arrival after a hyperspace jump, then the pending landing.
void player_checkJumpArrival(void);
void player_checkLandPending(void);
