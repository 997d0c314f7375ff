// Slot properties of ship outfit slots (not built yet: the least its callers need).
#include "slots.hpp"

int sp_load(void) {
   return 0;
}
void sp_cleanup(void) {
}
