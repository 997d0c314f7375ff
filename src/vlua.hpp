// The one Lua state, script environments and the registration of libraries.
// (Least form needed by the general libraries until the full module lands.)
#pragma once
#include <lua.hpp>

// Registry reference of an environment table; -2 (LUA_NOREF) means none.
typedef int vlua_env;

extern lua_State* velkL;
// The environment whose Lua code is running, -2 when no script runs.
extern vlua_env __VLUA_CURENV;

int vlua_register(vlua_env env, const char* name, const luaL_Reg* methods, int object);
