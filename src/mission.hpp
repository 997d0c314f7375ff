// Missions: definitions and running instances.
#pragma once

int missions_load(void);
void missions_free(void);
