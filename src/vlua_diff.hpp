// Lua library "diff": missions and events apply, remove and test universe
// modifications by name.
#pragma once
#include <lua.hpp>

extern const luaL_Reg diff_methods[];
