// Pilot weapon sets and firing (not built yet: the least the pilot module needs).
#include "pilot_weapon.hpp"

#include "array.hpp"
#include "outfit.hpp"
#include "pilot.hpp"

void pilot_weaponAuto(Pilot* p) {
   (void)p;
}

void pilot_weapSetUpdateRange(Pilot* p, int id) {
   (void)p;
   (void)id;
}

// Only the state and the afterburner flag: no sounds, scripts or cooldown yet.
int pilot_outfitOff(Pilot* p, PilotOutfitSlot* o) {
   if (o->state == PILOT_OUTFIT_OFF)
      return 0;
   o->state = PILOT_OUTFIT_OFF;
   o->stimer = -1.;
   if (o->outfit != nullptr && outfit_isAfterburner(o->outfit))
      pilot_rmFlag(p, PILOT_AFTERBURNER);
   return 1;
}

void pilot_weapSetFree(Pilot* p) {
   for (int i = 0; i < PILOT_WEAPON_SETS; i++) {
      array_free(p->weapon_sets[i].slots);
      p->weapon_sets[i].slots = nullptr;
   }
}

int pilot_shoot(Pilot* p, int level) {
   (void)p;
   (void)level;
   return 0;
}
int pilot_weaponSetShootStop(Pilot* p, int id, int level) {
   (void)p;
   (void)id;
   (void)level;
   return 0;
}
void pilot_weapSetPress(Pilot* p, int id, int type) {
   (void)p;
   (void)id;
   (void)type;
}
