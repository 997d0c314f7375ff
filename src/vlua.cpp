// The Lua state and its environments (the reads the graphics bindings need).
#include "vlua.hpp"

lua_State* velkL = nullptr;
vlua_env __VLUA_CURENV = -2;

void vlua_getenv(vlua_env env, const char* name) {
   (void)env;
   lua_getglobal(velkL, name);
}
