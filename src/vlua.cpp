// Lua state and environments (least form the rnd and time libraries need:
// environments, registration, running a buffer and the read-write check).
#include "vlua.hpp"

lua_State* velkL = nullptr;
vlua_env __VLUA_CURENV = -2;

void vlua_init(void) {
   velkL = luaL_newstate();
   luaL_openlibs(velkL);
}

void vlua_exit(void) {
   if (velkL != nullptr)
      lua_close(velkL);
   velkL = nullptr;
}

vlua_env vlua_newEnv(int rw) {
   lua_State* L = velkL;
   lua_newtable(L);
   lua_newtable(L); /* metatable: read through to the globals */
   lua_pushvalue(L, LUA_GLOBALSINDEX);
   lua_setfield(L, -2, "__index");
   lua_setmetatable(L, -2);
   lua_pushvalue(L, -1);
   lua_setfield(L, -2, "_G");
   lua_pushboolean(L, rw);
   lua_setfield(L, -2, "__RW");
   lua_newtable(L);
   lua_setfield(L, -2, "corv");
   return luaL_ref(L, LUA_REGISTRYINDEX);
}

void vlua_freeEnv(vlua_env env) {
   if (velkL != nullptr && env != -2)
      luaL_unref(velkL, LUA_REGISTRYINDEX, env);
}

void vlua_register(vlua_env env, const char* libname, const luaL_Reg* methods, int object) {
   lua_State* L = velkL;
   if (luaL_newmetatable(L, libname)) {
      if (object) {
         lua_pushvalue(L, -1);
         lua_setfield(L, -2, "__index");
      }
      luaL_register(L, nullptr, methods);
   }
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   lua_getfield(L, -1, "corv");
   lua_pushvalue(L, -3);
   lua_setfield(L, -2, libname);
   lua_pop(L, 1);
   lua_pushvalue(L, -2);
   lua_setfield(L, -2, libname);
   lua_pop(L, 2);
}

void vlua_getenv(vlua_env env, const char* name) {
   lua_rawgeti(velkL, LUA_REGISTRYINDEX, env);
   if (lua_istable(velkL, -1))
      lua_getfield(velkL, -1, name);
   else
      lua_pushnil(velkL);
   lua_remove(velkL, -2);
}

int vlua_dobufenv(vlua_env env, const char* buf, size_t len, const char* name) {
   lua_State* L = velkL;
   if (luaL_loadbuffer(L, buf, len, name) != 0)
      return -1;
   lua_rawgeti(L, LUA_REGISTRYINDEX, env);
   lua_setfenv(L, -2);
   const vlua_env prev = __VLUA_CURENV;
   __VLUA_CURENV = env;
   const int ret = lua_pcall(L, 0, LUA_MULTRET, 0);
   __VLUA_CURENV = prev;
   return ret == 0 ? 0 : -1;
}

void vlua_checkrw(lua_State* L, const char* funcname) {
   if (__VLUA_CURENV == -2) {
      luaL_error(L, "Cannot call %s in read-only environment.", funcname);
      return;
   }
   vlua_getenv(__VLUA_CURENV, "__RW");
   const int rw = lua_isboolean(velkL, -1) && lua_toboolean(velkL, -1);
   lua_pop(velkL, 1);
   if (!rw)
      luaL_error(L, "Cannot call %s in read-only environment.", funcname);
}
