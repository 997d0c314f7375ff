// The player's share of a saved game.
#include "player_save.hpp"

// Stand-in until player_save is built.
int* missions_done = nullptr;
int* events_done = nullptr;
