// Lua library "rnd": rnd, uniform, the sigma draws and permutations.
#include "vlua_rnd.hpp"

#include <new>
#include <vector>

#include "rng.hpp"

static int rnd_int(lua_State* L);
static int rnd_uniform(lua_State* L);
static int rnd_sigma(lua_State* L);
static int rnd_twosigma(lua_State* L);
static int rnd_threesigma(lua_State* L);
static int rnd_permutation(lua_State* L);

const luaL_Reg rnd_methods[] = {
   {"rnd", rnd_int},
   {"uniform", rnd_uniform},
   {"sigma", rnd_sigma},
   {"twosigma", rnd_twosigma},
   {"threesigma", rnd_threesigma},
   {"permutation", rnd_permutation},
   {nullptr, nullptr},
};

int vlua_loadRnd(vlua_env env) {
   vlua_register(env, "rnd", rnd_methods, 0);
   return 0;
}

int luaopen_rnd(lua_State* L) {
   if (luaL_newmetatable(L, "rnd"))
      luaL_register(L, nullptr, rnd_methods);
   return 1;
}

/*
 * rnd.rnd(): a real in [0, 1]; rnd.rnd(n): an integer in [0, n] (or [n, 0]);
 * rnd.rnd(a, b): an integer between a and b in either order. One draw each.
 */
static int rnd_int(lua_State* L) {
   const int n = lua_gettop(L);
   if (n == 0) {
      lua_pushnumber(L, randfp());
   }
   // Integer arguments are truncated, and one past the int's range refused: a
   // cast would make 2^32 + 5 draw from [0, 5].
   else if (n == 1) {
      const int m = vlua_checkInt(L, 1);
      lua_pushnumber(L, m >= 0 ? rng_int(0, m) : rng_int(m, 0));
   }
   else {
      const int a = vlua_checkInt(L, 1);
      const int b = vlua_checkInt(L, 2);
      lua_pushnumber(L, a <= b ? rng_int(a, b) : rng_int(b, a));
   }
   return 1;
}

/* rnd.uniform(): [0, 1]; rnd.uniform(x): between 0 and x; rnd.uniform(a, b): between a and b. */
static int rnd_uniform(lua_State* L) {
   const int n = lua_gettop(L);
   if (n == 0) {
      lua_pushnumber(L, randfp());
   }
   else if (n == 1) {
      const double x = luaL_checknumber(L, 1);
      lua_pushnumber(L, x * randfp());
   }
   else {
      const double a = luaL_checknumber(L, 1);
      const double b = luaL_checknumber(L, 2);
      lua_pushnumber(L, a + (b - a) * randfp());
   }
   return 1;
}

static int rnd_sigma(lua_State* L) {
   lua_pushnumber(L, rng_1sigma());
   return 1;
}

static int rnd_twosigma(lua_State* L) {
   lua_pushnumber(L, rng_2sigma());
   return 1;
}

static int rnd_threesigma(lua_State* L) {
   lua_pushnumber(L, rng_3sigma());
   return 1;
}

/*
 * rnd.permutation(n): a random order of 1 .. n; rnd.permutation(t): a new table
 * with t[1] .. t[#t] in random order (t is left as it was).
 */
static int rnd_permutation(lua_State* L) {
   if (lua_gettop(L) < 1)
      return luaL_error(L, "Too few arguments for %s.", __func__);

   int n;
   bool from_table = false;
   if (lua_isnumber(L, 1))
      n = vlua_checkInt(L, 1);
   else if (lua_istable(L, 1)) {
      n = (int)lua_objlen(L, 1);
      from_table = true;
   }
   else
      return luaL_error(L, "Invalid parameter for %s.", __func__);

   if (n <= 0) {
      lua_newtable(L);
      return 1;
   }

   // The result table first: Lua refuses sizes it cannot hold before we
   // allocate anything of our own.
   lua_createtable(L, n, 0);
   const int result = lua_gettop(L);

   std::vector<int> order;
   bool nomem = false;
   try {
      order.resize((size_t)n);
   }
   catch (const std::bad_alloc&) {
      nomem = true;
   }
   if (nomem)
      return luaL_error(L, "Not enough memory for %s.", __func__);

   for (int i = 0; i < n; i++)
      order[i] = i;
   // Fisher-Yates from the top; i = 0 draws too, so exactly n draws are used.
   // The modulo bias is accepted.
   for (int i = n - 1; i >= 0; i--) {
      const int j = (int)(rng_raw() % (uint32_t)(i + 1));
      const int t = order[i];
      order[i] = order[j];
      order[j] = t;
   }

   for (int k = 1; k <= n; k++) {
      if (from_table) {
         lua_pushnumber(L, order[k - 1] + 1);
         lua_gettable(L, 1);
      }
      else
         lua_pushnumber(L, order[k - 1] + 1);
      lua_rawseti(L, result, k);
   }
   return 1;
}
