// Boarding other ships.
#include "board.hpp"

// Stand-in until board is built.
int board_boarded = 0;
