// The ship computer: the player's equipment and information window.
#pragma once

// Opens the ship computer ("wdwInfo") on that tab.
void menu_info(int tab);
// Closes it: destroys the window and clears its menu bit.
void info_close(void);
