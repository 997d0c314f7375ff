// Conditions: expressions against statements, Lua truth, the read-only
// environment, and the Lua stack left as found, also inside a binding's call.
#include <gtest/gtest.h>

#include <string>

#include "cond.hpp"
#include "log.hpp"
#include "lua_test.hpp"

namespace {

struct CondTest : ::testing::Test {
   LuaTestState lua;
   void SetUp() override {
      ASSERT_EQ(cond_init(), 0);
      log_copy(1);
   }
   void TearDown() override {
      cond_exit();
      log_copy(0);
   }
};

// A binding that checks a condition while its own arguments are on the stack,
// and returns the result and its untouched argument.
int checkInside(lua_State* L) {
   int top = lua_gettop(L);
   int r = cond_check(lua_tostring(L, 1));
   if (lua_gettop(L) != top)
      return luaL_error(L, "stack moved");
   lua_pushnumber(L, r);
   lua_pushvalue(L, 2);
   return 2;
}

} // namespace

TEST_F(CondTest, Table) {
   struct Case {
      const char* cond;
      int result;
      const char* warning;
   } cases[] = {
       {"true", 1, nullptr},
       {"  1 < 2  ", 1, nullptr},
       {"false", 0, nullptr},
       {"nil", 0, nullptr},
       {"0", 1, nullptr},      // a number is true
       {"''", 1, nullptr},     // so is any string
       {"'no'", 1, nullptr},
       {"math.max(2, 5) == 5 and string.len('abc') == 3", 1, nullptr},
       {"undefined_name", 0, nullptr},
       {"x = 1", -1, "Lua conditional error:"},          // a statement
       {"1 +", -1, "Lua conditional error:"},
       {"error('boom')", -1, "boom"},
       {"player.pay(10)", -1, "read-only environment"}, // changes the game
   };
   lua_State* L = velkL;
   lua_pushstring(L, "caller's value");
   int top = lua_gettop(L);
   for (const Case& c : cases) {
      size_t before = std::string(log_copyText(stderr)).size();
      EXPECT_EQ(cond_check(c.cond), c.result) << c.cond;
      EXPECT_EQ(lua_gettop(L), top) << c.cond;
      std::string w = std::string(log_copyText(stderr)).substr(before);
      if (c.warning != nullptr)
         EXPECT_NE(w.find(c.warning), std::string::npos) << c.cond << "\n" << w;
      else
         EXPECT_TRUE(w.empty()) << c.cond << "\n" << w;
   }
   EXPECT_STREQ(lua_tostring(L, -1), "caller's value");
   lua_settop(L, 0);
}

TEST_F(CondTest, InsideABindingTheStackStays) {
   lua_pushcfunction(velkL, checkInside);
   vlua_setenv(lua.env, "check_inside");
   EXPECT_EQ(lua.eval("select(1, check_inside('1 == 1', 'kept'))"), "1");
   EXPECT_EQ(lua.eval("select(2, check_inside('nil', 'kept'))"), "kept");
   EXPECT_EQ(lua.eval("select(1, check_inside('+', 'kept'))"), "-1");
}
