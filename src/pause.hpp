// Pausing the game.
#pragma once

extern int paused;  // set while the game is paused
