// Lua type and library "pilot": the pilot value (a pilot id in a 4-byte userdata),
// its check, spawning, removing and listing pilots, and the rows that deal with leaders and followers, a pilot's hooks,
// pilot-to-pilot messages, hailing the player, the relation prefix and a few
// plain queries. The other rows live in vlua_pilot_control.cpp (manual control,
// orders, tasks, AI), vlua_pilot_outfit.cpp (health, outfits, statistics,
// money), vlua_pilot_weapon.cpp (weapon sets) and vlua_pilot_flags.cpp (flag
// and motion setters, messages); pilotL_methods lists them all.
#include "vlua_pilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "input.hpp"
#include "log.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "pilot_ew.hpp"
#include "pilot_outfit.hpp"
#include "space.hpp"
#include "rng.hpp"
#include "vlua_faction.hpp"
#include "vlua_jump.hpp"
#include "vlua_planet.hpp"
#include "vlua_ship.hpp"
#include "vlua_system.hpp"
#include "vlua_vec2.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "vlua.hpp"
#include "vlua_commodity.hpp"
#include "vlua_pilot_rows.hpp"
#include "weapon.hpp"

/*
 * The value.
 */

int lua_ispilot(lua_State* L, int ind) {
   return vlua_isudata(L, ind, PILOT_METATABLE);
}

// Returns only the id stored in the userdata and never asks whether that pilot still exists, so a
// value whose pilot is gone passes here; rows that touch the Pilot itself go through pilotL_live.
unsigned int luaL_checkpilot(lua_State* L, int ind) {
   return *vlua_checkudata<uint32_t>(L, ind, PILOT_METATABLE);
}

// The userdata holds the id, narrowed to 32 bits, rather than a pointer, so a value can outlive
// its pilot and is looked up again through pilot_get at each use.
void lua_pushpilot(lua_State* L, unsigned int id) {
   vlua_pushudata<uint32_t>(L, (uint32_t)id, PILOT_METATABLE);
}

// The live pilot of an id, or "Pilot is invalid.".
static Pilot* pilotL_live(lua_State* L, unsigned int id) {
   Pilot* p = pilot_get(id);
   // luaL_error does not return, so the return below is reached only with a non-null pilot.
   if (p == nullptr)
      luaL_error(L, "%s", _("Pilot is invalid."));
   return p;
}

// Two checks in order: a type error for a value that is not a pilot, then "Pilot is invalid." for
// a pilot that pilot_get no longer finds.
Pilot* luaL_validpilot(lua_State* L, int ind) {
   return pilotL_live(L, luaL_checkpilot(L, ind));
}

Pilot* luaL_validpilotChecked(lua_State* L, int ind) {
   // Skips the metatable check and reads the userdata directly, so the caller must already know
   // that ind holds a pilot value, for example through lua_ispilot.
   return pilotL_live(L, *static_cast<const uint32_t*>(lua_touserdata(L, ind)));
}

/*
 * Helpers.
 */

// A pilot that leader and followers still list: present, not dying, not hidden.
static Pilot* pilotL_listable(unsigned int id) {
   Pilot* p = pilot_get(id);
   // Dead or hidden pilots count as absent here, so leader() and followers() act as if those links
   // were not there.
   if (p == nullptr || pilot_isFlag(p, PILOT_DEAD) || pilot_isFlag(p, PILOT_HIDE))
      return nullptr;
   return p;
}

// The colour letter and symbol with which the player sees a pilot.
static char pilotL_relation(const Pilot* p, const char** symbol) {
   // The order of tests sets the priority. A disabled hostile pilot shows 'I' with "= ", and a
   // pilot flagged friendly shows 'F' even if its faction is hostile.
   if (pilot_isFlag(p, PILOT_DISABLED)) {
      *symbol = "= ";
      return 'I';
   }
   if (pilot_isFlag(p, PILOT_FRIENDLY)) {
      *symbol = "+ ";
      return 'F';
   }
   if (pilot_isHostile(p)) {
      *symbol = "!! ";
      return 'H';
   }
   // A pilot without the friendly flag that is not hostile still shows as a friend when it belongs
   // to the player's faction or to one the player is friends with.
   if (p->faction == FACTION_PLAYER || faction_isPlayerFriend(p->faction)) {
      *symbol = "+ ";
      return 'F';
   }
   *symbol = faction_getSymbol(p->faction);
   return faction_getColourChar(p->faction);
}

// Removes the first entry naming id from a leader's escort list.
static void pilotL_rmEscort(Pilot* leader, unsigned int id) {
   for (int i = 0; i < array_size(leader->escorts); i++) {
      if (leader->escorts[i].id != id)
         continue;
      // Erasing [i, i+1) removes exactly one entry and shifts the rest down, which is why the loop
      // returns at once instead of going on with a stale index; a second entry with the same id
      // stays.
      array_erase(&leader->escorts, &leader->escorts[i], &leader->escorts[i + 1]);
      return;
   }
}

/*
 * Rows.
 */

static int pilotL_eq(lua_State* L) {
   unsigned int a = luaL_checkpilot(L, 1);
   unsigned int b = luaL_checkpilot(L, 2);
   // Compares ids only, so two values for the same pilot are equal even after that pilot is gone,
   // and no validity error is raised.
   lua_pushboolean(L, a == b);
   return 1;
}

