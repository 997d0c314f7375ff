// Flight GUI. Stand-in: see gui.hpp.
#include "gui.hpp"

double gui_xoff = 0.;
double gui_yoff = 0.;

int gui_init(void) {
   return 0;
}
void gui_cleanup(void) {}
void gui_reload(void) {}
void gui_render(double dt) {
   (void)dt;
}
void gui_renderReticles(double dt) {
   (void)dt;
}

void gui_setGeneric(const Pilot* p) {
   (void)p;
}
