// Lua library "ship": names, slots, prices, images and statistics of ship classes,
// for missions, events, AI, the GUI, equipment scripts and the console.
#include "vlua_ship.hpp"

#include <string>

#include "array.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "slots.hpp"
#include "vlua.hpp"
#include "vlua_outfit.hpp"
#include "vlua_tex.hpp"

int lua_isship(lua_State* L, int ind) {
   return vlua_isudata(L, ind, SHIP_METATABLE);
}

const Ship* luaL_checkship(lua_State* L, int ind) {
   // Unwraps the class pointer stored in the userdata; no name lookup is done, unlike
   // luaL_validship.
   return *vlua_checkudata<const Ship*>(L, ind, SHIP_METATABLE);
}

void lua_pushship(lua_State* L, const Ship* ship) {
   vlua_pushudata<const Ship*>(L, ship, SHIP_METATABLE);
}

const Ship* luaL_validship(lua_State* L, int ind) {
   const Ship* s = nullptr;
   // A ship value is unwrapped directly, while a string (or number) is looked up by name with
   // ship_get.
   if (lua_isship(L, ind))
      s = *static_cast<const Ship**>(lua_touserdata(L, ind));
   else if (lua_isstring(L, ind))
      s = ship_get(lua_tostring(L, ind));
   else {
      // luaL_typerror raises a Lua error, so the return after it is not reached.
      luaL_typerror(L, ind, SHIP_METATABLE);
      return nullptr;
   }
   if (s == nullptr)
      luaL_error(L, "%s", _("Ship is invalid."));
   return s;
}

static int shipL_eq(lua_State* L) {
   // Compares class pointers, so two values made separately for one class are equal.
   const Ship* a = luaL_checkship(L, 1);
   const Ship* b = luaL_checkship(L, 2);
   lua_pushboolean(L, a == b);
   return 1;
}

static int shipL_get(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   const Ship* s = ship_get(name);
   if (s == nullptr) {
      std::string msg = std::string(_("Ship '%s' not found!"));
      // The translated text is the format, and luaL_error inserts the name.
      return luaL_error(L, msg.c_str(), name);
   }
   lua_pushship(L, s);
   return 1;
}

