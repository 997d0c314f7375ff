// Ship classes (not built yet: the least its callers need).
#include "ship.hpp"

#include "shipstats.hpp"

int ships_load(void) {
   // The statistics table is checked once, before any ship file could use it.
   ss_check();
   return 0;
}
void ships_free(void) {
}
