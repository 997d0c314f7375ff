// Lua type "tex". Stand-in: a userdata holding one share of a glTexture, made
// by tex.open(path [, sx, sy]); the Lua graphics module replaces it.
#pragma once
#include <lua.hpp>

struct glTexture;

#define TEX_METATABLE "tex"

extern const luaL_Reg texL_methods[];

int lua_istex(lua_State* L, int ind);
glTexture* lua_totex(lua_State* L, int ind);
glTexture* luaL_checktex(lua_State* L, int ind);
// Pushes a tex value that takes over the share `tex`.
glTexture** lua_pushtex(lua_State* L, glTexture* tex);
