// Lua type "time": a userdata holding one vtime_t under the registry metatable
// "time", which is also the library table, so values find their methods.
#include "vlua_time.hpp"

#include <cmath>
#include <cstdint>

#include "gettext.hpp"

static int time_create(lua_State* L);
static int time_add(lua_State* L);
static int time_add__(lua_State* L);
static int time_sub(lua_State* L);
static int time_sub__(lua_State* L);
static int time_eq(lua_State* L);
static int time_lt(lua_State* L);
static int time_le(lua_State* L);
static int time_get(lua_State* L);
static int time_str(lua_State* L);
static int time_inc(lua_State* L);
static int time_tonumber(lua_State* L);
static int time_fromnumber(lua_State* L);

const luaL_Reg time_methods[] = {
   {"create", time_create},
   {"add", time_add},
   {"__add", time_add__},
   {"sub", time_sub},
   {"__sub", time_sub__},
   {"__eq", time_eq},
   {"__lt", time_lt},
   {"__le", time_le},
   {"get", time_get},
   {"str", time_str},
   {"__tostring", time_str},
   {"inc", time_inc},
   {"tonumber", time_tonumber},
   {"fromnumber", time_fromnumber},
   {nullptr, nullptr},
};

int vlua_loadTime(vlua_env env) {
   vlua_register(env, "time", time_methods, 1);
   return 0;
}

int luaopen_time(lua_State* L) {
   if (luaL_newmetatable(L, "time")) {
      lua_pushvalue(L, -1);
      lua_setfield(L, -2, "__index");
      luaL_register(L, nullptr, time_methods);
   }
   return 1;
}

int lua_istime(lua_State* L, int ind) {
   return vlua_isudata(L, ind, "time");
}

vtime_t* lua_totime(lua_State* L, int ind) {
   return (vtime_t*)lua_touserdata(L, ind);
}

vtime_t* luaL_checktime(lua_State* L, int ind) {
   return vlua_checkudata<vtime_t>(L, ind, "time");
}

vtime_t* lua_pushtime(lua_State* L, vtime_t t) {
   return vlua_pushudata(L, t, "time");
}

vtime_t vlua_numberToTime(double n) {
   if (std::isnan(n))
      return 0;
   if (n >= 9223372036854775808.0)
      return INT64_MAX;
   if (n < -9223372036854775808.0)
      return INT64_MIN;
   return (vtime_t)n;
}

// Argument ind of time.create (a whole count, truncated toward zero) times the
// units of one such step, saturating as vtime_create does.
static vtime_t time_createPart(lua_State* L, int ind, vtime_t units) {
   const double n = luaL_checknumber(L, ind);
   if (std::isnan(n))
      luaL_error(L, _("Invalid parameter for %s."), "time_create");
   return vtime_mulSat(vlua_numberToTime(n), units);
}

/* time.create(cycles, periods, seconds): vtime_create's sum, with counts beyond
 * an int taken whole (a cast would wrap 2^32 + 5 seconds onto 5). */
static int time_create(lua_State* L) {
   vtime_t t = time_createPart(L, 1, vtime_create(1, 0, 0));
   t = vtime_addSat(t, time_createPart(L, 2, vtime_create(0, 1, 0)));
   t = vtime_addSat(t, time_createPart(L, 3, vtime_create(0, 0, 1)));
   lua_pushtime(L, t);
   return 1;
}

/* a:add(b): a becomes a + b; a new time holding the sum is returned too. */
static int time_add(lua_State* L) {
   vtime_t* a = luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   *a = vtime_addSat(*a, b);
   lua_pushtime(L, *a);
   return 1;
}

/* a + b: a new time; both operands unchanged. */
static int time_add__(lua_State* L) {
   const vtime_t a = *luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   lua_pushtime(L, vtime_addSat(a, b));
   return 1;
}

/* a:sub(b): a becomes a - b; a new time holding the difference is returned too. */
static int time_sub(lua_State* L) {
   vtime_t* a = luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   *a = vtime_subSat(*a, b);
   lua_pushtime(L, *a);
   return 1;
}

/* a - b: a new time; both operands unchanged. */
static int time_sub__(lua_State* L) {
   const vtime_t a = *luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   lua_pushtime(L, vtime_subSat(a, b));
   return 1;
}

static int time_eq(lua_State* L) {
   const vtime_t a = *luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   lua_pushboolean(L, a == b);
   return 1;
}

static int time_lt(lua_State* L) {
   const vtime_t a = *luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   lua_pushboolean(L, a < b);
   return 1;
}

static int time_le(lua_State* L) {
   const vtime_t a = *luaL_checktime(L, 1);
   const vtime_t b = *luaL_checktime(L, 2);
   lua_pushboolean(L, a <= b);
   return 1;
}

/* time.get(): the current date. */
static int time_get(lua_State* L) {
   lua_pushtime(L, vtime_get());
   return 1;
}

/* time.str([t [, decimals]]): t absent or nil means the current date; decimals
 * default 1 and run from 0 to VTIME_MAX_DECIMALS (other counts are refused). */
static int time_str(lua_State* L) {
   vtime_t t = 0;
   if (!lua_isnoneornil(L, 1))
      t = *luaL_checktime(L, 1);
   // Read as a number: a huge or NaN count must not reach an int cast.
   const double dn = luaL_optnumber(L, 2, 1.);
   luaL_argcheck(L, dn >= 0. && dn <= VTIME_MAX_DECIMALS, 2, "decimals out of range");
   const int d = (int)dn;
   char buf[64];
   vtime_prettyBuf(buf, sizeof(buf), t, d);
   lua_pushstring(L, buf);
   return 1;
}

/* time.inc(t): moves the date by t; changes game state, so read-write only. */
static int time_inc(lua_State* L) {
   vlua_checkrw(L, __func__);
   vtime_inc(*luaL_checktime(L, 1));
   return 0;
}

static int time_tonumber(lua_State* L) {
   lua_pushnumber(L, (double)*luaL_checktime(L, 1));
   return 1;
}

/* time.fromnumber(n): n truncated toward zero; values beyond the 64-bit range
 * saturate and NaN gives 0. */
static int time_fromnumber(lua_State* L) {
   lua_pushtime(L, vlua_numberToTime(luaL_checknumber(L, 1)));
   return 1;
}
