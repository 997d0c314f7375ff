// Lua library "planet": a thin layer over the universe tables. A value holds only
// the planet's id, so it is resolved through planet_stack at every call; the one
// routine of its own is the search behind get and getLandable.
#include "vlua_planet.hpp"

#include <string>

#include "array.hpp"
#include "colour.hpp"
#include "faction.hpp"
#include "gettext.hpp"
#include "land.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "vlua.hpp"
#include "vlua_colour.hpp"
#include "vlua_commodity.hpp"
#include "vlua_faction.hpp"
#include "vlua_outfit.hpp"
#include "vlua_ship.hpp"
#include "vlua_system.hpp"
#include "vlua_tex.hpp"
#include "vlua_vec2.hpp"

int lua_isplanet(lua_State* L, int ind) {
   return vlua_isudata(L, ind, PLANET_METATABLE);
}

// Reads the stored id without checking the type; callers test lua_isplanet first.
int lua_toplanet(lua_State* L, int ind) {
   return *static_cast<int*>(lua_touserdata(L, ind));
}

void lua_pushplanet(lua_State* L, int id) {
   vlua_pushudata<int>(L, id, PLANET_METATABLE);
}

// Accepts a planet value or a planet name. An unknown id or name raises "Planet is invalid", and
// any other type raises a type error.
Planet* luaL_validplanet(lua_State* L, int ind) {
   Planet* p = nullptr;
   if (lua_isplanet(L, ind))
      p = planet_getIndex(lua_toplanet(L, ind));
   else if (lua_isstring(L, ind))
      p = planet_get(lua_tostring(L, ind));
   else {
      luaL_typerror(L, ind, PLANET_METATABLE);
      return nullptr;
   }
   if (p == nullptr)
      luaL_error(L, "%s", _("Planet is invalid"));
   return p;
}

static Planet* luaL_validplanetSelf(lua_State* L) {
   return luaL_validplanet(L, 1);
}

// Pushes the planet and the system that holds it (nothing for the second when
// it is in none).
static int planetL_pushWithSystem(lua_State* L, const Planet* p) {
   // The system is found by the planet's name; a planet in no system gives one value only.
   lua_pushplanet(L, p->id);
   const char* sysname = planet_getSystem(p->name.c_str());
   StarSystem* sys = sysname != nullptr ? system_get(sysname) : nullptr;
   if (sys == nullptr)
      return 1;
   lua_pushsystem(L, sys->id);
   return 2;
}

static int planetL_cur(lua_State* L) {
   // Raises unless the player is landed on a planet.
   if (!landed || land_planet == nullptr)
      return luaL_error(L, "%s", _("Attempting to get landed planet when player not landed."));
   return planetL_pushWithSystem(L, land_planet);
}

