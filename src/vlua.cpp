// The one Lua state, script environments and the registration of libraries.
// (Least form needed by the general libraries until the full module lands.)
#include "vlua.hpp"

lua_State* velkL = nullptr;
vlua_env __VLUA_CURENV = LUA_NOREF;

// One registry metatable per library, shared by every environment; the
// library becomes a field of the environment's corv table and a global of it.
int vlua_register(vlua_env env, const char* name, const luaL_Reg* methods, int object) {
   lua_State* L = velkL;
   if (L == nullptr)
      return -1;
   if (luaL_newmetatable(L, name)) {
      if (object) {
         lua_pushvalue(L, -1);
         lua_setfield(L, -2, "__index");
      }
      luaL_register(L, nullptr, methods);
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   if (!lua_istable(L, -1)) {
      lua_pop(L, 2);
      return -1;
   }
   lua_getfield(L, -1, "corv");
   if (lua_istable(L, -1)) {
      lua_pushvalue(L, -3);
      lua_setfield(L, -2, name);
   }
   lua_pop(L, 1);
   lua_pushvalue(L, -2);
   lua_setfield(L, -2, name);
   lua_pop(L, 2);
   return 0;
}
