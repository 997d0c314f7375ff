// Lua library "rnd": random numbers for scripts, drawn from the engine's one
// generator. Its functions change no game state, so read-only environments get it too.
#pragma once
#include "vlua.hpp"

extern const luaL_Reg rnd_methods[];

// Registers "rnd" in an environment.
int vlua_loadRnd(vlua_env env);
// Leaves the library table (the registry metatable "rnd") on the stack of L.
int luaopen_rnd(lua_State* L);
