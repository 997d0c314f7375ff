// The ship computer (information window).
#include "info.hpp"

// Stand-in until info is built.
int info_lastWindow = -1;
int info_opens = 0;
void menu_info(int window) {
   info_lastWindow = window;
   info_opens++;
}
