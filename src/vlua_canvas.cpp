// Lua type "canvas" (see vlua_canvas.hpp).
#include "vlua_canvas.hpp"

#include <climits>
#include <cstdio>

#include "log.hpp"
#include "opengl.hpp"
#include "vlua_colour.hpp"
#include "vlua_tex.hpp"

// Canvases made so far: names their textures, never reused within a run.
static int vlua_canvas_counter = 0;
// The framebuffer current before the first canvas.set since the last reset.
static int previous_fbo_set = 0;
static GLuint previous_fbo = 0;

int vlua_loadCanvas(vlua_env env) {
   return vlua_register(env, CANVAS_METATABLE, canvasL_methods, 1);
}

int lua_iscanvas(lua_State* L, int ind) {
   return vlua_isudata(L, ind, CANVAS_METATABLE);
}

LuaCanvas* lua_tocanvas(lua_State* L, int ind) {
   return static_cast<LuaCanvas*>(lua_touserdata(L, ind));
}

LuaCanvas* luaL_checkcanvas(lua_State* L, int ind) {
   LuaCanvas* lc = vlua_checkudata<LuaCanvas>(L, ind, CANVAS_METATABLE);
   if (lc->tex == nullptr)
      vlua_releasederror(L, ind, CANVAS_METATABLE);
   return lc;
}

LuaCanvas* lua_pushcanvas(lua_State* L, LuaCanvas canvas) {
   return vlua_pushudata(L, canvas, CANVAS_METATABLE);
}

int canvas_new(LuaCanvas* lc, int w, int h) {
   char name[64];
   snprintf(name, sizeof(name), "vlua_canvas_%03d", ++vlua_canvas_counter);
   lc->tex = gl_loadImageData(nullptr, w, h, 1, 1, name);

   glGenFramebuffers(1, &lc->fbo);
   glBindFramebuffer(GL_FRAMEBUFFER, lc->fbo);
   glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, lc->tex->texture, 0);
   if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
      // Nothing else can reach them: release both now.
      glDeleteFramebuffers(1, &lc->fbo);
      gl_freeTexture(lc->tex);
      lc->fbo = 0;
      lc->tex = nullptr;
      return -1;
   }
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   return 0;
}

// Drawing goes back to the framebuffer that was current before the first canvas.set.
static void canvas_unset(void) {
   previous_fbo_set = 0;
   gl_screen.current_fbo = previous_fbo;
   glEnable(GL_SCISSOR_TEST);
   glViewport(0, 0, gl_screen.real_w, gl_screen.real_h);
   glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
}

// Reachable from scripts: the argument is checked, and a second call does nothing.
// A canvas released while set unsets itself first: drawing must not go on into a
// deleted framebuffer, or into a new one that got its name.
static int canvasL_gc(lua_State* L) {
   LuaCanvas* lc = vlua_checkudata<LuaCanvas>(L, 1, CANVAS_METATABLE);
   if (lc->fbo != 0 && previous_fbo_set && gl_screen.current_fbo == lc->fbo)
      canvas_unset();
   if (lc->fbo != 0)
      glDeleteFramebuffers(1, &lc->fbo);
   gl_freeTexture(lc->tex);
   lc->fbo = 0;
   lc->tex = nullptr;
   return 0;
}

// A released canvas equals only itself.
static int canvasL_eq(lua_State* L) {
   LuaCanvas* a = vlua_checkudata<LuaCanvas>(L, 1, CANVAS_METATABLE);
   LuaCanvas* b = vlua_checkudata<LuaCanvas>(L, 2, CANVAS_METATABLE);
   lua_pushboolean(L, a == b || (a->tex != nullptr && a->fbo == b->fbo && a->tex == b->tex));
   return 1;
}

static int canvasL_new(lua_State* L) {
   lua_Integer w = luaL_checkinteger(L, 1);
   lua_Integer h = luaL_checkinteger(L, 2);
   // A size GL cannot hold would only fail later inside the driver.
   lua_Integer max = gl_screen.max_texture_size > 0 ? gl_screen.max_texture_size : INT_MAX;
   if (w < 1 || h < 1 || w > max || h > max)
      return luaL_error(L, _("Invalid parameter for %s."), "canvasL_new");
   LuaCanvas lc;
   if (canvas_new(&lc, static_cast<int>(w), static_cast<int>(h)) != 0)
      return luaL_error(L, _("Error setting up framebuffer!"));
   lua_pushcanvas(L, lc);
   return 1;
}

static int canvasL_set(lua_State* L) {
   if (lua_iscanvas(L, 1)) {
      LuaCanvas* lc = luaL_checkcanvas(L, 1);
      if (!previous_fbo_set) {
         previous_fbo = gl_screen.current_fbo;
         previous_fbo_set = 1;
      }
      gl_screen.current_fbo = lc->fbo;
      glDisable(GL_SCISSOR_TEST);
      glViewport(0, 0, static_cast<GLsizei>(lc->tex->w), static_cast<GLsizei>(lc->tex->h));
      glBindFramebuffer(GL_FRAMEBUFFER, gl_screen.current_fbo);
   } else if (lua_isnoneornil(L, 1)) {
      canvas_unset();
   } else {
      return luaL_error(L, _("Unexpected parameter"));
   }
   return 0;
}

static int canvasL_getTex(lua_State* L) {
   LuaCanvas* lc = luaL_checkcanvas(L, 1);
   glTexture* t = gl_dupTexture(lc->tex);
   if (t == nullptr)
      return 0;
   lua_pushtex(L, t);
   return 1;
}

// Clears whatever framebuffer is bound now (the canvas argument is only type
// checked): scripts set the canvas first.
static int canvasL_clear(lua_State* L) {
   luaL_checkcanvas(L, 1);
   if (!lua_isnoneornil(L, 2)) {
      const glColour* c = luaL_checkcolour(L, 2);
      glClearColor(c->r, c->g, c->b, c->a);
   } else {
      glClearColor(0.f, 0.f, 0.f, 1.f);
   }
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   glClearColor(0.f, 0.f, 0.f, 1.f);
   return 0;
}

const luaL_Reg canvasL_methods[] = {
   {"__gc", canvasL_gc},
   {"__eq", canvasL_eq},
   {"new", canvasL_new},
   {"set", canvasL_set},
   {"getTex", canvasL_getTex},
   {"clear", canvasL_clear},
   {nullptr, nullptr},
};
