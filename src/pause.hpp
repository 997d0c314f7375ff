// Pausing the game.
#pragma once

extern int paused;
extern int player_paused; // the player paused the game (not a window)  // set while the game is paused
