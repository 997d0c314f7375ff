// The options window (not built yet: the least its callers need).
#include "options.hpp"

unsigned int opt_wid = 0;

void opt_resize(void) {}

void menu_options_button(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
