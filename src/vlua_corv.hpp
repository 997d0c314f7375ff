// The engine library "corv" (version, language, time, key bindings, starting
// events and missions, hook triggers, configuration, the shared cache) and the
// engine's "debug" library, which takes the place of Lua's own.
#pragma once
#include "vlua.hpp"

extern const luaL_Reg corv_methods[];
extern const luaL_Reg debugL_methods[];

// Longest text keyGet returns (bytes, without the terminator).
#define CORV_KEYTEXT_MAX 127
