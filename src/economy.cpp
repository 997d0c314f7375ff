// Economy (least form the calendar needs: the pending price-update count).
#include "economy.hpp"

int econ_queued = 0;
