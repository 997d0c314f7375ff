// Lua library "camera": moves, zooms and shakes the camera. Zooms at this
// interface are the inverse of camera_Z: larger means farther out.
#include "vlua_camera.hpp"

#include "camera.hpp"
#include "conf.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "spfx.hpp"
#include "vec2.hpp"
#include "vlua_vec2.hpp"

// camera.set(target, soft, speed): a pilot, a point, or (nil) the player's pilot.
static int camL_set(lua_State* L) {
   VLUA_CHECKRW(L);
   int soft = lua_toboolean(L, 2);
   // Units a second: past the int's range as fast as it counts (a cast would
   // make 2^32 + 1 crawl at one).
   int speed = vlua_optIntClamp(L, 3, 2500, "camL_set");
   int fly = soft ? speed : 0;
   if (vlua_isudata(L, 1, "pilot")) {
      unsigned int id = (unsigned int)*(int*)lua_touserdata(L, 1);
      if (id == 0 || id == PLAYER_ID) {
         if (player.p == nullptr)
            return 0;
         id = PLAYER_ID;
      } else if (pilot_get(id) == nullptr)
         return 0;
      cam_setTargetPilot(id, fly);
   } else if (lua_isvector(L, 1)) {
      const vec2* v = lua_tovector(L, 1);
      cam_setTargetPos(v->x, v->y, fly);
   } else if (player.p != nullptr)
      cam_setTargetPilot(PLAYER_ID, fly);
   return 0;
}

static int camL_get(lua_State* L) {
   vec2 v;
   double x, y;
   cam_getPos(&x, &y);
   vect_cset(&v, x, y);
   lua_pushvector(L, v);
   return 1;
}

// camera.setZoom(zoom, hard): zoom ≤ 0 or none hands the zoom back.
static int camL_setZoom(lua_State* L) {
   double zoom = luaL_optnumber(L, 1, -1.);
   int hard = lua_toboolean(L, 2);
   VLUA_CHECKRW(L);
   if (zoom > 0.) {
      cam_zoomOverride(1);
      double z = 1. / zoom;
      if (hard)
         cam_setZoom(z);
      cam_setZoomTarget(z);
   } else {
      cam_zoomOverride(0);
      cam_setZoomTarget(1.);
   }
   return 0;
}

static int camL_getZoom(lua_State* L) {
   lua_pushnumber(L, 1. / cam_getZoom());
   lua_pushnumber(L, 1. / conf.zoom_far);
   lua_pushnumber(L, 1. / conf.zoom_near);
   return 3;
}

// camera.shake(amount): adds to the shake (default 1). An amount below 0 (or
// NaN) counts as 0: the shake force only ever decays back to rest from above.
static int camL_shake(lua_State* L) {
   VLUA_CHECKRW(L);
   if (lua_isnoneornil(L, 1))
      spfx_shake(1.);
   else if (lua_isnumber(L, 1)) {
      double mod = lua_tonumber(L, 1);
      spfx_shake(mod > 0. ? mod : 0.);
   } else
      luaL_error(L, "Invalid parameter for %s.", "camL_shake");
   return 0;
}

const luaL_Reg cameraL_methods[] = {
   {"set", camL_set},
   {"get", camL_get},
   {"setZoom", camL_setZoom},
   {"getZoom", camL_getZoom},
   {"shake", camL_shake},
   {nullptr, nullptr},
};

int vlua_loadCamera(vlua_env env) {
   return vlua_register(env, "camera", cameraL_methods);
}
