// Lua type "time": value operations, in-place add and sub, comparisons, text,
// number conversions, type errors, and inc with its read-write check.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hook.hpp"
#include "vlua_time.hpp"

// The text puts a no-break space, U+00A0 written in UTF-8, between its parts, and the expected
// strings spell it the same way.
#define NBSP "\u00a0"

#include "lua_test.hpp"

namespace {

class VluaTime : public ::testing::Test {
protected:
   LuaPlainState lua;
   lua_State* L = lua.L;
   void SetUp() override {
      luaopen_time(L);
      lua_setglobal(L, "time");
      // A fixed current date gives the cases that fall back to it a known text.
      vtime_set(vtime_create(600, 0, 0));
   }
   std::string run(const std::string& code) { return lua.run(code); }
};

} // namespace

TEST_F(VluaTime, Text) {
   struct Case {
      const char* code;
      const char* text;
   };
   // The argument of str sets the digits after the point, one when omitted; 100000 of the third
   // part make one of the second, so 50000 shows as .5. With a first part of 0 the text is an
   // amount with a unit, such as 4.20 h or 7.50 d.
   const Case cases[] = {
      {"return time.create(603, 12, 50000):str(4)", "GCT" NBSP "603:012.5000"},
      {"return time.create(603, 12, 50000):str()", "GCT" NBSP "603:012.5"},
      {"return tostring(time.create(603, 12, 50000))", "GCT" NBSP "603:012.5"},
      {"return time.create(603, 12, 30000):str(0)", "12" NBSP "d"},
      {"return time.create(0, 0, 42000):str(2)", "4.20" NBSP "h"},
      {"return time.create(0, 7, 50000):str(2)", "7.50" NBSP "d"},
      // No time, nil, or a time of 0: the current date.
      {"return time.str()", "GCT" NBSP "600:000.0"},
      {"return time.str(nil, 2)", "GCT" NBSP "600:000.00"},
      {"return time.fromnumber(0):str()", "GCT" NBSP "600:000.0"},
      {"return time.get():str(3)", "GCT" NBSP "600:000.000"},
   };
   for (const Case& c : cases) {
      ASSERT_EQ(run(c.code), "") << c.code;
      EXPECT_STREQ(lua_tostring(L, 1), c.text) << c.code;
   }
}

TEST_F(VluaTime, ValueAndInPlaceArithmetic) {
   // a starts at 100; a:add(b) makes it 130 and returns an equal time, and a:sub brings it to 80.
   // q, returned by that call, becomes 110 on q:add(b) while a stays 80. The + and - operators
   // leave their operands unchanged.
   ASSERT_EQ(run("local a, b = time.fromnumber(100), time.fromnumber(30)\n"
                 "local s, d = a + b, a - b\n"
                 "local before = a:tonumber()\n"
                 "local r = a:add(b)\n"
                 "local after_add = a:tonumber()\n"
                 "local q = a:sub(time.fromnumber(50))\n"
                 "q:add(b) -- the returned time is a value of its own\n"
                 "return s:tonumber(), d:tonumber(), before, b:tonumber(),\n"
                 "       r:tonumber(), after_add, a:tonumber(), q:tonumber()"),
             "");
   const double expected[] = {130, 70, 100, 30, 130, 130, 80, 110};
   for (int i = 0; i < 8; i++)
      EXPECT_EQ(lua_tonumber(L, i + 1), expected[i]) << "result " << i + 1;
}

TEST_F(VluaTime, ExtremeValuesSaturate) {
   // Far beyond the 64-bit range of calendar units: the ends of the range, not wrapped values.
   ASSERT_EQ(run("local big = time.create(2147483647, 0, 0)\n"
                 "local small = time.create(-2147483647, 0, 0)\n"
                 "return big > time.create(0, 0, 0), small < time.create(0, 0, 0),\n"
                 "       (big + big) == big, (small - big) == small"),
             "");
   for (int i = 1; i <= 4; i++)
      EXPECT_TRUE(lua_toboolean(L, i)) << "result " << i;
}

// Comparisons go through the type's metamethods; two times made from the same number compare equal
// although they are separate values.
TEST_F(VluaTime, Comparisons) {
   ASSERT_EQ(run("local a, b, c = time.fromnumber(1), time.fromnumber(2), time.fromnumber(1)\n"
                 "return a == c, a ~= b, a < b, not (b < a), a <= c, b > a, b >= b"),
             "");
   for (int i = 1; i <= 7; i++)
      EXPECT_TRUE(lua_toboolean(L, i)) << "result " << i;
}

