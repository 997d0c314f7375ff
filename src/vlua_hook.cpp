// Lua library "hook", registered only in mission and event environments: a script
// names one of its functions to run when a stack runs, after some game seconds,
// every calendar interval or when something happens to a pilot, optionally with
// one stored argument handed back on every run (kept in its "__hook_arg" table).
#include "vlua_hook.hpp"

#include <string>

#include <climits>
#include <cstring>

#include "array.hpp"
#include "event.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "vlua_pilot.hpp"
#include "vlua_time.hpp"

// Stores the argument at `ind` for the hook in the owner's "__hook_arg" table;
// both the table and a table argument are saved with the environment.
static void hookL_setarg(lua_State* L, vlua_env env, unsigned int id, int ind) {
   if (lua_isnoneornil(L, ind))
      return;
   if (lua_istable(L, ind)) {
      lua_pushboolean(L, 1);
      lua_setfield(L, ind, "__save");
   }
   vlua_getenv(env, "__hook_arg");
   if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushboolean(L, 1);
      lua_setfield(L, -2, "__save");
      lua_pushvalue(L, -1);
      vlua_setenv(env, "__hook_arg");
   }
   // Keyed by the id as a number, as hookL_getarg reads it: an int key would
   // wrap for ids past the int range and the argument would never be found.
   lua_pushnumber(L, (lua_Number)id);
   lua_pushvalue(L, ind);
   lua_rawset(L, -3);
   lua_pop(L, 1);
}

// Drops the entry for the id from the running environment's own "__hook_arg".
static void hookL_unsetCurArg(lua_State* L, unsigned int id) {
   vlua_getenv(__VLUA_CURENV, "__hook_arg");
   if (lua_istable(L, -1)) {
      lua_pushnumber(L, (lua_Number)id);
      lua_pushnil(L);
      lua_rawset(L, -3);
   }
   lua_pop(L, 1);
}

// The registration common to every function (`hook_generic`): `pos` is the index of
// the function name; the argument follows it. With a stack, a hook on it; else a
// date hook when `date` is non-zero, else a timer of `seconds`. The hook id, 0 for
// an unaccepted mission (no hook).
static unsigned int hook_generic(lua_State* L, const char* stack, double seconds, int pos, vtime_t date,
                                 int argpos = -1) {
   // 1. The function's name. It is saved with the hook, as the stack's is: one
   // a saved game cannot keep would make every later save fail, an empty one
   // the reader drops.
   const char* func = vlua_checkName(L, pos);

   // 2.-5. The owner.
   int type;
   unsigned int parent;
   vlua_env env;
   Mission* m = misn_getFromLua(L);
   unsigned int evtid = event_curId(L);
   int isevt = evtid != 0;
   if (m != nullptr) {
      if (!m->accepted || mission_getFromID(m->id) != m) {
         WARN(_("Mission not in stack trying to hook, forgot to run misn.accept()?"));
         return 0;
      }
      type = HOOK_TYPE_MISN;
      parent = m->id;
      env = m->env;
   } else if (isevt && hook_eventOps.env != nullptr && hook_eventOps.env(evtid) != VLUA_NOENV) {
      type = HOOK_TYPE_EVENT;
      parent = evtid;
      env = hook_eventOps.env(evtid);
   } else {
      luaL_error(L, "%s", _("Attempting to set a hook outside of a mission or event."));
      return 0;
   }

   // 6. The hook.
   Hook* h;
   if (stack != nullptr)
      h = hook_new(type, stack);
   else if (date != 0) {
      h = hook_new(type, "date");
      h->is_date = 1;
      h->resolution = date;
      // Calendar time already passed but not yet handed to the date hooks (a
      // take-off's delay, queued before the missions it starts are made) is
      // not this hook's: it would cut its first interval short.
      h->acc = -hook_time_accum;
   } else {
      h = hook_new(type, "timer");
      h->is_timer = 1;
      h->seconds = seconds;
   }
   h->parent = parent;
   h->func = func;

   // 7. The stored argument.
   hookL_setarg(L, env, h->id, argpos > 0 ? argpos : pos + 1);
   return h->id;
}

static int hookL_push(lua_State* L, unsigned int id) {
   lua_pushnumber(L, id);
   return 1;
}

static int hookL_rm(lua_State* L) {
   const lua_Number v = luaL_optnumber(L, 1, -1.);
   // Like a negative id, one that is not whole or lies past the id range names
   // no hook (cut to an integer it would name another): nothing to remove.
   if (!vlua_isId(v, 1, UINT_MAX))
      return 0;
   const unsigned int id = (unsigned int)v;
   hook_rm(id);
   hookL_unsetCurArg(L, id);
   return 0;
}