// The search behind get (landable 0) and getLandable (landable 1).
static int planetL_getBackend(lua_State* L, int landable) {
   // The first argument may be a boolean (a random planet), a faction or table of factions (a
   // random planet they own), or a planet name. Each form resolves to a name, and the shared tail
   // turns it into a planet and its system.
   std::string name;
   if (lua_isboolean(L, 1)) {
      // Nothing qualifies: nothing is returned, as with a faction owning no planet.
      const char* rnd = space_getRndPlanet(landable);
      if (rnd == nullptr)
         return 0;
      name = rnd;
   } else if (lua_isfaction(L, 1) || lua_istable(L, 1)) {
      int* factions = array_create<int>();
      if (lua_isfaction(L, 1))
         array_push_back(&factions, lua_tofaction(L, 1));
      else {
         // A copy of the table is pushed so the loops can address it at -1 and pop it at the end.
         lua_pushvalue(L, 1);
         vlua_rawcontent(L, -1);
         // The array part is read from 1 until the first nil, so holes end it.
         for (int i = 1;; i++) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
               lua_pop(L, 1);
               break;
            }
            if (lua_isfaction(L, -1))
               array_push_back(&factions, lua_tofaction(L, -1));
            lua_pop(L, 1);
         }
         // Values under other keys count as well.
         lua_pushnil(L);
         // The second walk only takes values under non-numeric keys. Numeric keys past the first
         // hole are never read: {f1, nil, f3} yields f1 alone.
         while (lua_next(L, -2) != 0) {
            if (!lua_isnumber(L, -2) && lua_isfaction(L, -1))
               array_push_back(&factions, lua_tofaction(L, -1));
            lua_pop(L, 1);
         }
         lua_pop(L, 1);
      }
      const char** names = space_getFactionPlanet(factions, landable);
      array_free(factions);
      int n = array_size(names);
      // The names are shuffled so the pick among qualifying planets is random.
      for (int i = n - 1; i > 0; i--)
         std::swap(names[i], names[rng_int(0, i)]);
      const char* chosen = nullptr;
      // Without landable, the first shuffled name is taken. With it, each candidate's landing
      // state is refreshed and the first that currently allows landing is taken.
      for (int i = 0; i < n && chosen == nullptr; i++) {
         if (!landable) {
            chosen = names[i];
            break;
         }
         Planet* p = planet_get(names[i]);
         if (p == nullptr)
            continue;
         planet_updateLand(p);
         if (p->can_land)
            chosen = names[i];
      }
      // The chosen name is copied into a std::string before the list is freed, so it stays valid
      // for the lookup below.
      if (chosen != nullptr)
         name = chosen;
      array_free(names);
      if (chosen == nullptr)
         return 0;
   } else if (lua_isstring(L, 1)) {
      name = lua_tostring(L, 1);
      // For a name with landable set, a planet that refuses landing returns nothing, while an
      // unknown name raises.
      if (landable) {
         Planet* p = planet_get(name.c_str());
         if (p == nullptr)
            return luaL_error(L, _("Planet '%s' not found in stack"), name.c_str());
         planet_updateLand(p);
         if (!p->can_land)
            return 0;
      }
   } else
      return luaL_error(L, _("Invalid parameter for %s."), "planetL_getBackend");

   // The shared tail raises when the name has no planet, no system name, or a system name that
   // does not resolve.
   Planet* p = planet_get(name.c_str());
   if (p == nullptr)
      return luaL_error(L, _("Planet '%s' not found in stack"), name.c_str());
   const char* sysname = planet_getSystem(name.c_str());
   if (sysname == nullptr)
      return luaL_error(L, _("Planet '%s' is not placed in a system"), name.c_str());
   StarSystem* sys = system_get(sysname);
   if (sys == nullptr)
      return luaL_error(L, _("Planet '%s' can't find system '%s'"), name.c_str(), sysname);
   lua_pushplanet(L, p->id);
   lua_pushsystem(L, sys->id);
   return 2;
}

static int planetL_get(lua_State* L) {
   return planetL_getBackend(L, 0);
}

static int planetL_getLandable(lua_State* L) {
   return planetL_getBackend(L, 1);
}

static int planetL_getAll(lua_State* L) {
   lua_newtable(L);
   int k = 1;
   // Planets not marked real are skipped, and keys stay consecutive from 1.
   for (int i = 0; i < array_size(planet_stack); i++) {
      if (!planet_stack[i].real)
         continue;
      lua_pushplanet(L, planet_stack[i].id);
      lua_rawseti(L, -2, k++);
   }
   return 1;
}

static int planetL_system(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   const char* sysname = planet_getSystem(p->name.c_str());
   StarSystem* sys = sysname != nullptr ? system_get(sysname) : nullptr;
   if (sys == nullptr)
      return 0;
   lua_pushsystem(L, sys->id);
   return 1;
}

static int planetL_eq(lua_State* L) {
   // Only ids are compared; both operands must be planet values, since names are not accepted
   // here.
   int a = *vlua_checkudata<int>(L, 1, PLANET_METATABLE);
   int b = *vlua_checkudata<int>(L, 2, PLANET_METATABLE);
   lua_pushboolean(L, a == b);
   return 1;
}

static int planetL_name(lua_State* L) {
   // The name goes through gettext; nameRaw returns it untranslated.
   lua_pushstring(L, _(luaL_validplanetSelf(L)->name.c_str()));
   return 1;
}

static int planetL_nameRaw(lua_State* L) {
   lua_pushstring(L, luaL_validplanetSelf(L)->name.c_str());
   return 1;
}

// A real planet whose image is not loaded yet loads it now; without an image path
// the stored radius stays.
static int planetL_radius(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   // The loaded image stays on the planet. The radius becomes the mean of half width and half
   // height, so a 200 by 100 image gives 75.
   if (p->real && p->space_image == nullptr && !p->space_image_path.empty()) {
      p->space_image = gl_newImage(p->space_image_path.c_str(), TEX_FLAG_MIPMAPS);
      if (p->space_image != nullptr)
         p->radius = (p->space_image->w + p->space_image->h) * 0.25;
   }
   lua_pushnumber(L, p->radius);
   return 1;
}

