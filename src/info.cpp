// The ship computer (information window).
#include "info.hpp"

// Stand-in until info is built: opens nothing.
void menu_info(int window) {
   (void)window;
}
