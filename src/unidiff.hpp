// Universe modifications.
#pragma once

int diff_loadAvailable(void);
void diff_free(void);
