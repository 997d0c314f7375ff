// Pilot cargo: adding and removing commodities and mission cargo, with the free
// space, cargo mass and body mass kept in step.
#include "pilot_cargo.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "log.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"

long long pilot_cargoWalked = 0;

// An int holding a wider count: the nearest value in its range.
static int pilot_cargoClamp(long long v) {
   return (int)std::min<long long>(std::max<long long>(v, INT_MIN), INT_MAX);
}

// A change of q tonnes (negative when removed). The free space is counted wide
// and kept in the int's range: an overflow there is undefined.
static void pilot_cargoUpdate(Pilot* p, long long q) {
   p->cargo_carried += q;
   p->cargo_free = pilot_cargoClamp((long long)p->cargo_free - q);
   p->mass_cargo += q;
   p->solid.mass += q * p->stats.cargo_inertia;
   pilot_updateMass(p);
}

// The landing window shows the player's hold.
static void pilot_cargoLandRefresh(const Pilot* p) {
   if (p->faction == FACTION_PLAYER && landed)
      land_updateTabs();
}

PilotCargoTotals pilot_cargoTotals(const Pilot* p) {
   return {p->cargo_carried, p->cargo_carried + p->cargo_free};
}

long long pilot_cargoOwned(const Pilot* p, const Commodity* c) {
   long long owned = 0;
   const int n = array_size(p->commodities);
   for (int i = 0; i < n; i++)
      if (p->commodities[i].id == 0 && p->commodities[i].commodity == c)
         owned += p->commodities[i].quantity;
   pilot_cargoWalked += n;
   return owned;
}

int pilot_cargoFits(const Pilot* p, long long quantity) {
   if (quantity < 0)
      return 0;
   // Each entry is within range on its own; what must stay so is their sum, which
   // every screen shows and the free space is taken from.
   const long long carried_after = p->cargo_carried + quantity;
   const long long free_after = (long long)p->cargo_free - quantity;
   return carried_after <= PILOT_CARGO_MAX && free_after >= INT_MIN && free_after <= INT_MAX;
}

void pilot_cargoRecount(Pilot* p) {
   const long long carried = p->cargo_carried;
   p->mass_cargo = (double)carried;
   // A capacity out of the int's range (outfits of a mod) is clamped before the
   // conversion, which would be undefined for it.
   const double free = std::clamp(p->cap_cargo - (double)carried, (double)INT_MIN, (double)INT_MAX);
   p->cargo_free = std::isnan(free) ? 0 : (int)free;
}

int pilot_cargoAddRaw(Pilot* p, const Commodity* c, int quantity, unsigned int id) {
   int q = quantity;
   // Nothing that the hold's int counts could not hold: refused whole.
   if (!pilot_cargoFits(p, q)) {
      WARN(_("Pilot '%s' cannot count %d more tonnes of cargo."), p->name.c_str(), q);
      return 0;
   }
   if (quantity == 0 && id == 0)
      q = 0;
   else if (id == 0) {
      PilotCommodity* e = nullptr;
      int i = 0;
      for (; i < array_size(p->commodities); i++)
         if (p->commodities[i].id == 0 && p->commodities[i].commodity == c) {
            e = &p->commodities[i];
            break;
         }
      pilot_cargoWalked += i + (e != nullptr);
      if (e != nullptr)
         e->quantity += q;
      else {
         if (p->commodities == nullptr)
            p->commodities = array_create_size<PilotCommodity>(1);
         array_push_back(&p->commodities, PilotCommodity{c, q, 0});
      }
   } else {
      if (p->commodities == nullptr)
         p->commodities = array_create_size<PilotCommodity>(1);
      array_push_back(&p->commodities, PilotCommodity{c, q, id});
      p->cargo_idMax = std::max(p->cargo_idMax, id);
   }
   pilot_cargoUpdate(p, q);
   gui_setGeneric(p);
   pilot_cargoLandRefresh(p);
   return q;
}

// Drops an entry, and the list with its last one.
static void pilot_cargoErase(Pilot* p, int i) {
   array_erase(&p->commodities, &p->commodities[i], &p->commodities[i + 1]);
   if (array_size(p->commodities) == 0) {
      array_free(p->commodities);
      p->commodities = nullptr;
   }
}

int pilot_cargoRm(Pilot* p, const Commodity* c, int quantity) {
   // A negative quantity would add cargo: refused here for every caller.
   if (quantity < 0)
      return 0;
   for (int i = 0; i < array_size(p->commodities); i++) {
      PilotCommodity* e = &p->commodities[i];
      if (e->id != 0 || e->commodity != c)
         continue;
      pilot_cargoWalked += i + 1;
      int q = quantity;
      if (q < e->quantity)
         e->quantity -= q;
      else {
         q = e->quantity;
         pilot_cargoErase(p, i);
      }
      pilot_cargoUpdate(p, -q);
      gui_setGeneric(p);
      pilot_cargoLandRefresh(p);
      return q;
   }
   pilot_cargoWalked += array_size(p->commodities);
   return 0;
}

int pilot_rmMissionCargo(Pilot* p, unsigned int id, int jettison) {
   for (int i = 0; i < array_size(p->commodities); i++) {
      PilotCommodity* e = &p->commodities[i];
      if (e->id != id)
         continue;
      pilot_cargoWalked += i + 1;
      if (jettison)
         commodity_Jettison(p->id, e->commodity, e->quantity);
      int q = e->quantity;
      pilot_cargoUpdate(p, -q);
      pilot_cargoErase(p, i);
      gui_setGeneric(p);
      return 0;
   }
   pilot_cargoWalked += array_size(p->commodities);
   return 1;
}

int pilot_cargoRmAll(Pilot* p, int cleanup) {
   long long sum = 0;
   pilot_cargoWalked += array_size(p->commodities);
   for (int i = array_size(p->commodities) - 1; i >= 0; i--) {
      if (!cleanup && p->commodities[i].id != 0)
         continue;
      sum += p->commodities[i].quantity;
      pilot_cargoErase(p, i);
   }
   pilot_cargoUpdate(p, -sum);
   if (!cleanup)
      gui_setGeneric(p);
   return pilot_cargoClamp(sum);
}

int pilot_cargoMove(Pilot* dest, Pilot* src) {
   const long long total = pilot_cargoTotals(src).carried;
   // Every entry is added one by one: a total the destination's counts could not
   // take would leave the move half done, so it is refused whole like one too big.
   if (total > dest->cargo_free || !pilot_cargoFits(dest, total)) {
      WARN(_("Unable to copy cargo over from pilot '%s' to '%s'. Leaving cargo as is."), src->name.c_str(),
           dest->name.c_str());
      return -1;
   }
   pilot_cargoWalked += array_size(src->commodities);
   for (int i = 0; i < array_size(src->commodities); i++) {
      const PilotCommodity& e = src->commodities[i];
      if (e.quantity != 0 || e.id != 0)
         pilot_cargoAddRaw(dest, e.commodity, e.quantity, e.id);
   }
   pilot_cargoRmAll(src, 1);
   return 0;
}

void pilot_cargoJettisonAll(const Pilot* p) {
   if (array_size(p->commodities) == 0)
      return;
   // What is shown does not depend on the commodity: the first entry names it.
   commodity_Jettison(p->id, p->commodities[0].commodity, pilot_cargoClamp(p->cargo_carried));
}
