// Lua library "misn", registered only in mission environments: a mission script
// names and describes itself, accepts and finishes itself, marks systems on the
// map, hands out mission cargo, keeps an objective list, places bar characters and
// claims systems. Every function acts on the mission of the running environment.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "claim.hpp"
#include "commodity.hpp"
#include "gettext.hpp"
#include "gui_osd.hpp"
#include "land.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "npc.hpp"
#include "vlua.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_cargo.hpp"
#include "player.hpp"
#include "player_save.hpp"
#include "space.hpp"
#include "vlua_commodity.hpp"
#include "vlua_faction.hpp"
#include "vlua_planet.hpp"
#include "vlua_system.hpp"

// Last mission-cargo id handed out.
static unsigned int mission_cargo_id = 0;

// The mission of the running environment. The engine sets `__misn` before every
// call into a mission; a script that broke it gets an error, not a crash.
static Mission* misnL_cur(lua_State* L) {
   Mission* m = misn_getFromLua(L);
   if (m == nullptr || m->data == nullptr)
      luaL_error(L, "%s", _("Mission not found in the running environment."));
   return m;
}

static int misnL_setTitle(lua_State* L) {
   const char* s = luaL_checkstring(L, 1);
   misnL_cur(L)->title = s;
   return 0;
}

static int misnL_setDesc(lua_State* L) {
   const char* s = luaL_checkstring(L, 1);
   misnL_cur(L)->desc = s;
   return 0;
}

static int misnL_setReward(lua_State* L) {
   const char* s = luaL_checkstring(L, 1);
   misnL_cur(L)->reward = s;
   return 0;
}

// "gfx/portraits/<name>", or none (with a warning) when the name is too long to be a
// path of the pack: such a name is never cut, since the cut could name another file.
static int misnL_portraitPath(const char* dir, const char* name, std::string* out) {
   std::string path = std::string(dir) + name;
   if (path.size() >= 260) {
      WARN(_("Portrait path '%s' is too long."), path.c_str());
      return -1;
   }
   *out = path;
   return 0;
}

static int misnL_setNPC(lua_State* L) {
   Mission* m = misnL_cur(L);
   gl_freeTexture(m->portrait);
   m->portrait = nullptr;
   m->npc.clear();
   m->npc_desc.clear();
   if (lua_gettop(L) == 0)
      return 0;
   const char* name = luaL_checkstring(L, 1);
   const char* portrait = luaL_checkstring(L, 2);
   const char* desc = luaL_checkstring(L, 3);
   m->npc = name;
   m->npc_desc = desc;
   std::string path;
   if (misnL_portraitPath("gfx/portraits/", portrait, &path) == 0)
      m->portrait = gl_newImage(path.c_str(), 0);
   return 0;
}

