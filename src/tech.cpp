// Tech groups (not built yet: the least its callers need).
#include "tech.hpp"

int tech_load(void) {
   return 0;
}
void tech_free(void) {
}
