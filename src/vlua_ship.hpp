// Lua type and library "ship": scripts read ship classes through it. A value holds
// a pointer into ship_stack, which lives as long as the program, so it never goes
// stale. Every method only reads.
#pragma once
#include <lua.hpp>

struct Ship;

#define SHIP_METATABLE "ship"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg shipL_methods[];

int lua_isship(lua_State* L, int ind);
// A strict ship value's class, or the type error naming "ship".
const Ship* luaL_checkship(lua_State* L, int ind);
void lua_pushship(lua_State* L, const Ship* ship);
// A ship value or a name (a number counts as its text) naming a class; otherwise
// a Lua error ("Ship is invalid." for an unknown name).
const Ship* luaL_validship(lua_State* L, int ind);
