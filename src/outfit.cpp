// Outfits (not built yet: the least its callers need).
#include "outfit.hpp"

int outfit_load(void) {
   return 0;
}
int outfit_mapParse(void) {
   return 0;
}
void outfit_free(void) {
}
