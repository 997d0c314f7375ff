// Lua type "colour" (see vlua_colour.hpp).
#include "vlua_colour.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "log.hpp"
#include "vlua.hpp"

int lua_iscolour(lua_State* L, int ind) {
   return vlua_isudata(L, ind, COL_METATABLE);
}

glColour* lua_tocolour(lua_State* L, int ind) {
   return static_cast<glColour*>(lua_touserdata(L, ind));
}

glColour* luaL_checkcolour(lua_State* L, int ind) {
   return vlua_checkudata<glColour>(L, ind, COL_METATABLE);
}

glColour* lua_pushcolour(lua_State* L, glColour colour) {
   return vlua_pushudata(L, colour, COL_METATABLE);
}

// Compares the stored bytes rather than float values, so a channel of 0 and one of -0 make two
// colours unequal.
static int colL_eq(lua_State* L) {
   glColour* c1 = luaL_checkcolour(L, 1);
   glColour* c2 = luaL_checkcolour(L, 2);
   lua_pushboolean(L, memcmp(c1, c2, sizeof(glColour)) == 0);
   return 1;
}

// Numeric channels are taken as sRGB and stored linear: colour.new(0.5, 0.5, 0.5) stores
// col_gammaToLinear(0.5) in each channel, with alpha 1. Named colours and colour copies are taken
// as already stored, without conversion.
static int colL_new(lua_State* L) {
   vlua_checkrw(L, "colL_new");
   glColour col;
   // Only a call with no arguments at all gives white; a nil first argument falls through to the
   // error.
   if (lua_gettop(L) == 0) {
      col = glColour{1.f, 1.f, 1.f, 1.f};
   } else if (lua_isnumber(L, 1)) {
      col.r = static_cast<float>(col_gammaToLinear(luaL_checknumber(L, 1)));
      col.g = static_cast<float>(col_gammaToLinear(luaL_checknumber(L, 2)));
      col.b = static_cast<float>(col_gammaToLinear(luaL_checknumber(L, 3)));
      // Alpha is never gamma-converted, and a missing or non-number fourth argument gives 1.
      col.a = lua_isnumber(L, 4) ? static_cast<float>(lua_tonumber(L, 4)) : 1.f;
   } else if (lua_type(L, 1) == LUA_TSTRING) {
      const char* name = lua_tostring(L, 1);
      const glColour* named = col_fromName(name);
      if (named == nullptr)
         return luaL_error(L, _("Colour '%s' does not exist!"), name);
      col = *named;
      col.a = static_cast<float>(luaL_optnumber(L, 2, 1.));
   } else if (lua_iscolour(L, 1)) {
      // lua_tocolour does no type check of its own, so it is reached only after lua_iscolour has
      // matched.
      col = *lua_tocolour(L, 1);
   } else {
      return luaL_error(L, _("Invalid parameter for %s."), "colL_new");
   }
   lua_pushcolour(L, col);
   return 1;
}

static int colL_alpha(lua_State* L) {
   lua_pushnumber(L, luaL_checkcolour(L, 1)->a);
   return 1;
}

// Returns the stored linear channels, unlike hsv, which encodes them to sRGB first.
static int colL_rgb(lua_State* L) {
   glColour* c = luaL_checkcolour(L, 1);
   lua_pushnumber(L, c->r);
   lua_pushnumber(L, c->g);
   lua_pushnumber(L, c->b);
   return 3;
}

// Hue, saturation and value of the colour as authored (sRGB): the stored linear
// values are encoded first, so setHSV followed by hsv gives the same numbers back.
static int colL_hsv(lua_State* L) {
   glColour* c = luaL_checkcolour(L, 1);
   float r = static_cast<float>(col_linearToGamma(c->r));
   float g = static_cast<float>(col_linearToGamma(c->g));
   float b = static_cast<float>(col_linearToGamma(c->b));
   float M = fmaxf(r, fmaxf(g, b));
   float m = fminf(r, fminf(g, b));
   float h = 0.f, s = 0.f, v = M;
   // When the maximum is 0 (black) the colour has no hue or saturation, and all three results are
   // 0.
   if (M > 0.f) {
      s = (M - m) / M;
      if (s != 0.f) {
         float k = 0.f;
         // The three tests are not chained, so a tie at the maximum lets a later test overwrite k,
         // but the hue comes out the same. For r=b=1, g=0 the red test gives k=-1 and the blue
         // test k=5, and both give 300 degrees.
         if (r == M)
            k = (g - b) / (M - m);
         if (g == M)
            k = (b - r) / (M - m) + 2.f;
         if (b == M)
            k = 4.f + (r - g) / (M - m);
         h = 60.f * k;
         if (h < 0.f)
            h += 360.f;
      }
   } else {
      v = 0.f;
   }
   lua_pushnumber(L, h);
   lua_pushnumber(L, s);
   lua_pushnumber(L, v);
   return 3;
}

