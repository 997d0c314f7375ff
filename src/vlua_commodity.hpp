// Lua type and library "commodity": read-only handles on commodities of the
// catalogue and on mission-made ones, with their prices on planets.
#pragma once
#include <lua.hpp>

struct Commodity;

#define COMMODITY_METATABLE "commodity"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg commodityL_methods[];

int lua_iscommodity(lua_State* L, int ind);
void lua_pushcommodity(lua_State* L, Commodity* commodity);
// A commodity value or the name of one; otherwise "Commodity is invalid." (or the
// type error naming "commodity").
Commodity* luaL_validcommodity(lua_State* L, int ind);
