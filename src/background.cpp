// Backgrounds: stars, dust, images and the background scripts.
#include "background.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <lua.hpp>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "gui.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "opengl_vbo.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "shaders.hpp"
#include "velk.hpp"
#include "vdata.hpp"
#include "vlua.hpp"
#include "vlua_bkg.hpp"
#include "vlua_camera.hpp"
#include "vlua_colour.hpp"
#include "vlua_tex.hpp"

// Environment of the "default" script, made once by background_init and freed only by
// background_free; a null name in background_load reuses it instead of creating a new one.
static vlua_env bkg_def_env = VLUA_NOENV;
// Environment of the script now in use; it may be the default one, which bkg_dropEnv never frees.
static vlua_env bkg_cur_env = VLUA_NOENV;
// Registry references to the current script's render functions; LUA_NOREF when the script lacks
// one, so bkg_callRender skips it.
static int bkg_L_renderbg = LUA_NOREF;
static int bkg_L_renderfg = LUA_NOREF;
static int bkg_L_renderov = LUA_NOREF;

// Back and front image lists, created on the first image of each and kept sorted by move;
// background_clear empties them, background_free releases them.
static BackgroundImage* bkg_image_arr_bk = nullptr;
static BackgroundImage* bkg_image_arr_ft = nullptr;
// Pre-incremented by background_addImage, so the first id is 1; nothing resets it.
static unsigned int bkg_idgen = 0;

static gl_vbo* star_vertexVBO = nullptr;
static gl_vbo* dust_vertexVBO = nullptr;
// Counts from the last initStars or initDust; 0 makes background_renderStars return early.
static int nstars = 0;
static int ndust = 0;

// Accumulated offsets handed to the shader as star_xy; background_moveStars is the only writer
// here.
float star_x = 0.f, star_y = 0.f;
float dust_x = 0.f, dust_y = 0.f;

// A warning reported under another function's name (the public entry point).
#define WARN_AS(fn, ...)                                  \
   do {                                                   \
      logprintf(stderr, 0, _("Warning: [%s] "), (fn));    \
      logprintf(stderr, 1, __VA_ARGS__);                  \
   } while (0)

// Each point is written twice in a row, so one point takes 2 * STAR_FLOATS floats in the buffer.
#define STAR_FLOATS 7 // x, y, brightness, relspeed, r, g, b

/*
 * Stars and dust.
 */

// Size of the field the points wrap in: the screen plus a margin, widened for
// the farthest zoom by how much the field follows the zoom.
static void bkg_fieldSize(float* X, float* Y) {
   float W = (float)(gl_screen.w + 500);
   float H = (float)(gl_screen.h + 500);
   double z = conf.zoom_far;
   *X = (float)((W / z - 1.) * conf.zoom_stars + W);
   *Y = (float)((H / z - 1.) * conf.zoom_stars + H);
}

// Scatters n points evenly over the wrapping field, centred on 0. Brightness lies in [badd, badd +
// bmul). Relative speed lies in [0.5, 1) for dust, or is the brightness plus up to 0.2 for stars.
// A fraction whitish of the points gets channels in [0.8, 1], the rest [0.2, 1].
static gl_vbo* bkg_makePoints(int n, double bmul, double badd, int dust, double whitish) {
   float X, Y;
   bkg_fieldSize(&X, &Y);
   // At least one point's room, so data() has storage even when n is 0; the upload still uses n
   // and sends nothing then.
   std::vector<GLfloat> v((size_t)std::max(n, 1) * 2 * STAR_FLOATS);
   for (int i = 0; i < n; i++) {
      GLfloat p[STAR_FLOATS];
      p[0] = (float)(randfp() * X - X / 2.);
      p[1] = (float)(randfp() * Y - Y / 2.);
      double b = randfp() * bmul + badd;
      p[2] = (float)b;
      p[3] = (float)(dust ? (randfp() + 1.) * 0.5 : b + randfp() * 0.2);
      int white = randfp() < whitish;
      for (int c = 0; c < 3; c++)
         p[4 + c] = (float)(white ? 0.8 + 0.2 * randfp() : 0.2 + 0.8 * randfp());
      // Both vertices of the pair start identical.
      std::copy(p, p + STAR_FLOATS, &v[(size_t)i * 2 * STAR_FLOATS]);
      std::copy(p, p + STAR_FLOATS, &v[(size_t)i * 2 * STAR_FLOATS + STAR_FLOATS]);
   }
   return gl_vboCreateStatic((GLsizei)(n * 2 * STAR_FLOATS * sizeof(GLfloat)), v.data());
}

