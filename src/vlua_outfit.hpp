// Lua type and library "outfit": scripts read the outfit catalogue through it. A
// value holds a pointer into outfit_stack, which lives as long as the program.
// Every method only reads.
#pragma once
#include <lua.hpp>

struct Outfit;

#define OUTFIT_METATABLE "outfit"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg outfitL_methods[];

int lua_isoutfit(lua_State* L, int ind);
// A strict outfit value's outfit (none for an empty value), or the type error
// naming "outfit".
const Outfit* luaL_checkoutfit(lua_State* L, int ind);
void lua_pushoutfit(lua_State* L, const Outfit* outfit);
// An outfit value or a name (a number counts as its text) naming an outfit;
// "Outfit is invalid." for an empty value or an unknown name.
const Outfit* luaL_validoutfit(lua_State* L, int ind);
