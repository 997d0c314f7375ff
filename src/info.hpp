// The ship computer: the player's equipment and information window.
#pragma once

// Opens the ship computer ("wdwInfo") on a tab: 0 main, 1 ship, 2 weapons,
// 3 cargo, 4 missions, 5 standings, 6 ship log.
void menu_info(int tab);
// Closes it: destroys the window and clears its menu bit.
void info_close(void);
// Stand-in read-outs: the tab last asked for (-1 none) and how often.
extern int info_lastWindow;
extern int info_opens;
// Refreshes the open ship computer after the map's selection changed (nothing
// while it is closed).
void info_update(void);
