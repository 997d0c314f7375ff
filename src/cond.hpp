// Lua conditions of missions and events, evaluated in one read-only environment.
#pragma once

int cond_init(void);
void cond_exit(void);
