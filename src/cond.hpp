// Lua conditions of missions and events, evaluated in one read-only environment.
#pragma once

int cond_init(void);
void cond_exit(void);
// Evaluates "return <text>": 1 true, 0 false, -1 when it cannot be evaluated (warned).
int cond_check(const char* cond);
