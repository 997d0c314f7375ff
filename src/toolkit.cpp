// Window-and-widget toolkit (not built yet: no windows exist, nothing to draw).
#include "toolkit.hpp"

int toolkit_open = 0;
int dialogue_open = 0;

int toolkit_init(void) {
   return 0;
}
void toolkit_exit(void) {}
void toolkit_update(void) {}
void toolkit_render(double dt) {
   (void)dt;
}
void toolkit_reposition(void) {}
