// Ship classes.
#pragma once

int ships_load(void);
void ships_free(void);
