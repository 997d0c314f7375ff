// The vec2 record's two forms, and the Lua type: constructors, polar forms,
// new values versus in-place methods, operand errors, distances, identity.
#include <gtest/gtest.h>

#include <cmath>

#include "lua_test.hpp"
#include "vlua_vec2.hpp"

// vect_cset derives the modulus and the radian angle from x and y through atan2. The zero vector
// gets angle 0, and -0 as y still gives +pi. vect_pset stores the modulus and angle exactly as
// passed, even a negative modulus or an angle beyond 2*pi, and derives x and y as mod*cos and
// mod*sin.
TEST(Vec2, SettersKeepBothFormsInStep) {
   vec2 v;
   vect_cset(&v, 3., 4.);
   EXPECT_DOUBLE_EQ(v.mod, 5.);
   EXPECT_DOUBLE_EQ(v.angle, std::atan2(4., 3.));
   vect_cset(&v, 0., 0.);
   EXPECT_EQ(v.mod, 0.);
   EXPECT_EQ(v.angle, 0.);
   vect_cset(&v, -1., -0.);
   EXPECT_DOUBLE_EQ(v.angle, M_PI); // stays in (-pi, pi]
   vect_pset(&v, -2., 7.);           // polar values are stored as given
   EXPECT_EQ(v.mod, -2.);
   EXPECT_EQ(v.angle, 7.);
   EXPECT_DOUBLE_EQ(v.x, -2. * std::cos(7.));
   EXPECT_DOUBLE_EQ(v.y, -2. * std::sin(7.));
}

// Each test gets a fresh state with the module table stored as the global vec2.
class Vec2Lua : public ::testing::Test {
protected:
   LuaTestState lua;
   void SetUp() override {
      luaopen_vec2(lua.L);
      lua.setGlobal("vec2");
   }
};

