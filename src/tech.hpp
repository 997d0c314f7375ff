// Tech groups.
#pragma once

int tech_load(void);
void tech_free(void);
