// Factions and the player's standing (not built yet: the least its callers need).
#include "faction.hpp"

int factions_load(void) {
   return 0;
}
void factions_free(void) {
}
