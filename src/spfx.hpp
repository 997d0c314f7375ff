// Special effects and trails.
#pragma once

int spfx_load(void);
void spfx_free(void);
void spfx_update(double dt, double real_dt);
// Draws one effects layer: 1 middle, 2 back, any other value front.
void spfx_render(int layer);
