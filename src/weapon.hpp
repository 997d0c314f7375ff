// Weapons in flight.
#pragma once

void weapon_init(void);
void weapon_exit(void);
void weapons_updateLayer(double dt, int layer);
void weapons_purge(void);
// Draws one weapon layer (0 back, 1 front).
void weapons_render(int layer, double dt);
// System entry: every weapon in flight is removed.
void weapon_clear(void);
