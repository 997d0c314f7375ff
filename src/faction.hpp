// Factions and the player's standing.
#pragma once

int factions_load(void);
void factions_free(void);
