// Conditions (not built yet).
#include "cond.hpp"

int cond_init(void) {
   return 0;
}
void cond_exit(void) {}
