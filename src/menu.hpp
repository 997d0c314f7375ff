// Main, in-game and death menus.
#pragma once

#define MENU_MAIN (1 << 0)
#define MENU_OPTIONS (1 << 4)
#define MENU_ASKQUIT (1 << 5)
#define MENU_LOAD (1 << 7)
extern int menu_open;  // bit set of open menus

void menu_main(void);
void menu_main_resize(void);
int menu_askQuit(void);
// Opens the death menu.
void menu_death(void);

// Stand-in until the in-game menu is built: opens nothing.
void menu_small(void);
