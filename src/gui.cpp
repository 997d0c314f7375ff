// Flight GUI. Stand-in: see gui.hpp.
#include "gui.hpp"

#include <cstdarg>
#include <cstdio>

#include "log.hpp"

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

int gui_env = -2;
int gui_getMessage = 1;

void player_message(const char* fmt, ...) {
   if (!gui_getMessage)
      return;
   char buf[LOG_MAX_MESSAGE];
   va_list ap;
   va_start(ap, fmt);
   vsnprintf(buf, sizeof(buf), fmt, ap);
   va_end(ap);
   LOG("%s", buf);
}
void gui_setTarget(void) {}
void gui_setSystem(void) {}
void gui_updateFaction(void) {}
