// The outfitter tab of the landing window (not built yet: the least its callers need).
#include "land_outfits.hpp"

#include "array.hpp"
#include "gettext.hpp"
#include "toolkit.hpp"

// No landing window exists yet, so there is no list to refresh.
void outfits_updateEquipmentOutfits(void) {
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
   window_addButtonKey(wid, -20, 20, 120, 30, "btnCloseOutfits", _("Close"), window_close, SDLK_c);
}
