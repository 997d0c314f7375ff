// Lua type "tex" (stand-in, see vlua_tex.hpp).
#include "vlua_tex.hpp"

#include "opengl_tex.hpp"
#include "vlua.hpp"

int lua_istex(lua_State* L, int ind) {
   if (lua_getmetatable(L, ind) == 0)
      return 0;
   lua_getfield(L, LUA_REGISTRYINDEX, TEX_METATABLE);
   int ret = lua_rawequal(L, -1, -2);
   lua_pop(L, 2);
   return ret;
}

glTexture* lua_totex(lua_State* L, int ind) {
   return *(glTexture**)lua_touserdata(L, ind);
}

glTexture* luaL_checktex(lua_State* L, int ind) {
   if (lua_istex(L, ind))
      return lua_totex(L, ind);
   luaL_typerror(L, ind, TEX_METATABLE);
   return nullptr;
}

glTexture** lua_pushtex(lua_State* L, glTexture* tex) {
   glTexture** t = (glTexture**)lua_newuserdata(L, sizeof(glTexture*));
   *t = tex;
   luaL_getmetatable(L, TEX_METATABLE);
   lua_setmetatable(L, -2);
   return t;
}

static int texL_gc(lua_State* L) {
   gl_freeTexture(lua_totex(L, 1));
   return 0;
}

// tex.open(path [, sx, sy]): a cached image or sprite sheet of the data pack.
static int texL_open(lua_State* L) {
   const char* path = luaL_checkstring(L, 1);
   int sx = (int)luaL_optinteger(L, 2, 1);
   int sy = (int)luaL_optinteger(L, 3, 1);
   glTexture* t = gl_newSprite(path, sx, sy, 0);
   if (t == nullptr)
      return 0;
   lua_pushtex(L, t);
   return 1;
}

const luaL_Reg texL_methods[] = {
   {"__gc", texL_gc},
   {"open", texL_open},
   {nullptr, nullptr},
};
