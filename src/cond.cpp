// Conditions (the least the missions need until conditions are built: the
// expression is evaluated in a read-only environment made on first use).
#include "cond.hpp"

#include <string>

#include "gettext.hpp"
#include "log.hpp"
#include "vlua.hpp"

static vlua_env cond_env = VLUA_NOENV;

int cond_init(void) {
   return 0;
}
void cond_exit(void) {
   if (cond_env != VLUA_NOENV)
      vlua_freeEnv(cond_env);
   cond_env = VLUA_NOENV;
}

int cond_check(const char* cond) {
   if (velkL == nullptr)
      return -1;
   if (cond_env == VLUA_NOENV) {
      cond_env = vlua_newEnv(0);
      vlua_loadStandard(cond_env);
   }
   lua_State* L = velkL;
   int top = lua_gettop(L);
   std::string chunk = std::string("return ") + cond;
   int ret;
   if (vlua_dobufenv(cond_env, chunk.data(), chunk.size(), "Lua Conditional") != 0) {
      WARN(_("Lua conditional error: %s"), lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
      ret = -1;
   } else
      ret = lua_gettop(L) > top && lua_toboolean(L, -1) ? 1 : 0;
   lua_settop(L, top);
   return ret;
}
