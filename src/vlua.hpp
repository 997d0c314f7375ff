// The Lua state and its environments.
#pragma once
#include <lua.hpp>

using vlua_env = int;

extern lua_State* velkL;
// The environment whose Lua code is running; -2 while no script runs.
extern vlua_env __VLUA_CURENV;

// Pushes env[name] onto velkL's stack (an ordinary read).
void vlua_getenv(vlua_env env, const char* name);
