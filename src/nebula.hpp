// Nebula haze and puffs.
#pragma once

int nebu_init(void);
int nebu_resize(void);
void nebu_exit(void);
