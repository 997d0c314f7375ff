// Pilots: every ship in space (not built yet: the least its callers need).
#include "pilot.hpp"

#include "array.hpp"

void pilots_init(void) {
}
void pilots_free(void) {
}
void pilots_update(double dt) {
   (void)dt;
}

Pilot** pilot_stack = nullptr;

Pilot* pilot_get(unsigned int id) {
   if (pilot_stack == nullptr)
      return nullptr;
   int lo = 0, hi = array_size(pilot_stack) - 1;
   while (lo <= hi) {
      int m = (lo + hi) / 2;
      if (pilot_stack[m]->id < id)
         lo = m + 1;
      else if (pilot_stack[m]->id > id)
         hi = m - 1;
      else
         return pilot_isFlag(pilot_stack[m], PILOT_DELETE) ? nullptr : pilot_stack[m];
   }
   return nullptr;
}
void pilot_render(Pilot* p, double dt) {
   (void)p;
   (void)dt;
}
void pilots_render(double dt) {
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (!pilot_isFlag(p, PILOT_HIDE) && p->render != nullptr)
         p->render(p, dt);
   }
}
void pilots_renderOverlay(double dt) {
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (!pilot_isFlag(p, PILOT_HIDE) && p->render_overlay != nullptr)
         p->render_overlay(p, dt);
   }
}

// No pilot has an afterburner slot yet, so none is ever on.
void pilot_afterburnOver(Pilot* p) {
   (void)p;
}
