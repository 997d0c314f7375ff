// Pilots: every ship in space.
#pragma once

void pilots_init(void);
void pilots_free(void);
void pilots_update(double dt);
