// Boarding other ships.
#pragma once

extern int board_boarded; // set while the boarding window is open
