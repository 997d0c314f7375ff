// The options window (not built yet: the least its callers need).
#include "options.hpp"

unsigned int opt_wid = 0;

void opt_resize(void) {}

// Stand-in until the options window is built.
int opt_setVideoMode(int w, int h, int fullscreen, int confirm) {
   (void)w;
   (void)h;
   (void)fullscreen;
   (void)confirm;
   return 0;
}

void menu_options_button(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}

// Stand-in until options is built.
#include "menu.hpp"
#include "toolkit.hpp"

void opt_OK(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
   if (opt_wid != 0)
      window_destroy(opt_wid);
   opt_wid = 0;
   menu_open &= ~MENU_OPTIONS;
}
