// The outfitter tab of the landing window (not built yet: the least its callers need).
#include "land_outfits.hpp"

// No landing window exists yet, so there is no list to refresh.
void outfits_updateEquipmentOutfits(void) {
}
