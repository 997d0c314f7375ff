// The Lua type "vec2": a vec2 record by value in a userdata, and the vec2
// library that scripts use to make and combine positions.
#pragma once
#include <lua.hpp>

#include "vec2.hpp"
#include "vlua.hpp"

#define VECTOR_METATABLE "vec2"

extern const luaL_Reg vector_methods[];
int vlua_loadVector(vlua_env env);
// Registers the library in the state's registry and pushes its table.
int luaopen_vec2(lua_State* L);

vec2* lua_tovector(lua_State* L, int ind);
vec2* luaL_checkvector(lua_State* L, int ind);
vec2* lua_pushvector(lua_State* L, vec2 vec);
int lua_isvector(lua_State* L, int ind);
