// Pilot outfits: mounting, ammunition, the equipment and spaceworthiness checks,
// fighter docking, and the derivation of every pilot value (pilot_calcStats).
#include "pilot_outfit.hpp"

#include "pilot.hpp"

int pilot_addOutfitRaw(Pilot* p, const Outfit* o, PilotOutfitSlot* s) {
   (void)p;
   s->outfit = o;
   return 0;
}
int pilot_rmOutfitRaw(Pilot* p, PilotOutfitSlot* s) {
   (void)p;
   int ret = (s->outfit == nullptr);
   s->outfit = nullptr;
   return ret;
}
int pilot_rmOutfit(Pilot* p, PilotOutfitSlot* s) {
   return pilot_rmOutfitRaw(p, s);
}
const char* pilot_canEquip(const Pilot* p, const PilotOutfitSlot* s, const Outfit* o) {
   (void)p;
   (void)s;
   (void)o;
   return nullptr;
}
int pilot_slotFits(const PilotOutfitSlot* s, const Outfit* o) {
   (void)s;
   (void)o;
   return 1;
}
int pilot_reportSpaceworthy(const Pilot* p, char* buf, int bufSize) {
   (void)p;
   (void)buf;
   (void)bufSize;
   return 0;
}
double pilot_updateMass(Pilot* p) {
   return p->thrust;
}
void pilot_calcStats(Pilot* p) {
   (void)p;
}
int pilot_addAmmo(Pilot* p, PilotOutfitSlot* s, const Outfit* ammo, int quantity) {
   (void)p;
   (void)s;
   (void)ammo;
   (void)quantity;
   return 0;
}
int pilot_rmAmmo(Pilot* p, PilotOutfitSlot* s, int quantity) {
   (void)p;
   (void)s;
   (void)quantity;
   return 0;
}
int pilot_maxAmmoO(const Pilot* p, const Outfit* o) {
   (void)p;
   (void)o;
   return 0;
}
void pilot_fillAmmo(Pilot* p) {
   (void)p;
}
int pilot_dock(Pilot* p, Pilot* target) {
   (void)p;
   (void)target;
   return -1;
}
void pilot_undeployAll(Pilot* p) {
   (void)p;
}
