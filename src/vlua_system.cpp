// Lua library "system": a thin layer over the universe tables and the star map's
// route finder. A value holds only the system's id; the asteroid and pickup
// methods work on the current system, whose fields are built on entry.
#include "vlua_system.hpp"

#include <climits>
#include <string>

#include "array.hpp"
#include "asteroid.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "map.hpp"
#include "pilot_cargo.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vlua.hpp"
#include "vlua_faction.hpp"
#include "vlua_jump.hpp"
#include "vlua_planet.hpp"
#include "vlua_vec2.hpp"

int lua_issystem(lua_State* L, int ind) {
   return vlua_isudata(L, ind, SYSTEM_METATABLE);
}

int lua_tosystem(lua_State* L, int ind) {
   // Does no type check: the caller must first confirm the value with lua_issystem.
   return *static_cast<int*>(lua_touserdata(L, ind));
}

void lua_pushsystem(lua_State* L, int id) {
   vlua_pushudata<int>(L, id, SYSTEM_METATABLE);
}

StarSystem* luaL_validsystem(lua_State* L, int ind) {
   StarSystem* sys = nullptr;
   // A system value holds an index into systems_stack, checked against its size; a string is
   // looked up by name with system_get.
   if (lua_issystem(L, ind)) {
      int id = lua_tosystem(L, ind);
      if (id >= 0 && id < array_size(systems_stack))
         sys = &systems_stack[id];
   } else if (lua_isstring(L, ind))
      sys = system_get(lua_tostring(L, ind));
   else {
      luaL_typerror(L, ind, SYSTEM_METATABLE);
      return nullptr;
   }
   // An out-of-range id and an unknown name both end in the same "System is invalid" error.
   if (sys == nullptr)
      luaL_error(L, "%s", _("System is invalid"));
   return sys;
}

static StarSystem* luaL_validsystemSelf(lua_State* L) {
   // Every method takes its system as argument 1.
   return luaL_validsystem(L, 1);
}

// Before any system was entered there is no current system: nil.
static int systemL_cur(lua_State* L) {
   if (cur_system == nullptr)
      return 0;
   lua_pushsystem(L, cur_system->id);
   return 1;
}

static int systemL_get(lua_State* L) {
   StarSystem* sys = nullptr;
   // A planet is mapped to its system by name through planet_getSystem; a planet with no system
   // reaches the "No matching systems" error.
   if (lua_isplanet(L, 1)) {
      Planet* p = luaL_validplanet(L, 1);
      const char* sysname = planet_getSystem(p->name.c_str());
      if (sysname != nullptr)
         sys = system_get(sysname);
   } else if (lua_isstring(L, 1))
      sys = system_get(lua_tostring(L, 1));
   else
      return luaL_error(L, _("Invalid parameter for %s."), "systemL_get");
   if (sys == nullptr)
      return luaL_error(L, "%s", _("No matching systems found."));
   lua_pushsystem(L, sys->id);
   return 1;
}

