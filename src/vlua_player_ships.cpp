// Rows of the Lua player module on owned ships and outfits: listing, giving,
// taking and refitting the flown ship, the stored ships and the outfit
// inventory. A ship is named by its pilot's name.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "gettext.hpp"
#include "land_outfits.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "vlua.hpp"
#include "vlua_outfit.hpp"
#include "vlua_player_rows.hpp"
#include "vlua_ship.hpp"

// The flown ship, else the first stored ship of that name; a Lua error when none.
static Pilot* playerL_ownedShip(lua_State* L, const char* name) {
   if (player.p != nullptr && player.p->name == name)
      return player.p;
   for (int i = 0; i < array_size(player_stack); i++)
      if (player_stack[i].p->name == name)
         return player_stack[i].p;
   luaL_error(L, _("Player does not own a ship named '%s'"), name);
   return nullptr;
}

// An optional count argument (default 1) as an int; NaN is refused, anything
// else bounded so that the conversion stays defined.
static int playerL_optCount(lua_State* L, int ind, const char* binding) {
   return vlua_optIntClamp(L, ind, 1, binding);
}

int playerL_ships(lua_State* L) {
   lua_newtable(L);
   for (int i = 0; i < array_size(player_stack); i++) {
      const Pilot* p = player_stack[i].p;
      lua_newtable(L);
      lua_pushstring(L, p->name.c_str());
      lua_setfield(L, -2, "name");
      lua_pushship(L, p->ship);
      lua_setfield(L, -2, "ship");
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

int playerL_shipOutfits(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   if (player.p == nullptr)
      return 0;
   const Pilot* p = playerL_ownedShip(L, name);
   lua_newtable(L);
   int n = 0;
   for (int i = 0; i < array_size(p->outfits); i++)
      if (p->outfits[i]->outfit != nullptr) {
         lua_pushoutfit(L, p->outfits[i]->outfit);
         lua_rawseti(L, -2, ++n);
      }
   return 1;
}

int playerL_outfits(lua_State* L) {
   lua_newtable(L);
   for (int i = 0; i < array_size(player_outfits); i++) {
      lua_pushoutfit(L, player_outfits[i].o);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

int playerL_numOutfit(lua_State* L) {
   const Outfit* o = luaL_validoutfit(L, 1);
   int unequipped = lua_toboolean(L, 2);
   lua_pushnumber(L, unequipped ? player_outfitOwned(o) : player_outfitOwnedTotal(o));
   return 1;
}

int playerL_addOutfit(lua_State* L) {
   VLUA_CHECKRW(L);
   const Outfit* o = luaL_validoutfit(L, 1);
   // The inventory stops at its cap (player_addOutfit).
   player_addOutfit(o, playerL_optCount(L, 2, __func__));
   outfits_updateEquipmentOutfits();
   return 0;
}

int playerL_rmOutfit(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_gettop(L) < 1)
      return luaL_error(L, "Too few arguments for %s.", __func__);
   if (lua_type(L, 1) == LUA_TSTRING && std::strcmp(lua_tostring(L, 1), "all") == 0) {
      // A copy: removing shrinks the inventory being walked.
      std::vector<const Outfit*> held;
      for (int i = 0; i < array_size(player_outfits); i++)
         held.push_back(player_outfits[i].o);
      for (const Outfit* o : held)
         player_rmOutfit(o, player_outfitOwned(o));
   } else {
      const Outfit* o = luaL_validoutfit(L, 1);
      player_rmOutfit(o, playerL_optCount(L, 2, __func__));
   }
   outfits_updateEquipmentOutfits();
   return 0;
}

// Loads a launcher or fighter bay just mounted with its own capacity figure
// (pilot_addAmmo caps it at what the slot holds).
static void playerL_loadMounted(Pilot* p, PilotOutfitSlot* s) {
   const Outfit* o = s->outfit;
   if (outfit_isLauncher(o) && o->u.lau.ammo != nullptr)
      pilot_addAmmo(p, s, o->u.lau.ammo, o->u.lau.amount);
   else if (outfit_isFighterBay(o) && o->u.bay.ammo != nullptr)
      pilot_addAmmo(p, s, o->u.bay.ammo, o->u.bay.amount);
}

int playerL_shipOutfitAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   Pilot* p = playerL_ownedShip(L, luaL_checkstring(L, 1));
   const Outfit* o = luaL_validoutfit(L, 2);
   int q = playerL_optCount(L, 3, __func__);
   int bypass = lua_toboolean(L, 4);

   int added = 0;
   for (int i = 0; i < array_size(p->outfits) && q > 0; i++) {
      PilotOutfitSlot* s = p->outfits[i];
      if (s->outfit != nullptr || !pilot_slotFits(s, o))
         continue;
      if (!bypass && (std::fabs(o->cpu) > p->cpu || pilot_canEquip(p, s, o) != nullptr))
         continue;
      if (pilot_addOutfitRaw(p, o, s) != 0)
         continue;
      // At once, so that the next slot sees the CPU this one took.
      pilot_calcStats(p);
      playerL_loadMounted(p, s);
      added++;
      q--;
   }
   if (added > 0) {
      if (p->autoweap)
         pilot_weaponAuto(p);
      outfits_updateEquipmentOutfits();
   }
   lua_pushnumber(L, added);
   return 1;
}

int playerL_shipOutfitRm(lua_State* L) {
   VLUA_CHECKRW(L);
   if (player.p == nullptr)
      return 0;
   Pilot* p = playerL_ownedShip(L, luaL_checkstring(L, 1));
   int removed = 0;
   const char* what = (lua_type(L, 2) == LUA_TSTRING) ? lua_tostring(L, 2) : nullptr;
   int all = (what != nullptr && std::strcmp(what, "all") == 0);
   int cores = (what != nullptr && std::strcmp(what, "cores") == 0);
   if (all || cores) {
      // Every slot of the kind counts, occupied or not.
      for (int i = 0; i < array_size(p->outfits); i++) {
         PilotOutfitSlot* s = p->outfits[i];
         if ((s->sslot->required != 0) != cores)
            continue;
         pilot_rmOutfitRaw(p, s);
         removed++;
      }
      pilot_calcStats(p);
   } else {
      const Outfit* o = luaL_validoutfit(L, 2);
      int q = playerL_optCount(L, 3, __func__);
      for (int i = 0; i < array_size(p->outfits) && q > 0; i++) {
         PilotOutfitSlot* s = p->outfits[i];
         if (s->outfit != o)
            continue;
         pilot_rmOutfit(p, s);
         removed++;
         q--;
      }
   }
   if (removed > 0) {
      if (p->autoweap)
         pilot_weaponAuto(p);
      outfits_updateEquipmentOutfits();
   }
   lua_pushnumber(L, removed);
   return 1;
}

int playerL_addShip(lua_State* L) {
   VLUA_CHECKRW(L);
   const Ship* s = luaL_validship(L, 1);
   std::string def = lua_isnoneornil(L, 2) ? _(s->name.c_str()) : vlua_checkName(L, 2);
   int noname = lua_toboolean(L, 3);
   // Without noname each try asks the player for a name; a name another ship
   // of the player's has is refused and asked again.
   Pilot* np = nullptr;
   do
      np = player_newShip(s, def.c_str(), 0, noname);
   while (np == nullptr && !noname);
   if (np == nullptr)
      return 0;
   lua_pushstring(L, np->name.c_str());
   return 1;
}

int playerL_swapShip(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* name = luaL_checkstring(L, 1);
   int ignore_cargo = lua_toboolean(L, 2);
   int remove_old = lua_toboolean(L, 3);
   if (player.p == nullptr)
      return 0;
   std::string old = player.p->name;
   player_swapShip(name, !ignore_cargo);
   // Only a ship that was left behind goes: a failed swap removes nothing.
   if (remove_old && player.p != nullptr && player.p->name != old)
      player_rmShip(old.c_str());
   return 0;
}
