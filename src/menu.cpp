// Menus (not built yet: the main menu is only marked open; a quit request is granted).
#include "menu.hpp"

#include "velk.hpp"

int menu_open = 0;

void menu_main(void) {
   menu_open |= MENU_MAIN;
}

void menu_main_resize(void) {}

int menu_askQuit(void) {
   quit = 1;
   return 1;
}

void menu_death(void) {}
