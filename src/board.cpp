// Boarding.
#include "board.hpp"

// Stand-in until board is built: the player's boarding state and no window.
int board_boarded = 0;
int board_stopboard = 0;
unsigned int board_pilot_id = 0;
unsigned int board_hook_id = 0;
int board_hook(void* data) {
   (void)data;
   board_hook_id = 0;
   return 0;
}
void pilot_boardComplete(Pilot* p) {
   (void)p;
}
