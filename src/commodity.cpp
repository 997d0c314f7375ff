// Commodities and their prices (not built yet: the least its callers need).
#include "commodity.hpp"

int commodity_load(void) {
   return 0;
}
void commodity_free(void) {
}
