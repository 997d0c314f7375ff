// Lua type and library "pilot" (not built yet: the least its callers need).
#pragma once
#include <lua.hpp>

struct Pilot;

#define PILOT_METATABLE "pilot"

// The pilot a value names; a Lua error when it names none.
Pilot* luaL_validpilot(lua_State* L, int ind);
