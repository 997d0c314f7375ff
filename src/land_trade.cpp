// The commodity exchange tab of the landing window (not built yet: the least the
// landing window needs, a tab with its take-off button).
#include "land_trade.hpp"

#include "gettext.hpp"
#include "land.hpp"
#include "toolkit.hpp"

void commodity_exchange_open(unsigned int wid) {
   land_generated |= LAND_GEN_COMMODITY;
   window_addButtonKey(wid, -20, 20, 200, 40, "btnCommodityClose", _("&Take Off"), land_buttonTakeoff, SDLK_t);
}
void commodity_regenList(unsigned int wid) {
   (void)wid;
}
void commodity_update(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
