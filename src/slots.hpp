// Slot properties of ship outfit slots.
#pragma once

int sp_load(void);
void sp_cleanup(void);