static int planetL_faction(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   // A faction of 0, or an id that is no faction, returns nothing.
   if (p->faction == 0 || !faction_isFaction(p->faction))
      return 0;
   lua_pushfaction(L, p->faction);
   return 1;
}

static int planetL_colour(lua_State* L) {
   const glColour* c;
   switch (planet_getColourChar(luaL_validplanetSelf(L))) {
   case 'F':
      c = &cFontFriend;
      break;
   case 'N':
      c = &cFontNeutral;
      break;
   case 'H':
      c = &cFontHostile;
      break;
   case 'R':
      c = &cFontRestricted;
      break;
   default:
      c = &cFontInert;
      break;
   }
   // The font colour is copied and made fully opaque before it is pushed; unknown characters fall
   // back to the inert colour.
   glColour col = *c;
   col.a = 1.f;
   lua_pushcolour(L, col);
   return 1;
}

static int planetL_getPrefix(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   char buf[1024];
   // The result is "#", the colour character, then the symbol, cut to fit 1023 characters.
   snprintf(buf, sizeof(buf), "#%c%s", planet_getColourChar(p), planet_getSymbol(p));
   lua_pushstring(L, buf);
   return 1;
}

static int planetL_class(lua_State* L) {
   lua_pushstring(L, luaL_validplanetSelf(L)->class_name.c_str());
   return 1;
}

static int planetL_pos(lua_State* L) {
   lua_pushvector(L, luaL_validplanetSelf(L)->pos);
   return 1;
}

// Gives a table keyed by service, with the English label as value, holding only the services the
// planet offers; the labels are not translated here.
static int planetL_services(lua_State* L) {
   static const struct {
      unsigned int bit;
      const char* key;
      const char* text;
   } services[] = {
      {PLANET_SERVICE_INHABITED, "inhabited", "Inhabited"}, {PLANET_SERVICE_LAND, "land", "Land"},
      {PLANET_SERVICE_REFUEL, "refuel", "Refuel"},          {PLANET_SERVICE_BAR, "bar", "Bar"},
      {PLANET_SERVICE_MISSIONS, "missions", "Missions"},    {PLANET_SERVICE_COMMODITY, "commodity", "Commodity"},
      {PLANET_SERVICE_OUTFITS, "outfits", "Outfits"},       {PLANET_SERVICE_SHIPYARD, "shipyard", "Shipyard"},
      {PLANET_SERVICE_BLACKMARKET, "blackmarket", "Black Market"},
   };
   Planet* p = luaL_validplanetSelf(L);
   lua_newtable(L);
   for (const auto& s : services) {
      if (!planet_hasService(p, s.bit))
         continue;
      lua_pushstring(L, s.text);
      lua_setfield(L, -2, s.key);
   }
   return 1;
}

static int planetL_canLand(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   // Landing state is refreshed first. The second value tells whether a bribe price is set.
   planet_updateLand(p);
   lua_pushboolean(L, p->can_land);
   lua_pushboolean(L, p->bribe_price > 0);
   return 2;
}

static int planetL_landOverride(lua_State* L) {
   VLUA_CHECKRW(L);
   Planet* p = luaL_validplanetSelf(L);
   int old = p->land_override;
   // Any truthy second argument turns the override on, and nil or a missing argument turns it off.
   p->land_override = lua_toboolean(L, 2);
   // The next space update asks the current system's planets again.
   if (p->land_override != old)
      space_fchg = 1;
   return 0;
}

static int planetL_getLandOverride(lua_State* L) {
   lua_pushboolean(L, luaL_validplanetSelf(L)->land_override > 0);
   return 1;
}

static int planetL_hilightAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   // Without an argument nothing changes. Highlights are a counter, so each add needs its own
   // remove.
   if (lua_isnoneornil(L, 1))
      return 0;
   luaL_validplanetSelf(L)->hilights++;
   return 0;
}

static int planetL_hilightRm(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_isnoneornil(L, 1))
      return 0;
   Planet* p = luaL_validplanetSelf(L);
   // The counter never goes below zero; removing from zero only warns while the player is not
   // landed.
   if (p->hilights > 0)
      p->hilights--;
   else if (!landed)
      WARN(_("Attempted to remove hilight from planet '%s', which has no hilights."), p->name.c_str());
   return 0;
}

// A loaded image gives a new share of it; otherwise the image is loaded for the
// script alone, and the planet keeps none.
static int planetL_gfxSpace(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   glTexture* tex = nullptr;
   if (p->space_image != nullptr)
      tex = gl_dupTexture(p->space_image);
   else if (!p->space_image_path.empty())
      tex = gl_newImage(p->space_image_path.c_str(), TEX_FLAG_MIPMAPS);
   // No loaded image and no path, or a failed load, returns nothing.
   if (tex == nullptr)
      return 0;
   lua_pushtex(L, tex);
   return 1;
}

