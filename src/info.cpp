// The ship computer.
#include "info.hpp"

#include "gettext.hpp"
#include "menu.hpp"
#include "toolkit.hpp"

// Stand-in until the information window is built: an empty window with a
// close button, so the menus' bookkeeping around it is real.
static void info_closeButton(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   info_close();
}

int info_lastWindow = -1;
int info_opens = 0;

void menu_info(int tab) {
   info_lastWindow = tab;
   info_opens++;
   if (menu_open & MENU_INFO)
      return;
   unsigned int wid = window_create("wdwInfo", _("Ship Computer"), -1, -1, 400, 200);
   window_setCancel(wid, info_closeButton);
   window_addButtonKey(wid, -20, 20, 120, 30, "btnClose", _("&Close"), info_closeButton, SDLK_c);
   menu_open |= MENU_INFO;
}

void info_close(void) {
   unsigned int wid = window_get("wdwInfo");
   if (wid != 0)
      window_destroy(wid);
   menu_open &= ~MENU_INFO;
}

// Stand-in until the ship computer shows the galaxy map: nothing to refresh.
void info_update(void) {}
