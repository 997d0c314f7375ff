// Landing and the spaceport (not built yet: the least its callers need).
#include "land.hpp"

int landed = 0;
Planet* land_planet = nullptr;
void land_cleanup(void) {
}
void npc_clear(void) {
}

void land(Planet* p, int loaded) {
   (void)p;
   (void)loaded;
}

void land_updateTabs(void) {}
