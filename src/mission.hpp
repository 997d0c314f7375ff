// Missions: definitions and running instances.
#pragma once

int missions_load(void);
// Starts the mission of that name: its create result (0 normal), -1 when unknown.
int mission_start(const char* name, unsigned int* id);
void missions_free(void);
// Recomputes the mission highlights of the current system's planets and jumps.
void mission_destHilight(void);
