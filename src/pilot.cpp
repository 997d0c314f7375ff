// Pilots: every ship in space (not built yet: the least its callers need).
#include "pilot.hpp"

#include <algorithm>

#include "array.hpp"
#include "damagetype.hpp"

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

// Entering a system frees what does not persist. Pilots of the stack are
// allocated with new until the pilot record is built.
void pilots_clean(int persist) {
   int kept = 0;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (persist && (p->id == PLAYER_ID || pilot_isFlag(p, PILOT_PERSIST)))
         pilot_stack[kept++] = p;
      else if (!persist && p->id == PLAYER_ID)
         pilot_stack[kept++] = p;
      else
         pilot_free(p);
   }
   if (pilot_stack != nullptr)
      array_erase(&pilot_stack, pilot_stack + kept, array_end(pilot_stack));
}
void pilot_free(Pilot* p) {
   delete p;
}
void pilot_setTarget(Pilot* p, unsigned int id) {
   if (p->target == id)
      return;
   p->target = id;
   p->nav_anchor = -1;
   p->nav_asteroid = -1;
}
// Shield first, then armour, by the type's split; nothing below 0.
double pilot_hit(Pilot* p, const Solid* w, unsigned int shooter, const Damage* dmg, int reset) {
   (void)w;
   (void)shooter;
   (void)reset;
   double ds = 0., da = 0.;
   dtype_calcDamage(&ds, &da, 1., nullptr, dmg, &p->stats);
   double s = std::min(p->shield, ds);
   p->shield -= s;
   double a = std::min(p->armour, da * (ds > 0. ? 1. - s / ds : 1.));
   p->armour -= a;
   return s + a;
}
void pilot_init_trails(Pilot* p) {
   (void)p;
}
// No pilot has an afterburner slot yet, so none is ever on.
void pilot_afterburnOver(Pilot* p) {
   (void)p;
}