// leader(p, recursive): the pilot's leader, or with recursive the top of the
// chain of leaders that still count; nil when it has none.
static int pilotL_leader(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   int recursive = lua_toboolean(L, 2);
   // A parent id of 0 means no leader. A parent that is dead, hidden or missing also reads as
   // none, so the result is nil.
   Pilot* l = (p->parent != 0) ? pilotL_listable(p->parent) : nullptr;
   if (l == nullptr) {
      lua_pushnil(L);
      return 1;
   }
   if (recursive) {
      // A chain that closes on itself stops where it would repeat.
      std::unordered_set<unsigned int> seen = {p->id, l->id};
      // The walk stops at a leader with no parent, at a parent already seen, or at a parent that
      // is no longer listable. For p→A→B→A it goes A, then B, finds A already seen and returns B.
      while (l->parent != 0 && seen.count(l->parent) == 0) {
         Pilot* next = pilotL_listable(l->parent);
         if (next == nullptr)
            break;
         seen.insert(next->id);
         l = next;
      }
   }
   lua_pushpilot(L, l->id);
   return 1;
}

// Whether making `leader` lead p would close a loop: the leader is p itself,
// one of p's followers at any depth, or led (at any depth) by p.
static int pilotL_wouldLoop(const Pilot* p, const Pilot* leader) {
   // A pilot leading itself is the shortest loop.
   if (leader == p)
      return 1;
   // The returned array belongs to the caller, hence the array_free below; the scan does not break
   // early, so the array is always freed.
   unsigned int* followers = pilot_getRecursiveFollowers(p);
   int found = 0;
   for (int i = 0; i < array_size(followers); i++)
      if (followers[i] == leader->id)
         found = 1;
   array_free(followers);
   if (found)
      return 1;
   // Walking up from the proposed leader: if p turns up among its leaders, p would end up leading
   // itself. insert(...).second is false once an id repeats, which ends the walk on a loop already
   // present further up.
   std::unordered_set<unsigned int> seen = {leader->id};
   for (const Pilot* l = leader; l->parent != 0 && seen.insert(l->parent).second;) {
      if (l->parent == p->id)
         return 1;
      // An id that no longer resolves ends the chain there without finding p.
      l = pilot_get(l->parent);
      if (l == nullptr)
         break;
   }
   return 0;
}

static int pilotL_setLeader(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   Pilot* leader = nullptr;
   // Only an explicit nil clears the leader. A missing second argument falls through to
   // luaL_validpilot and raises.
   if (lua_isnil(L, 2) && !lua_isnone(L, 2))
      leader = nullptr;
   else {
      leader = luaL_validpilot(L, 2);
      // A loop of leaders would send every leader and follower walk round it.
      if (pilotL_wouldLoop(p, leader))
         return luaL_error(L, "%s", _("A pilot cannot be led by itself or by one of its followers."));
   }

   // The old leader, when pilot_get still finds one, drops p from its escort list first. Setting
   // the same leader again therefore removes the old entry and appends a fresh one, so p is listed
   // once rather than twice.
   Pilot* prev = pilot_get(p->parent);
   if (prev != nullptr)
      pilotL_rmEscort(prev, p->id);
   pilot_seenChanged(); // a leader sees its followers at any distance
   // Clearing stops here and leaves p's dock slot and carried flag as they were.
   if (leader == nullptr) {
      p->parent = 0;
      return 0;
   }
   p->parent = leader->id;

   // A fighter handed to a new leader gives its place in the carrier's bay back
   // and is carried no more: it has no bay to dock in.
   PilotOutfitSlot* dock = pilot_getDockSlot(p);
   if (dock != nullptr) {
      // Frees the bay place on the carrier so it can launch another fighter. The dock fields are
      // then reset so p no longer refers to that carrier.
      dock->deployed--;
      p->dockpilot = 0;
      p->dockslot = -1;
   }
   pilot_rmFlag(p, PILOT_CARRIED);

   // The escort list is created only when the first follower is added.
   if (leader->escorts == nullptr)
      leader->escorts = array_create<Escort>();
   // array_grow appends an entry and returns a reference to it, which is filled in field by field
   // below.
   Escort& e = array_grow(&leader->escorts);
   e.ship = p->ship->name;
   e.type = ESCORT_TYPE_MERCENARY;
   e.id = p->id;
   e.persist = 0;
   return 0;
}

static int pilotL_followers(lua_State* L) {
   // The results are numbered with their own counter, so skipped pilots leave no holes. For
   // escorts [A (dead), B] the table is {B}, with B at index 1.
   const Pilot* p = luaL_validpilot(L, 1);
   int recursive = lua_toboolean(L, 2);
   lua_newtable(L);
   int n = 0;
   auto add = [&](unsigned int id) {
      if (pilotL_listable(id) == nullptr)
         return;
      lua_pushpilot(L, id);
      lua_rawseti(L, -2, ++n);
   };
   if (!recursive) {
      for (int i = 0; i < array_size(p->escorts); i++)
         add(p->escorts[i].id);
   } else {
      // The recursive list comes from pilot_getRecursiveFollowers and is freed here after use. It
      // is filtered through pilotL_listable in the same way as the direct escorts.
      unsigned int* ids = pilot_getRecursiveFollowers(p);
      for (int i = 0; i < array_size(ids); i++)
         add(ids[i]);
      array_free(ids);
   }
   return 1;
}

