// Lua library "diff": a thin layer over the universe modifications. Applying and
// removing change the universe, so both refuse in read-only environments before
// they look at their argument.
#include "vlua_diff.hpp"

#include "economy.hpp"
#include "unidiff.hpp"
#include "vlua.hpp"

// An unknown name is only logged; an applied one stays applied once.
static int diff_applyL(lua_State* L) {
   VLUA_CHECKRW(L);
   diff_apply(luaL_checkstring(L, 1));
   return 0;
}

static int diff_removeL(lua_State* L) {
   VLUA_CHECKRW(L);
   UniDiff* diff = diff_findApplied(luaL_checkstring(L, 1));
   if (diff == nullptr)
      return 0;
   diff_removeDiff(diff);
   if (econ_queued && econ_initialized)
      econ_queued = 0;
   return 0;
}

static int diff_isAppliedL(lua_State* L) {
   lua_pushboolean(L, diff_findApplied(luaL_checkstring(L, 1)) != nullptr);
   return 1;
}

const luaL_Reg diff_methods[] = {
   {"apply", diff_applyL},
   {"remove", diff_removeL},
   {"isApplied", diff_isAppliedL},
   {nullptr, nullptr},
};