// The values are stored directly as linear channels, with no gamma conversion, unlike colour.new.
static int colL_setrgb(lua_State* L) {
   vlua_checkrw(L, "colL_setrgb");
   glColour* c = luaL_checkcolour(L, 1);
   c->r = static_cast<float>(luaL_checknumber(L, 2));
   c->g = static_cast<float>(luaL_checknumber(L, 3));
   c->b = static_cast<float>(luaL_checknumber(L, 4));
   return 0;
}

// A number argument that a float holds as a finite value; NaN, the infinities
// and anything beyond the float range are refused (no colour comes from them).
static float col_checkFinite(lua_State* L, int ind) {
   double d = luaL_checknumber(L, ind);
   // luaL_argerror does not return, so only accepted values reach the cast.
   if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
      luaL_argerror(L, ind, "finite number expected");
   return static_cast<float>(d);
}

static int colL_sethsv(lua_State* L) {
   vlua_checkrw(L, "colL_sethsv");
   glColour* c = luaL_checkcolour(L, 1);
   // Any finite hue is a turn of the circle: reduce it before it becomes a float.
   double hue = luaL_checknumber(L, 2);
   if (!std::isfinite(hue))
      luaL_argerror(L, 2, "finite number expected");
   // fmod keeps the sign of the hue: 400 gives 40, and -30 stays -30.
   float h = static_cast<float>(std::fmod(hue, 360.));
   float s = col_checkFinite(L, 3);
   float v = col_checkFinite(L, 4);
   col_hsv2rgb(c, h, s, v);
   return 0;
}

static int colL_setalpha(lua_State* L) {
   vlua_checkrw(L, "colL_setalpha");
   glColour* c = luaL_checkcolour(L, 1);
   // Alpha takes any number as given, with no finiteness or range check.
   c->a = static_cast<float>(luaL_checknumber(L, 2));
   return 0;
}

static int colL_linearToGamma(lua_State* L) {
   // Works on a copy and pushes a new colour, leaving the argument unchanged; gammaToLinear below
   // does the same in the other direction.
   glColour c = *luaL_checkcolour(L, 1);
   c.r = static_cast<float>(col_linearToGamma(c.r));
   c.g = static_cast<float>(col_linearToGamma(c.g));
   c.b = static_cast<float>(col_linearToGamma(c.b));
   lua_pushcolour(L, c);
   return 1;
}

static int colL_gammaToLinear(lua_State* L) {
   glColour c = *luaL_checkcolour(L, 1);
   c.r = static_cast<float>(col_gammaToLinear(c.r));
   c.g = static_cast<float>(col_gammaToLinear(c.g));
   c.b = static_cast<float>(col_gammaToLinear(c.b));
   lua_pushcolour(L, c);
   return 1;
}

const luaL_Reg colL_methods[] = {
   {"__eq", colL_eq},
   {"new", colL_new},
   {"alpha", colL_alpha},
   {"rgb", colL_rgb},
   {"hsv", colL_hsv},
   {"setRGB", colL_setrgb},
   {"setHSV", colL_sethsv},
   {"setAlpha", colL_setalpha},
   {"linearToGamma", colL_linearToGamma},
   {"gammaToLinear", colL_gammaToLinear},
   {nullptr, nullptr},
};

int vlua_loadCol(lua_State* L) {
   // The metatable is its own __index, so the methods are callable on instances. The same table is
   // published as the global "colour", which makes colour.new work. When the metatable already
   // exists, registration is skipped and only the global is set.
   if (luaL_newmetatable(L, COL_METATABLE)) {
      lua_pushvalue(L, -1);
      lua_setfield(L, -2, "__index");
      luaL_register(L, nullptr, colL_methods);
   }
   lua_setglobal(L, COL_METATABLE);
   return 0;
}
