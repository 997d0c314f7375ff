// Pausing the game.
#pragma once

extern int paused;        // set while the game is paused
extern int player_paused; // the player paused the game (not a window)

// Pauses the game; nothing when already paused.
void pause_game(void);
// Resumes the game; called only while paused.
void unpause_game(void);
