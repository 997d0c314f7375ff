// Lua type and library "system": star systems by id, looked up again at every
// use; names, owners, presence, jump connections and routes, planets, the current
// system's asteroids and pickups, knowledge, and markers on the overlay map.
#pragma once
#include <lua.hpp>

struct StarSystem;

#define SYSTEM_METATABLE "system"

// The library's method table, which is also the values' metatable.
extern const luaL_Reg system_methods[];

int lua_issystem(lua_State* L, int ind);
// The id a system value holds (a valid system value expected).
int lua_tosystem(lua_State* L, int ind);
void lua_pushsystem(lua_State* L, int id);
// A system value or a name (a number counts as its text) of an existing system;
// otherwise "System is invalid" (or the type error naming "system").
StarSystem* luaL_validsystem(lua_State* L, int ind);