void background_initStars(int n) {
   double w = gl_screen.w, h = gl_screen.h, z = conf.zoom_far;
   // The count grows with the screen area (plus a constant) times n and with the inverse square of
   // zoom_far: halving zoom_far quadruples it. A negative result is clamped to 0 below.
   nstars = (int)((w * h + 62500.) * 1.0850694444444444e-6 * n / (z * z));
   if (nstars < 0)
      nstars = 0;
   gl_vboDestroy(star_vertexVBO);
   // Stars: brightness 0.2 to 0.8, a quarter of them whitish.
   star_vertexVBO = bkg_makePoints(nstars, 0.6, 0.2, 0, 0.25);
}

void background_initDust(void) {
   double w = gl_screen.w, h = gl_screen.h, z = conf.zoom_far;
   ndust = (int)((w * h + 62500.) * 2.170138888888889e-5 / (z * z));
   if (ndust < 0)
      ndust = 0;
   gl_vboDestroy(dust_vertexVBO);
   // Dust: dimmer (0.05 to 0.25), half of it whitish, and no count from the caller.
   dust_vertexVBO = bkg_makePoints(ndust, 0.2, 0.05, 1, 0.5);
}

int background_starCount(void) {
   return nstars;
}
int background_dustCount(void) {
   return ndust;
}

// Dust takes the whole movement and stars a thousandth of it. Moving by 200 adds 200 to dust_x and
// 0.2 to star_x, which gives the stars their slower parallax.
void background_moveStars(float x, float y) {
   dust_x = (float)((double)dust_x + x);
   dust_y = (float)((double)dust_y + y);
   star_x = (float)((double)star_x + 0.001 * x);
   star_y = (float)((double)star_y + 0.001 * y);
}

