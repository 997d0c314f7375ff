// Lua library "jump": reads jump points and changes their knowledge and script
// highlights. Every method resolves its jump from the two system ids again.
#include "vlua_jump.hpp"

#include "array.hpp"
#include "gettext.hpp"
#include "land.hpp"
#include "land_outfits.hpp"
#include "log.hpp"
#include "space.hpp"
#include "vlua.hpp"
#include "vlua_system.hpp"
#include "vlua_vec2.hpp"

int lua_isjump(lua_State* L, int ind) {
   // True only for userdata that carries the "jump" metatable.
   return vlua_isudata(L, ind, JUMP_METATABLE);
}

void lua_pushjump(lua_State* L, LuaJump jump) {
   vlua_pushudata<LuaJump>(L, jump, JUMP_METATABLE);
}

static StarSystem* jump_system(int id) {
   // A negative id or one past the end of systems_stack gives nullptr, so a stale id is caught
   // here instead of indexing out of range.
   return (id >= 0 && id < array_size(systems_stack)) ? &systems_stack[id] : nullptr;
}

// A jump value is tried first. Otherwise two systems are read, which needs at least one argument
// after ind. A single argument that is not a jump raises a type error.
JumpPoint* luaL_validjumpSystem(lua_State* L, int ind, int* taken, StarSystem** sys) {
   StarSystem *a, *b;
   if (lua_isjump(L, ind)) {
      const LuaJump* lj = static_cast<const LuaJump*>(lua_touserdata(L, ind));
      a = jump_system(lj->srcid);
      b = jump_system(lj->destid);
      if (taken != nullptr)
         *taken = 1;
   } else if (lua_gettop(L) > ind) {
      a = luaL_validsystem(L, ind);
      b = luaL_validsystem(L, ind + 1);
      if (taken != nullptr)
         *taken = 2;
   } else {
      // luaL_typerror raises the error; the return below only satisfies the compiler.
      luaL_typerror(L, ind, JUMP_METATABLE);
      return nullptr;
   }
   // jump_getTarget takes the destination first and the holding system second. A missing system on
   // either side also ends in "Jump is invalid".
   JumpPoint* jp = (a != nullptr && b != nullptr) ? jump_getTarget(b, a) : nullptr;
   // luaL_error does not return, so callers never receive nullptr and can dereference the result.
   if (jp == nullptr)
      luaL_error(L, "%s", _("Jump is invalid"));
   if (sys != nullptr)
      *sys = a;
   return jp;
}

static JumpPoint* luaL_validjump(lua_State* L) {
   return luaL_validjumpSystem(L, 1, nullptr, nullptr);
}

// Both directions; the way back is handed out unchecked, and fails when used if
// the connection is one-way.
static int jumpL_get(lua_State* L) {
   // Both arguments must be valid systems. If the first has no jump to the second, the function
   // returns no values, which Lua sees as nil.
   StarSystem* a = luaL_validsystem(L, 1);
   StarSystem* b = luaL_validsystem(L, 2);
   if (jump_getTarget(b, a) == nullptr)
      return 0;
   lua_pushjump(L, LuaJump{a->id, b->id});
   lua_pushjump(L, LuaJump{b->id, a->id});
   return 2;
}

// Equality compares only the two system ids, not the jump points they resolve to.
static int jumpL_eq(lua_State* L) {
   const LuaJump* a = vlua_checkudata<LuaJump>(L, 1, JUMP_METATABLE);
   const LuaJump* b = vlua_checkudata<LuaJump>(L, 2, JUMP_METATABLE);
   lua_pushboolean(L, a->srcid == b->srcid && a->destid == b->destid);
   return 1;
}

static int jumpL_pos(lua_State* L) {
   lua_pushvector(L, luaL_validjump(L)->pos);
   return 1;
}

static int jumpL_angle(lua_State* L) {
   // Turns the stored angle from radians into degrees; the factor is 180/π.
   lua_pushnumber(L, 57.29577951308232 * luaL_validjump(L)->angle);
   return 1;
}

static int jumpL_radius(lua_State* L) {
   lua_pushnumber(L, luaL_validjump(L)->radius);
   return 1;
}

static int jumpL_hidden(lua_State* L) {
   lua_pushboolean(L, jp_isFlag(luaL_validjump(L), JP_HIDDEN));
   return 1;
}

static int jumpL_exitonly(lua_State* L) {
   lua_pushboolean(L, jp_isFlag(luaL_validjump(L), JP_EXITONLY));
   return 1;
}

static int jumpL_system(lua_State* L) {
   StarSystem* sys = nullptr;
   luaL_validjumpSystem(L, 1, nullptr, &sys);
   // sys is the source system, which is set whenever the call returns.
   lua_pushsystem(L, sys->id);
   return 1;
}

static int jumpL_dest(lua_State* L) {
   // Reads the destination from the jump point's target_id, not from the value's destid.
   lua_pushsystem(L, luaL_validjump(L)->target_id);
   return 1;
}

static int jumpL_known(lua_State* L) {
   lua_pushboolean(L, jp_isFlag(luaL_validjump(L), JP_KNOWN));
   return 1;
}

static int jumpL_setKnown(lua_State* L) {
   VLUA_CHECKRW(L);
   int taken;
   JumpPoint* jp = luaL_validjumpSystem(L, 1, &taken, nullptr);
   // The flag's position follows the jump's form: argument 2 after a jump value, argument 3 after
   // two systems. A missing flag means known, while an explicit nil means unknown.
   int known = lua_isnone(L, taken + 1) ? 1 : lua_toboolean(L, taken + 1);
   int was = jp_isFlag(jp, JP_KNOWN);
   if (known)
      jp_setFlag(jp, JP_KNOWN);
   else
      jp_rmFlag(jp, JP_KNOWN);
   // Equipment outfits are refreshed only when the known flag actually changed.
   if (was != (int)jp_isFlag(jp, JP_KNOWN))
      outfits_updateEquipmentOutfits();
   return 0;
}

static int jumpL_hilightAdd(lua_State* L) {
   VLUA_CHECKRW(L);
   // Nil or no argument is a no-op. Otherwise each add raises a counter, so it needs a matching
   // hilightRm.
   if (lua_isnoneornil(L, 1))
      return 0;
   luaL_validjump(L)->hilights++;
   return 0;
}

static int jumpL_hilightRm(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_isnoneornil(L, 1))
      return 0;
   StarSystem* sys;
   JumpPoint* jp = luaL_validjumpSystem(L, 1, nullptr, &sys);
   // The counter never goes below zero. A removal with no highlight left warns only while not
   // landed.
   if (jp->hilights > 0)
      jp->hilights--;
   else if (!landed)
      WARN(_("Attempted to remove hilight from jump from '%s' to '%s', which has no hilights."), sys->name.c_str(),
           jp->target->name.c_str());
   return 0;
}

// This table is also the metatable of jump values, so "__eq" here makes == work on them.
const luaL_Reg jump_methods[] = {
   {"get", jumpL_get},
   {"__eq", jumpL_eq},
   {"pos", jumpL_pos},
   {"angle", jumpL_angle},
   {"radius", jumpL_radius},
   {"hidden", jumpL_hidden},
   {"exitonly", jumpL_exitonly},
   {"system", jumpL_system},
   {"dest", jumpL_dest},
   {"known", jumpL_known},
   {"setKnown", jumpL_setKnown},
   {"hilightAdd", jumpL_hilightAdd},
   {"hilightRm", jumpL_hilightRm},
   {nullptr, nullptr},
};
