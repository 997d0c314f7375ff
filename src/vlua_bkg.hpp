// Lua library "bkg": clears the background and adds background images.
#pragma once
#include <lua.hpp>

#include "vlua.hpp"

extern const luaL_Reg bkgL_methods[];

int vlua_loadBackground(vlua_env env);
