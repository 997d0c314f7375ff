// Lua type and library "pilot": scripts name pilots by id through it. A value
// owns nothing and is checked again at every use, so a value whose pilot is gone
// simply fails the check.
#pragma once
#include <lua.hpp>

struct Pilot;

#define PILOT_METATABLE "pilot"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg pilotL_methods[];

// Whether the value at ind is a pilot value (live or not).
int lua_ispilot(lua_State* L, int ind);
// The id a pilot value holds, or the type error naming "pilot".
unsigned int luaL_checkpilot(lua_State* L, int ind);
// Pushes a new pilot value holding the id.
void lua_pushpilot(lua_State* L, unsigned int id);
// The live pilot a value names (id 1 is the player's pilot); the type error for a
// value that is not a pilot, "Pilot is invalid." for a pilot that is gone or
// marked for deletion.
Pilot* luaL_validpilot(lua_State* L, int ind);
// luaL_validpilot for a value lua_ispilot has just accepted (no second type check).
Pilot* luaL_validpilotChecked(lua_State* L, int ind);
