// Saved games: writing the player's game and reloading it.
#pragma once

// Writes the player's saved game; 0 on success.
int save_all(void);
// Writes a snapshot of the game under a name of the player's; 0 on success.
int save_snapshot(const char* name);
// Loads the player's own saved game again (after death); 0 on success.
int save_reload(void);

// Observation points of the stand-ins: how often each was called.
extern int save_allCalls;
extern int save_reloadCalls;