static int systemL_getAll(lua_State* L) {
   lua_newtable(L);
   // Pushes each system's id in systems_stack order as a 1-based array.
   for (int i = 0; i < array_size(systems_stack); i++) {
      lua_pushsystem(L, systems_stack[i].id);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int systemL_eq(lua_State* L) {
   // Compares stored ids only; neither id is checked against systems_stack.
   int a = *vlua_checkudata<int>(L, 1, SYSTEM_METATABLE);
   int b = *vlua_checkudata<int>(L, 2, SYSTEM_METATABLE);
   lua_pushboolean(L, a == b);
   return 1;
}

static int systemL_name(lua_State* L) {
   lua_pushstring(L, _(luaL_validsystemSelf(L)->name.c_str()));
   return 1;
}

static int systemL_nameRaw(lua_State* L) {
   lua_pushstring(L, luaL_validsystemSelf(L)->name.c_str());
   return 1;
}

static int systemL_faction(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   // Gives nil when the system has faction 0 or an id that is no longer a faction.
   if (sys->faction == 0 || !faction_isFaction(sys->faction))
      return 0;
   lua_pushfaction(L, sys->faction);
   return 1;
}

static int systemL_nebula(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   // Two results: the nebula density, then its volatility.
   lua_pushnumber(L, sys->nebula_density);
   lua_pushnumber(L, sys->nebula_volatility);
   return 2;
}

// The goal of a route: argument 2, the current system when absent or nil.
static std::string system_routeGoal(lua_State* L, const char* func) {
   if (lua_isnoneornil(L, 2))
      return cur_system != nullptr ? cur_system->name : std::string();
   if (lua_issystem(L, 2))
      return luaL_validsystem(L, 2)->name;
   // Only a real string is accepted here, unlike luaL_validsystem, so a number raises the error
   // below.
   if (lua_type(L, 2) == LUA_TSTRING)
      return lua_tostring(L, 2);
   // luaL_error raises, so the return below is not reached.
   luaL_error(L, _("Invalid parameter for %s."), func);
   return std::string();
}

static int systemL_jumpdistance(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   std::string goal = system_routeGoal(L, "systemL_jumpdistance");
   int hidden = lua_toboolean(L, 3);
   int known = lua_toboolean(L, 4);
   // A goal equal to the start is 0 jumps without asking the route finder.
   if (goal == sys->name) {
      lua_pushnumber(L, 0.);
      return 1;
   }
   // Argument 4 is passed negated and argument 3 as given; a null route means no results.
   StarSystem** route = map_getJumpPath(sys->name.c_str(), goal.c_str(), !known, hidden, nullptr);
   if (route == nullptr)
      return 0;
   // The route's entry count is the number of jumps.
   lua_pushnumber(L, array_size(route));
   array_free(route);
   return 1;
}

static int systemL_jumpPath(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   std::string goal = system_routeGoal(L, "systemL_jumpPath");
   int hidden = lua_toboolean(L, 3);
   int known = lua_toboolean(L, 4);
   StarSystem** route = map_getJumpPath(sys->name.c_str(), goal.c_str(), !known, hidden, nullptr);
   if (route == nullptr)
      return 0;
   lua_newtable(L);
   // Each jump goes from the previous system to the next: a route [B, C] from A gives jumps A to B
   // and B to C.
   int from = sys->id;
   for (int i = 0; i < array_size(route); i++) {
      lua_pushjump(L, LuaJump{from, route[i]->id});
      lua_rawseti(L, -2, i + 1);
      from = route[i]->id;
   }
   array_free(route);
   return 1;
}

static int systemL_adjacent(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   int hidden = lua_toboolean(L, 2);
   lua_newtable(L);
   int k = 1;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      // Exit-only jumps are never listed; hidden ones only when argument 2 is true.
      if (jp_isFlag(jp, JP_EXITONLY) || (!hidden && jp_isFlag(jp, JP_HIDDEN)))
         continue;
      lua_pushsystem(L, jp->target_id);
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int systemL_jumps(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   int exitonly = lua_toboolean(L, 2);
   lua_newtable(L);
   int k = 1;
   for (int i = 0; i < array_size(sys->jumps); i++) {
      const JumpPoint* jp = &sys->jumps[i];
      // Exit-only jumps are included only when argument 2 is true; hidden ones always are.
      if (!exitonly && jp_isFlag(jp, JP_EXITONLY))
         continue;
      lua_pushjump(L, LuaJump{sys->id, jp->target_id});
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int systemL_asteroidFields(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   lua_newtable(L);
   // One table per field, with pos, density and radius, in the order of the system's fields.
   for (int i = 0; i < array_size(sys->asteroid_fields); i++) {
      const AsteroidAnchor* a = &sys->asteroid_fields[i];
      lua_newtable(L);
      lua_pushvector(L, a->pos);
      lua_setfield(L, -2, "pos");
      lua_pushnumber(L, a->density);
      lua_setfield(L, -2, "density");
      lua_pushnumber(L, a->radius);
      lua_setfield(L, -2, "radius");
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

// A random asteroid of the current system that has been placed.
static int systemL_asteroid(lua_State* L) {
   // Works only on the current system: nil when there is none or it has no fields.
   if (cur_system == nullptr || array_size(cur_system->asteroid_fields) == 0)
      return 0;
   int field = rng_int(0, array_size(cur_system->asteroid_fields) - 1);
   const AsteroidAnchor* a = &cur_system->asteroid_fields[field];
   // A field whose asteroids were never placed warns instead of picking.
   if (a->count <= 0 || a->asteroids == nullptr) {
      WARN(_("Failed to get a valid asteroid in field %d."), field);
      return 0;
   }
   int ast = rng_int(0, a->count - 1);
   // Scans forward from a random start, wrapping, for at most count tries, skipping ASTEROID_INIT
   // and ASTEROID_XX: with count 5 and start 3 it checks 3, 4, 0, 1, 2.
   for (int tries = 0;; tries++) {
      if (tries >= a->count) {
         WARN(_("Failed to get a valid asteroid in field %d."), field);
         return 0;
      }
      int state = a->asteroids[ast].state;
      if (state != ASTEROID_INIT && state != ASTEROID_XX)
         break;
      ast = (ast + 1) % a->count;
   }
   // Both indexes are 0-based, the form asteroidPos and asteroidDestroyed take.
   lua_pushinteger(L, field);
   lua_pushinteger(L, ast);
   return 2;
}

// The asteroid of the current system named by arguments 1 and 2, or none with a
// warning.
static const Asteroid* system_checkAsteroid(lua_State* L) {
   // Whole ints: a cast would make field 2^32 name field 0. Ints past the
   // current system's fields and asteroids warn below.
   const int field = (int)vlua_checkWhole(L, 1, INT_MIN, INT_MAX, "Asteroid field index");
   const int ast = (int)vlua_checkWhole(L, 2, INT_MIN, INT_MAX, "Asteroid index");
   // With no current system there are zero fields, so every index warns.
   int nfields = cur_system != nullptr ? array_size(cur_system->asteroid_fields) : 0;
   if (field < 0 || field >= nfields) {
      WARN(_("field index %d too high"), field);
      return nullptr;
   }
   const AsteroidAnchor* a = &cur_system->asteroid_fields[field];
   // The asteroid index must be below the field's count, and the field must have its asteroids
   // placed.
   if (ast < 0 || ast >= a->count || a->asteroids == nullptr) {
      WARN(_("asteroid index too high"));
      return nullptr;
   }
   return &a->asteroids[ast];
}

static int systemL_asteroidPos(lua_State* L) {
   const Asteroid* a = system_checkAsteroid(L);
   if (a == nullptr)
      return 0;
   vec2 pos; // the step moves x and y only
   vect_cset(&pos, a->pos.x, a->pos.y);
   lua_pushvector(L, pos);
   // Position first, then velocity.
   lua_pushvector(L, a->vel);
   return 2;
}

static int systemL_asteroidDestroyed(lua_State* L) {
   const Asteroid* a = system_checkAsteroid(L);
   if (a == nullptr)
      return 0;
   lua_pushboolean(L, a->state == ASTEROID_GROWING);
   return 1;
}

static int systemL_addGatherable(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   // Whole tonnes a hold can count: a cast would make 2^32 + 3 t a pickup of
   // 3 t, and one of 0 t or less could never be gathered.
   const int quantity = (int)vlua_checkWhole(L, 2, 1, PILOT_CARGO_MAX, "Gatherable quantity");
   vec2* pos = luaL_checkvector(L, 3);
   vec2* vel = luaL_checkvector(L, 4);
   // An absent lifetime is -1, so it and any negative value take the random default below.
   double lifetime = luaL_optnumber(L, 5, -1.);
   Commodity* com = commodity_get(name);
   // An unknown commodity raises before any gatherable is made.
   if (com == nullptr)
      return luaL_error(L, _("Commodity '%s' not found!"), name);
   if (lifetime < 0.)
      lifetime = 50. + 100. * randfp();
   // Returns gatherable_init's result as an integer.
   lua_pushinteger(L, gatherable_init(com, *pos, *vel, lifetime, quantity));
   return 1;
}

static int systemL_presences(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   lua_newtable(L);
   for (int i = 0; i < array_size(sys->presences); i++) {
      const SystemPresence* sp = &sys->presences[i];
      // Factions with zero or negative presence are left out; keys are faction names, so the table
      // is not an array.
      if (sp->value <= 0.)
         continue;
      // The player's faction is known to scripts as its escorts.
      const char* name = sp->faction == FACTION_PLAYER ? "Escort" : faction_name(sp->faction);
      // A faction with no name is skipped.
      if (name == nullptr)
         continue;
      lua_pushnumber(L, sp->value);
      lua_setfield(L, -2, name);
   }
   return 1;
}

static int systemL_planets(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   lua_newtable(L);
   int k = 1;
   for (int i = 0; i < array_size(sys->planets); i++) {
      if (!sys->planets[i]->real)
         continue;
      lua_pushplanet(L, sys->planets[i]->id);
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int systemL_presence(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   enum { ALL, FRIENDLY, HOSTILE, NEUTRAL, ONE } which = ONE;
   int one = 0;
   // A non-string argument 2, or a string other than the four group names, must name a faction,
   // resolved by luaL_validfaction.
   const char* what = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
   if (what != nullptr && strcmp(what, "all") == 0)
      which = ALL;
   else if (what != nullptr && strcmp(what, "friendly") == 0)
      which = FRIENDLY;
   else if (what != nullptr && strcmp(what, "hostile") == 0)
      which = HOSTILE;
   else if (what != nullptr && strcmp(what, "neutral") == 0)
      which = NEUTRAL;
   else
      one = luaL_validfaction(L, 2);
   double total = 0.;
   for (int i = 0; i < array_size(faction_stack); i++) {
      int f = faction_stack[i]->id;
      // The player's faction counts as friendly; neutral means neither friend nor enemy of the
      // player.
      int friendly = (f == FACTION_PLAYER) || faction_isPlayerFriend(f);
      int hostile = faction_isPlayerEnemy(f);
      bool take = false;
      switch (which) {
      case ALL:
         take = true;
         break;
      case FRIENDLY:
         take = friendly;
         break;
      case HOSTILE:
         take = hostile;
         break;
      case NEUTRAL:
         take = !friendly && !hostile;
         break;
      case ONE:
         take = (f == one);
         break;
      }
      if (!take)
         continue;
      double v = system_getPresence(sys, f);
      // Only positive presence adds: chosen factions with 3, -2 and 5 give 8.
      if (v > 0.)
         total += v;
   }
   lua_pushnumber(L, total);
   return 1;
}

static int systemL_radius(lua_State* L) {
   lua_pushnumber(L, luaL_validsystemSelf(L)->radius);
   return 1;
}

static int systemL_known(lua_State* L) {
   lua_pushboolean(L, sys_isKnown(luaL_validsystemSelf(L)));
   return 1;
}

static int systemL_setknown(lua_State* L) {
   // Needs a read-write environment.
   vlua_checkrw(L, "systemL_setknown");
   StarSystem* sys = luaL_validsystemSelf(L);
   // Only a missing argument 2 means known; an explicit nil reads as false.
   int known = lua_isnone(L, 2) ? 1 : lua_toboolean(L, 2);
   int recursive = lua_toboolean(L, 3);
   if (known) {
      sys_setFlag(sys, SYSTEM_KNOWN);
      // Setting marks only real planets known, while clearing below clears every planet and every
      // jump.
      if (recursive) {
         for (int i = 0; i < array_size(sys->planets); i++)
            if (sys->planets[i]->real)
               planet_setFlag(sys->planets[i], PLANET_KNOWN);
         for (int i = 0; i < array_size(sys->jumps); i++)
            jp_setFlag(&sys->jumps[i], JP_KNOWN);
      }
   } else {
      sys_rmFlag(sys, SYSTEM_KNOWN);
      if (recursive) {
         for (int i = 0; i < array_size(sys->planets); i++)
            planet_rmFlag(sys->planets[i], PLANET_KNOWN);
         for (int i = 0; i < array_size(sys->jumps); i++)
            jp_rmFlag(&sys->jumps[i], JP_KNOWN);
      }
   }
   // Runs after every change, recursive or not.
   outfits_updateEquipmentOutfits();
   return 0;
}

static int systemL_marked(lua_State* L) {
   lua_pushboolean(L, sys_isFlag(luaL_validsystemSelf(L), SYSTEM_MARKED));
   return 1;
}

static int systemL_hidden(lua_State* L) {
   lua_pushboolean(L, sys_isFlag(luaL_validsystemSelf(L), SYSTEM_HIDDEN));
   return 1;
}

static int systemL_setHidden(lua_State* L) {
   StarSystem* sys = luaL_validsystemSelf(L);
   if (lua_toboolean(L, 2))
      sys_setFlag(sys, SYSTEM_HIDDEN);
   else
      sys_rmFlag(sys, SYSTEM_HIDDEN);
   return 0;
}

static int systemL_mrkClear(lua_State* L) {
   VLUA_CHECKRW(L);
   // The store is made by the first mrkAdd: clearing before that has nothing to do.
   if (ovr_markers != nullptr)
      array_clear(ovr_markers);
   // The overlay redraws only when it is open.
   if (ovr_open)
      ovr_refresh();
   return 0;
}

static int systemL_mrkAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   const char* text = luaL_checkstring(L, 1);
   vec2* pos = luaL_checkvector(L, 2);
   if (ovr_markers == nullptr)
      ovr_markers = array_create_size<OverlayMarker>(1);
   OverlayMarker& m = array_grow(&ovr_markers);
   // Ids come from a counter raised on each add, so removing a marker never frees its id for
   // reuse.
   m.id = ++mrk_idgen;
   m.text = text;
   m.type = 0;
   m.x = pos->x;
   m.y = pos->y;
   if (ovr_open)
      ovr_refresh();
   lua_pushinteger(L, m.id);
   return 1;
}

static int systemL_mrkRm(lua_State* L) {
   VLUA_CHECKRW(L);
   // A missing or nil id does nothing, not even a redraw.
   if (lua_isnoneornil(L, 1))
      return 0;
   const unsigned int id = (unsigned int)vlua_checkId(L, 1, 0, UINT_MAX, "Marker");
   // Only the first marker with that id is removed; an unknown id removes nothing but still
   // redraws an open overlay.
   for (int i = 0; i < array_size(ovr_markers); i++) {
      if (ovr_markers[i].id != id)
         continue;
      array_erase(&ovr_markers, &ovr_markers[i], &ovr_markers[i + 1]);
      break;
   }
   if (ovr_open)
      ovr_refresh();
   return 0;
}

const luaL_Reg system_methods[] = {
   {"cur", systemL_cur},
   {"get", systemL_get},
   {"getAll", systemL_getAll},
   {"__eq", systemL_eq},
   {"__tostring", systemL_name},
   {"name", systemL_name},
   {"nameRaw", systemL_nameRaw},
   {"faction", systemL_faction},
   {"nebula", systemL_nebula},
   {"jumpDist", systemL_jumpdistance},
   {"jumpPath", systemL_jumpPath},
   {"adjacentSystems", systemL_adjacent},
   {"jumps", systemL_jumps},
   {"asteroidFields", systemL_asteroidFields},
   {"asteroid", systemL_asteroid},
   {"asteroidPos", systemL_asteroidPos},
   {"asteroidDestroyed", systemL_asteroidDestroyed},
   {"addGatherable", systemL_addGatherable},
   {"presences", systemL_presences},
   {"planets", systemL_planets},
   {"presence", systemL_presence},
   {"radius", systemL_radius},
   {"known", systemL_known},
   {"setKnown", systemL_setknown},
   {"marked", systemL_marked},
   {"hidden", systemL_hidden},
   {"setHidden", systemL_setHidden},
   {"mrkClear", systemL_mrkClear},
   {"mrkAdd", systemL_mrkAdd},
   {"mrkRm", systemL_mrkRm},
   {nullptr, nullptr},
};
