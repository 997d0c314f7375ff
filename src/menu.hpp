// Main, in-game and death menus.
#pragma once

#define MENU_MAIN (1 << 0)
extern int menu_open;  // bit set of open menus

void menu_main(void);
void menu_main_resize(void);
int menu_askQuit(void);
// Opens the death menu.
void menu_death(void);
