// Lua library "faction": a thin layer over the faction module. Every method
// validates its arguments, calls the faction operation and converts the result;
// methods that change game state refuse to run in read-only environments.
#include "vlua_faction.hpp"

#include <cstdio>
#include <string>

#include "array.hpp"
#include "faction.hpp"
#include "opengl_tex.hpp"
#include "vlua.hpp"
#include "vlua_colour.hpp"
#include "vlua_tex.hpp"

// True only for userdata that carries the "faction" metatable; a name string fails here, even
// though luaL_validfaction accepts one.
int lua_isfaction(lua_State* L, int ind) {
   return vlua_isudata(L, ind, FACTION_METATABLE);
}

int lua_tofaction(lua_State* L, int ind) {
   // Reads the stored id without checking the metatable, so callers must have checked
   // lua_isfaction first, as luaL_validfaction does.
   return *static_cast<int*>(lua_touserdata(L, ind));
}

int luaL_checkfaction(lua_State* L, int ind) {
   // Checks only the type, not whether the id still names a faction; luaL_validfaction adds that
   // check.
   return *vlua_checkudata<int>(L, ind, FACTION_METATABLE);
}

void lua_pushfaction(lua_State* L, int faction) {
   // Each push makes a new userdata holding the id, so two values for one faction are distinct
   // objects and compare equal only through the "__eq" entry below.
   vlua_pushudata<int>(L, faction, FACTION_METATABLE);
}

// Raises a preformatted message (Lua's own formatter knows no "%ld").
[[noreturn]] static void faction_error(lua_State* L, const std::string& msg) {
   // Passing the text as a "%s" argument also keeps a '%' inside a faction name from being read as
   // a format directive.
   luaL_error(L, "%s", msg.c_str());
   // luaL_error does not return; this tells the compiler that the [[noreturn]] promise holds.
   __builtin_unreachable();
}

int luaL_validfaction(lua_State* L, int ind) {
   int id;
   std::string text;
   if (lua_isfaction(L, ind)) {
      id = lua_tofaction(L, ind);
      // The text serves only the error message: id 7 of a removed faction reports "Faction '7' not
      // found".
      text = std::to_string(id);
   } else if (lua_isstring(L, ind)) {
      // A number is taken as its text, a name, never as an id.
      text = lua_tostring(L, ind);
      // An unknown name gives an id that fails faction_isFaction, which is caught below along with
      // the userdata case.
      id = faction_get(text.c_str());
   } else {
      // luaL_typerror raises a Lua error, so this return is never reached.
      luaL_typerror(L, ind, FACTION_METATABLE);
      return 0;
   }
   // Both branches meet here, so a faction value whose faction has since been removed is rejected
   // just like an unknown name.
   if (!faction_isFaction(id)) {
      char buf[512];
      // snprintf cuts the message at 511 bytes, so a very long name is truncated rather than
      // overflowing buf.
      snprintf(buf, sizeof(buf), "Faction '%s' not found in stack. (FID returned: %ld)", text.c_str(), (long)id);
      faction_error(L, buf);
   }
   return id;
}

static int luaL_validfactionSelf(lua_State* L) {
   // The self argument sits at index 1 in method calls, and because validation accepts names, a
   // name string works as self too.
   return luaL_validfaction(L, 1);
}

/*
 * Queries.
 */

static int factionL_get(lua_State* L) {
   // Only a string is accepted, not a faction value; luaL_checkstring also accepts a number and
   // converts it to its text.
   const char* name = luaL_checkstring(L, 1);
   int f = faction_get(name);
   if (!faction_isFaction(f))
      faction_error(L, std::string("Faction '") + name + "' not found in stack.");
   lua_pushfaction(L, f);
   return 1;
}

static int factionL_eq(lua_State* L) {
   // Registered as "__eq". Both operands are validated, so comparing with a removed faction raises
   // an error rather than returning false.
   int a = luaL_validfaction(L, 1);
   int b = luaL_validfaction(L, 2);
   lua_pushboolean(L, a == b);
   return 1;
}

// Pushes a name, or raises when the name operation gives none.
static int faction_pushName(lua_State* L, const char* name) {
   // A null result from the name operation becomes a Lua error instead of a nil result.
   if (name == nullptr)
      return luaL_error(L, "Faction is invalid.");
   lua_pushstring(L, name);
   return 1;
}

