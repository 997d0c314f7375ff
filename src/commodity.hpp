// Commodities and their prices.
#pragma once

int commodity_load(void);
void commodity_free(void);
