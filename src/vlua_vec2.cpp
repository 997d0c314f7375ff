// The Lua type "vec2" and its library. Angles cross into Lua in degrees;
// the arithmetic metamethods return new values, the named methods of the same
// operation change their first argument and return a separate copy.
#include "vlua_vec2.hpp"

#include "gettext.hpp"

// Lua sees angles in degrees, while the vec2 record keeps them in radians: newP and setP multiply
// by DEG2RAD on the way in, and polar multiplies by RAD2DEG on the way out.
#define DEG2RAD 0.017453292519943295
#define RAD2DEG 57.29577951308232

static int vectorL_new(lua_State* L);
static int vectorL_newP(lua_State* L);
static int vectorL_add(lua_State* L);
static int vectorL_add__(lua_State* L);
static int vectorL_sub(lua_State* L);
static int vectorL_sub__(lua_State* L);
static int vectorL_mul(lua_State* L);
static int vectorL_mul__(lua_State* L);
static int vectorL_div(lua_State* L);
static int vectorL_div__(lua_State* L);
static int vectorL_get(lua_State* L);
static int vectorL_polar(lua_State* L);
static int vectorL_set(lua_State* L);
static int vectorL_setP(lua_State* L);
static int vectorL_distance(lua_State* L);
static int vectorL_distance2(lua_State* L);
static int vectorL_mod(lua_State* L);

// One table serves as both the library and the metatable. Entries named "__add", "__sub", "__mul"
// and "__div" act as operators, and the plain names are found as methods through __index.
const luaL_Reg vector_methods[] = {
   {"new", vectorL_new},       {"newP", vectorL_newP},           {"__add", vectorL_add},
   {"add", vectorL_add__},     {"__sub", vectorL_sub},           {"sub", vectorL_sub__},
   {"__mul", vectorL_mul},     {"mul", vectorL_mul__},           {"__div", vectorL_div},
   {"div", vectorL_div__},     {"get", vectorL_get},             {"polar", vectorL_polar},
   {"set", vectorL_set},       {"setP", vectorL_setP},           {"dist", vectorL_distance},
   {"dist2", vectorL_distance2}, {"mod", vectorL_mod},           {nullptr, nullptr}};

int vlua_loadVector(vlua_env env) {
   return vlua_register(env, VECTOR_METATABLE, vector_methods, 1);
}

int luaopen_vec2(lua_State* L) {
   // luaL_newmetatable returns 0 when the registry already holds "vec2". In that case the existing
   // table is left on the stack and returned unchanged, so opening the library twice registers
   // nothing again.
   if (luaL_newmetatable(L, VECTOR_METATABLE)) {
      // Setting the metatable's __index to itself makes v:add(...) or v:get() on a vec2 userdata
      // look up the functions in this same table.
      lua_pushvalue(L, -1);
      lua_setfield(L, -2, "__index");
      // With a null name, luaL_register fills the table on top of the stack instead of creating a
      // global.
      luaL_register(L, nullptr, vector_methods);
   }
   return 1;
}

// The metatable is not checked here, so any userdata yields a pointer. The one caller in this file
// tests lua_isvector first.
vec2* lua_tovector(lua_State* L, int ind) {
   return static_cast<vec2*>(lua_touserdata(L, ind));
}

vec2* luaL_checkvector(lua_State* L, int ind) {
   return vlua_checkudata<vec2>(L, ind, VECTOR_METATABLE);
}

vec2* lua_pushvector(lua_State* L, vec2 vec) {
   return vlua_pushudata(L, vec, VECTOR_METATABLE);
}

int lua_isvector(lua_State* L, int ind) {
   return vlua_isudata(L, ind, VECTOR_METATABLE);
}

// new and newP never fail: anything short of two numbers is the zero vector.
static int vector_newFrom(lua_State* L, int polar) {
   // Anything other than two leading numbers gives (0, 0) without an error. Examples are new(3) or
   // new("a", 1). Numeric strings pass lua_isnumber, and extra arguments are ignored.
   vec2 v = {0., 0., 0., 0.};
   if (lua_gettop(L) >= 2 && lua_isnumber(L, 1) && lua_isnumber(L, 2)) {
      // For newP(2, 90), vect_pset receives modulus 2 and angle pi/2 radians.
      if (polar)
         vect_pset(&v, lua_tonumber(L, 1), lua_tonumber(L, 2) * DEG2RAD);
      else
         vect_cset(&v, lua_tonumber(L, 1), lua_tonumber(L, 2));
   }
   lua_pushvector(L, v);
   return 1;
}
static int vectorL_new(lua_State* L) {
   return vector_newFrom(L, 0);
}
static int vectorL_newP(lua_State* L) {
   return vector_newFrom(L, 1);
}

