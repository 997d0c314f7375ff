// Lua library "camera": moves, zooms and shakes the camera.
#pragma once
#include <lua.hpp>

#include "vlua.hpp"

extern const luaL_Reg cameraL_methods[];

int vlua_loadCamera(vlua_env env);
