// Lua type "transform" (see vlua_transform.hpp). Every operation returns a new
// transform; arithmetic is done in double and stored back as float.
#include "vlua_transform.hpp"

#include <cmath>
#include <cstring>

int vlua_loadTransform(vlua_env env) {
   return vlua_register(env, TRANSFORM_METATABLE, transformL_methods, 1);
}

int lua_istransform(lua_State* L, int ind) {
   return vlua_isudata(L, ind, TRANSFORM_METATABLE);
}

// No type check is made here. The caller must first confirm the value with lua_istransform, as
// transformL_new does; luaL_checktransform is the checking form.
gl_Matrix4* lua_totransform(lua_State* L, int ind) {
   return static_cast<gl_Matrix4*>(lua_touserdata(L, ind));
}

gl_Matrix4* luaL_checktransform(lua_State* L, int ind) {
   return vlua_checkudata<gl_Matrix4>(L, ind, TRANSFORM_METATABLE);
}

gl_Matrix4* lua_pushtransform(lua_State* L, gl_Matrix4 H) {
   return vlua_pushudata(L, H, TRANSFORM_METATABLE);
}

static int transformL_eq(lua_State* L) {
   gl_Matrix4* a = luaL_checktransform(L, 1);
   gl_Matrix4* b = luaL_checktransform(L, 2);
   // Bit-for-bit: 0 and -0 differ.
   lua_pushboolean(L, memcmp(a->m, b->m, sizeof(a->m)) == 0);
   return 1;
}

static int transformL_mul(lua_State* L) {
   gl_Matrix4* a = luaL_checktransform(L, 1);
   gl_Matrix4* b = luaL_checktransform(L, 2);
   // Scripts reach this through __mul, so a * b pushes a new transform built from gl_Matrix4_Mult
   // with a as the left operand.
   lua_pushtransform(L, gl_Matrix4_Mult(a, b));
   return 1;
}

static int transformL_get(lua_State* L) {
   gl_Matrix4* H = luaL_checktransform(L, 1);
   // Builds t[i][j] = m[4*i + j]. With column-major storage each inner table is one column, so
   // t[2][1] is m[4], the top entry of the second column.
   lua_createtable(L, 4, 0);
   for (int i = 0; i < 4; i++) {
      lua_createtable(L, 4, 0);
      for (int j = 0; j < 4; j++) {
         lua_pushnumber(L, H->m[4 * i + j]);
         lua_rawseti(L, -2, j + 1);
      }
      lua_rawseti(L, -2, i + 1);
   }
   return 1;
}

static int transformL_new(lua_State* L) {
   // A transform argument is copied. Any other argument, or none, gives the identity.
   if (lua_istransform(L, 1))
      lua_pushtransform(L, *lua_totransform(L, 1));
   else
      lua_pushtransform(L, gl_Matrix4_Identity());
   return 1;
}

static int transformL_scale(lua_State* L) {
   // Works on a copy, so the transform passed in stays as it was and the result is pushed as a new
   // one.
   gl_Matrix4 H = *luaL_checktransform(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   // z defaults to 1, so a two-argument scale leaves depth alone; translate's z defaults to 0 for
   // the same reason.
   double z = luaL_optnumber(L, 4, 1.);
   gl_Matrix4_Scale(&H, x, y, z);
   lua_pushtransform(L, H);
   return 1;
}

static int transformL_translate(lua_State* L) {
   gl_Matrix4 H = *luaL_checktransform(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   double z = luaL_optnumber(L, 4, 0.);
   gl_Matrix4_Translate(&H, x, y, z);
   lua_pushtransform(L, H);
   return 1;
}

static int transformL_rotate2d(lua_State* L) {
   gl_Matrix4 H = *luaL_checktransform(L, 1);
   double a = luaL_checknumber(L, 2);
   // The angle is in radians. Each pass mixes column 0 (m[r]) and column 1 (m[4 + r]) of row r.
   // For a = pi/2, c = 0 and s = 1, so the identity becomes m[0] = 0, m[1] = 1, m[4] = -1, m[5] =
   // 0.
   double c = cos(a), s = sin(a);
   // Only the x and y rows of the first two columns change.
   for (int r = 0; r < 2; r++) {
      double c0 = H.m[r], c1 = H.m[4 + r];
      H.m[r] = static_cast<GLfloat>(c0 * c + c1 * s);
      H.m[4 + r] = static_cast<GLfloat>(-c0 * s + c1 * c);
   }
   lua_pushtransform(L, H);
   return 1;
}

static int transformL_ortho(lua_State* L) {
   double l = luaL_checknumber(L, 1);
   double r = luaL_checknumber(L, 2);
   double b = luaL_checknumber(L, 3);
   double t = luaL_checknumber(L, 4);
   double n = luaL_checknumber(L, 5);
   double f = luaL_checknumber(L, 6);
   lua_pushtransform(L, gl_Matrix4_Ortho(l, r, b, t, n, f));
   return 1;
}

static int transform_apply(lua_State* L, int translate) {
   gl_Matrix4* H = luaL_checktransform(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   double z = luaL_checknumber(L, 4);
   const GLfloat* m = H->m;
   // Multiplies the first three rows by (x, y, z, translate ? 1 : 0). The fourth row is not used,
   // so there is no division by w. With m[12] = 5 and otherwise the identity, applyPoint(1, 2, 3)
   // gives 6, 2, 3 and applyDim gives 1, 2, 3.
   for (int r = 0; r < 3; r++) {
      double v = m[r] * x + m[4 + r] * y + m[8 + r] * z;
      if (translate)
         v += m[12 + r];
      lua_pushnumber(L, v);
   }
   return 3;
}

static int transformL_applyPoint(lua_State* L) {
   return transform_apply(L, 1);
}

static int transformL_applyDim(lua_State* L) {
   return transform_apply(L, 0);
}

// The metamethod keys and the methods share one table. new and ortho take no transform as their
// first argument.
const luaL_Reg transformL_methods[] = {
   {"__eq", transformL_eq},
   {"__mul", transformL_mul},
   {"get", transformL_get},
   {"new", transformL_new},
   {"scale", transformL_scale},
   {"translate", transformL_translate},
   {"rotate2d", transformL_rotate2d},
   {"ortho", transformL_ortho},
   {"applyPoint", transformL_applyPoint},
   {"applyDim", transformL_applyDim},
   {nullptr, nullptr},
};
