// The equipment tab of the landing window (not built yet: the least the landing
// window needs, a tab with its take-off button).
#include "equipment.hpp"

#include "gettext.hpp"
#include "land.hpp"
#include "toolkit.hpp"

void equipment_open(unsigned int wid) {
   land_generated |= LAND_GEN_EQUIPMENT;
   window_addButtonKey(wid, -20, 20, 200, 40, "btnCloseEquipment", _("&Take Off"), land_buttonTakeoff, SDLK_t);
}
void equipment_updateShips(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
void equipment_updateOutfits(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
