// Outfits.
#pragma once

int outfit_load(void);
int outfit_mapParse(void);
void outfit_free(void);
