// Damage types.
#pragma once

int dtype_load(void);
void dtype_free(void);