TEST_F(VluaTime, NumberConversions) {
   struct Case {
      const char* arg;
      double units;
   };
   // Conversion cuts toward zero, clamps to the 64-bit range and turns NaN into 0; INT64_MAX reads
   // back as the double 2^63, written here as 9223372036854775807.0.
   const Case cases[] = {
      {"1.9", 1}, {"-1.9", -1}, {"36000000000", 36000000000.0},
      {"1e300", 9223372036854775807.0}, {"-1e300", -9223372036854775808.0}, {"0/0", 0},
   };
   for (const Case& c : cases) {
      ASSERT_EQ(run(std::string("return time.fromnumber(") + c.arg + "):tonumber()"), "") << c.arg;
      EXPECT_EQ(lua_tonumber(L, 1), c.units) << c.arg;
   }
   ASSERT_EQ(run("return time.create(1, 2, 3):tonumber()"), "");
   // One of the first part is 36000000000 units, one of the second 100000000 and one of the third
   // 1000, so create(1, 2, 3) is their sum.
   EXPECT_EQ(lua_tonumber(L, 1), 36000000000.0 + 200000000.0 + 3000.0);
}

// Counts beyond an int are taken whole, so a date never wraps: read with a cast,
// 2^32 + 5 seconds were 5 seconds and 3e9 seconds a date in the past. Each part
// is cut toward zero and the sum saturates; NaN is refused.
TEST_F(VluaTime, CreateTakesCountsBeyondAnIntWhole) {
   // 2^31 in the middle part gives 2147483648 * 100000000, about 2.1e17, within range, while -2^31
   // - 1 in the first part is about -7.7e19 and clamps to INT64_MIN; 1.9, 2.9, -3.9 are cut to 1,
   // 2, -3.
   struct Case {
      const char* args;
      double units;
   } cases[] = {
      {"0, 0, 2^32 + 5", 4294967301.0 * 1000.},
      {"0, 0, 3e9", 3e12},
      {"0, 2^31, 0", 2147483648.0 * 100000000.},
      {"-2^31 - 1, 0, 0", -9223372036854775808.0},
      {"1.9, 2.9, -3.9", 36000000000.0 + 200000000.0 - 3000.0},
      {"1e300, 0, 0", 9223372036854775807.0},
      {"1/0, 1, 0", 9223372036854775807.0},
      {"0, -1/0, 0", -9223372036854775808.0},
   };
   for (const Case& c : cases) {
      ASSERT_EQ(run(std::string("return time.create(") + c.args + "):tonumber()"), "") << c.args;
      EXPECT_EQ(lua_tonumber(L, 1), c.units) << c.args;
   }
   // NaN in any of the three parts is refused with the library's own text instead of being
   // clamped.
   for (const char* args : {"0/0, 0, 0", "0, 0/0, 0", "0, 0, 0/0"})
      EXPECT_NE(run(std::string("return time.create(") + args + ")").find("Invalid parameter for time_create."),
                std::string::npos)
         << args;
}

// Every form that wants a time, including the + metamethod and a userdata of another type, names
// time in its error; str refuses a number, though nil stands for the current date there.
TEST_F(VluaTime, TypeErrorsNameTime) {
   for (const char* code :
        {"return time.add(1, time.get())", "return time.get() + 1", "return time.get():sub('x')",
         "return time.tonumber({})", "return time.str(5)",
         "return time.tonumber(io.stdout)" /* userdata of another type */}) {
      const std::string err = run(code);
      EXPECT_NE(err.find("time expected"), std::string::npos) << code << ": " << err;
   }
   // The parts of create are numbers, so their check gives Lua's standard number error.
   EXPECT_NE(run("return time.create(1, 'x', 3)").find("number expected"), std::string::npos);
}

