// The Lua library "shiplog": missions and events open logs and add lines.
#include "shiplog.hpp"

// Strings or numbers (a number is taken as its text); anything else raises the
// standard argument error.
static int shiplogL_create(lua_State* L) {
   const char* idstr = luaL_checkstring(L, 1);
   const char* title = luaL_checkstring(L, 2);
   int overwrite = lua_toboolean(L, 3);
   int maxlen = (int)luaL_optinteger(L, 4, 0);
   shiplog_create(idstr, title, overwrite, maxlen);
   return 0;
}

static int shiplogL_append(lua_State* L) {
   const char* idstr = luaL_checkstring(L, 1);
   const char* text = luaL_checkstring(L, 2);
   lua_pushboolean(L, shiplog_append(idstr, text) == 0);
   return 1;
}

const luaL_Reg shiplog_methods[] = {
   {"create", shiplogL_create},
   {"append", shiplogL_append},
   {nullptr, nullptr},
};
