// Lua library "bkg": clears the background and adds background images.
#include "vlua_bkg.hpp"

#include "background.hpp"
#include "colour.hpp"
#include "vlua_colour.hpp"
#include "vlua_tex.hpp"

// bkg.clear(): drops the current script (even the one running) and every image.
static int bkgL_clear(lua_State* L) {
   VLUA_CHECKRW(L);
   background_clear();
   return 0;
}

// bkg.image(tex, x, y, move, scale [, colour] [, foreground]): the new image's id.
static int bkgL_image(lua_State* L) {
   VLUA_CHECKRW(L);
   glTexture* t = luaL_checktex(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   double move = luaL_checknumber(L, 4);
   double scale = luaL_checknumber(L, 5);
   const glColour* col = &cWhite;
   int fg;
   if (lua_iscolour(L, 6)) {
      col = lua_tocolour(L, 6);
      fg = lua_toboolean(L, 7);
   } else
      fg = lua_toboolean(L, 6);
   unsigned int id = background_addImage(t, x, y, move, scale, col, fg);
   lua_pushnumber(L, id);
   return 1;
}

const luaL_Reg bkgL_methods[] = {
   {"clear", bkgL_clear},
   {"image", bkgL_image},
   {nullptr, nullptr},
};

int vlua_loadBackground(vlua_env env) {
   return vlua_register(env, "bkg", bkgL_methods);
}
