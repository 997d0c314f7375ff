// Lua type "canvas": an off-screen render target (a framebuffer with a colour
// texture) that scripts draw into with the gfx functions and then use as a
// texture. While a canvas is set it replaces gl_screen.current_fbo for all drawing.
#pragma once
#include <lua.hpp>

#include "opengl_tex.hpp"
#include "vlua.hpp"

#define CANVAS_METATABLE "canvas"

struct LuaCanvas {
   GLuint fbo;      // GL framebuffer
   glTexture* tex;  // colour attachment; one share held by the canvas
};

extern const luaL_Reg canvasL_methods[];

int vlua_loadCanvas(vlua_env env);

// Makes the framebuffer and texture of a w x h canvas; 0, or -1 when the
// framebuffer is not complete (nothing is left allocated then).
int canvas_new(LuaCanvas* lc, int w, int h);

int lua_iscanvas(lua_State* L, int ind);
LuaCanvas* lua_tocanvas(lua_State* L, int ind);
LuaCanvas* luaL_checkcanvas(lua_State* L, int ind);
// The new value owns the record's framebuffer and texture share.
LuaCanvas* lua_pushcanvas(lua_State* L, LuaCanvas canvas);
