// Lua library "evt", registered only in event environments: an event script places
// and removes bar characters, decides whether it lives on in saved games, finishes
// itself and claims systems. Every function acts on the event of the running
// environment (its `__evt`, which the engine stores before every call).
#include <climits>

#include "array.hpp"
#include "claim.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "land.hpp"
#include "mission.hpp"
#include "npc.hpp"
#include "vlua.hpp"
#include "player_save.hpp"

// The running event. The engine stores `__evt` before every call into an event, so
// this fails only for a script that broke it: an error, never a crash.
static Event* evtL_cur(lua_State* L) {
   Event* ev = event_get(event_curId(L));
   if (ev == nullptr)
      luaL_error(L, "%s", _("Event not found in the running environment."));
   return ev;
}

static int evtL_npcAdd(lua_State* L) {
   const unsigned int evid = evtL_cur(L)->id;
   const char* func = luaL_checkstring(L, 1);
   const char* name = luaL_checkstring(L, 2);
   const char* portrait = luaL_checkstring(L, 3);
   const char* desc = luaL_checkstring(L, 4);
   // An order: past the int's range is first or last (a cast would wrap).
   const int priority = vlua_optIntClamp(L, 5, 50, "evtL_npcAdd");
   const char* bg = luaL_optstring(L, 6, nullptr);
   // A character exists only in the bar: nothing while in space.
   if (!landed)
      return 0;
   glTexture* img = npc_texture(portrait);
   glTexture* bgimg = bg != nullptr ? npc_texture(bg) : nullptr;
   unsigned int id = npc_add_event(evid, func, name, priority, img, desc, bgimg);
   if (id == 0)
      return 0;
   bar_genListIfLoaded();
   lua_pushnumber(L, id);
   return 1;
}

static int evtL_npcRm(lua_State* L) {
   const unsigned int evid = evtL_cur(L)->id;
   const unsigned int id = (unsigned int)vlua_checkId(L, 1, 0, UINT_MAX, "NPC");
   int ret = npc_rm_event(id, evid);
   bar_genListIfLoaded();
   if (ret != 0)
      return luaL_error(L, "%s", _("Invalid NPC ID!"));
   return 0;
}

static int evtL_save(lua_State* L) {
   Event* ev = evtL_cur(L);
   ev->save = lua_gettop(L) == 0 ? 1 : lua_toboolean(L, 1);
   return 0;
}

static int evtL_finish(lua_State* L) {
   Event* ev = evtL_cur(L);
   // Removed when the running function returns, whatever the argument.
   lua_pushboolean(L, 1);
   vlua_setenv(ev->env, "__evt_delete");
   if (lua_toboolean(L, 1) && (event_data[ev->data].flags & EVENT_FLAG_UNIQUE)) {
      int found = 0;
      for (int i = 0; i < array_size(events_done); i++)
         if (events_done[i] == ev->data)
            found = 1;
      if (!found) {
         if (events_done == nullptr)
            events_done = array_create<int>();
         array_push_back(&events_done, ev->data);
      }
   }
   lua_pushstring(L, "__done__");
   return lua_error(L);
}

static int evtL_claim(lua_State* L) {
   Event* ev = evtL_cur(L);
   // 1. One claim per event, even an empty one.
   if (ev->claims != nullptr)
      return luaL_error(L, "%s", _("Event trying to claim but already has."));
   return vlua_claimTake(L, &ev->claims, "evtL_claim");
}

static const luaL_Reg evtL_methods[] = {
   {"npcAdd", evtL_npcAdd}, {"npcRm", evtL_npcRm},   {"save", evtL_save},
   {"finish", evtL_finish}, {"claim", evtL_claim},   {nullptr, nullptr},
};

int vlua_loadEvt(vlua_env env) {
   return vlua_register(env, "evt", evtL_methods);
}
