// Lua type "tex": a script's share of a glTexture (images of the data pack,
// textures made from float buffers, canvas textures), with reading an image into
// a data buffer and writing a texture to a PNG in the write directory.
#pragma once
#include <lua.hpp>

#include "opengl_tex.hpp"
#include "vlua.hpp"

#define TEX_METATABLE "tex"

extern const luaL_Reg texL_methods[];

// Registers "tex" in an environment.
int vlua_loadTex(vlua_env env);

int lua_istex(lua_State* L, int ind);
glTexture* lua_totex(lua_State* L, int ind);
glTexture* luaL_checktex(lua_State* L, int ind);
// The new value takes over one share of the texture (released by its __gc).
glTexture** lua_pushtex(lua_State* L, glTexture* tex);
