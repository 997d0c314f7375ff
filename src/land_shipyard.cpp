// The shipyard tab of the landing window (not built yet: the least the landing
// window needs, a tab with its take-off button).
#include "land_shipyard.hpp"

#include "gettext.hpp"
#include "land.hpp"
#include "toolkit.hpp"

void shipyard_open(unsigned int wid) {
   land_generated |= LAND_GEN_SHIPYARD;
   window_addButtonKey(wid, -20, 20, 200, 40, "btnCloseShipyard", _("&Take Off"), land_buttonTakeoff, SDLK_t);
}
void shipyard_update(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
void shipyard_cleanup(void) {
}
