// Menus (not built yet: the main menu is only marked open; a quit request asks
// the quit question unless the bare main menu is up).
#include "menu.hpp"

#include "dialogue.hpp"
#include "gettext.hpp"
#include "velk.hpp"

int menu_open = 0;

void menu_main(void) {
   menu_open |= MENU_MAIN;
}

void menu_main_resize(void) {}

// Asks before quitting, except from the bare main menu or while the question
// is up already. (No landed game is saved yet.)
int menu_askQuit(void) {
   if ((menu_open & (MENU_MAIN | MENU_OPTIONS | MENU_LOAD)) != MENU_MAIN && !(menu_open & MENU_ASKQUIT)) {
      menu_open |= MENU_ASKQUIT;
      if (dialogue_YesNoRaw(_("Quit Corvane"), _("Are you sure you want to quit Corvane?")) == 0) {
         menu_open &= ~MENU_ASKQUIT;
         return 0;
      }
   }
   quit = 1;
   return 1;
}

void menu_death(void) {}

// Stand-in until menu is built.
int menu_smallOpens = 0;
void menu_small(void) {
   menu_smallOpens++;
}
