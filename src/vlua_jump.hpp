// Lua type and library "jump": a jump value names a connection by the ids of its
// two systems and is resolved again at every use, so it stays valid across
// universe changes for as long as the connection exists.
#pragma once
#include <lua.hpp>

struct JumpPoint;
struct StarSystem;

#define JUMP_METATABLE "jump"

// The contents of a jump value.
struct LuaJump {
   int srcid;  // the system that holds the jump point
   int destid; // its destination
};

// The library's method table, which is also the values' metatable.
extern const luaL_Reg jump_methods[];

int lua_isjump(lua_State* L, int ind);
void lua_pushjump(lua_State* L, LuaJump jump);
// The jump point named from argument ind on: a jump value (one argument taken) or
// two systems, values or names (two taken). `taken` and `sys` (the source) are
// filled when given. A missing system or connection raises "Jump is invalid".
JumpPoint* luaL_validjumpSystem(lua_State* L, int ind, int* taken, StarSystem** sys);
