// Lua module "gui": the GUI script's handle on the engine-side HUD (viewport,
// frame-rate place, objective box, log, overlay messages, radar, mouse
// callbacks, ship computer and in-game menu, overlay-map margins). Registered
// only in the GUI script's environment.
#pragma once
#include <lua.hpp>

#include "vlua.hpp"

extern const luaL_Reg guiL_methods[];

int vlua_loadGUI(vlua_env env);
