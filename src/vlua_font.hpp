// Lua type "font": a glFont by value that owns one use of its stash.
#pragma once
#include <lua.hpp>

#include "font.hpp"

#define FONT_METATABLE "font"

extern const luaL_Reg fontL_methods[];

// Registers the "font" metatable (once per state) as the global font.
int vlua_loadFont(lua_State* L);

int lua_isfont(lua_State* L, int ind);
glFont* lua_tofont(lua_State* L, int ind);
glFont* luaL_checkfont(lua_State* L, int ind);
glFont* lua_pushfont(lua_State* L, glFont font);