// On the Lua side, angles are in degrees. A missing or non-numeric component gives the zero vector
// (new(3), new('x', 2), newP(2)), while numeric strings convert. newP keeps a negative modulus, so
// newP(-1, 0) reports polar -1 0 and x -1. new(-1, 0) derives modulus 1 and angle 180.
TEST_F(Vec2Lua, Constructors) {
   struct Case {
      const char* expr;
      const char* expect;
   };
   const Case cases[] = {
      {"table.concat({vec2.new():get()}, ' ') .. ' ' .. table.concat({vec2.new():polar()}, ' ')", "0 0 0 0"},
      {"table.concat({vec2.new(3):get()}, ' ') .. ' ' .. table.concat({vec2.new(3):polar()}, ' ')", "0 0 0 0"},
      {"string.format('%g %g', vec2.new('x', 2):get())", "0 0"},
      {"vec2.newP(2):mod()", "0"},
      {"vec2.new(3, 4):mod()", "5"},
      {"table.concat({vec2.new('3', '4'):get()}, ' ') .. ' ' .. vec2.new('3', '4'):mod()", "3 4 5"},
      // Polar values come back exactly as stored.
      {"string.format('%.17g %.17g', vec2.newP(2, 90):polar())", "2 90"},
      {"math.abs((vec2.newP(2, 90):get())) < 1e-15", "true"},
      {"select(2, vec2.newP(2, 90):get())", "2"},
      {"string.format('%.17g %.17g', vec2.new(0, 2):polar())", "2 90"},
      {"table.concat({vec2.newP(-1, 0):polar()}, ' ') .. ' ' .. (vec2.newP(-1, 0):get())", "-1 0 -1"},
      {"string.format('%g %g', vec2.new(-1, 0):polar())", "1 180"},
      {"select(2, vec2.newP(1, 450):polar())", "450"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(lua.eval(c.expr), c.expect) << c.expr;
}

// set returns nothing and changes the vector itself. setP(2, 180) lands on x = -2 only within
// rounding. set with one number raises an argument error for the missing second.
TEST_F(Vec2Lua, SetAndSetPChangeInPlace) {
   ASSERT_EQ(lua.run("v = vec2.new(1, 1); r = v:set(3, 4); assert(r == nil and v:mod() == 5)\n"
                     "v:setP(2, 180); local x, y = v:get(); assert(math.abs(x + 2) < 1e-12 and math.abs(y) < 1e-12)\n"
                     "assert(select(2, v:polar()) == 180)"),
             "");
   EXPECT_EQ(lua.run("vec2.new():set(1)"), "test:1: bad argument #2 to 'set' (number expected, got no value)");
}

// The operators build new vectors and leave both operands alone. add, sub, mul and div change the
// first vector and return a separate copy of it. add and sub accept another vector or two numbers.
// mul(-1) on (3, 4) flips the derived angle by -180 degrees, and div(0) gives infinite components.
TEST_F(Vec2Lua, OperatorsMakeNewValuesMethodsChangeTheFirst) {
   const char* code = R"(
      local v, w = vec2.new(1, 2), vec2.new(10, 20)
      local s = v + w
      assert(s ~= v and s:dist(vec2.new(11, 22)) == 0)
      assert(v:dist(vec2.new(1, 2)) == 0, "v + w changed v")
      local d = w - v
      assert(d:dist(vec2.new(9, 18)) == 0 and w:dist(vec2.new(10, 20)) == 0)
      local r = v:add(w)
      assert(not rawequal(r, v), "add returned v itself")
      assert(v:dist(vec2.new(11, 22)) == 0 and r:dist(v) == 0 and r:mod() == v:mod())
      r:set(0, 0)
      assert(v:dist(vec2.new(11, 22)) == 0, "the copy is not separate")
      v:sub(1, 2)
      assert(v:dist(vec2.new(10, 20)) == 0)
      v:add(1, 2)
      assert(v:dist(vec2.new(11, 22)) == 0)
      local m = v * 2
      assert(m:dist(vec2.new(22, 44)) == 0 and v:dist(vec2.new(11, 22)) == 0)
      local q = v / 11
      assert(q:dist(vec2.new(1, 2)) == 0)
      local u = vec2.new(3, 4)
      local c = u:mul(-1)
      local x, y = u:get()
      local mod, ang = u:polar()
      assert(x == -3 and y == -4 and mod == 5 and not rawequal(c, u))
      assert(math.abs(ang - (math.deg(math.atan2(4, 3)) - 180)) < 1e-12)
      u:div(0)
      x, y = u:get()
      assert(x == -math.huge and y == -math.huge)
   )";
   EXPECT_EQ(lua.run(code), "");
}

// When the left operand is a vector but the right is not, add and sub raise their own "Invalid
// parameter" text. When a number comes first, the metamethod's argument check names argument #1.
// Unary minus and < have no metamethod, so Lua's generic errors appear.
TEST_F(Vec2Lua, OperandErrors) {
   struct Case {
      const char* code;
      const char* error;
   };
   const Case cases[] = {
      // Method calls count arguments after the object, as Lua's own errors do.
      {"local r = vec2.new() + 5", "test:1: Invalid parameter for vectorL_add."},
      {"local r = vec2.new():add(5)", "test:1: Invalid parameter for vectorL_add__."},
      {"local r = vec2.new() - 'a'", "test:1: Invalid parameter for vectorL_sub."},
      {"local r = vec2.new():sub(1, 'a')", "test:1: Invalid parameter for vectorL_sub__."},
      {"local r = 5 + vec2.new()", "test:1: bad argument #1 to '__add' (vec2 expected, got number)"},
      {"local r = 2 * vec2.new()", "test:1: bad argument #1 to '__mul' (vec2 expected, got number)"},
      {"local r = vec2.new() * vec2.new()", "test:1: bad argument #2 to '__mul' (number expected, got userdata)"},
      {"local r = vec2.new():dist(5)", "test:1: bad argument #1 to 'dist' (vec2 expected, got number)"},
      {"local r = vec2.get({})", "test:1: bad argument #1 to 'get' (vec2 expected, got table)"},
      {"return -vec2.new()", "test:1: attempt to perform arithmetic on a userdata value"},
      {"return vec2.new() < vec2.new()", "test:1: attempt to compare two userdata values"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(lua.run(c.code), c.error) << c.code;
}

// dist and dist2 are symmetric: (1, 2) to (-3, 5) is a 4 by 3 step, so 5 and 25. == compares
// identity, so two vectors holding (1, 1) are unequal.
TEST_F(Vec2Lua, DistancesAndIdentity) {
   const char* code = R"(
      local v, w = vec2.new(1, 2), vec2.new(-3, 5)
      assert(v:dist(w) == w:dist(v) and v:dist(w) == 5)
      assert(v:dist2(w) == 25 and w:dist2(v) == 25)
      assert(vec2.new(3, 4):dist() == 5 and vec2.new(3, 4):dist2() == 25)
      -- dist() is computed from x and y, not from the stored modulus.
      assert(vec2.newP(-2, 0):dist() == 2 and vec2.newP(-2, 0):mod() == -2)
      local a, b = vec2.new(1, 1), vec2.new(1, 1)
      assert(a ~= b and a == a)
   )";
   EXPECT_EQ(lua.run(code), "");
}

// A userdata of the right size but without the vec2 metatable is not a vector, and neither is an
// index above the stack top. lua_pushvector stores its own copy, so writes through the checked
// pointer leave v unchanged.
TEST_F(Vec2Lua, CheckAndPushFromCpp) {
   vec2 v;
   vect_cset(&v, 6., 8.);
   lua_pushvector(lua.L, v);
   lua_pushnumber(lua.L, 1.);
   lua_newuserdata(lua.L, sizeof(vec2)); // same size, no metatable
   EXPECT_TRUE(lua_isvector(lua.L, 1));
   EXPECT_FALSE(lua_isvector(lua.L, 2));
   EXPECT_FALSE(lua_isvector(lua.L, 3));
   EXPECT_FALSE(lua_isvector(lua.L, 10));
   vec2* p = luaL_checkvector(lua.L, 1);
   EXPECT_EQ(p->mod, 10.);
   p->x = 0.; // the pushed value is a copy
   EXPECT_EQ(v.x, 6.);
   lua_settop(lua.L, 0);
}
