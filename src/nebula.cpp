// Nebula haze and puffs (not built yet: the least its callers need).
#include "nebula.hpp"

int nebu_init(void) {
   return 0;
}
int nebu_resize(void) {
   return 0;
}
void nebu_exit(void) {
}
