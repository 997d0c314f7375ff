// Pausing the game (not built yet: the least its callers need).
#include "pause.hpp"

int paused = 0;
int player_paused = 0;
