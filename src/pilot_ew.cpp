// Pilot detection and tracking.
#include "pilot_ew.hpp"

#include "pilot.hpp"

int pilot_inRangePilot(const Pilot* p, const Pilot* target) {
   (void)p;
   (void)target;
   return 1;
}
double pilot_weaponTrack(const Pilot* p, const Pilot* target, double track_optimal, double track_max) {
   (void)p;
   (void)target;
   (void)track_optimal;
   (void)track_max;
   return 1.;
}
double pilot_ewTargetMod(const Pilot* target) {
   (void)target;
   return 1.;
}
