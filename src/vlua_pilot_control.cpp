// Rows of the Lua pilot module that hand a pilot to scripts: manual control,
// the orders that append tasks to its AI task list, the list itself (read and
// cleared), the AI memory and the change of AI profile.
//
// Orders are appended at the end of the list, so orders given one after the
// other run in that order. Every argument, destination included, is checked
// before anything is appended: a raised error leaves the list as it was.
#include <cmath>
#include <string>

#include "ai.hpp"
#include "array.hpp"
#include "gettext.hpp"
#include "gui.hpp"
#include "pilot.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vlua.hpp"
#include "vlua_jump.hpp"
#include "vlua_pilot.hpp"
#include "vlua_pilot_rows.hpp"
#include "vlua_planet.hpp"
#include "vlua_system.hpp"
#include "vlua_vec2.hpp"

/*
 * Tasks.
 */

// The first task not done yet, or none.
static Task* pilotL_curTask(Pilot* p) {
   for (Task* t = p->task; t != nullptr; t = t->next)
      if (!t->done)
         return t;
   return nullptr;
}

static void pilotL_freeTasks(Pilot* p) {
   ai_freetask(p->task);
   p->task = nullptr;
}

// An order needs a pilot under manual control with an AI profile (the task
// functions are the profile's).
static void pilotL_checkOrder(lua_State* L, const Pilot* p) {
   if (!pilot_isFlag(p, PILOT_MANUAL_CONTROL))
      luaL_error(L, _("Pilot '%s' is not under manual control."), p->name.c_str());
   if (p->ai == nullptr)
      luaL_error(L, "%s", _("Pilot does not have AI."));
}

// Appends a task named after a function of the pilot's profile; the value on
// top of the stack, when data is set, becomes its data (and is popped).
Task* pilotL_newtask(lua_State* L, Pilot* p, const char* task, int data) {
   pilotL_checkOrder(L, p);
   vlua_getenv(p->ai->env, task);
   luaL_checktype(L, -1, LUA_TFUNCTION);
   // Nothing below raises, so the task cannot leak.
   Task* t = new Task();
   t->name = task;
   t->func = luaL_ref(L, LUA_REGISTRYINDEX);
   if (data)
      t->dat = luaL_ref(L, LUA_REGISTRYINDEX);
   Task** link = &p->task;
   while (*link != nullptr)
      link = &(*link)->next;
   *link = t;
   return t;
}

// An absent boolean argument counts as true; an explicit nil as false.
static int pilotL_optTrue(lua_State* L, int ind) {
   return (lua_gettop(L) < ind) ? 1 : lua_toboolean(L, ind);
}

int pilotL_idle(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   lua_pushboolean(L, pilotL_curTask(p) == nullptr);
   return 1;
}

int pilotL_control(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   int enable = (lua_gettop(L) > 1) ? lua_toboolean(L, 2) : 1;
   int was = pilot_isFlag(p, PILOT_MANUAL_CONTROL);
   if (enable) {
      pilot_setFlag(p, PILOT_MANUAL_CONTROL);
      // The player's pilot flies by script through this profile. Binding a
      // profile heals a ship; taking the controls must not repair it.
      if (pilot_isPlayer(p)) {
         double armour = p->armour, shield = p->shield, energy = p->energy, stress = p->stress;
         double stimer = p->stimer, sbonus = p->sbonus;
         ai_pinit(p, "player");
         p->armour = armour;
         p->shield = shield;
         p->energy = energy;
         p->stress = stress;
         p->stimer = stimer;
         p->sbonus = sbonus;
      }
   } else {
      pilot_rmFlag(p, PILOT_MANUAL_CONTROL);
      if (pilot_isPlayer(p))
         pilotL_freeTasks(p);
   }
   if (was != pilot_isFlag(p, PILOT_MANUAL_CONTROL))
      pilotL_freeTasks(p);
   return 0;
}

int pilotL_memory(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_gettop(L) < 1)
      return luaL_error(L, "%s", _("pilot.memory requires 1 argument!"));
   Pilot* p = luaL_validpilot(L, 1);
   if (p->ai == nullptr)
      return luaL_error(L, "%s", _("Pilot does not have AI."));
   vlua_getenv(p->ai->env, "__mem");
   if (!lua_istable(L, -1)) {
      lua_pushnil(L);
      return 1;
   }
   lua_rawgeti(L, -1, (int)p->id);
   return 1;
}

int pilotL_moveto(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   vec2 v = *luaL_checkvector(L, 2);
   int brake = pilotL_optTrue(L, 3);
   int compensate = pilotL_optTrue(L, 4);
   const char* name = brake ? "__moveto_precise" : compensate ? "__moveto_nobrake" : "__moveto_nobrake_raw";
   lua_pushvector(L, v);
   pilotL_newtask(L, p, name, 1);
   return 0;
}

int pilotL_face(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   int towards = lua_toboolean(L, 3);
   if (lua_ispilot(L, 2))
      lua_pushpilot(L, luaL_validpilot(L, 2)->id);
   else
      lua_pushvector(L, *luaL_checkvector(L, 2));
   pilotL_newtask(L, p, towards ? "__face_towards" : "__face", 1);
   return 0;
}

int pilotL_brake(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_newtask(L, p, "brake", 0);
   return 0;
}

int pilotL_follow(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   unsigned int leader = luaL_validpilot(L, 2)->id;
   int accurate = lua_toboolean(L, 3);
   lua_pushpilot(L, leader);
   pilotL_newtask(L, p, accurate ? "follow_accurate" : "follow", 1);
   return 0;
}