static int misnL_factions(lua_State* L) {
   const MissionDef* def = misnL_cur(L)->data;
   lua_newtable(L);
   for (int i = 0; i < array_size(def->factions); i++) {
      lua_pushfaction(L, def->factions[i]);
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int misnL_accept(lua_State* L) {
   Mission* cur = misnL_cur(L);
   // 1. The first free slot.
   Mission* slot = nullptr;
   for (Mission* m : player_missions)
      if (m != nullptr && m->data == nullptr) {
         slot = m;
         break;
      }
   // 2. Once only.
   if (cur->accepted)
      return luaL_error(L, "%s", _("Mission already accepted!"));
   // 3. Twelve running already.
   if (slot == nullptr) {
      lua_pushboolean(L, 0);
      return 1;
   }
   // 4. The record moves into the slot; the offer left behind is empty.
   *slot = std::move(*cur);
   *cur = Mission();
   slot->accepted = 1;
   misn_setEnv(slot);
   // Markers set before accepting show from now on.
   if (cur_system != nullptr)
      mission_sysMark();
   lua_pushboolean(L, 1);
   return 1;
}

static int misnL_finish(lua_State* L) {
   Mission* cur = misnL_cur(L);
   if (lua_isboolean(L, 1)) {
      int done = lua_toboolean(L, 1);
      lua_pushboolean(L, 1);
      vlua_setenv(cur->env, "__misn_delete");
      if (done && (cur->data->flags & MISSION_UNIQUE)) {
         int id = (int)(cur->data - mission_stack);
         int found = 0;
         for (int i = 0; i < array_size(missions_done); i++)
            if (missions_done[i] == id)
               found = 1;
         if (!found) {
            if (missions_done == nullptr)
               missions_done = array_create<int>();
            array_push_back(&missions_done, id);
         }
      }
   }
   lua_pushstring(L, "__done__");
   return lua_error(L);
}

static int misnL_markerType(lua_State* L, int ind) {
   if (lua_isnoneornil(L, ind))
      return SYSMARKER_HIGH;
   const char* s = luaL_checkstring(L, ind);
   static const char* const names[] = {"computer", "low", "high", "plot"};
   for (int i = 0; i < 4; i++)
      if (strcmp(s, names[i]) == 0)
         return i;
   return luaL_error(L, _("Unknown marker type: %s"), s);
}

// A system value: a name is refused, as the marker functions ask for the value.
static StarSystem* misnL_checkSystem(lua_State* L, int ind) {
   if (!lua_issystem(L, ind))
      luaL_typerror(L, ind, SYSTEM_METATABLE);
   return luaL_validsystem(L, ind);
}

static int misnL_markerAdd(lua_State* L) {
   Mission* m = misnL_cur(L);
   StarSystem* sys = misnL_checkSystem(L, 1);
   int type = misnL_markerType(L, 2);
   std::string planet;
   if (!lua_isnoneornil(L, 3))
      planet = luaL_validplanet(L, 3)->name;
   int id = 0;
   for (int i = 0; i < array_size(m->markers); i++)
      if (m->markers[i].id >= id)
         id = m->markers[i].id + 1;
   if (m->markers == nullptr)
      m->markers = array_create<MissionMarker>();
   MissionMarker& mk = array_grow(&m->markers);
   mk.id = id;
   mk.sys = sys->id;
   mk.planet = planet;
   mk.type = type;
   mission_sysMark();
   lua_pushnumber(L, id);
   return 1;
}

static int misnL_markerMove(lua_State* L) {
   Mission* m = misnL_cur(L);
   const int id = (int)vlua_checkId(L, 1, INT_MIN, INT_MAX, "Marker");
   StarSystem* sys = misnL_checkSystem(L, 2);
   std::string planet;
   if (!lua_isnoneornil(L, 3))
      planet = luaL_validplanet(L, 3)->name;
   for (int i = 0; i < array_size(m->markers); i++)
      if (m->markers[i].id == id) {
         m->markers[i].sys = sys->id;
         m->markers[i].planet = planet;
         mission_sysMark();
         return 0;
      }
   return luaL_error(L, _("Mission does not have a marker with id '%d'"), id);
}

static int misnL_markerRm(lua_State* L) {
   Mission* m = misnL_cur(L);
   if (lua_isnil(L, 1))
      return 0;
   const int id = (int)vlua_checkId(L, 1, INT_MIN, INT_MAX, "Marker");
   for (int i = 0; i < array_size(m->markers); i++)
      if (m->markers[i].id == id) {
         array_erase(&m->markers, &m->markers[i], &m->markers[i + 1]);
         mission_sysMark();
         break;
      }
   return 0;
}

static int misnL_cargoNew(lua_State* L) {
   // The name goes into saved games with the hold and is how loading finds the
   // commodity again: one a saved game cannot keep would make every save fail
   // while the cargo is carried. The description is shown text, cleaned by the
   // writer.
   const char* name = vlua_checkName(L, 1);
   const char* desc = luaL_checkstring(L, 2);
   // 1.-3. A temporary commodity, made once and then reused as it is.
   Commodity* c = commodity_getW(name);
   if (c != nullptr && !c->temporary)
      return luaL_error(L, _("Trying to create new cargo '%s' that would shadow existing non-temporary cargo!"), name);
   if (c == nullptr)
      c = commodity_newTemp(name, desc);
   // 4. Its picture floating in space.
   if (!lua_isnoneornil(L, 3)) {
      luaL_checktype(L, 3, LUA_TTABLE);
      lua_getfield(L, 3, "gfx_space");
      if (lua_type(L, -1) == LUA_TSTRING) {
         std::string path;
         if (misnL_portraitPath("gfx/commodity/space/", lua_tostring(L, -1), &path) == 0) {
            gl_freeTexture(c->gfx_space);
            c->gfx_space = gl_newImage(path.c_str(), 0);
         }
      }
      lua_pop(L, 1);
   }
   lua_pushcommodity(L, c);
   return 1;
}

static int misnL_cargoAdd(lua_State* L) {
   Mission* m = misnL_cur(L);
   Commodity* c = luaL_validcommodity(L, 1);
   // Read as a number: a conversion to an integer type is undefined for values
   // out of its range. The hold counts whole tonnes up to PILOT_CARGO_MAX, the
   // limit the saved game reads back.
   const double wanted = luaL_checknumber(L, 2);
   if (!(wanted >= 1.))
      return luaL_error(L, _("Mission cargo quantity must be at least 1 (got %f)."), wanted);
   if (wanted > (double)PILOT_CARGO_MAX)
      return luaL_error(L, _("Mission cargo quantity %f is too large."), wanted);
   const int quantity = (int)wanted;
   if (player.p == nullptr)
      return luaL_error(L, "%s", _("Player has no ship to carry cargo."));
   if (!pilot_cargoFits(player.p, quantity))
      return luaL_error(L, _("Mission cargo of %d tonnes is more than the hold can count."), quantity);
   // 1. An id above every one the hold carries (cargo_idMax is at least the
   // highest), without walking the hold. 0 marks ordinary cargo: never handed out.
   const unsigned int top = std::max(mission_cargo_id, player.p->cargo_idMax);
   if (top == UINT_MAX)
      return luaL_error(L, "%s", _("No mission cargo id is left above those the hold carries."));
   const unsigned int id = top + 1;
   mission_cargo_id = id;
   // 2.-3. Into the hold, without a check of free space; the mission owns it.
   pilot_cargoAddRaw(player.p, c, quantity, id);
   if (m->cargo == nullptr)
      m->cargo = array_create<unsigned int>();
   array_push_back(&m->cargo, id);
   lua_pushnumber(L, id);
   return 1;
}

static int misnL_cargoRemove(lua_State* L, int jettison) {
   Mission* m = misnL_cur(L);
   // 0 marks ordinary cargo in the hold: never a mission's.
   const unsigned int id = (unsigned int)vlua_checkId(L, 1, 1, UINT_MAX, "Mission cargo");
   if (player.p == nullptr || pilot_rmMissionCargo(player.p, id, jettison) != 0) {
      lua_pushboolean(L, 0);
      return 1;
   }
   for (int i = 0; i < array_size(m->cargo); i++)
      if (m->cargo[i] == id) {
         array_erase(&m->cargo, &m->cargo[i], &m->cargo[i + 1]);
         lua_pushboolean(L, 1);
         return 1;
      }
   lua_pushboolean(L, 0);
   return 1;
}
static int misnL_cargoRm(lua_State* L) {
   return misnL_cargoRemove(L, 0);
}
static int misnL_cargoJet(lua_State* L) {
   return misnL_cargoRemove(L, 1);
}

static int misnL_osdCreate(lua_State* L) {
   Mission* m = misnL_cur(L);
   // 1. Only accepted missions show objectives.
   if (!m->accepted) {
      WARN_IN("misn_osdCreate", _("Can't create an OSD on an unaccepted mission!"));
      return 0;
   }
   // 2. Title and items.
   const char* title = luaL_checkstring(L, 1);
   luaL_checktype(L, 2, LUA_TTABLE);
   // 3. Replaces the list it had.
   if (m->osd != 0) {
      osd_destroy(m->osd);
      m->osd = 0;
   }
   // 4. Strings or numbers, as text.
   int n = (int)lua_objlen(L, 2);
   std::vector<std::string> items;
   for (int i = 1; i <= n; i++) {
      lua_rawgeti(L, 2, i);
      if (!lua_isstring(L, -1))
         luaL_error(L, _("bad item #%d of argument #2 to 'osdCreate' (%s expected, got %s)"), i, "string",
                    luaL_typename(L, -1));
      items.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
   }
   std::vector<const char*> ptrs;
   for (const std::string& s : items)
      ptrs.push_back(s.c_str());
   // 5. The list.
   m->osd = osd_create(m, title, n, ptrs.data(), m->data->priority);
   return 0;
}

static int misnL_osdDestroy(lua_State* L) {
   Mission* m = misnL_cur(L);
   if (m->osd != 0) {
      osd_destroy(m->osd);
      m->osd = 0;
   }
   return 0;
}

static int misnL_osdActive(lua_State* L) {
   Mission* m = misnL_cur(L);
   // A whole item number whose index n - 1 is an int: a cast would make
   // 2^32 + 1 and 1.5 name item 1. Numbers past the list warn in osd_active.
   const int n = (int)vlua_checkWhole(L, 1, INT_MIN + 1LL, INT_MAX, "Objective item");
   if (m->osd != 0)
      osd_active(m->osd, n - 1);
   return 0;
}

static int misnL_osdGetActive(lua_State* L) {
   Mission* m = misnL_cur(L);
   const std::vector<std::string>* items = osd_getItems(m->osd);
   int active = osd_getActive(m->osd);
   if (items == nullptr || active < 0 || active >= (int)items->size())
      return 0;
   lua_pushstring(L, (*items)[active].c_str());
   return 1;
}

// An image of the bar: "gfx/portraits/<name>" when that is a file of the pack, else
// the name as a path of its own. A path too long for the pack is refused.
static glTexture* misnL_npcImage(const char* name) {
   std::string path;
   if (misnL_portraitPath("gfx/portraits/", name, &path) == 0) {
      PHYSFS_Stat st;
      if (PHYSFS_stat(path.c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_REGULAR)
         return gl_newImage(path.c_str(), 0);
   }
   if (misnL_portraitPath("", name, &path) != 0)
      return nullptr;
   return gl_newImage(path.c_str(), 0);
}

static int misnL_npcAdd(lua_State* L) {
   Mission* m = misnL_cur(L);
   const char* func = luaL_checkstring(L, 1);
   const char* name = luaL_checkstring(L, 2);
   const char* portrait = luaL_checkstring(L, 3);
   const char* desc = luaL_checkstring(L, 4);
   // An order: past the int's range is first or last (a cast would wrap).
   const int priority = vlua_optIntClamp(L, 5, 50, "misnL_npcAdd");
   const char* bg = luaL_optstring(L, 6, nullptr);
   // A character exists only in the bar: nothing while in space.
   if (!landed)
      return 0;
   glTexture* img = misnL_npcImage(portrait);
   glTexture* bgimg = bg != nullptr ? misnL_npcImage(bg) : nullptr;
   unsigned int id = npc_add_mission(m->id, func, name, priority, img, desc, bgimg);
   if (id == 0)
      return 0;
   bar_genListIfLoaded();
   lua_pushnumber(L, id);
   return 1;
}

static int misnL_npcRm(lua_State* L) {
   Mission* m = misnL_cur(L);
   const unsigned int id = (unsigned int)vlua_checkId(L, 1, 0, UINT_MAX, "NPC");
   int ret = npc_rm_mission(id, m->id);
   bar_genListIfLoaded();
   if (ret != 0)
      return luaL_error(L, "%s", _("Invalid NPC ID!"));
   return 0;
}

// Adds one value of a claim's parameter: a system value as a system, a string or
// number as a string; anything else is passed over.
static void misnL_claimAdd(lua_State* L, int ind, Claim* claim) {
   if (lua_issystem(L, ind))
      claim_addSys(claim, lua_tosystem(L, ind));
   else if (lua_type(L, ind) == LUA_TSTRING || lua_type(L, ind) == LUA_TNUMBER)
      claim_addStr(claim, lua_tostring(L, ind));
}

Claim* vlua_claimParam(lua_State* L, int ind) {
   int type = lua_type(L, ind);
   if (type != LUA_TTABLE && !lua_issystem(L, ind) && type != LUA_TSTRING)
      return nullptr;
   // Claimed names are saved with their mission or event: one a saved game cannot
   // keep is refused before the claim is made. An empty name reads back as it is.
   if (type == LUA_TTABLE) {
      lua_pushnil(L);
      while (lua_next(L, ind) != 0) {
         if (lua_type(L, -1) == LUA_TSTRING)
            vlua_checkName(L, lua_gettop(L), ind, VLUA_NAME_EMPTY);
         lua_pop(L, 1);
      }
   } else if (type == LUA_TSTRING)
      vlua_checkName(L, ind, 0, VLUA_NAME_EMPTY);
   Claim* claim = claim_create();
   if (type == LUA_TTABLE) {
      lua_pushnil(L);
      while (lua_next(L, ind) != 0) {
         misnL_claimAdd(L, lua_gettop(L), claim);
         lua_pop(L, 1);
      }
   } else
      misnL_claimAdd(L, ind, claim);
   return claim;
}

static int misnL_claim(lua_State* L) {
   Mission* m = misnL_cur(L);
   // 1. One claim per mission (an empty one does not count).
   if (m->claims != nullptr && (!m->claims->systems.empty() || !m->claims->strings.empty()))
      return luaL_error(L, "%s", _("Mission trying to claim but already has."));
   return vlua_claimTake(L, &m->claims, "misn_claim");
}

int vlua_claimTake(lua_State* L, Claim** owned, const char* func) {
   // 2. The new claim.
   Claim* claim = vlua_claimParam(L, 1);
   if (claim == nullptr)
      return luaL_error(L, _("Invalid parameter for %s."), func);
   // 3. Only a test.
   int collides = claim_test(claim);
   if (lua_toboolean(L, 2)) {
      claim_destroy(claim);
      lua_pushboolean(L, !collides);
      return 1;
   }
   // 4. Kept and active, unless it collides.
   if (collides) {
      claim_destroy(claim);
      lua_pushboolean(L, 0);
      return 1;
   }
   claim_destroy(*owned);
   *owned = claim;
   claim_activate(claim);
   lua_pushboolean(L, 1);
   return 1;
}

static const luaL_Reg misn_methods[] = {
   {"setTitle", misnL_setTitle},   {"setDesc", misnL_setDesc},
   {"setReward", misnL_setReward}, {"setNPC", misnL_setNPC},
   {"factions", misnL_factions},   {"accept", misnL_accept},
   {"finish", misnL_finish},       {"markerAdd", misnL_markerAdd},
   {"markerMove", misnL_markerMove}, {"markerRm", misnL_markerRm},
   {"cargoNew", misnL_cargoNew},   {"cargoAdd", misnL_cargoAdd},
   {"cargoRm", misnL_cargoRm},     {"cargoJet", misnL_cargoJet},
   {"osdCreate", misnL_osdCreate}, {"osdDestroy", misnL_osdDestroy},
   {"osdActive", misnL_osdActive}, {"osdGetActive", misnL_osdGetActive},
   {"npcAdd", misnL_npcAdd},       {"npcRm", misnL_npcRm},
   {"claim", misnL_claim},         {nullptr, nullptr},
};

int vlua_loadMisn(vlua_env env) {
   return vlua_register(env, "misn", misn_methods);
}
