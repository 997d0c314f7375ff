// Pilot detection and tracking: one test decides whether a pilot sees another
// (targeting, radar, AI, weapons all ask it); guided weapons track by the same
// heat and statistics factors.
#include "pilot_ew.hpp"

#include "pilot.hpp"
#include "space.hpp"

// A hot target shows from farther away: 1 + (T - 250) / (250 - c). A heat
// capacity of exactly 250 would divide by zero; such a target counts as 1.
static double pilot_heatFactor(const Pilot* target) {
   double den = 250. - target->heat_C;
   if (den == 0.)
      return 1.;
   return 1. + (target->heat_T - 250.) / den;
}

double pilot_ewTargetMod(const Pilot* target) {
   double sys = (cur_system != nullptr) ? cur_system->rdr_range_mod : 1.;
   return pilot_heatFactor(target) * sys * target->stats.rdr_enemy_range_mod;
}

int pilot_inRangePilot(const Pilot* p, const Pilot* target) {
   if ((pilot_isPlayer(p) && pilot_isFlag(target, PILOT_VISPLAYER)) || pilot_isFlag(target, PILOT_VISIBLE) ||
       target->parent == p->id)
      return 1;
   double d = vect_dist(&p->solid.pos, &target->solid.pos);
   double range = p->rdr_range * pilot_ewTargetMod(target);
   if (range > d)
      return 1;
   if (1.1 * range > d)
      return -1;
   return 0;
}

double pilot_weaponTrack(const Pilot* p, const Pilot* target, double track_optimal, double track_max) {
   if (p == nullptr || target == nullptr)
      return 0.;
   double m = pilot_ewTargetMod(target) * p->stats.rdr_range_mod;
   double d = vect_dist(&p->solid.pos, &target->solid.pos);
   if (d >= track_max * m)
      return 0.;
   if (d <= track_optimal * m)
      return 1.;
   return 1. - (d - track_optimal * m) / ((track_max - track_optimal) * m);
}
