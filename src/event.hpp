// Events: definitions and running instances.
#pragma once

int events_load(void);
void events_exit(void);
