// The developer's star-system editor and the editors' galaxy drawing. The editor
// window itself is not built yet: opening it only logs (docs/stand-ins.md).
#include "sysedit.hpp"

#include <cmath>
#include <cstdlib>

#include "array.hpp"
#include "colour.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "map.hpp"
#include "opengl_render.hpp"
#include "space.hpp"
#include "toolkit.hpp"

StarSystem* sysedit_sys = nullptr;
unsigned int sysedit_wid = 0;
unsigned int sysedit_widEdit = 0;
Select_t* sysedit_select = nullptr;
int sysedit_nselect = 0;
static int sysedit_mselect = 0; // capacity of sysedit_select

void sysedit_selectAdd(Select_t sel) {
   if (sysedit_nselect >= sysedit_mselect) {
      int m = (sysedit_mselect == 0) ? 2 : 2 * sysedit_mselect;
      Select_t* grown = static_cast<Select_t*>(std::realloc(sysedit_select, sizeof(Select_t) * m));
      if (grown == nullptr)
         return;
      sysedit_select = grown;
      sysedit_mselect = m;
   }
   sysedit_select[sysedit_nselect++] = sel;
   sysedit_checkButtons();
}

void sysedit_deselect(void) {
   sysedit_nselect = 0;
   sysedit_checkButtons();
}

void sysedit_checkButtons(void) {}

void sysedit_btnRename(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}

void sysedit_open(StarSystem* sys) {
   LOG(_("The star system editor is not available yet ('%s')."), sys != nullptr ? sys->name.c_str() : "");
}

// Scales a position, keeping it exact at the centre.
static void sysedit_scalePos(vec2* p, double factor) {
   double len = std::hypot(p->x, p->y) * factor;
   double angle = std::atan2(p->y, p->x);
   p->x = len * std::cos(angle);
   p->y = len * std::sin(angle);
}

void sysedit_sysScale(StarSystem* sys, double factor) {
   if (sys == nullptr)
      return;
   sys->radius *= factor;
   for (int i = 0; i < array_size(sys->planets); i++)
      sysedit_scalePos(&sys->planets[i]->pos, factor);
   for (int i = 0; i < array_size(sys->jumps); i++)
      sysedit_scalePos(&sys->jumps[i].pos, factor);
   for (int i = 0; i < array_size(systems_stack); i++)
      system_reconstructJumps(&systems_stack[i]);
}

void sysedit_renderMap(double bx, double by, double w, double h, double x0, double y0, double r) {
   const int editor = 1;
   const double alpha = 1.;
   gl_renderRect(bx, by, w, h, &cBlack);
   map_renderDecorators(x0, y0, editor, alpha);
   map_renderFactionDisks(x0, y0, r, editor, alpha);
   map_renderJumps(x0, y0, r, editor);
   map_renderSystems(bx, by, x0, y0, w, h, r, editor);
   map_renderNames(bx, by, x0, y0, w, h, editor, alpha);
}
