// Lua module "player": the player's identity, money, fuel, autonav and messages.
#pragma once
#include <lua.hpp>

extern const luaL_Reg playerL_methods[];
