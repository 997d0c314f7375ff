// The Lua module "utf8" (stand-in: an empty module table until its functions land).
#include "vlua_utf8.hpp"

static const luaL_Reg utf8_funcs[] = {{nullptr, nullptr}};

int luaopen_utf8(lua_State* L) {
   luaL_register(L, "utf8", utf8_funcs);
   return 1;
}
