// Pausing the game (the least its callers need: no sound is paused yet).
#include "pause.hpp"

int paused = 0;
int player_paused = 0;

void pause_game(void) {
   if (paused)
      return;
   paused = 1;
   player_paused = 0;
}

void unpause_game(void) {
   paused = 0;
   player_paused = 0;
}