TEST(VluaTimeEnv, IncMovesTheDateInReadWriteEnvironmentsOnly) {
   vlua_init();
   // As the error text further on shows, 1 makes a read-write environment and 0 a read-only one.
   const vlua_env rw = vlua_newEnv(1);
   const vlua_env ro = vlua_newEnv(0);
   vlua_loadTime(rw);
   vlua_loadTime(ro);
   vtime_set(vtime_create(600, 0, 0));
   // Clearing the accumulator lets the test read exactly what the calls below add to it.
   hook_time_accum = 0;

   const char fwd[] = "time.inc(time.create(0, 1, 0)); return time.get():str(1)";
   ASSERT_EQ(vlua_dobufenv(rw, fwd, sizeof(fwd) - 1, "fwd"), 0) << lua_tostring(velkL, -1);
   EXPECT_STREQ(lua_tostring(velkL, -1), "GCT" NBSP "600:001.0");
   EXPECT_EQ(vtime_get(), vtime_create(600, 1, 0));
   EXPECT_EQ(hook_time_accum, vtime_create(0, 1, 0));
   lua_settop(velkL, 0);

   // t:sub makes t -2 days in place; forward 3 then back 2 moves the date from 600:001 to 600:002,
   // and the accumulator grows from 1 to 4 days because the backward move does not lower it.
   const char back[] = "time.create(0, 3, 0):inc(); local t = time.create(0, 2, 0); t:sub(time.create(0, 4, 0)); t:inc()";
   ASSERT_EQ(vlua_dobufenv(rw, back, sizeof(back) - 1, "back"), 0) << lua_tostring(velkL, -1);
   EXPECT_EQ(vtime_get(), vtime_create(600, 2, 0));
   EXPECT_EQ(hook_time_accum, vtime_create(0, 4, 0));
   lua_settop(velkL, 0);

   const char refused[] = "time.inc(time.create(0, 1, 0))";
   // The read-only call fails with -1, leaves its message on top of velkL and does not move the
   // date.
   ASSERT_EQ(vlua_dobufenv(ro, refused, sizeof(refused) - 1, "refused"), -1);
   const std::string err = lua_tostring(velkL, -1);
   EXPECT_NE(err.find("Cannot call time_inc in read-only environment."), std::string::npos) << err;
   EXPECT_EQ(vtime_get(), vtime_create(600, 2, 0));
   lua_settop(velkL, 0);

   // Reading the date is fine anywhere; both environments share one library table.
   const char read[] = "return time.get():tonumber(), corv.time == time";
   ASSERT_EQ(vlua_dobufenv(ro, read, sizeof(read) - 1, "read"), 0) << lua_tostring(velkL, -1);
   EXPECT_EQ(lua_tonumber(velkL, -2), (double)vtime_create(600, 2, 0));
   EXPECT_TRUE(lua_toboolean(velkL, -1));
   lua_settop(velkL, 0);

   vlua_freeEnv(rw);
   vlua_freeEnv(ro);
   vlua_exit();
}

// Decimals are a small count: huge ones once stalled the formatter for a minute
// (and 2^31 - 1 overflowed its field width); they are refused, as are negative
// and non-finite ones.
TEST_F(VluaTime, DecimalsOutsideTheirRangeAreRefused) {
   // Up to 8 decimals are accepted, as the last check shows; 9, negatives, the huge counts and
   // non-finite values all fail as argument 2.
   const char* refused[] = {"2^31 - 5", "2^31 - 1", "2^63", "9", "-1", "-2^63", "1/0", "-1/0", "0/0"};
   for (const char* d : refused) {
      const std::string err = run(std::string("return time.str(time.create(603, 12, 50000), ") + d + ")");
      EXPECT_NE(err.find("bad argument #2"), std::string::npos) << d << ": " << err;
      EXPECT_NE(err.find("(decimals out of range)"), std::string::npos) << d << ": " << err;
   }
   ASSERT_EQ(run("return time.create(603, 12, 50000):str(8)"), "");
   EXPECT_STREQ(lua_tostring(L, 1), "GCT" NBSP "603:012.50000000");
}

// Moving the date past either end of the range saturates instead of wrapping.
TEST(VluaTimeInc, MovesSaturateAtTheEndsOfTheRange) {
   // The accumulator takes the full requested forward move even when the date stops short:
   // INT64_MAX - 5 plus 10 ends at INT64_MAX with 10 added. Backward moves leave it at 0, and 1
   // plus INT64_MIN lands on INT64_MIN + 1 without clamping.
   struct Case {
      vtime_t start, by, date, accum;
   } cases[] = {
      {INT64_MAX - 5, 10, INT64_MAX, 10},
      {INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX},
      {INT64_MIN + 5, -10, INT64_MIN, 0},
      {1, INT64_MIN, INT64_MIN + 1, 0},
   };
   for (const Case& c : cases) {
      vtime_set(c.start);
      hook_time_accum = 0;
      vtime_inc(c.by);
      EXPECT_EQ(vtime_get(), c.date) << c.start << " + " << c.by;
      EXPECT_EQ(hook_time_accum, c.accum) << c.start << " + " << c.by;
   }
   // The accumulator clamps at INT64_MAX as well.
   hook_time_accum = INT64_MAX - 1;
   vtime_inc(5);
   EXPECT_EQ(hook_time_accum, INT64_MAX);
   // Both values are globals, so they are reset for whatever runs next.
   hook_time_accum = 0;
   vtime_set(0);
}