int pilotL_attack(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   unsigned int target;
   if (lua_isnoneornil(L, 2)) {
      target = pilot_getNearestEnemy(p);
      if (target == 0)
         return 0;
   } else
      target = luaL_validpilot(L, 2)->id;
   lua_pushpilot(L, target);
   pilotL_newtask(L, p, "attack_forced", 1);
   return 0;
}

int pilotL_runaway(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   unsigned int enemy = luaL_validpilot(L, 2)->id;
   int nojump = lua_toboolean(L, 3);
   lua_pushpilot(L, enemy);
   pilotL_newtask(L, p, nojump ? "__runaway_nojump" : "__runaway", 1);
   return 0;
}

// gather and localjump keep their last argument (the pilot itself when alone).
static void pilotL_lastArgTask(lua_State* L, Pilot* p, const char* name) {
   lua_pushvalue(L, lua_gettop(L));
   pilotL_newtask(L, p, name, 1);
}

int pilotL_gather(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_lastArgTask(L, p, "gather");
   return 0;
}

int pilotL_localjump(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_lastArgTask(L, p, "localjump");
   return 0;
}

int pilotL_hyperspace(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   StarSystem* dest = lua_isnoneornil(L, 2) ? nullptr : luaL_validsystem(L, 2);
   int shoot = lua_toboolean(L, 3);
   const char* name = shoot ? "__hyperspace_shoot" : "__hyperspace";
   if (dest == nullptr) {
      pilotL_newtask(L, p, name, 0);
      return 0;
   }
   const JumpPoint* jp = nullptr;
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->jumps); i++)
      if (cur_system->jumps[i].target_id == dest->id) {
         jp = &cur_system->jumps[i];
         break;
      }
   if (jp == nullptr)
      return luaL_error(L, _("System '%s' is not adjacent to current system '%s'"), dest->name.c_str(),
                        (cur_system != nullptr) ? cur_system->name.c_str() : "");
   if (jp_isFlag(jp, JP_EXITONLY))
      return luaL_error(L, _("Pilot '%s' can't jump out exit only jump '%s'"), p->name.c_str(), dest->name.c_str());
   LuaJump lj;
   lj.srcid = cur_system->id;
   lj.destid = dest->id;
   lua_pushjump(L, lj);
   pilotL_newtask(L, p, name, 1);
   return 0;
}

int pilotL_land(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_checkOrder(L, p);
   Planet* pnt = lua_isnoneornil(L, 2) ? nullptr : luaL_validplanet(L, 2);
   int shoot = lua_toboolean(L, 3);
   const char* name = shoot ? "__land_shoot" : "__land";
   if (pnt == nullptr) {
      pilotL_newtask(L, p, name, 0);
      return 0;
   }
   int idx = -1;
   for (int i = 0; cur_system != nullptr && i < array_size(cur_system->planets); i++)
      if (cur_system->planets[i] == pnt) {
         idx = i;
         break;
      }
   if (idx < 0)
      return luaL_error(L, _("Planet '%s' not found in system '%s'"), pnt->name.c_str(),
                        (cur_system != nullptr) ? cur_system->name.c_str() : "");

   // Checked before anything changes: the task function must exist.
   vlua_getenv(p->ai->env, name);
   luaL_checktype(L, -1, LUA_TFUNCTION);
   lua_pop(L, 1);

   p->nav_planet = idx;
   if (pilot_isPlayer(p))
      gui_setNav();

   // A random point on the planet, closer to its centre more often.
   double a = randfp() * 2. * M_PI;
   double r = randfp() * pnt->radius;
   vec2 point;
   vect_cset(&point, pnt->pos.x + r * std::cos(a), pnt->pos.y + r * std::sin(a));
   lua_createtable(L, 2, 0);
   lua_pushplanet(L, pnt->id);
   lua_rawseti(L, -2, 1);
   lua_pushvector(L, point);
   lua_rawseti(L, -2, 2);
   pilotL_newtask(L, p, name, 1);
   return 0;
}

/*
 * The task list and the profile.
 */

int pilotL_taskclear(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   pilotL_freeTasks(p);
   return 0;
}

int pilotL_task(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   const Task* t = pilotL_curTask(p);
   if (t == nullptr)
      return 0;
   lua_pushstring(L, t->name.c_str());
   if (t->dat == -2)
      return 1;
   lua_rawgeti(L, LUA_REGISTRYINDEX, t->dat);
   return 2;
}

int pilotL_taskname(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   const Task* t = pilotL_curTask(p);
   if (t == nullptr)
      return 0;
   lua_pushstring(L, t->name.c_str());
   return 1;
}

int pilotL_taskdata(lua_State* L) {
   Pilot* p = luaL_validpilot(L, 1);
   const Task* t = pilotL_curTask(p);
   if (t == nullptr || t->dat == -2)
      return 0;
   lua_rawgeti(L, LUA_REGISTRYINDEX, t->dat);
   return 1;
}

// True when the named profile was found; false when the pilot fell back on
// "dummy".
int pilotL_changeAI(lua_State* L) {
   VLUA_CHECKRW(L);
   Pilot* p = luaL_validpilot(L, 1);
   const char* name = luaL_checkstring(L, 2);
   std::string ai = name;
   if (p->id != PLAYER_ID)
      ai_destroy(p);
   pilotL_freeTasks(p);
   ai_pinit(p, ai.c_str());
   lua_pushboolean(L, p->ai != nullptr && p->ai->name == ai);
   return 1;
}