static int factionL_name(lua_State* L) {
   // Also registered as "__tostring", so tostring on a faction gives this short name.
   return faction_pushName(L, faction_shortname(luaL_validfactionSelf(L)));
}

static int factionL_nameRaw(lua_State* L) {
   return faction_pushName(L, faction_name(luaL_validfactionSelf(L)));
}

static int factionL_longname(lua_State* L) {
   return faction_pushName(L, faction_longname(luaL_validfactionSelf(L)));
}

static int factionL_areEnemies(lua_State* L) {
   int a = luaL_validfaction(L, 1);
   int b = luaL_validfaction(L, 2);
   lua_pushboolean(L, areEnemies(a, b));
   return 1;
}

static int factionL_areAllies(lua_State* L) {
   int a = luaL_validfaction(L, 1);
   int b = luaL_validfaction(L, 2);
   lua_pushboolean(L, areAllies(a, b));
   return 1;
}

static int factionL_playerStanding(lua_State* L) {
   int f = luaL_validfactionSelf(L);
   // Returns two values: the numeric standing, then its text from faction_getStandingText.
   double n = faction_getPlayer(f);
   lua_pushnumber(L, n);
   lua_pushstring(L, faction_getStandingText(f));
   return 2;
}

// Builds a new array table; an empty list gives an empty table.
static int faction_pushList(lua_State* L, const int* list) {
   lua_newtable(L);
   for (int i = 0; i < array_size(list); i++) {
      lua_pushfaction(L, list[i]);
      // Lua arrays start at 1, so list[0] is stored at index 1.
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int factionL_enemies(lua_State* L) {
   return faction_pushList(L, faction_getEnemies(luaL_validfactionSelf(L)));
}

static int factionL_allies(lua_State* L) {
   return faction_pushList(L, faction_getAllies(luaL_validfactionSelf(L)));
}

// A new share of a logo as a "tex" value; no result at all without one.
static int faction_pushLogo(lua_State* L, glTexture* tex) {
   // Returning zero results makes the call yield nil in Lua.
   if (tex == nullptr)
      return 0;
   lua_pushtex(L, gl_dupTexture(tex));
   return 1;
}

static int factionL_logoSmall(lua_State* L) {
   return faction_pushLogo(L, faction_logoSmall(luaL_validfactionSelf(L)));
}

static int factionL_logoTiny(lua_State* L) {
   return faction_pushLogo(L, faction_logoTiny(luaL_validfactionSelf(L)));
}

static int factionL_colour(lua_State* L) {
   lua_pushcolour(L, *faction_getColour(luaL_validfactionSelf(L)));
   return 1;
}

static int factionL_getPrefix(lua_State* L) {
   int f = luaL_validfactionSelf(L);
   char buf[1024];
   // The prefix is '#', the colour character, then the symbol; colour character 'r' with symbol
   // "X" gives "#rX".
   snprintf(buf, sizeof(buf), "#%c%s", faction_getColourChar(f), faction_getSymbol(f));
   lua_pushstring(L, buf);
   return 1;
}

static int factionL_known(lua_State* L) {
   lua_pushboolean(L, faction_isKnown(luaL_validfactionSelf(L)));
   return 1;
}

/*
 * Changes (read-write environments only).
 */

static int factionL_modplayer(lua_State* L) {
   // The read-only check runs before any argument is read, so a read-only caller gets that error
   // even when its arguments are bad.
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   double n = luaL_checknumber(L, 2);
   // "script" is passed as the source of the change; the next two methods use faction_modPlayerLua
   // (with a final 0) and faction_modPlayerRaw instead.
   faction_modPlayer(f, n, "script");
   return 0;
}

static int factionL_modplayersingle(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   double n = luaL_checknumber(L, 2);
   faction_modPlayerLua(f, n, "script", 0);
   return 0;
}

static int factionL_modplayerraw(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   double n = luaL_checknumber(L, 2);
   faction_modPlayerRaw(f, n);
   return 0;
}

static int factionL_setplayerstanding(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   double n = luaL_checknumber(L, 2);
   faction_setPlayer(f, n);
   return 0;
}

static int factionL_setknown(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   // An absent argument means known, but an explicit nil or false means unknown: f:setKnown() sets
   // 1, f:setKnown(nil) sets 0.
   int known = lua_isnone(L, 2) ? 1 : lua_toboolean(L, 2);
   faction_setKnown(f, known);
   return 0;
}

static int factionL_dynAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   // With a nil or absent first argument the base is 0; otherwise it must be a valid faction.
   int base = 0;
   if (!lua_isnoneornil(L, 1))
      base = luaL_validfaction(L, 1);
   const char* name = luaL_checkstring(L, 2);
   // The display name defaults to the name itself.
   const char* display = luaL_optstring(L, 3, name);
   // The ai value is copied into a std::string because the pointer from lua_tostring may stop
   // being valid once lua_pop removes the field.
   std::string ai;
   int has_ai = 0, clear_allies = 0, clear_enemies = 0;
   // Any non-table fourth argument is ignored, and a non-string "ai" field counts as absent; the
   // clear flags take Lua truthiness.
   if (lua_istable(L, 4)) {
      lua_getfield(L, 4, "ai");
      if (lua_isstring(L, -1)) {
         ai = lua_tostring(L, -1);
         has_ai = 1;
      }
      // Each lua_getfield is paired with a pop, so the stack is back to its height at entry before
      // the faction is pushed.
      lua_pop(L, 1);
      lua_getfield(L, 4, "clear_allies");
      clear_allies = lua_toboolean(L, -1);
      lua_pop(L, 1);
      lua_getfield(L, 4, "clear_enemies");
      clear_enemies = lua_toboolean(L, -1);
      lua_pop(L, 1);
   }

   // A dynamic faction of that name is returned as it is; any other is an error.
   int existing = faction_exists(name);
   if (existing != 0) {
      if (!faction_isDynamic(existing))
         faction_error(L, std::string("Faction '") + name + "' already exists!");
      // The existing dynamic faction is returned unchanged; base, display name and options are not
      // applied to it.
      lua_pushfaction(L, existing);
      return 1;
   }
   // Without an "ai" string, null is passed rather than an empty string.
   int f = faction_dynAdd(base, name, display, has_ai ? ai.c_str() : nullptr, clear_allies, clear_enemies);
   lua_pushfaction(L, f);
   return 1;
}

static int factionL_dynAlly(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   int g = luaL_validfaction(L, 2);
   // Only the faction being changed must be dynamic; the other may be any valid faction.
   if (!faction_isDynamic(f))
      return luaL_error(L, "Can only add allies to dynamic factions");
   // An absent third argument adds the ally, and an explicit false or nil removes it.
   if (lua_isnone(L, 3) || lua_toboolean(L, 3))
      faction_addAlly(f, g);
   else
      faction_rmAlly(f, g);
   return 0;
}

static int factionL_dynEnemy(lua_State* L) {
   VLUA_CHECKRW(L);
   int f = luaL_validfactionSelf(L);
   int g = luaL_validfaction(L, 2);
   if (!faction_isDynamic(f))
      return luaL_error(L, "Can only add enemies to dynamic factions");
   if (lua_isnone(L, 3) || lua_toboolean(L, 3))
      faction_addEnemy(f, g);
   else
      faction_rmEnemy(f, g);
   return 0;
}

const luaL_Reg faction_methods[] = {
   {"get", factionL_get},
   {"__eq", factionL_eq},
   {"__tostring", factionL_name},
   {"name", factionL_name},
   {"nameRaw", factionL_nameRaw},
   {"longname", factionL_longname},
   {"areEnemies", factionL_areEnemies},
   {"areAllies", factionL_areAllies},
   {"modPlayer", factionL_modplayer},
   {"modPlayerSingle", factionL_modplayersingle},
   {"modPlayerRaw", factionL_modplayerraw},
   {"setPlayerStanding", factionL_setplayerstanding},
   {"playerStanding", factionL_playerStanding},
   {"enemies", factionL_enemies},
   {"allies", factionL_allies},
   {"logoSmall", factionL_logoSmall},
   {"logoTiny", factionL_logoTiny},
   {"colour", factionL_colour},
   {"getPrefix", factionL_getPrefix},
   {"known", factionL_known},
   {"setKnown", factionL_setknown},
   {"dynAdd", factionL_dynAdd},
   {"dynAlly", factionL_dynAlly},
   {"dynEnemy", factionL_dynEnemy},
   {nullptr, nullptr},
};
