// Economy (least form its callers need: the pending price-update count, and a
// price set-up that keeps the base prices the planet reader put in).
#include "economy.hpp"

int econ_queued = 0;

void economy_initialiseCommodityPrices(void) {
}
