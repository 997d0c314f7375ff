// The Lua module "utf8": string operations in code points. `require "utf8"`
// serves it from here; no file is read for it.
#pragma once

#include <lua.hpp>

// Registers the module under the global name utf8 and leaves its table on the stack.
int luaopen_utf8(lua_State* L);