static int pilotL_hookClear(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // The hook layer leaves the pilot's list alone while its hooks go.
   pilot_hookCleanup = 1;
   for (int i = 0; i < array_size(p->hooks); i++)
      hook_rm(p->hooks[i].id);
   // The array is freed and its pointer is nulled together, so later code sees a pilot with no
   // hooks rather than a freed list.
   array_free(p->hooks);
   p->hooks = nullptr;
   // The flag is reset only after every hook is gone.
   pilot_hookCleanup = 0;
   return 0;
}

static int pilotL_msg(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // The message type must be a string.
   luaL_checkstring(L, 3);
   // A fourth argument is passed to pilot_msg as stack index 4. Without one, 0 is passed in its
   // place.
   int data = (lua_gettop(L) > 3) ? 4 : 0;
   const char* type = lua_tostring(L, 3);
   // A table of recipients gets one pilot_msg call per entry, each with the same type and data.
   if (lua_istable(L, 2)) {
      vlua_rawcontent(L, 2);
      lua_pushnil(L);
      // lua_next leaves the key at -2 and the value at -1. Popping only the value keeps the key
      // for the next step.
      while (lua_next(L, 2) != 0) {
         // A non-pilot entry raises an argument error for argument 2. Recipients reached before
         // that entry have already been sent the message.
         if (!lua_ispilot(L, -1))
            return luaL_argerror(L, 2, lua_pushfstring(L, "pilot expected, got %s", luaL_typename(L, -1)));
         Pilot* r = luaL_validpilot(L, -1);
         pilot_msg(p, r, type, data);
         lua_pop(L, 1);
      }
   } else {
      Pilot* r = luaL_validpilot(L, 2);
      pilot_msg(p, r, type, data);
   }
   return 0;
}

static int pilotL_hailPlayer(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // A second argument that is present but false or nil stops the hail and prints nothing.
   // hailPlayer(p) and hailPlayer(p, true) both start it.
   if (lua_gettop(L) >= 2 && !lua_toboolean(L, 2)) {
      pilot_rmFlag(p, PILOT_HAILING);
      return 0;
   }
   const char* symbol;
   char c = pilotL_relation(p, &symbol);
   // "#%c" switches to the relation colour and "#0" switches back. The symbol from pilotL_relation
   // is not used here.
   player_message(_("#%c%s#0 is hailing you."), c, p->name.c_str());
   pilot_setFlag(p, PILOT_HAILING);
   player_hailCounter = 5;

   char key[128];
   // The key bound to "autohail" is written, as text, into the 128-byte buffer for the prompt.
   input_getKeybindDisplay("autohail", key, sizeof(key));
   player_message(_("#rReceiving hail! Press %s to respond."), key);

   player_autonavResetSpeed();
   // The autonav timer is only ever raised to 10, never lowered: a larger value already set stays.
   if (player.autonav_timer < 10.)
      player.autonav_timer = 10.;
   return 0;
}

static int pilotL_getPrefix(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   const char* symbol;
   char c = pilotL_relation(p, &symbol);
   char buf[1024];
   // The colour code followed by the symbol, for example "#H!! " for a hostile pilot.
   snprintf(buf, sizeof(buf), "#%c%s", c, symbol);
   lua_pushstring(L, buf);
   return 1;
}

static int pilotL_ew(lua_State* L) {
   // Only validates the pilot. The result is always 0.
   luaL_validpilot(L, 1);
   lua_pushnumber(L, 0.);
   return 1;
}

static int pilotL_dir(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   // Converts radians to degrees, so a stored dir of π/2 gives 90.
   lua_pushnumber(L, p->solid.dir * 180. / M_PI);
   return 1;
}

static int pilotL_temp(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   lua_pushnumber(L, p->heat_T);
   return 1;
}

static int pilotL_mass(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   lua_pushnumber(L, p->solid.mass);
   return 1;
}

static int pilotL_getLockon(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   lua_pushnumber(L, p->lockons);
   return 1;
}

static int pilotL_cargoFree(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   lua_pushnumber(L, p->cargo_free);
   return 1;
}

