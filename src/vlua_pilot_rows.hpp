// The rows of the Lua pilot module that live in files of their own
// (vlua_pilot_control.cpp, vlua_pilot_outfit.cpp, vlua_pilot_weapon.cpp,
// vlua_pilot_flags.cpp); vlua_pilot.cpp lists them in pilotL_methods. A row's
// binding name is what read-only refusals quote.
#pragma once
#include <lua.hpp>

struct Pilot;
struct Task;

int pilotL_weapset(lua_State* L);
int pilotL_weapsetType(lua_State* L);
int pilotL_weapsetHeat(lua_State* L);
int pilotL_actives(lua_State* L);
int pilotL_outfits(lua_State* L);
int pilotL_ammo(lua_State* L);
int pilotL_outfitByID(lua_State* L);
int pilotL_getStats(lua_State* L);
int pilotL_getShipStat(lua_State* L);
int pilotL_getColour(lua_State* L);
int pilotL_getHostile(lua_State* L);
int pilotL_flags(lua_State* L);
int pilotL_changeAI(lua_State* L);
int pilotL_setTemp(lua_State* L);
int pilotL_setHealth(lua_State* L);
int pilotL_setEnergy(lua_State* L);
int pilotL_fillAmmo(lua_State* L);
int pilotL_setNoBoard(lua_State* L);
int pilotL_setNoDisable(lua_State* L);
int pilotL_setSpeedLimit(lua_State* L);
int pilotL_setPosition(lua_State* L);
int pilotL_setVelocity(lua_State* L);
int pilotL_setDir(lua_State* L);
int pilotL_setFaction(lua_State* L);
int pilotL_setHostile(lua_State* L);
int pilotL_setFriendly(lua_State* L);
int pilotL_setInvincible(lua_State* L);
int pilotL_setInvincPlayer(lua_State* L);
int pilotL_setHide(lua_State* L);
int pilotL_setInvisible(lua_State* L);
int pilotL_setNoRender(lua_State* L);
int pilotL_setVisplayer(lua_State* L);
int pilotL_setVisible(lua_State* L);
int pilotL_setHilight(lua_State* L);
int pilotL_setActiveBoard(lua_State* L);
int pilotL_setNoDeath(lua_State* L);
int pilotL_disable(lua_State* L);
int pilotL_setCooldown(lua_State* L);
int pilotL_setNoJump(lua_State* L);
int pilotL_setNoLand(lua_State* L);
int pilotL_setNoClear(lua_State* L);
int pilotL_broadcast(lua_State* L);
int pilotL_comm(lua_State* L);
int pilotL_outfitAdd(lua_State* L);
int pilotL_outfitRm(lua_State* L);
int pilotL_outfitEquipDefaults(lua_State* L);
int pilotL_setFuel(lua_State* L);
int pilotL_intrinsicReset(lua_State* L);
int pilotL_intrinsicSet(lua_State* L);
int pilotL_intrinsicGet(lua_State* L);
int pilotL_pay(lua_State* L);
int pilotL_value(lua_State* L);
int pilotL_idle(lua_State* L);
int pilotL_control(lua_State* L);
int pilotL_memory(lua_State* L);
int pilotL_task(lua_State* L);
int pilotL_taskname(lua_State* L);
int pilotL_taskdata(lua_State* L);
int pilotL_taskclear(lua_State* L);
int pilotL_moveto(lua_State* L);
int pilotL_face(lua_State* L);
int pilotL_brake(lua_State* L);
int pilotL_follow(lua_State* L);
int pilotL_attack(lua_State* L);
int pilotL_runaway(lua_State* L);
int pilotL_gather(lua_State* L);
int pilotL_localjump(lua_State* L);
int pilotL_hyperspace(lua_State* L);
int pilotL_land(lua_State* L);

// Appends a task named after a function of the pilot's AI profile at the end of
// its list; with data set, the value on top of the stack becomes its data. Raises
// for a pilot not under manual control, without a profile, or whose profile has
// no such function, appending nothing then.
Task* pilotL_newtask(lua_State* L, Pilot* p, const char* task, int data);
// Heat of a slot temperature in K as scripts see it: 0 below 500 K, 0.5 at
// 800 K, 2 from 1100 K.
double pilotL_heat(double T);
// Sort order of activated outfits (PilotOutfitSlot* elements): those in a weapon
// set first, by set, then by slot id.
int outfit_compareActive(const void* a, const void* b);
