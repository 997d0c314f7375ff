// Ship classes (not built yet: the least its callers need).
#include "ship.hpp"

#include "shipstats.hpp"

Ship* ship_stack = nullptr;
int ship_compareTech(const void* a, const void* b) {
   const Ship* s1 = *(const Ship* const*)a;
   const Ship* s2 = *(const Ship* const*)b;
   return s1->name.compare(s2->name);
}

int ships_load(void) {
   // The statistics table is checked once, before any ship file could use it.
   ss_check();
   return 0;
}
void ships_free(void) {
}
