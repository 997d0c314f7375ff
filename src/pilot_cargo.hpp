// Pilot cargo: the hold's list of commodities (ordinary cargo merged per
// commodity, each mission cargo its own entry) and the bookkeeping that keeps
// the free space, the cargo mass and the body's mass right.
#pragma once

struct Pilot;
struct Commodity;

#include <climits>

// Most tonnes one entry of a hold may hold, and the hold as a whole: what its
// int counts. Scripts that add cargo and the saved-game reader keep to this one
// limit, so every hold the game writes reads back.
inline constexpr long long PILOT_CARGO_MAX = INT_MAX;

// The hold's totals, wide: no hold a script or a save can make overflows them,
// so every screen that shows or checks the hold reads them from here. Kept as
// the hold changes (Pilot::cargo_carried): constant time however many entries.
struct PilotCargoTotals {
   long long carried;  // every tonne, mission cargo included
   long long capacity; // what is carried plus the free space
};
PilotCargoTotals pilot_cargoTotals(const Pilot* p);
// The tonnes of ordinary cargo of c (mission cargo not counted): the one rule
// for how much of a good a pilot owns.
long long pilot_cargoOwned(const Pilot* p, const Commodity* c);
// Whether the hold's counts can take quantity more tonnes (not whether they fit
// its space): the tonnes carried stay within PILOT_CARGO_MAX, and the free
// space within the int's range. 1 or 0; a negative quantity never fits.
int pilot_cargoFits(const Pilot* p, long long quantity);
// Recounts the cargo mass and the free space from the tonnes carried and the
// capacity the outfits give (cap_cargo); the free space is kept within the
// int's range.
void pilot_cargoRecount(Pilot* p);
// Shows the whole hold thrown out at once (a ship's death): one spill of every
// tonne carried, so it shows at most COMMODITY_JETTISON_MAX_EFFECTS effects
// however many entries the hold has. Nothing for an empty hold.
void pilot_cargoJettisonAll(const Pilot* p);
// Entries of holds looked at by walks of the cargo functions: tests check with
// it that adding to a hold and reading its totals walk none.
extern long long pilot_cargoWalked;
// Adds without checking space (the hold may overfill); the quantity added, 0
// with a warning when the hold's counts could not hold it.
int pilot_cargoAddRaw(Pilot* p, const Commodity* c, int quantity, unsigned int id);
// Removes up to quantity of the ordinary cargo of c; what was removed.
int pilot_cargoRm(Pilot* p, const Commodity* c, int quantity);
// Removes the mission cargo with that id: 0 removed, 1 none carried.
int pilot_rmMissionCargo(Pilot* p, unsigned int id, int jettison);
// Removes all ordinary cargo, or everything with cleanup set; the total removed.
int pilot_cargoRmAll(Pilot* p, int cleanup);
// Moves the whole hold of src into dest (mission cargo too); when it does not
// fit, warns and moves nothing (-1). 0 when moved.
int pilot_cargoMove(Pilot* dest, Pilot* src);
