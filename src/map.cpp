// Star map (not built yet: nothing to create or release).
#include "map.hpp"

int map_init(void) {
   return 0;
}
void map_exit(void) {}
void map_system_exit(void) {}
void ovr_mrkFree(void) {}

int map_load(void) {
   return 0;
}

int ovr_open = 0;

void ovr_refresh(void) {}
void ovr_render(double dt) {
   (void)dt;
}
