// Damage types (not built yet: the least its callers need).
#include "damagetype.hpp"

int dtype_load(void) {
   return 0;
}
void dtype_free(void) {
}
