// Lua type "time": calendar times for scripts, as values (operators, comparisons,
// text) and in place (add, sub), and the script's way to move the date (inc).
#pragma once
#include "vlua.hpp"
#include "vtime.hpp"

extern const luaL_Reg time_methods[];

// Registers "time" in an environment.
int vlua_loadTime(vlua_env env);
// Leaves the library table (the registry metatable "time") on the stack of L.
int luaopen_time(lua_State* L);

vtime_t* lua_pushtime(lua_State* L, vtime_t t);
int lua_istime(lua_State* L, int ind);
vtime_t* lua_totime(lua_State* L, int ind);
// The time at ind; anything else raises the argument error naming "time".
vtime_t* luaL_checktime(lua_State* L, int ind);
// A number of calendar units as a time: truncated toward zero, numbers beyond
// the 64-bit range saturate and NaN gives 0 (a cast would be undefined there).
vtime_t vlua_numberToTime(double n);