// The functions that put a hook on the stack of their own name.
#define HOOKL_STACK(name)                                               \
   static int hookL_##name(lua_State* L) {                              \
      return hookL_push(L, hook_generic(L, #name, 0., 1, 0));           \
   }
HOOKL_STACK(load)
HOOKL_STACK(takeoff)
HOOKL_STACK(jumpout)
HOOKL_STACK(jumpin)
HOOKL_STACK(enter)
HOOKL_STACK(hail)
HOOKL_STACK(death)
HOOKL_STACK(attacked)
HOOKL_STACK(board)
HOOKL_STACK(comm_buy)
HOOKL_STACK(gather)
HOOKL_STACK(comm_sell)
HOOKL_STACK(outfit_buy)
HOOKL_STACK(outfit_sell)
HOOKL_STACK(ship_buy)
HOOKL_STACK(ship_sell)
HOOKL_STACK(input)
HOOKL_STACK(mouse)
HOOKL_STACK(safe)
HOOKL_STACK(update)
HOOKL_STACK(renderbg)
HOOKL_STACK(renderfg)
HOOKL_STACK(standing)
HOOKL_STACK(discover)
HOOKL_STACK(pay)
#undef HOOKL_STACK

// land(func) hooks "land" with no argument; land(func, where) hooks the stack named
// by where (a landing tab such as "bar") and stores where itself as the argument.
static int hookL_land(lua_State* L) {
   if (lua_gettop(L) < 2) {
      lua_settop(L, 1);
      return hookL_push(L, hook_generic(L, "land", 0., 1, 0));
   }
   const char* where = vlua_checkName(L, 2);
   std::string stack = where;
   return hookL_push(L, hook_generic(L, stack.c_str(), 0., 1, 0, 2));
}

static int hookL_timer(lua_State* L) {
   double s = luaL_checknumber(L, 1);
   // A NaN delay is never "at or below 0": it would either run at once or
   // never; a script asking for it has a fault worth hearing about.
   if (s != s)
      return luaL_error(L, "%s", _("Timer delay is not a number."));
   return hookL_push(L, hook_generic(L, nullptr, s, 2, 0));
}

static int hookL_date(lua_State* L) {
   vtime_t t = *luaL_checktime(L, 1);
   // A negative interval is never reached: the hook would never run.
   if (t < 0)
      return luaL_error(L, "%s", _("Date hook interval must be positive."));
   // A zero interval would never be reached either: it runs as a timer of no
   // delay, as scripts expect of it.
   return hookL_push(L, hook_generic(L, nullptr, 0., 2, t));
}

static int hookL_custom(lua_State* L) {
   const char* stack = vlua_checkName(L, 1);
   std::string s = stack;
   return hookL_push(L, hook_generic(L, s.c_str(), 0., 2, 0));
}

static const char* const hook_pilotTypes[] = {
   nullptr, "death", "kill", "boarding", "board", "disable", "undisable",
   "jump", "hail", "land", "attacked", "idle", "exploded", "lockon",
};

static int hookL_pilot(lua_State* L) {
   // 1. A pilot, or nil for every pilot; a pilot that is gone binds nothing, so it
   // is refused before a hook is made.
   Pilot* p = nullptr;
   if (!lua_isnil(L, 1)) {
      if (!lua_ispilot(L, 1))
         return luaL_error(L, "%s", _("Invalid parameter #1 for hook.pilot, expecting pilot or nil."));
      p = luaL_validpilot(L, 1);
   }
   // 2. The type.
   const char* name = luaL_checkstring(L, 2);
   int type = PILOT_HOOK_NONE;
   for (int i = 1; i < (int)(sizeof(hook_pilotTypes) / sizeof(hook_pilotTypes[0])); i++)
      if (strcmp(name, hook_pilotTypes[i]) == 0)
         type = i;
   if (type == PILOT_HOOK_NONE)
      return luaL_error(L, _("Invalid pilot hook type: '%s'"), name);
   // 3. The hook on "p_<type>".
   std::string stack = std::string("p_") + name;
   unsigned int id = hook_generic(L, stack.c_str(), 0., 3, 0);
   if (id == 0)
      return hookL_push(L, 0);
   // 4. Bound to the pilot, or to every pilot.
   PilotHook ph;
   ph.type = type;
   ph.id = id;
   PilotHook** list = (p == nullptr) ? &pilot_globalHooks : &p->hooks;
   if (*list == nullptr)
      *list = array_create<PilotHook>();
   array_push_back(list, ph);
   return hookL_push(L, id);
}

static const luaL_Reg hook_methods[] = {
   {"rm", hookL_rm},
   {"load", hookL_load},
   {"land", hookL_land},
   {"takeoff", hookL_takeoff},
   {"jumpout", hookL_jumpout},
   {"jumpin", hookL_jumpin},
   {"enter", hookL_enter},
   {"hail", hookL_hail},
   {"death", hookL_death},
   {"attacked", hookL_attacked},
   {"board", hookL_board},
   {"timer", hookL_timer},
   {"date", hookL_date},
   {"comm_buy", hookL_comm_buy},
   {"gather", hookL_gather},
   {"comm_sell", hookL_comm_sell},
   {"outfit_buy", hookL_outfit_buy},
   {"outfit_sell", hookL_outfit_sell},
   {"ship_buy", hookL_ship_buy},
   {"ship_sell", hookL_ship_sell},
   {"input", hookL_input},
   {"mouse", hookL_mouse},
   {"safe", hookL_safe},
   {"update", hookL_update},
   {"renderbg", hookL_renderbg},
   {"renderfg", hookL_renderfg},
   {"standing", hookL_standing},
   {"discover", hookL_discover},
   {"pay", hookL_pay},
   {"custom", hookL_custom},
   {"pilot", hookL_pilot},
   {nullptr, nullptr},
};

int vlua_loadHook(vlua_env env) {
   return vlua_register(env, "hook", hook_methods);
}