static int shipL_getAll(lua_State* L) {
   const Ship* all = ship_getAll();
   lua_newtable(L);
   // Fills a 1-based array in ship_getAll's order, each value pointing at an element of that
   // array.
   for (int i = 0; i < array_size(all); i++) {
      lua_pushship(L, &all[i]);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int shipL_name(lua_State* L) {
   // Also used as __tostring, so printing a ship shows its translated name; nameRaw gives the
   // untranslated one.
   lua_pushstring(L, _(luaL_validship(L, 1)->name.c_str()));
   return 1;
}

static int shipL_nameRaw(lua_State* L) {
   lua_pushstring(L, luaL_validship(L, 1)->name.c_str());
   return 1;
}

static int shipL_baseType(lua_State* L) {
   lua_pushstring(L, luaL_validship(L, 1)->base_type.c_str());
   return 1;
}

static int shipL_class(lua_State* L) {
   lua_pushstring(L, luaL_validship(L, 1)->class_.c_str());
   return 1;
}

static int shipL_rarity(lua_State* L) {
   lua_pushnumber(L, luaL_validship(L, 1)->rarity);
   return 1;
}

static int shipL_slots(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   // The counts come in the order weapon, utility, structure, unlike getSlots' numbering, which
   // starts with structure.
   lua_pushnumber(L, array_size(s->slots_weapon));
   lua_pushnumber(L, array_size(s->slots_utility));
   lua_pushnumber(L, array_size(s->slots_structure));
   return 3;
}

static const char* ship_slotSizeName(OutfitSlotSize size) {
   switch (size) {
      case OUTFIT_SLOT_SIZE_NA:
         return "N/A";
      case OUTFIT_SLOT_SIZE_SMALL:
         return "Small";
      case OUTFIT_SLOT_SIZE_MEDIUM:
         return "Medium";
      case OUTFIT_SLOT_SIZE_LARGE:
         return "Large";
   }
   // Reached for any size value outside the four named cases.
   return "Unknown";
}

// The slot of script index k (1-based): structure, then utility, then weapon
// slots, each in file order. Null past the end.
static const ShipOutfitSlot* ship_slotAt(const Ship* s, long k, const char** type) {
   // An index below 1 gives null, so fitsSlot answers false for 0 or negative indexes.
   if (k < 1)
      return nullptr;
   long i = k - 1;
   struct Group {
      const ShipOutfitSlot* slots;
      const char* name;
   };
   const Group groups[] = {
      {s->slots_structure, "structure"}, {s->slots_utility, "utility"}, {s->slots_weapon, "weapon"}};
   // Walks the groups, subtracting each size: with 2 structure, 3 utility and 4 weapon slots, k =
   // 6 gives i = 5, then 3 after structure, then 0 after utility, which is the first weapon slot.
   for (const Group& g : groups) {
      long n = array_size(g.slots);
      if (i < n) {
         if (type != nullptr)
            *type = g.name;
         return &g.slots[i];
      }
      i -= n;
   }
   return nullptr;
}

static int shipL_getSlots(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   lua_newtable(L);
   const char* type = nullptr;
   // Runs until ship_slotAt gives null, so the table holds every slot under the same 1-based index
   // fitsSlot takes.
   for (long k = 1;; k++) {
      const ShipOutfitSlot* slot = ship_slotAt(s, k, &type);
      if (slot == nullptr)
         break;
      lua_newtable(L);
      lua_pushstring(L, type);
      lua_setfield(L, -2, "type");
      lua_pushstring(L, ship_slotSizeName(slot->slot.size));
      lua_setfield(L, -2, "size");
      lua_pushboolean(L, slot->required);
      lua_setfield(L, -2, "required");
      // property and exclusive are set only when the slot has a property id with a display name.
      const char* display = (slot->slot.spid != 0) ? sp_display(slot->slot.spid) : nullptr;
      if (display != nullptr) {
         lua_pushstring(L, display);
         lua_setfield(L, -2, "property");
         lua_pushboolean(L, sp_exclusive(slot->slot.spid));
         lua_setfield(L, -2, "exclusive");
      }
      // outfit is set only when the slot's data is not null.
      if (slot->data != nullptr) {
         lua_pushoutfit(L, slot->data);
         lua_setfield(L, -2, "outfit");
      }
      lua_rawseti(L, -2, static_cast<int>(k));
   }
   return 1;
}

// Whether an outfit fits a ship's slot: same real kind, a matching property (an
// exclusive slot with a property takes only its own outfits), and no larger.
static int ship_outfitFits(const OutfitSlot* os, const OutfitSlot* ss) {
   // Outfits of null or N/A type never fit, and the types must be equal.
   if (os->type == OUTFIT_SLOT_NULL || os->type == OUTFIT_SLOT_NA || os->type != ss->type)
      return 0;
   // An outfit with a property needs the slot's property to match; one without is refused only by
   // an exclusive slot that has a property.
   if (os->spid != 0) {
      if (os->spid != ss->spid)
         return 0;
   }
   else if (ss->exclusive && ss->spid != 0)
      return 0;
   // Sizes compare by their enum values, and an outfit of size N/A never fits.
   return os->size != OUTFIT_SLOT_SIZE_NA && os->size <= ss->size;
}

static int shipL_fitsSlot(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   // luaL_checkinteger's result is narrowed to long before the slot lookup.
   long k = static_cast<long>(luaL_checkinteger(L, 2));
   const Outfit* o = luaL_validoutfit(L, 3);
   const ShipOutfitSlot* slot = ship_slotAt(s, k, nullptr);
   lua_pushboolean(L, slot != nullptr && ship_outfitFits(&o->slot, &slot->slot));
   return 1;
}

static int shipL_cpu(lua_State* L) {
   lua_pushnumber(L, luaL_validship(L, 1)->cpu);
   return 1;
}

static int shipL_price(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   // Two results: the buy price first, then the base price.
   lua_pushnumber(L, static_cast<lua_Number>(ship_buyPrice(s)));
   lua_pushnumber(L, static_cast<lua_Number>(ship_basePrice(s)));
   return 2;
}

// Pushes one more share of a class's texture as a tex value; 0 when it has none.
static int ship_pushTex(lua_State* L, glTexture* tex) {
   // Each call takes a new share, held by the tex value; when gl_dupTexture gives none, nothing is
   // pushed and 0 tells the caller to warn.
   glTexture* share = gl_dupTexture(tex);
   if (share == nullptr)
      return 0;
   lua_pushtex(L, share);
   return 1;
}

static int shipL_gfxTarget(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   if (ship_pushTex(L, s->gfx_target))
      return 1;
   // After the warning the script gets no value.
   WARN(_("Unable to get ship target graphic for '%s'."), s->name.c_str());
   return 0;
}

static int shipL_gfx(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   if (ship_pushTex(L, s->gfx_space))
      return 1;
   WARN(_("Unable to get ship graphic for '%s'."), s->name.c_str());
   return 0;
}

static int shipL_description(lua_State* L) {
   lua_pushstring(L, luaL_validship(L, 1)->description.c_str());
   return 1;
}

static int shipL_shipstat(lua_State* L) {
   const Ship* s = luaL_validship(L, 1);
   // The stat name is optional and argument 3 is read as a boolean; ss_statsGetLua pushes the
   // single result.
   const char* name = luaL_optstring(L, 2, nullptr);
   int internal = lua_toboolean(L, 3);
   ss_statsGetLua(L, &s->stats_record, name, internal);
   return 1;
}

// __tostring goes through luaL_validship like name, so it works on ship values.
const luaL_Reg shipL_methods[] = {
   {"__tostring", shipL_name},
   {"__eq", shipL_eq},
   {"get", shipL_get},
   {"getAll", shipL_getAll},
   {"name", shipL_name},
   {"nameRaw", shipL_nameRaw},
   {"baseType", shipL_baseType},
   {"class", shipL_class},
   {"rarity", shipL_rarity},
   {"slots", shipL_slots},
   {"getSlots", shipL_getSlots},
   {"fitsSlot", shipL_fitsSlot},
   {"cpu", shipL_cpu},
   {"price", shipL_price},
   {"gfxTarget", shipL_gfxTarget},
   {"gfx", shipL_gfx},
   {"description", shipL_description},
   {"shipstat", shipL_shipstat},
   {nullptr, nullptr},
};
