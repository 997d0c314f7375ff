// The rows of the Lua player module kept in files of their own
// (vlua_player_ships.cpp: owned ships and outfits; vlua_player_land.cpp:
// landing, teleport, cinematics, overlay messages); vlua_player.cpp lists them
// in playerL_methods. A row's binding name is what read-only refusals quote.
#pragma once
#include <lua.hpp>

int playerL_ships(lua_State* L);
int playerL_shipOutfits(lua_State* L);
int playerL_shipOutfitAdd(lua_State* L);
int playerL_shipOutfitRm(lua_State* L);
int playerL_outfits(lua_State* L);
int playerL_numOutfit(lua_State* L);
int playerL_addOutfit(lua_State* L);
int playerL_rmOutfit(lua_State* L);
int playerL_addShip(lua_State* L);
int playerL_swapShip(lua_State* L);

int playerL_isLanded(lua_State* L);
int playerL_takeoff(lua_State* L);
int playerL_land(lua_State* L);
int playerL_allowLand(lua_State* L);
int playerL_landWindow(lua_State* L);
int playerL_commclose(lua_State* L);
int playerL_unboard(lua_State* L);
int playerL_teleport(lua_State* L);
int playerL_cinematics(lua_State* L);
int playerL_damageSPFX(lua_State* L);
int playerL_screenshot(lua_State* L);
int playerL_omsgAdd(lua_State* L);
int playerL_omsgChange(lua_State* L);
int playerL_omsgRm(lua_State* L);
