// Lua module "player": the player's identity, money, messages, fuel, autonav,
// missions and events; owned ships and outfits; landing, teleport, cinematics
// and overlay messages. Registered in every standard environment.
#pragma once
#include <lua.hpp>

extern const luaL_Reg playerL_methods[];