void background_renderStars(int stars) {
   gl_vbo* vbo = stars ? star_vertexVBO : dust_vertexVBO;
   int n = stars ? nstars : ndust;
   if (vbo == nullptr || n <= 0)
      return;
   // One screen pixel in the drawing's units: a scale of 2 gives 0.5, and a scale of 0 or below
   // falls back to 1.
   double rs = gl_screen.scale > 0. ? 1. / gl_screen.scale : 1.;
   // A forward-compatible core context refuses line widths above 1.
   const GLfloat lw = (GLfloat)std::min(rs, 1.);
   glUseProgram(shaders.stars.program);
   glLineWidth(lw);
   glPointSize((GLfloat)rs);

   // Stars ignore the camera zoom. Dust follows it by zoom_stars: camera_Z 0.5 with zoom_stars 0.5
   // gives z = 0.75.
   double z = stars ? 1. : 1. + (camera_Z - 1.) * conf.zoom_stars;
   gl_Matrix4 P = gl_view_matrix;
   // Points are stored around the origin, so the origin is moved to the screen centre before
   // scaling.
   gl_Matrix4_Translate(&P, gl_screen.w / 2., gl_screen.h / 2., 0.);
   gl_Matrix4_Scale(&P, z, z, 1.);

   // Streaks: the dust stretches along the player's flight at high speed.
   double L = 0.;
   // Stars never streak; dust does only while the player's pilot exists and is neither destroyed
   // nor being created.
   double vx = 0., vy = 0.;
   Pilot* pp = player.p;
   if (!stars && pp != nullptr && !player_isFlag(PF_DESTROYED) && !player_isFlag(PF_CREATING)) {
      if (pilot_isFlag(pp, PILOT_HYPERSPACE)) {
         if (pp->htimer <= 3.)
            L = (3. - pp->htimer) / 3. * 250.;
      } else {
         // Effective speed: up to 500 gives no streak, 500 to 625 a fixed 5, and above that s *
         // 0.04 - 20, which also gives 5 at 625 and 20 at 1000. In hyperspace the length instead
         // grows from 0 to 250 as htimer falls from 3 to 0, so htimer 1.5 gives 125.
         double s = pp->solid.vel.mod * dt_mod;
         if (s <= 500.)
            L = 0.;
         else if (s < 625.)
            L = 5.;
         else
            L = s * 0.04 - 20.;
      }
      // The streak points along the velocity's direction with length L.
      double a = pp->solid.vel.angle;
      vx = L * cos(a);
      vy = L * sin(a);
   }
   GLfloat sx = (GLfloat)vx, sy = (GLfloat)vy;
   // A streak under 2 units on both axes is drawn as plain points with a zero offset.
   int points = (fabsf(sx) < 2.f && fabsf(sy) < 2.f);
   if (points)
      sx = sy = 0.f;

   float X, Y;
   bkg_fieldSize(&X, &Y);
   const auto& s = shaders.stars;
   glEnableVertexAttribArray(s.vertex);
   // Interleaved layout with a stride of 7 floats: position at float 0, brightness at 2, relative
   // speed at 3, colour at 4.
   gl_vboActivateAttribOffset(vbo, s.vertex, 0, 2, GL_FLOAT, STAR_FLOATS * sizeof(GLfloat));
   glEnableVertexAttribArray(s.brightness);
   gl_vboActivateAttribOffset(vbo, s.brightness, 2 * sizeof(GLfloat), 1, GL_FLOAT, STAR_FLOATS * sizeof(GLfloat));
   glEnableVertexAttribArray(s.relspeed);
   gl_vboActivateAttribOffset(vbo, s.relspeed, 3 * sizeof(GLfloat), 1, GL_FLOAT, STAR_FLOATS * sizeof(GLfloat));
   glEnableVertexAttribArray(s.color);
   gl_vboActivateAttribOffset(vbo, s.color, 4 * sizeof(GLfloat), 3, GL_FLOAT, STAR_FLOATS * sizeof(GLfloat));
   gl_Matrix4_Uniform(s.projection, &P);
   if (stars)
      glUniform2f(s.star_xy, star_x, star_y);
   else
      glUniform2f(s.star_xy, dust_x, dust_y);
   glUniform2f(s.wh, X, Y);
   glUniform2f(s.xy, sx, sy);
   glUniform1f(s.scale, (GLfloat)rs);
   glDrawArrays(points ? GL_POINTS : GL_LINES, 0, n);
   glDisableVertexAttribArray(s.vertex);
   glDisableVertexAttribArray(s.brightness);
   glDisableVertexAttribArray(s.relspeed);
   glDisableVertexAttribArray(s.color);
   glLineWidth(lw);
   glPointSize((GLfloat)rs);
   glUseProgram(0);
}

/*
 * Images.
 */

static int bkg_compare(const BackgroundImage& a, const BackgroundImage& b) {
   // Three-way order on move, used only through the stable sort below.
   return (a.move < b.move) ? -1 : (a.move > b.move) ? 1 : 0;
}

// Each image is centred at the screen centre plus the GUI offset plus (position - camera) * move.
// With move 0 it stays centred on screen whatever its position; with move 1 it moves fully with
// the scene.
static void background_renderImages(const BackgroundImage* list) {
   for (int i = 0; i < array_size(list); i++) {
      const BackgroundImage& bi = list[i];
      const glTexture* t = bi.image;
      if (t == nullptr)
         continue;
      double w = t->cell_w * bi.scale, h = t->cell_h * bi.scale;
      // Example: screen width 1280, gui_xoff 0, bi.x 1000, camera_X 0, move 0.1 and width 200 give
      // 640 + 100 - 100 = 640.
      double x = gl_screen.w / 2. + gui_xoff + (bi.x - camera_X) * bi.move - w / 2.;
      double y = gl_screen.h / 2. + gui_yoff + (bi.y - camera_Y) * bi.move - h / 2.;
      float b = (float)conf.bg_brightness;
      // Brightness setting dims the colour channels but leaves alpha unchanged.
      glColour c = {bi.col.r * b, bi.col.g * b, bi.col.b * b, bi.col.a};
      // Only the texture's first cell is drawn.
      gl_blitTexture(t, x, y, w, h, 0., 0., t->cell_rel_w, t->cell_rel_h, &c, 0.);
   }
}