static int pilotL_cargoList(lua_State* L) {
   // Each entry has name (translated), nameRaw, q (quantity) and m, where m is true when the
   // cargo's id is non-zero. Entries keep the order of p->commodities.
   const Pilot* p = luaL_validpilot(L, 1);
   lua_newtable(L);
   for (int i = 0; i < array_size(p->commodities); i++) {
      const PilotCommodity* pc = &p->commodities[i];
      lua_newtable(L);
      lua_pushstring(L, _(pc->commodity->name.c_str()));
      lua_setfield(L, -2, "name");
      lua_pushstring(L, pc->commodity->name.c_str());
      lua_setfield(L, -2, "nameRaw");
      lua_pushnumber(L, pc->quantity);
      lua_setfield(L, -2, "q");
      lua_pushboolean(L, pc->id != 0);
      lua_setfield(L, -2, "m");
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int pilotL_cargoHas(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   const Commodity* c = luaL_validcommodity(L, 2);
   int q = 0;
   for (int i = 0; i < array_size(p->commodities); i++) {
      const PilotCommodity* pc = &p->commodities[i];
      // Only cargo with id 0 counts, and commodities are matched by name rather than by pointer.
      // The first match wins, so a commodity held only under a non-zero id reads as 0.
      if (pc->id == 0 && pc->commodity->name == c->name) {
         q = pc->quantity;
         break;
      }
   }
   lua_pushnumber(L, q);
   return 1;
}

// A quantity of tonnes at ind, truncated to a whole number; -1 when it is
// negative or not a number. A conversion of a number out of the int's range is
// undefined: one above every hold reads as PILOT_CARGO_MAX, which is as much.
static int pilotL_checkTonnes(lua_State* L, int ind) {
   const double q = std::trunc(luaL_checknumber(L, ind));
   // The negated test also catches NaN, which compares false with everything. -0.5 truncates to
   // -0.0, which is >= 0, and so gives 0 rather than -1.
   if (!(q >= 0.))
      return -1;
   // Truncation has already dropped the fraction, so 3.7 tonnes becomes 3.
   return (int)std::min(q, (double)PILOT_CARGO_MAX);
}

static int pilotL_cargoAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   const Commodity* c = luaL_validcommodity(L, 2);
   const int q = pilotL_checkTonnes(L, 3);
   if (q < 0)
      return luaL_error(L, _("Quantity must be positive for pilot.cargoAdd (if removing, use pilot.cargoRm)"));
   // The request is cut to the free space. With 10 tonnes free, asking for 15 adds 10, and a
   // negative cargo_free adds 0. The row returns whatever pilot_cargoAddRaw returns.
   int amount = (q <= p->cargo_free) ? q : std::max(0, p->cargo_free);
   lua_pushnumber(L, pilot_cargoAddRaw(p, c, amount, 0));
   return 1;
}

static int pilotL_cargoRm(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // Only the exact string "all" empties the hold. Any other string is looked up as a commodity.
   if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "all") == 0) {
      lua_pushnumber(L, pilot_cargoRmAll(p, 0));
      return 1;
   }
   const Commodity* c = luaL_validcommodity(L, 2);
   const int q = pilotL_checkTonnes(L, 3);
   if (q < 0)
      return luaL_error(L, _("Quantity must be positive for pilot.cargoRm (if adding, use pilot.cargoAdd)"));
   // Unlike cargoAdd, the quantity is passed to pilot_cargoRm without clamping.
   lua_pushnumber(L, pilot_cargoRm(p, c, q));
   return 1;
}

static int pilotL_credits(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   // Lua numbers are doubles, so credits beyond 2^53 lose precision in the result.
   lua_pushnumber(L, (double)p->credits);
   return 1;
}

/*
 * Identity and state.
 */

static int pilotL_name(lua_State* L) {
   lua_pushstring(L, luaL_validpilot(L, 1)->name.c_str());
   return 1;
}

static int pilotL_id(lua_State* L) {
   lua_pushnumber(L, luaL_validpilot(L, 1)->id);
   return 1;
}

// Never raises for a pilot that is gone: false then.
static int pilotL_exists(lua_State* L) {
   const Pilot* p = pilot_get(luaL_checkpilot(L, 1));
   // The same test as pilotL_listable. luaL_checkpilot still raises for a value that is not a
   // pilot at all.
   lua_pushboolean(L, p != nullptr && !pilot_isFlag(p, PILOT_DEAD) && !pilot_isFlag(p, PILOT_HIDE));
   return 1;
}

static int pilotL_target(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   // A target equal to the pilot's own id means no target, which is what setTarget stores when it
   // clears. A target that pilot_get cannot find also gives nil.
   if (p->target == 0 || p->target == p->id || pilot_get(p->target) == nullptr)
      lua_pushnil(L);
   else
      lua_pushpilot(L, p->target);
   return 1;
}

// Writes the field only: lock-on timers and the asteroid target stay.
static int pilotL_setTarget(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   // Clearing stores the pilot's own id, which target() then reads as nil.
   if (lua_isnoneornil(L, 2))
      p->target = p->id;
   else
      p->target = luaL_validpilot(L, 2)->id;
   return 0;
}

static int pilotL_nav(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   // nav_planet and nav_hyperspace are indices into the current system's planets and jumps. A
   // negative or too-large index, or no current system, gives nil for that result alone, so the
   // two results are independent.
   if (p->nav_planet < 0 || cur_system == nullptr || p->nav_planet >= array_size(cur_system->planets))
      lua_pushnil(L);
   else
      lua_pushplanet(L, cur_system->planets[p->nav_planet]->id);
   if (p->nav_hyperspace < 0 || cur_system == nullptr || p->nav_hyperspace >= array_size(cur_system->jumps))
      lua_pushnil(L);
   else
      lua_pushsystem(L, cur_system->jumps[p->nav_hyperspace].target_id);
   return 2;
}

static int pilotL_activeWeapset(lua_State* L) {
   // The stored set index counts from 0; scripts count from 1.
   lua_pushnumber(L, luaL_validpilot(L, 1)->active_set + 1);
   return 1;
}

static int pilotL_rename(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // The player's ship goes into saved games under this name.
   p->name = vlua_checkName(L, 2);
   return 0;
}

static int pilotL_position(lua_State* L) {
   lua_pushvector(L, luaL_validpilot(L, 1)->solid.pos);
   return 1;
}

static int pilotL_velocity(lua_State* L) {
   lua_pushvector(L, luaL_validpilot(L, 1)->solid.vel);
   return 1;
}

