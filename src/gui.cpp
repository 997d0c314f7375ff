// Flight GUI. Stand-in: see gui.hpp.
#include "gui.hpp"

#include <cstdarg>
#include <cstdio>

#include "log.hpp"
#include "opengl_tex.hpp"

double gui_xoff = 0.;
double gui_yoff = 0.;
glTexture* gui_ico_hail = nullptr;

int gui_init(void) {
   // The hail icon that hailing pilots show beside them (5 x 2 frames).
   if (gui_ico_hail == nullptr)
      gui_ico_hail = gl_newSprite("gfx/gui/hail.webp", 5, 2, 0);
   return 0;
}
void gui_cleanup(void) {}
void gui_free(void) {
   gui_cleanup();
   gl_freeTexture(gui_ico_hail);
   gui_ico_hail = nullptr;
}
void gui_reload(void) {}
void gui_render(double dt) {
   (void)dt;
}
void gui_renderReticles(double dt) {
   (void)dt;
}

int gui_env = -2;
int gui_getMessage = 1;

void gui_setTarget(void) {}
void gui_setSystem(void) {}
void gui_updateFaction(void) {}
void gui_setGeneric(const Pilot* p) {
   (void)p;
}
