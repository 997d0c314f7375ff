// The outfitter tab of the landing window (not built yet: the least its callers
// need, a tab with its take-off button).
#include "land_outfits.hpp"

#include "array.hpp"
#include "gettext.hpp"
#include "equipment.hpp"
#include "land.hpp"
#include "toolkit.hpp"

// The outfitter's and the equipment tab's lists, while they are up.
void outfits_updateEquipmentOutfits(void) {
   if (!landed || !land_loaded)
      return;
   if (land_windowsMap[LAND_WINDOW_OUTFITS] >= 0)
      outfits_update(land_getWid(LAND_WINDOW_OUTFITS), nullptr);
   if (land_windowsMap[LAND_WINDOW_EQUIPMENT] >= 0)
      equipment_regenLists(land_getWid(LAND_WINDOW_EQUIPMENT), 1, 0);
}

// Stand-in until the outfitter is built: a close button only; the list is
// kept by the window and freed when it closes.
static void outfits_closeList(unsigned int wid, const char* str) {
   (void)str;
   const Outfit** list = (const Outfit**)window_getData(wid);
   array_free(list);
   window_setData(wid, nullptr);
}

void outfits_open(unsigned int wid, const Outfit** outfits) {
   if (outfits != nullptr) {
      window_setData(wid, outfits);
      window_onClose(wid, outfits_closeList);
   }
   // In the landing window the tab offers the take-off; elsewhere it closes.
   if (outfits == nullptr && wid != 0 && wid == land_getWid(LAND_WINDOW_OUTFITS)) {
      land_generated |= LAND_GEN_OUTFITS;
      window_addButtonKey(wid, -20, 20, 200, 40, "btnCloseOutfits", _("&Take Off"), land_buttonTakeoff, SDLK_t);
   } else
      window_addButtonKey(wid, -20, 20, 120, 30, "btnCloseOutfits", _("Close"), window_close, SDLK_c);
}
void outfits_update(unsigned int wid, const char* str) {
   (void)wid;
   (void)str;
}
