// Explosions: one blast shows an effect sized by its radius and hurts every
// pilot in reach, falling off from the centre and pushing away from it.
#include "explosion.hpp"

#include <cmath>

#include "array.hpp"
#include "damagetype.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "spfx.hpp"

// Effects by radius, filled on first use (again while "ExpS" is missing).
static int exp_s = -1, exp_m = -1, exp_l = -1, exp_200 = -1, exp_300 = -1, exp_400 = -1, exp_500 = -1,
           exp_600 = -1;

static void expl_lookup(void) {
   exp_s = spfx_get("ExpS");
   exp_m = spfx_get("ExpM");
   exp_l = spfx_get("ExpL");
   exp_200 = spfx_get("Exp200");
   exp_300 = spfx_get("Exp300");
   exp_400 = spfx_get("Exp400");
   exp_500 = spfx_get("Exp500");
   exp_600 = spfx_get("Exp600");
}

int expl_effect(double radius) {
   if (exp_s == -1)
      expl_lookup();
   if (radius < 20.)
      return exp_s;
   if (radius < 35.)
      return exp_m;
   if (radius < 50.)
      return exp_l;
   if (radius < 100.)
      return exp_200;
   if (radius < 150.)
      return exp_300;
   if (radius < 200.)
      return exp_400;
   if (radius < 250.)
      return exp_500;
   return exp_600;
}

void expl_explode(double x, double y, double vx, double vy, double radius, const Damage* dmg) {
   // 1.-2. The effect.
   spfx_add(expl_effect(radius), x, y, vx, vy, SPFX_LAYER_FRONT);

   // 3. Working damage and the push body, heavy as the centre's damage.
   Damage d = *dmg;
   Solid push{};
   push.mass = dmg->damage * dmg->damage / 30.;
   double r2 = radius * radius;

   // 4. Every pilot in reach; the stack is read by index, since a death may
   // add pilots (hooks) but frees none before the next delete pass.
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      if (i + 8 < array_size(pilot_stack)) {
         // Each pilot's body (position) and class lie in its head.
         const char* c = reinterpret_cast<const char*>(pilot_stack[i + 8]);
         __builtin_prefetch(c + 64);
         __builtin_prefetch(c + 128);
      }
      double dx = p->solid.pos.x - x, dy = p->solid.pos.y - y;
      double cw = (p->ship != nullptr && p->ship->gfx_space != nullptr) ? p->ship->gfx_space->cell_w : 0.;
      double s = std::max(0., dx * dx + dy * dy - cw * cw);
      if (!(r2 > s))
         continue;
      d.damage = dmg->damage * (1. - std::sqrt(s / r2));
      vect_cset(&push.vel, dx, dy);
      if (!pilot_isFlag(p, PILOT_INVINCIBLE) && !pilot_isFlag(p, PILOT_HIDE))
         pilot_hit(p, &push, 0, &d, 1);
      if (pilot_isPlayer(p))
         spfx_shake(d.damage * d.damage * 0.0001);
   }
}
