// Conditions of missions and events: Lua expressions evaluated in one shared,
// read-only environment that has the standard libraries.
#pragma once

#include "vlua.hpp"

// The conditions' environment; VLUA_NOENV until cond_init.
extern vlua_env cond_env;

// Makes cond_env (when there is none yet); 0, or -1 with a warning.
int cond_init(void);
// Releases cond_env.
void cond_exit(void);
// 1 when the expression is true, 0 when false, -1 (with a warning) when it could
// not be evaluated. The Lua stack is left as it was found.
int cond_check(const char* cond);
