// The options window (not built yet: the least its callers need).
#include "options.hpp"

unsigned int opt_wid = 0;

void opt_resize(void) {}

void menu_options_button(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}

// Stand-in until options is built.
unsigned int* opt_windows = nullptr;
int opt_restart = 0;

void opt_needRestart(void) {
   opt_restart = 1;
}

void opt_OK(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}

void opt_close(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