unsigned int background_addImage(const glTexture* image, double x, double y, double move, double scale,
                                 const glColour* col, int foreground) {
   BackgroundImage** arr = foreground ? &bkg_image_arr_ft : &bkg_image_arr_bk;
   if (*arr == nullptr)
      *arr = array_create<BackgroundImage>();
   BackgroundImage& bi = array_grow(arr);
   bi.id = ++bkg_idgen;
   // The list holds its own share of the texture, released by background_clear.
   bi.image = gl_dupTexture(image);
   bi.x = x;
   bi.y = y;
   bi.move = move;
   bi.scale = scale;
   bi.col = (col != nullptr) ? *col : cWhite;
   // The id is read before sorting, because the sort can move another image into the slot bi
   // refers to.
   unsigned int id = bi.id;
   // Stable, so images with equal move keep their insertion order. Lists are drawn in ascending
   // move, which puts later and larger-move images over earlier ones.
   std::stable_sort(array_begin(*arr), array_end(*arr),
                    [](const BackgroundImage& a, const BackgroundImage& b) { return bkg_compare(a, b) < 0; });
   return id;
}

// Copies at most max values and returns how many were written.
int background_imageMoves(int foreground, double* moves, int max) {
   const BackgroundImage* arr = foreground ? bkg_image_arr_ft : bkg_image_arr_bk;
   int n = 0;
   for (int i = 0; i < array_size(arr) && n < max; i++)
      moves[n++] = arr[i].move;
   return n;
}

const BackgroundImage* background_images(int foreground) {
   return foreground ? bkg_image_arr_ft : bkg_image_arr_bk;
}

glTexture** background_getTextures(void) {
   int n = array_size(bkg_image_arr_bk);
   // Room for at least one entry even when the back list is empty.
   glTexture** t = array_create_size<glTexture*>(std::max(n, 1));
   for (int i = 0; i < n; i++)
      array_push_back(&t, gl_dupTexture(bkg_image_arr_bk[i].image));
   return t;
}

/*
 * Scripts.
 */

// Calls one render function of the script; a failure warns and the frame goes on.
static void bkg_callRender(int ref, const char* name, double dt, const char* func) {
   // Skipped when the script has no such function or no Lua state exists.
   if (ref == LUA_NOREF || velkL == nullptr)
      return;
   lua_State* L = velkL;
   // The function is called with dt as its only argument and no results.
   lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
   lua_pushnumber(L, dt);
   if (vlua_pcall(bkg_cur_env, 1, 0) != 0) {
      const char* err = lua_tostring(L, -1);
      WARN_AS(func, _("Background script '%s' error:\n%s"), name, err ? err : "unknown error");
      // The error message is popped, so a script failing every frame leaves the stack unchanged.
      lua_pop(L, 1);
   }
}

// Layer order: script back layer, stars, back images, dust, front images, script front layer. Both
// image lists are skipped when bg_brightness is 0 or below.
void background_render(double real_dt) {
   bkg_callRender(bkg_L_renderbg, "renderbg", real_dt, "background_render");
   background_renderStars(1);
   if (conf.bg_brightness > 0.)
      background_renderImages(bkg_image_arr_bk);
   background_renderStars(0);
   if (conf.bg_brightness > 0.)
      background_renderImages(bkg_image_arr_ft);
   bkg_callRender(bkg_L_renderfg, "renderfg", real_dt, "background_render");
}

void background_renderOverlay(double dt) {
   bkg_callRender(bkg_L_renderov, "renderov", dt, "background_renderOverlay");
}