static int pilotL_cooldown(lua_State* L) {
   // Two results: whether the cooldown flag is set, and whether the cooldown-brake flag is set.
   const Pilot* p = luaL_validpilot(L, 1);
   lua_pushboolean(L, pilot_isFlag(p, PILOT_COOLDOWN));
   lua_pushboolean(L, pilot_isFlag(p, PILOT_COOLDOWN_BRAKE));
   return 2;
}

static int pilotL_faction(lua_State* L) {
   lua_pushfaction(L, luaL_validpilot(L, 1)->faction);
   return 1;
}

static int pilotL_spaceworthy(lua_State* L) {
   // True only when pilot_reportSpaceworthy returns 0. No buffer is passed, so no report text is
   // written.
   lua_pushboolean(L, pilot_reportSpaceworthy(luaL_validpilot(L, 1), nullptr, 0) == 0);
   return 1;
}

// A share of a maximum in percent; 0 when there is no maximum.
static double pilotL_percent(double v, double max) {
   // For example, 50 out of 200 gives 25.
   return (max > 0.) ? 100. * v / max : 0.;
}

static int pilotL_getHealth(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   int absolute = lua_toboolean(L, 2);
   lua_pushnumber(L, absolute ? p->armour : pilotL_percent(p->armour, p->armour_max));
   lua_pushnumber(L, absolute ? p->shield : pilotL_percent(p->shield, p->shield_max));
   // Stress is given as a share of the current armour, capped at 100. Stress 30 with armour 120
   // gives 25, and zero armour gives 100.
   double ratio = (p->armour > 0.) ? p->stress / p->armour : 1.;
   lua_pushnumber(L, (ratio < 1.) ? 100. * ratio : 100.);
   lua_pushboolean(L, pilot_isFlag(p, PILOT_DISABLED));
   return 4;
}

static int pilotL_getEnergy(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   // A true second argument gives the raw energy; otherwise the result is a percentage of
   // energy_max.
   lua_pushnumber(L, lua_toboolean(L, 2) ? p->energy : pilotL_percent(p->energy, p->energy_max));
   return 1;
}

static int pilotL_ship(lua_State* L) {
   lua_pushship(L, luaL_validpilot(L, 1)->ship);
   return 1;
}

static int pilotL_choosePoint(lua_State* L) {
   // luaL_typerror raises, so the lines below run only with a string.
   if (!lua_isstring(L, 1))
      luaL_typerror(L, 1, "string");
   int f = faction_get(lua_tostring(L, 1));
   // Only a real boolean true counts, so a truthy non-boolean such as 1 leaves the option off. The
   // same holds for guerilla.
   int ignore_rules = lua_isboolean(L, 2) && lua_toboolean(L, 2);
   int guerilla = lua_isboolean(L, 3) && lua_toboolean(L, 3);
   vec2 point;
   vect_cset(&point, 0., 0.);
   Planet* planet = nullptr;
   JumpPoint* jump = nullptr;
   pilot_choosePoint(&point, &planet, &jump, f, ignore_rules, guerilla);
   // pilot_choosePoint may fill in a planet, a jump or only the point, and they are tried in that
   // order. A jump counts only when its source system is known, and its source system is what gets
   // pushed. The second result names which kind the first one is.
   if (planet != nullptr) {
      lua_pushplanet(L, planet->id);
      lua_pushstring(L, "planet");
   } else if (jump != nullptr && jump->from != nullptr) {
      lua_pushsystem(L, jump->from->id);
      lua_pushstring(L, "system");
   } else {
      lua_pushvector(L, point);
      lua_pushstring(L, "vec2");
   }
   return 2;
}

/*
 * Spawning and listing.
 */

// Arrival on a planet: taking off from somewhere inside its disc, at rest.
static void pilotL_fromPlanet(const Planet* pnt, vec2* pos, vec2* vel, double* dir, PilotFlags flags) {
   // flags is the caller's flag array, so setting the takeoff flag here marks the pilot being
   // created.
   flags[PILOT_TAKINGOFF] = 1;
   double a = 2. * M_PI * randfp();
   // The radius is drawn uniformly from 0 to the planet's radius, so start points gather more
   // densely near the centre than near the rim.
   double r = randfp() * pnt->radius;
   vect_cset(pos, pnt->pos.x + r * std::cos(a), pnt->pos.y + r * std::sin(a));
   *dir = 2. * M_PI * randfp();
   vect_cset(vel, 0., 0.);
}

