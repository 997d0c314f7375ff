// Special effects and trails (not built yet: the least its callers need).
#include "spfx.hpp"

int spfx_load(void) {
   return 0;
}
void spfx_free(void) {
}
void spfx_update(double dt, double real_dt) {
   (void)dt;
   (void)real_dt;
}

void spfx_render(int layer) {
   (void)layer;
}
