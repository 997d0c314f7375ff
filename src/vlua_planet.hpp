// Lua type and library "planet": planets and stations by id, looked up again at
// every use; searches by name, owner or at random, landing permission, what a
// planet sells, knowledge, landing overrides and highlights.
#pragma once
#include <lua.hpp>

struct Planet;

#define PLANET_METATABLE "planet"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg planet_methods[];

int lua_isplanet(lua_State* L, int ind);
// The id a planet value holds (a valid planet value expected).
int lua_toplanet(lua_State* L, int ind);
void lua_pushplanet(lua_State* L, int id);
// A planet value or a name (a number counts as its text) of an existing planet;
// otherwise "Planet is invalid" (or the type error naming "planet").
Planet* luaL_validplanet(lua_State* L, int ind);