int background_create(const char* name) {
   if (velkL == nullptr)
      return VLUA_NOENV;
   std::string path = std::string("bkg/") + name + ".lua";
   // Path is cut to 259 characters.
   if (path.size() > 259)
      path.resize(259);
   // Modules are registered before the file runs, so its top-level code can already use them.
   vlua_env env = vlua_newEnv(1);
   vlua_loadStandard(env);
   vlua_register(env, "tex", texL_methods, 1);
   vlua_register(env, COL_METATABLE, colL_methods, 1);
   vlua_loadBackground(env);
   vlua_loadCamera(env);
   // renderbg and renderfg draw extra layers themselves, which needs the
   // drawing modules (gfx, shader, canvas, transform, font).
   vlua_loadGFX(env);

   size_t len = 0;
   char* buf = vdata_read(path.c_str(), &len);
   if (buf == nullptr) {
      WARN(_("Background script '%s' not found."), path.c_str());
      vlua_freeEnv(env);
      return VLUA_NOENV;
   }
   lua_State* L = velkL;
   int top = lua_gettop(L);
   int err = vlua_dobufenv(env, buf, len, path.c_str());
   // Buffer is released whatever the run's outcome.
   free(buf);
   if (err != 0) {
      const char* msg = lua_tostring(L, -1);
      WARN(_("Error loading background file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           path.c_str(), msg ? msg : "unknown error");
      // Top is restored and the environment freed on each failure, so a bad script leaves neither
      // stack entries nor an environment behind.
      lua_settop(L, top);
      vlua_freeEnv(env);
      return VLUA_NOENV;
   }
   // Whatever the run left on the stack is discarded.
   lua_settop(L, top);
   return env;
}

// Refs are reset even without a Lua state, so stale numbers are never called later.
static void bkg_dropRefs(void) {
   for (int* r : {&bkg_L_renderbg, &bkg_L_renderfg, &bkg_L_renderov}) {
      if (*r != LUA_NOREF && velkL != nullptr)
         luaL_unref(velkL, LUA_REGISTRYINDEX, *r);
      *r = LUA_NOREF;
   }
}

// Only a non-default environment is freed; the default one outlives every switch.
static void bkg_dropEnv(void) {
   if (bkg_cur_env != bkg_def_env && bkg_cur_env != VLUA_NOENV && velkL != nullptr)
      vlua_freeEnv(bkg_cur_env);
   bkg_cur_env = VLUA_NOENV;
   bkg_dropRefs();
}

void background_load(const char* name) {
   bkg_dropEnv();
   // A null name reuses the default environment, whose background function then runs again.
   vlua_env env = (name != nullptr) ? background_create(name) : bkg_def_env;
   bkg_cur_env = env;
   if (env == VLUA_NOENV)
      return;
   lua_State* L = velkL;
   vlua_getenv(env, "background");
   // A failing background function only warns; its render functions are still looked up.
   if (vlua_pcall(env, 0, 0) != 0) {
      const char* err = lua_isstring(L, -1) ? lua_tostring(L, -1) : "unknown error";
      WARN_AS("background_load", _("Background -> 'background' : %s"), err);
      lua_pop(L, 1);
   }
   // background() may have cleared the background itself (bkg.clear).
   if (bkg_cur_env != env)
      return;
   struct {
      const char* name;
      int* ref;
   } fn[] = {{"renderbg", &bkg_L_renderbg}, {"renderfg", &bkg_L_renderfg}, {"renderov", &bkg_L_renderov}};
   // luaL_ref pops the function it stores; a nil is popped by hand and leaves LUA_NOREF.
   for (auto& f : fn) {
      vlua_getenv(env, f.name);
      if (lua_isnil(L, -1)) {
         lua_pop(L, 1);
         *f.ref = LUA_NOREF;
      } else
         *f.ref = luaL_ref(L, LUA_REGISTRYINDEX);
   }
}

// Each image's texture share is released, but the arrays stay allocated for reuse.
void background_clear(void) {
   bkg_dropEnv();
   for (BackgroundImage* arr : {bkg_image_arr_bk, bkg_image_arr_ft}) {
      for (int i = 0; i < array_size(arr); i++)
         gl_freeTexture(arr[i].image);
   }
   if (bkg_image_arr_bk != nullptr)
      array_clear(bkg_image_arr_bk);
   if (bkg_image_arr_ft != nullptr)
      array_clear(bkg_image_arr_ft);
}

// May leave VLUA_NOENV when the default script is missing or fails to load.
void background_init(void) {
   bkg_def_env = background_create("default");
}

void background_free(void) {
   background_clear();
   if (bkg_def_env != VLUA_NOENV && velkL != nullptr)
      vlua_freeEnv(bkg_def_env);
   bkg_def_env = VLUA_NOENV;
   array_free(bkg_image_arr_bk);
   array_free(bkg_image_arr_ft);
   bkg_image_arr_bk = bkg_image_arr_ft = nullptr;
   gl_vboDestroy(star_vertexVBO);
   gl_vboDestroy(dust_vertexVBO);
   star_vertexVBO = dust_vertexVBO = nullptr;
   // Zero counts make later star and dust draws return at once.
   nstars = ndust = 0;
}
