// Lua type and library "faction": read factions, change the player's standing,
// create dynamic factions. A value holds only the faction id, so a value whose
// faction was removed fails validation when used.
#pragma once
#include <lua.hpp>

#define FACTION_METATABLE "faction"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg faction_methods[];

int lua_isfaction(lua_State* L, int ind);
int lua_tofaction(lua_State* L, int ind);
// A faction value's id, or the type error naming "faction".
int luaL_checkfaction(lua_State* L, int ind);
void lua_pushfaction(lua_State* L, int faction);
// A faction value or a name (a number counts as its text) naming an existing
// faction; otherwise a Lua error.
int luaL_validfaction(lua_State* L, int ind);
