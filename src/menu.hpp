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
// Opens the in-game menu (stand-in: counts in menu_smallOpens).
void menu_small(void);
extern int menu_smallOpens;
