// Ship classes (not built yet: the least its callers need).
#include "ship.hpp"

int ships_load(void) {
   return 0;
}
void ships_free(void) {
}
