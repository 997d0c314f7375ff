// Lua module "gfx": scripts of graphics environments draw in scaled screen pixels
// (origin bottom left, y up) during the frame: textures and sprite cells, shapes,
// lines and text, plainly or under a transform; blend mode, scissor, screenshot.
#pragma once
#include <lua.hpp>

#include "vlua.hpp"

extern const luaL_Reg gfxL_methods[];

int vlua_loadGFXLib(vlua_env env);
