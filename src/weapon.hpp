// Weapons in flight.
#pragma once

void weapon_init(void);
void weapon_exit(void);
void weapons_updateLayer(double dt, int layer);
void weapons_purge(void);