static int pilotL_add(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* shipname = luaL_checkstring(L, 1);
   const Ship* ship = ship_get(shipname);
   if (ship == nullptr)
      return luaL_error(L, _("Ship '%s' not found!"), shipname);
   // The pilot's name defaults to the ship's name when the fourth argument is not a string.
   std::string name = lua_isstring(L, 4) ? lua_tostring(L, 4) : shipname;
   int lf = luaL_validfaction(L, 2);
   PilotFlags flags;
   pilot_clearFlagsRaw(flags);
   vec2 pos, vel;
   vect_cset(&pos, 0., 0.);
   vect_cset(&vel, 0., 0.);
   double dir = 0.;
   Planet* planet = nullptr;
   JumpPoint* jump = nullptr;

   if (lua_isvector(L, 3)) {
      pos = *lua_tovector(L, 3);
      // An explicit position keeps zero velocity and takes a random heading.
      dir = 2. * M_PI * randfp();
   } else if (lua_issystem(L, 3)) {
      StarSystem* src = luaL_validsystem(L, 3);
      int n = (cur_system != nullptr) ? array_size(cur_system->jumps) : 0;
      // Looks for the current system's jump to src. The pilot arrives through that jump's return
      // side, which lies in src, and the return side must not be exit-only.
      for (int i = 0; i < n && jump == nullptr; i++) {
         JumpPoint* jp = &cur_system->jumps[i];
         if (jp->target == src && jp->return_jump != nullptr && !jp_isFlag(jp->return_jump, JP_EXITONLY))
            jump = jp->return_jump;
      }
      if (jump == nullptr && n > 0) {
         WARN(_("Pilot '%s' jumping in from non-adjacent system '%s' to '%s'."), name.c_str(), src->name.c_str(),
              cur_system->name.c_str());
         // The min guards against randfp returning 1.0. With n = 4 and a draw of 0.999 the index
         // is 3.
         int i = std::min((int)(randfp() * n), n - 1);
         jump = cur_system->jumps[i].return_jump;
      } else if (jump == nullptr)
         WARN(_("Pilot '%s' attempting to jump in from '%s', but '%s' has no jump points."), name.c_str(),
              src->name.c_str(), (cur_system != nullptr) ? cur_system->name.c_str() : "");
   } else if (lua_isplanet(L, 3)) {
      planet = luaL_validplanet(L, 3);
   } else {
      // Without a place, an optional boolean in slot 3 asks pilot_choosePoint to ignore its rules.
      // A chosen planet gets its heading from pilotL_fromPlanet, so the random heading is drawn
      // only otherwise.
      int ignore_rules = lua_isboolean(L, 3) && lua_toboolean(L, 3);
      pilot_choosePoint(&pos, &planet, &jump, lf, ignore_rules, 0);
      if (planet == nullptr)
         dir = 2. * M_PI * randfp();
   }
   // A planet, whether given or chosen, overrides position, velocity and heading.
   if (planet != nullptr)
      pilotL_fromPlanet(planet, &pos, &vel, &dir, flags);

   const char* ai = nullptr;
   std::string ainame;
   if (!lua_isnoneornil(L, 5)) {
      if (!lua_istable(L, 5))
         return luaL_error(L, "%s", _("'parameters' should be a table of options or omitted!"));
      lua_getfield(L, 5, "ai");
      if (!lua_isnil(L, -1)) {
         // The name is copied into a std::string so that ai stays valid after the field is popped
         // off the stack.
         ainame = luaL_checkstring(L, -1);
         ai = ainame.c_str();
      }
      lua_pop(L, 1);
      lua_getfield(L, 5, "naked");
      if (lua_toboolean(L, -1))
         flags[PILOT_NOOUTFITS] = 1;
      lua_pop(L, 1);
      lua_getfield(L, 5, "noequip");
      if (lua_toboolean(L, -1))
         flags[PILOT_NOEQUIP] = 1;
      lua_pop(L, 1);
   }

   // A jump that leads nowhere known has no arrival geometry: the pilot stays
   // where the other paths left it.
   if (jump != nullptr && jump->from != nullptr && cur_system != nullptr) {
      space_calcJumpInPos(cur_system, jump->from, &pos, &vel, &dir);
      flags[PILOT_HYPERSPACE_END] = 1;
   }
   // fmod keeps the sign of its first argument, so a negative result is moved up by a full turn.
   // For example, -π/2 becomes 3π/2, and dir ends in [0, 2π).
   dir = std::fmod(dir, 2. * M_PI);
   if (dir < 0.)
      dir += 2. * M_PI;

   unsigned int id = pilot_create(ship, name.c_str(), lf, ai, dir, &pos, &vel, flags, 0, 0);
   // The id is pushed before anything is checked, so the new pilot is returned even when it has no
   // AI.
   lua_pushpilot(L, id);
   Pilot* p = pilot_get(id);
   if (p == nullptr || p->ai == nullptr)
      return 1;
   // The profile's creation place, beside the per-pilot memory tables.
   vlua_getenv(p->ai->env, "__mem");
   if (lua_istable(L, -1)) {
      // Records where the pilot came from, either as a jump from its source system into the
      // current one or as the planet. A pilot placed at a point records neither.
      if (jump != nullptr && jump->from != nullptr && cur_system != nullptr) {
         lua_pushjump(L, LuaJump{jump->from->id, cur_system->id});
         lua_setfield(L, -2, "create_jump");
      } else if (planet != nullptr) {
         lua_pushplanet(L, planet->id);
         lua_setfield(L, -2, "create_planet");
      }
   }
   // Pops whatever vlua_getenv pushed, whether or not it was a table.
   lua_pop(L, 1);
   return 1;
}

static int pilotL_remove(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   // The player's pilot cannot be removed; every other pilot goes to pilot_delete.
   if (pilot_isPlayer(p))
      return luaL_error(L, "%s", _("Trying to remove the bloody player!"));
   pilot_delete(p);
   return 0;
}

static int pilotL_clear(lua_State* L) {
   VLUA_CHECKRW(L);
   for (int i = 0; i < array_size(pilot_stack); i++) {
      Pilot* p = pilot_stack[i];
      // Keeps the player and any pilot flagged persistent or no-clear; every other pilot goes to
      // pilot_delete.
      if (!pilot_isFlag(p, PILOT_PLAYER) && !pilot_isFlag(p, PILOT_PERSIST) && !pilot_isFlag(p, PILOT_NOCLEAR))
         pilot_delete(p);
   }
   // Weapons are cleared after the pilots.
   weapon_clear();
   return 0;
}

