// Explosions (not built yet: the least its callers need; no effect, no damage).
#include "explosion.hpp"

void expl_explode(double x, double y, double vx, double vy, double radius, const Damage* dmg) {
   (void)x;
   (void)y;
   (void)vx;
   (void)vy;
   (void)radius;
   (void)dmg;
}
