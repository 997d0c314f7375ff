// The script module "utf8": Lua's string operations in terms of Unicode code
// points (length, sub-strings, case mapping, display width, escapes and the
// full pattern language with Unicode character classes).
#pragma once
#include <lua.hpp>

// Registers the module under the global name "utf8" (reusing an existing
// table), sets its charpattern and leaves the module table on the stack.
int luaopen_utf8(lua_State* L);