// The second operand of addition and subtraction: a vec2, or two numbers.
static void vector_operand(lua_State* L, const char* fname, double* x, double* y) {
   // A vec2 at index 2 wins. Otherwise indexes 2 and 3 must both be numbers. luaL_error does not
   // return, and the message names the C function given as fname.
   if (lua_isvector(L, 2)) {
      const vec2* w = lua_tovector(L, 2);
      *x = w->x;
      *y = w->y;
   } else if (lua_gettop(L) > 2 && lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
      *x = lua_tonumber(L, 2);
      *y = lua_tonumber(L, 3);
   } else
      luaL_error(L, _("Invalid parameter for %s."), fname);
}

// sign selects the operation: 1 adds and -1 subtracts. For example, (5, 1) minus (2, 3) gives (3,
// -2).
static int vector_addsub(lua_State* L, const char* fname, double sign, int inplace) {
   vec2* v = luaL_checkvector(L, 1);
   double x = 0., y = 0.;
   vector_operand(L, fname, &x, &y);
   // The result is built in out before v changes. This gives the in-place methods and the
   // operators the same value, and the pushed copy stays separate from v.
   vec2 out;
   vect_cset(&out, v->x + sign * x, v->y + sign * y);
   if (inplace)
      *v = out;
   lua_pushvector(L, out);
   return 1;
}
static int vectorL_add(lua_State* L) {
   return vector_addsub(L, "vectorL_add", 1., 0);
}
static int vectorL_add__(lua_State* L) {
   return vector_addsub(L, "vectorL_add__", 1., 1);
}
static int vectorL_sub(lua_State* L) {
   return vector_addsub(L, "vectorL_sub", -1., 0);
}
static int vectorL_sub__(lua_State* L) {
   return vector_addsub(L, "vectorL_sub__", -1., 1);
}

// The second argument must be a number, so vec2 * vec2 raises a Lua error. Dividing by zero
// follows double arithmetic and yields inf or nan without an error. For example, (4, -2) divided
// by 2 gives (2, -1).
static int vector_scale(lua_State* L, int divide, int inplace) {
   vec2* v = luaL_checkvector(L, 1);
   double s = luaL_checknumber(L, 2);
   vec2 out;
   if (divide)
      vect_cset(&out, v->x / s, v->y / s);
   else
      vect_cset(&out, v->x * s, v->y * s);
   if (inplace)
      *v = out;
   lua_pushvector(L, out);
   return 1;
}
static int vectorL_mul(lua_State* L) {
   return vector_scale(L, 0, 0);
}
static int vectorL_mul__(lua_State* L) {
   return vector_scale(L, 0, 1);
}
static int vectorL_div(lua_State* L) {
   return vector_scale(L, 1, 0);
}
static int vectorL_div__(lua_State* L) {
   return vector_scale(L, 1, 1);
}

// Returns two Lua values, x then y.
static int vectorL_get(lua_State* L) {
   const vec2* v = luaL_checkvector(L, 1);
   lua_pushnumber(L, v->x);
   lua_pushnumber(L, v->y);
   return 2;
}

// Reads the stored mod and angle fields rather than recomputing them from x and y. The angle is
// returned in degrees.
static int vectorL_polar(lua_State* L) {
   const vec2* v = luaL_checkvector(L, 1);
   lua_pushnumber(L, v->mod);
   lua_pushnumber(L, v->angle * RAD2DEG);
   return 2;
}

// Unlike add or mul, set changes v and returns nothing.
static int vectorL_set(lua_State* L) {
   vec2* v = luaL_checkvector(L, 1);
   double x = luaL_checknumber(L, 2);
   double y = luaL_checknumber(L, 3);
   vect_cset(v, x, y);
   return 0;
}

// For setP(1, 180), vect_pset receives modulus 1 and angle pi.
static int vectorL_setP(lua_State* L) {
   vec2* v = luaL_checkvector(L, 1);
   double m = luaL_checknumber(L, 2);
   double a = luaL_checknumber(L, 3) * DEG2RAD;
   vect_pset(v, m, a);
   return 0;
}

// With no second argument or nil, the distance is measured to the origin. Any other second
// argument must be a vec2, or a Lua error is raised.
static int vectorL_distance(lua_State* L) {
   const vec2* v = luaL_checkvector(L, 1);
   if (lua_isnoneornil(L, 2))
      lua_pushnumber(L, vect_odist(v));
   else
      lua_pushnumber(L, vect_dist(v, luaL_checkvector(L, 2)));
   return 1;
}

// Uses the same argument rules as dist, but calls vect_odist2 and vect_dist2.
static int vectorL_distance2(lua_State* L) {
   const vec2* v = luaL_checkvector(L, 1);
   if (lua_isnoneornil(L, 2))
      lua_pushnumber(L, vect_odist2(v));
   else
      lua_pushnumber(L, vect_dist2(v, luaL_checkvector(L, 2)));
   return 1;
}

// Returns the stored modulus field without computing it.
static int vectorL_mod(lua_State* L) {
   const vec2* v = luaL_checkvector(L, 1);
   lua_pushnumber(L, v->mod);
   return 1;
}
