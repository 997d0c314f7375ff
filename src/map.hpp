// Star map, system map and overlay.
#pragma once

int map_init(void);
void map_exit(void);
void map_system_exit(void);
void ovr_mrkFree(void);
int map_load(void);
extern int ovr_open;
void ovr_refresh(void);
// Draws the overlay map.
void ovr_render(double dt);
