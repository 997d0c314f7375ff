// Lua type "transform": one gl_Matrix4 (column-major) that scripts build and hand
// to the matrix forms of the gfx drawing functions and to shaders.
#pragma once
#include <lua.hpp>

#include "opengl.hpp"
#include "vlua.hpp"

#define TRANSFORM_METATABLE "transform"

extern const luaL_Reg transformL_methods[];

int vlua_loadTransform(vlua_env env);

int lua_istransform(lua_State* L, int ind);
gl_Matrix4* lua_totransform(lua_State* L, int ind);
gl_Matrix4* luaL_checktransform(lua_State* L, int ind);
gl_Matrix4* lua_pushtransform(lua_State* L, gl_Matrix4 H);
