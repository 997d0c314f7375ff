// Landing and the spaceport (not built yet: the least its callers need).
#include "land.hpp"

int landed = 0;
Planet* land_planet = nullptr;
void land_cleanup(void) {
   landed = 0;
   land_planet = nullptr;
}
void npc_clear(void) {
}

// Stand-in: records the landing only (no landing window).
void land(Planet* p, int loaded) {
   (void)loaded;
   landed = 1;
   land_planet = p;
}

void land_updateTabs(void) {}
