// Explosions: a blast at a point that shows an effect sized by its radius and
// hurts every pilot it reaches, with no shooter credited.
#pragma once

struct Damage;

// A blast centred on (x, y), moving at (vx, vy), of a radius, with the damage at
// its centre.
void expl_explode(double x, double y, double vx, double vy, double radius, const Damage* dmg);
// The effect a blast of that radius shows (-1 when the pack lacks it).
int expl_effect(double radius);
