// The script module "utf8": Lua's string operations in terms of Unicode code
// points (length, sub-strings, case mapping, display width, escapes and the
// full pattern language with Unicode character classes).
#pragma once
#include <lua.hpp>

// Builds a new module table with its charpattern and leaves it on the stack;
// no global is set (require "utf8" hands it out and caches it).
int luaopen_utf8(lua_State* L);
