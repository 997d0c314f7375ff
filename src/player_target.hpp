// The player's targets: the pilot target (nearest, hostile, next and previous,
// escorts), the planet, jump-point and asteroid targets, and the clear command
// that peels them off one kind at a time.
#pragma once

struct Pilot;
struct Planet;

// A pilot the target commands may offer (detected, alive, not hidden).
int player_targetCandidate(const Pilot* p);
// A candidate that is hostile to the player.
int player_targetHostileCandidate(const Pilot* p);

void player_targetSet(unsigned int id);
void player_targetNearest(void);
void player_targetHostile(void);
void player_targetNext(int mode);
void player_targetPrev(int mode);
void player_targetEscort(int prev);
void player_targetClear(void);
// Planet and jump targets: player_targetPlanetSet and player_targetHyperspaceSet
// are declared in player.hpp.
void player_targetPlanet(int silent);
void player_targetHyperspace(void);
void player_targetAsteroidSet(int field, int asteroid);
// 1 when the planet's faction is not an enemy of the player.
int player_filterSuitablePlanet(const Planet* p);
// Stops a hyperspace preparation; the power-down sound when the engines charged.
void player_hyperspaceCancel(void);
