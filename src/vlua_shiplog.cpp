// The Lua library "shiplog": missions and events open logs and add lines.
#include "shiplog.hpp"

#include "vlua.hpp"

// Strings or numbers (a number is taken as its text); anything else raises the
// standard argument error. The id string is the key a script finds its log by
// after a load too, so it is kept whole: one a saved game cannot keep as it
// stands is refused. Titles and lines are shown text, cleaned by the writer.
static int shiplogL_create(lua_State* L) {
   const char* idstr = vlua_checkName(L, 1, 0, VLUA_NAME_EMPTY | VLUA_NAME_TEXT);
   const char* title = luaL_checkstring(L, 2);
   int overwrite = lua_toboolean(L, 3);
   // The lines kept: past the int's range, as many as it counts (a cast would
   // make 2^32 + 5 keep five and drop the rest).
   const int maxlen = vlua_optIntClamp(L, 4, 0, "shiplogL_create");
   shiplog_create(idstr, title, overwrite, maxlen);
   return 0;
}

static int shiplogL_append(lua_State* L) {
   // An unknown id string makes its log.
   const char* idstr = vlua_checkName(L, 1, 0, VLUA_NAME_EMPTY | VLUA_NAME_TEXT);
   const char* text = luaL_checkstring(L, 2);
   lua_pushboolean(L, shiplog_append(idstr, text) == 0);
   return 1;
}

const luaL_Reg shiplog_methods[] = {
   {"create", shiplogL_create},
   {"append", shiplogL_append},
   {nullptr, nullptr},
};
