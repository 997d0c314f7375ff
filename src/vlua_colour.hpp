// Lua type "colour": a glColour (linear light) by value. Scripts author colours
// in sRGB; new, setHSV and gammaToLinear decode, linearToGamma and hsv encode.
#pragma once
#include <lua.hpp>

#include "colour.hpp"

#define COL_METATABLE "colour"

// The module's method table, which is also the objects' metatable.
extern const luaL_Reg colL_methods[];

// Registers the "colour" metatable (once per state) as the global colour.
int vlua_loadCol(lua_State* L);

int lua_iscolour(lua_State* L, int ind);
glColour* lua_tocolour(lua_State* L, int ind);
glColour* luaL_checkcolour(lua_State* L, int ind);
glColour* lua_pushcolour(lua_State* L, glColour colour);
