// Pilot detection and tracking: whether one pilot sees another, and how well a
// guided weapon can follow a target.
#pragma once

struct Pilot;

// 1 detected, -1 only fuzzily (within 1.1 x the range), 0 not.
int pilot_inRangePilot(const Pilot* p, const Pilot* target);
// How well a guided weapon tracks the target, in [0, 1].
double pilot_weaponTrack(const Pilot* p, const Pilot* target, double track_optimal, double track_max);
// The factor heat and statistics put on a detection range against a target.
double pilot_ewTargetMod(const Pilot* target);