static int planetL_gfxExterior(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   if (p->exterior_image_path.empty())
      return 0;
   // The exterior image is loaded anew on every call, without mipmaps, and the planet keeps no
   // copy.
   glTexture* tex = gl_newImage(p->exterior_image_path.c_str(), 0);
   if (tex == nullptr)
      return 0;
   lua_pushtex(L, tex);
   return 1;
}

static int planetL_shipsSold(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   // The ship list is built for this call and freed once its entries are pushed; outfitsSold works
   // the same way.
   const Ship** ships = tech_listShips(p->tech);
   lua_newtable(L);
   for (int i = 0; i < array_size(ships); i++) {
      lua_pushship(L, ships[i]);
      lua_rawseti(L, -2, i + 1);
   }
   array_free(ships);
   return 1;
}

static int planetL_outfitsSold(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   const Outfit** outfits = tech_listOutfits(p->tech);
   lua_newtable(L);
   for (int i = 0; i < array_size(outfits); i++) {
      lua_pushoutfit(L, outfits[i]);
      lua_rawseti(L, -2, i + 1);
   }
   array_free(outfits);
   return 1;
}

static int planetL_commoditiesSold(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   lua_newtable(L);
   // Commodities come from the planet's own array, which is not freed here.
   for (int i = 0; i < array_size(p->commodities); i++) {
      lua_pushcommodity(L, p->commodities[i]);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int planetL_blackmarket(lua_State* L) {
   lua_pushboolean(L, planet_hasService(luaL_validplanetSelf(L), PLANET_SERVICE_BLACKMARKET));
   return 1;
}

static int planetL_restriction(lua_State* L) {
   Planet* p = luaL_validplanetSelf(L);
   // Returns the land function's name, or nothing when the planet has none.
   if (p->land_function.empty())
      return 0;
   lua_pushstring(L, p->land_function.c_str());
   return 1;
}

static int planetL_known(lua_State* L) {
   lua_pushboolean(L, planet_isKnown(luaL_validplanetSelf(L)));
   return 1;
}

static int planetL_setKnown(lua_State* L) {
   VLUA_CHECKRW(L);
   Planet* p = luaL_validplanetSelf(L);
   // A missing argument marks the planet known, while an explicit nil or false clears it. Planets
   // not marked real cannot be marked known but can be cleared.
   int known = lua_isnone(L, 2) ? 1 : lua_toboolean(L, 2);
   // changed compares the requested value with the current flag before it is touched; equipment
   // outfits are only updated then.
   int changed = (known != (int)planet_isKnown(p));
   if (known) {
      if (p->real)
         planet_setFlag(p, PLANET_KNOWN);
   } else
      planet_rmFlag(p, PLANET_KNOWN);
   if (changed)
      outfits_updateEquipmentOutfits();
   return 0;
}

// Besides the library calls, the table holds __eq, which compares ids, and __tostring, which gives
// the translated name; the null pair ends it.
const luaL_Reg planet_methods[] = {
   {"cur", planetL_cur},
   {"get", planetL_get},
   {"getLandable", planetL_getLandable},
   {"getAll", planetL_getAll},
   {"system", planetL_system},
   {"__eq", planetL_eq},
   {"__tostring", planetL_name},
   {"name", planetL_name},
   {"nameRaw", planetL_nameRaw},
   {"radius", planetL_radius},
   {"faction", planetL_faction},
   {"colour", planetL_colour},
   {"getPrefix", planetL_getPrefix},
   {"class", planetL_class},
   {"pos", planetL_pos},
   {"services", planetL_services},
   {"canLand", planetL_canLand},
   {"landOverride", planetL_landOverride},
   {"getLandOverride", planetL_getLandOverride},
   {"hilightAdd", planetL_hilightAdd},
   {"hilightRm", planetL_hilightRm},
   {"gfxSpace", planetL_gfxSpace},
   {"gfxExterior", planetL_gfxExterior},
   {"shipsSold", planetL_shipsSold},
   {"outfitsSold", planetL_outfitsSold},
   {"commoditiesSold", planetL_commoditiesSold},
   {"blackmarket", planetL_blackmarket},
   {"restriction", planetL_restriction},
   {"known", planetL_known},
   {"setKnown", planetL_setKnown},
   {nullptr, nullptr},
};
