// Special effects and trails.
#pragma once

int spfx_load(void);
void spfx_free(void);
void spfx_update(double dt, double real_dt);