static int pilotL_toggleSpawn(lua_State* L) {
   VLUA_CHECKRW(L);
   // Four forms: no argument or nil toggles spawning globally; a faction or a name sets that
   // faction's presence in the current system; a boolean sets the global switch; anything else
   // raises.
   if (lua_isnoneornil(L, 1))
      space_spawn = !space_spawn;
   else if (lua_isfaction(L, 1) || lua_isstring(L, 1)) {
      int f = luaL_validfaction(L, 1);
      // A missing second argument reads as false and so disables the faction's presence.
      int on = lua_toboolean(L, 2);
      for (int i = 0; cur_system != nullptr && i < array_size(cur_system->presences); i++) {
         if (cur_system->presences[i].faction != f)
            continue;
         // Only the first presence for that faction is changed.
         cur_system->presences[i].disabled = !on;
         break;
      }
   } else if (lua_isboolean(L, 1))
      space_spawn = lua_toboolean(L, 1);
   else
      return luaL_error(L, _("Invalid parameter for %s."), "pilotL_toggleSpawn");
   // Every form returns the global switch, even the per-faction form, which leaves it unchanged.
   lua_pushboolean(L, space_spawn);
   return 1;
}

// Appends a pilot value to the table on top of the stack.
static void pilotL_append(lua_State* L, int* n, unsigned int id) {
   lua_pushpilot(L, id);
   lua_rawseti(L, -2, ++(*n));
}

static int pilotL_getPilots(lua_State* L) {
   // Pilots flagged for deletion are always left out. Disabled pilots are left out unless the
   // second argument is true.
   int with_disabled = lua_toboolean(L, 2);
   std::vector<int> factions;
   int all = 0;
   if (lua_isnoneornil(L, 1))
      all = 1;
   else if (lua_isfaction(L, 1))
      factions.push_back(lua_tofaction(L, 1));
   else if (lua_istable(L, 1)) {
      lua_pushnil(L);
      while (lua_next(L, 1) != 0) {
         // Entries in the table that are not factions are skipped without an error.
         if (lua_isfaction(L, -1))
            factions.push_back(lua_tofaction(L, -1));
         lua_pop(L, 1);
      }
   } else
      return luaL_error(L, _("Invalid parameter for %s."), "pilotL_getPilots");
   lua_newtable(L);
   int n = 0;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* p = pilot_stack[i];
      if (pilot_isFlag(p, PILOT_DELETE) || (!with_disabled && pilot_isDisabled(p)))
         continue;
      if (all) {
         pilotL_append(L, &n, p->id);
         continue;
      }
      // A faction listed twice adds each of its pilots twice, since every match appends.
      for (int f : factions)
         if (p->faction == f)
            pilotL_append(L, &n, p->id);
   }
   return 1;
}

static int pilotL_getHostiles(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   double dist = luaL_optnumber(L, 2, -1.);
   // isfinite also rejects infinity; a negative range is the way to ask for no limit.
   if (!std::isfinite(dist)) // a negative range means no limit; NaN means nothing
      return luaL_error(L, _("Invalid parameter for %s."), "pilotL_getHostiles");
   int no_disabled = lua_toboolean(L, 3);
   lua_newtable(L);
   int n = 0;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* q = pilot_stack[i];
      // A pilot counts when the two factions are enemies. For the player, a pilot that
      // pilot_isHostile reports as hostile also counts.
      if (!areEnemies(q->faction, p->faction) && !(p->id == PLAYER_ID && pilot_isHostile(q)))
         continue;
      if (no_disabled && pilot_isDisabled(q))
         continue;
      // Squared distances avoid a square root. A range of 100 is compared with 10000.
      if (dist >= 0. && vect_dist2(&p->solid.pos, &q->solid.pos) > dist * dist)
         continue;
      pilotL_append(L, &n, q->id);
   }
   return 1;
}

static int pilotL_getVisible(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   int no_disabled = lua_toboolean(L, 2);
   lua_newtable(L);
   int n = 0;
   for (int i = 0; i < array_size(pilot_stack); i++) {
      const Pilot* q = pilot_stack[i];
      // Pilots that are deleted, dead, invisible or hidden are always skipped. Disabled ones are
      // skipped only on request. Range is then decided by pilot_inRangePilot.
      if (pilot_isFlag(q, PILOT_DELETE) || pilot_isFlag(q, PILOT_DEAD) || pilot_isFlag(q, PILOT_INVISIBLE) ||
          pilot_isFlag(q, PILOT_HIDE) || (no_disabled && pilot_isDisabled(q)))
         continue;
      if (pilot_inRangePilot(p, q) != 0)
         pilotL_append(L, &n, q->id);
   }
   return 1;
}

static int pilotL_inrange(lua_State* L) {
   const Pilot* p = luaL_validpilot(L, 1);
   const Pilot* t = luaL_validpilot(L, 2);
   int r = pilot_inRangePilot(p, t);
   // The first result is true for any non-zero result from pilot_inRangePilot, and the second only
   // when that result is exactly 1.
   lua_pushboolean(L, r != 0);
   lua_pushboolean(L, r == 1);
   return 2;
}

