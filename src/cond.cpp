// Conditions: "return <text>" run in a read-only environment, so that a
// condition can read the game but never change it.
#include "cond.hpp"

#include <string>

#include "gettext.hpp"
#include "log.hpp"

vlua_env cond_env = VLUA_NOENV;

int cond_init(void) {
   if (cond_env != VLUA_NOENV)
      return 0;
   cond_env = vlua_newEnv(0);
   if (cond_env == VLUA_NOENV || vlua_loadStandard(cond_env) != 0) {
      WARN(_("Failed to load standard Lua libraries."));
      return -1;
   }
   return 0;
}

void cond_exit(void) {
   if (cond_env == VLUA_NOENV)
      return;
   vlua_freeEnv(cond_env);
   cond_env = VLUA_NOENV;
}

int cond_check(const char* cond) {
   lua_State* L = velkL;
   if (L == nullptr || cond == nullptr)
      return -1;
   if (cond_env == VLUA_NOENV && cond_init() != 0)
      return -1;
   // A condition may be checked from inside a binding (a teleport starting an
   // event): only what this call pushed is removed.
   int top = lua_gettop(L);
   std::string chunk = std::string("return ") + cond;
   int ret;
   if (vlua_dobufenv(cond_env, chunk.c_str(), chunk.size(), "Lua Conditional") != 0) {
      WARN(_("Lua conditional error: %s"), lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
      ret = -1;
   } else
      ret = (lua_gettop(L) > top && lua_toboolean(L, -1)) ? 1 : 0;
   lua_settop(L, top);
   return ret;
}