// The rows of every pilot source file, ending in the null pair that luaL_Reg arrays need. The
// "__eq" entry lets scripts compare two pilot values with ==.
const luaL_Reg pilotL_methods[] = {
   {"add", pilotL_add},
   {"rm", pilotL_remove},
   {"get", pilotL_getPilots},
   {"getHostiles", pilotL_getHostiles},
   {"getVisible", pilotL_getVisible},
   {"__eq", pilotL_eq},
   {"name", pilotL_name},
   {"id", pilotL_id},
   {"exists", pilotL_exists},
   {"target", pilotL_target},
   {"setTarget", pilotL_setTarget},
   {"inrange", pilotL_inrange},
   {"nav", pilotL_nav},
   {"activeWeapset", pilotL_activeWeapset},
   {"weapset", pilotL_weapset},
   {"weapsetType", pilotL_weapsetType},
   {"weapsetHeat", pilotL_weapsetHeat},
   {"actives", pilotL_actives},
   {"outfits", pilotL_outfits},
   {"ammo", pilotL_ammo},
   {"outfitByID", pilotL_outfitByID},
   {"rename", pilotL_rename},
   {"pos", pilotL_position},
   {"vel", pilotL_velocity},
   {"dir", pilotL_dir},
   {"ew", pilotL_ew},
   {"temp", pilotL_temp},
   {"mass", pilotL_mass},
   {"cooldown", pilotL_cooldown},
   {"faction", pilotL_faction},
   {"spaceworthy", pilotL_spaceworthy},
   {"health", pilotL_getHealth},
   {"energy", pilotL_getEnergy},
   {"lockon", pilotL_getLockon},
   {"stats", pilotL_getStats},
   {"shipstat", pilotL_getShipStat},
   {"colour", pilotL_getColour},
   {"getPrefix", pilotL_getPrefix},
   {"hostile", pilotL_getHostile},
   {"flags", pilotL_flags},
   {"clear", pilotL_clear},
   {"toggleSpawn", pilotL_toggleSpawn},
   {"changeAI", pilotL_changeAI},
   {"setTemp", pilotL_setTemp},
   {"setHealth", pilotL_setHealth},
   {"setEnergy", pilotL_setEnergy},
   {"fillAmmo", pilotL_fillAmmo},
   {"setNoBoard", pilotL_setNoBoard},
   {"setNoDisable", pilotL_setNoDisable},
   {"setSpeedLimit", pilotL_setSpeedLimit},
   {"setPos", pilotL_setPosition},
   {"setVel", pilotL_setVelocity},
   {"setDir", pilotL_setDir},
   {"setFaction", pilotL_setFaction},
   {"setHostile", pilotL_setHostile},
   {"setFriendly", pilotL_setFriendly},
   {"setInvincible", pilotL_setInvincible},
   {"setInvincPlayer", pilotL_setInvincPlayer},
   {"setHide", pilotL_setHide},
   {"setInvisible", pilotL_setInvisible},
   {"setNoRender", pilotL_setNoRender},
   {"setVisplayer", pilotL_setVisplayer},
   {"setVisible", pilotL_setVisible},
   {"setHilight", pilotL_setHilight},
   {"setActiveBoard", pilotL_setActiveBoard},
   {"setNoDeath", pilotL_setNoDeath},
   {"disable", pilotL_disable},
   {"setCooldown", pilotL_setCooldown},
   {"setNoJump", pilotL_setNoJump},
   {"setNoLand", pilotL_setNoLand},
   {"setNoClear", pilotL_setNoClear},
   {"broadcast", pilotL_broadcast},
   {"comm", pilotL_comm},
   {"outfitAdd", pilotL_outfitAdd},
   {"outfitRm", pilotL_outfitRm},
   {"outfitEquipDefaults", pilotL_outfitEquipDefaults},
   {"setFuel", pilotL_setFuel},
   {"intrinsicReset", pilotL_intrinsicReset},
   {"intrinsicSet", pilotL_intrinsicSet},
   {"intrinsicGet", pilotL_intrinsicGet},
   {"ship", pilotL_ship},
   {"cargoFree", pilotL_cargoFree},
   {"cargoHas", pilotL_cargoHas},
   {"cargoAdd", pilotL_cargoAdd},
   {"cargoRm", pilotL_cargoRm},
   {"cargoList", pilotL_cargoList},
   {"pay", pilotL_pay},
   {"credits", pilotL_credits},
   {"value", pilotL_value},
   {"idle", pilotL_idle},
   {"control", pilotL_control},
   {"memory", pilotL_memory},
   {"task", pilotL_task},
   {"taskname", pilotL_taskname},
   {"taskdata", pilotL_taskdata},
   {"taskClear", pilotL_taskclear},
   {"moveto", pilotL_moveto},
   {"face", pilotL_face},
   {"brake", pilotL_brake},
   {"follow", pilotL_follow},
   {"attack", pilotL_attack},
   {"runaway", pilotL_runaway},
   {"gather", pilotL_gather},
   {"localjump", pilotL_localjump},
   {"hyperspace", pilotL_hyperspace},
   {"land", pilotL_land},
   {"hailPlayer", pilotL_hailPlayer},
   {"msg", pilotL_msg},
   {"leader", pilotL_leader},
   {"setLeader", pilotL_setLeader},
   {"followers", pilotL_followers},
   {"hookClear", pilotL_hookClear},
   {"choosePoint", pilotL_choosePoint},
   {nullptr, nullptr},
};
