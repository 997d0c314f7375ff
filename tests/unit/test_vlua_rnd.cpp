// Lua library "rnd": ranges of every form, one draw per call, permutations
// (against the shuffle done by hand on the reference generator) and error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "rng.hpp"
#include "vlua_rnd.hpp"

#include "lua_test.hpp"

namespace {

// Each test gets its own plain Lua state with the library installed as the global "rnd"; tests
// that compare draws reseed the generator themselves.
class VluaRnd : public ::testing::Test {
protected:
   LuaPlainState lua;
   lua_State* L = lua.L;
   void SetUp() override {
      luaopen_rnd(L);
      lua_setglobal(L, "rnd");
      rng_seed(1234);
   }
   std::string run(const std::string& code) { return lua.run(code); }

   // The integers 1 .. n of the table at the top of the stack.
   std::vector<lua_Number> numbers() {
      std::vector<lua_Number> v;
      // lua_objlen gives the table's length border, so values past a nil hole are not read; each
      // pushed value is popped again, leaving the table on top.
      const int n = (int)lua_objlen(L, -1);
      for (int i = 1; i <= n; i++) {
         lua_rawgeti(L, -1, i);
         v.push_back(lua_tonumber(L, -1));
         lua_pop(L, 1);
      }
      return v;
   }
};

bool endsWith(const std::string& s, const std::string& tail) {
   return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every draw comparison below expects rng_seed(s) followed by rng_raw to give the same outputs as
// this generator after the skip, so the skip must stay in step with rng_seed.
std::mt19937 reference(uint32_t seed) {
   std::mt19937 ref(seed);
   ref.discard(9 * 624);
   return ref;
}

} // namespace

TEST_F(VluaRnd, RndRanges) {
   struct Case {
      const char* call;
      double lo, hi;
      bool integer;
   };
   // Bounds in either order give the same range, one bound alone spans from it to zero, and a
   // third argument does not widen it: rnd.rnd(-2) yields -2 to 0 and rnd.rnd(1, 5, 100) yields 1
   // to 5.
   const Case cases[] = {
      {"rnd.rnd()", 0, 1, false},       {"rnd.rnd(0)", 0, 0, true},
      {"rnd.rnd(3)", 0, 3, true},       {"rnd.rnd(-2)", -2, 0, true},
      {"rnd.rnd(5, 1)", 1, 5, true},    {"rnd.rnd(1, 5)", 1, 5, true},
      {"rnd.rnd(4, 4)", 4, 4, true},    {"rnd.rnd(1, 5, 100)", 1, 5, true},
      {"rnd.uniform()", 0, 1, false},   {"rnd.uniform(-3)", -3, 0, false},
      {"rnd.uniform(2, 1)", 1, 2, false}, {"rnd.uniform(1, 2, 9)", 1, 2, false},
      {"rnd.sigma(5)", -1, 1, false},   {"rnd.twosigma()", -2, 2, false},
      {"rnd.threesigma()", -3, 3, false},
   };
   for (const Case& c : cases) {
      // The script keeps the smallest and largest of 400 draws, and all[false] is set only when
      // some draw has a fraction, so the third result is true when every draw was whole.
      std::string code = std::string("local lo, hi, all = math.huge, -math.huge, {}\n"
                                     "for i = 1, 400 do local v = ") +
                         c.call +
                         "\n if v < lo then lo = v end; if v > hi then hi = v end\n"
                         " all[math.floor(v) == v] = true end\n"
                         "return lo, hi, all[false] == nil";
      ASSERT_EQ(run(code), "") << c.call;
      EXPECT_GE(lua_tonumber(L, 1), c.lo) << c.call;
      EXPECT_LE(lua_tonumber(L, 2), c.hi) << c.call;
      // Only integer forms are held to their exact ends; a real draw need not land on its bounds.
      if (c.integer) {
         EXPECT_TRUE(lua_toboolean(L, 3)) << c.call;
         // 400 draws over at most five values reach both ends.
         EXPECT_EQ(lua_tonumber(L, 1), c.lo) << c.call;
         EXPECT_EQ(lua_tonumber(L, 2), c.hi) << c.call;
      }
   }
}

TEST_F(VluaRnd, EveryFormUsesExactlyOneDraw) {
   for (const char* call : {"rnd.rnd()", "rnd.rnd(7)", "rnd.rnd(-7)", "rnd.rnd(9, 2)",
                            "rnd.uniform()", "rnd.uniform(3)", "rnd.uniform(1, 2)", "rnd.sigma()",
                            "rnd.twosigma()", "rnd.threesigma()"}) {
      rng_seed(77);
      std::mt19937 ref = reference(77);
      ASSERT_EQ(run(std::string("return ") + call), "") << call;
      // This one reference draw stands for the call's draw; the following raw value matches only
      // if the call used exactly one, neither zero nor two.
      ref();
      EXPECT_EQ(rng_raw(), ref()) << call;
   }
}

TEST_F(VluaRnd, RndIntegerFollowsTheDrawRule) {
   rng_seed(5);
   std::mt19937 ref = reference(5);
   for (int i = 0; i < 50; i++) {
      ASSERT_EQ(run("return rnd.rnd(10, 20), rnd.rnd(-6)"), "");
      // The rule divides a raw 32-bit value by 2^32 - 1 to get r from 0 to 1 and adds the
      // truncated product of r and the count of values to the low end: with r1 = 0.5, rnd.rnd(10,
      // 20) covers 11 values and gives 10 + 5 = 15. The two calls draw in the order they appear.
      const double r1 = ref() / 4294967295.0;
      const double r2 = ref() / 4294967295.0;
      EXPECT_EQ(lua_tonumber(L, 1), 10 + (int)(11 * r1));
      EXPECT_EQ(lua_tonumber(L, 2), -6 + (int)(7 * r2));
   }
}

TEST_F(VluaRnd, PermutationIsTheTopDownShuffleOfTheGenerator) {
   for (int n : {1, 2, 5, 40}) {
      rng_seed(321);
      std::mt19937 ref = reference(321);
      std::vector<int> order(n);
      for (int i = 0; i < n; i++)
         order[i] = i;
      // The shuffle runs from the top index down to 0, swapping with index draw % (i + 1); the
      // step for i = 0 swaps nothing but still draws, so n draws in all, which the final rng_raw
      // check counts.
      for (int i = n - 1; i >= 0; i--)
         std::swap(order[i], order[ref() % (uint32_t)(i + 1)]);

      ASSERT_EQ(run("return rnd.permutation(" + std::to_string(n) + ")"), "");
      const std::vector<lua_Number> got = numbers();
      ASSERT_EQ((int)got.size(), n);
      for (int k = 0; k < n; k++)
         EXPECT_EQ(got[k], order[k] + 1) << "n " << n << " k " << k;
      EXPECT_EQ(rng_raw(), ref()) << "exactly n draws for n " << n;
   }
}

TEST_F(VluaRnd, PermutationForms) {
   // Empty results, and no draw used for them.
   for (const char* arg : {"0", "-4", "{}"}) {
      rng_seed(8);
      std::mt19937 ref = reference(8);
      ASSERT_EQ(run(std::string("local t = rnd.permutation(") + arg + ")\n"
                    "return type(t), next(t) == nil"),
                "")
         << arg;
      EXPECT_STREQ(lua_tostring(L, 1), "table") << arg;
      EXPECT_TRUE(lua_toboolean(L, 2)) << arg;
      EXPECT_EQ(rng_raw(), ref()) << arg;
   }

   ASSERT_EQ(run("return rnd.permutation(1)"), "");
   EXPECT_EQ(numbers(), std::vector<lua_Number>({1}));

   // A numeric string is taken as its number, so '3' gives a permutation of 1 to 3.
   ASSERT_EQ(run("return rnd.permutation('3')"), "");
   std::vector<lua_Number> p = numbers();
   std::sort(p.begin(), p.end());
   EXPECT_EQ(p, std::vector<lua_Number>({1, 2, 3}));

   // A table argument gives a new table of its elements in shuffled order; sorting the result
   // leaves the argument as it was, so both read "abc".
   ASSERT_EQ(run("local t = {'a', 'b', 'c'}\n"
                 "local p = rnd.permutation(t)\n"
                 "table.sort(p)\n"
                 "return p ~= t, table.concat(p), table.concat(t), #p"),
             "");
   EXPECT_TRUE(lua_toboolean(L, 1));
   EXPECT_STREQ(lua_tostring(L, 2), "abc");
   EXPECT_STREQ(lua_tostring(L, 3), "abc");
   EXPECT_EQ(lua_tonumber(L, 4), 3);
}

TEST_F(VluaRnd, ErrorTexts) {
   // luaL_error puts the script position in front of the text.
   EXPECT_TRUE(endsWith(run("rnd.permutation()"), ":1: Too few arguments for rnd_permutation."));
   EXPECT_TRUE(endsWith(run("rnd.permutation(true)"), ":1: Invalid parameter for rnd_permutation."));
   EXPECT_TRUE(endsWith(run("rnd.permutation('abc')"), ":1: Invalid parameter for rnd_permutation."));
   // The argument checks of rnd.rnd and rnd.uniform give Lua's standard type error, unlike the
   // library's own texts for rnd.permutation.
   EXPECT_NE(run("rnd.rnd('x')").find("number expected"), std::string::npos);
   EXPECT_NE(run("rnd.uniform(1, {})").find("number expected"), std::string::npos);
   // A size Lua cannot hold is refused with an error, not a crash.
   EXPECT_NE(run("rnd.permutation(2^31 - 1)"), "");
}

// Integer arguments are truncated toward zero but never wrap: read with a cast,
// rnd.rnd(2^32 + 5) drew from [0, 5], rnd.rnd(2^31) from [-2^31, 0] and
// rnd.permutation(2^32 + 3) gave three numbers. A refused call draws nothing.
TEST_F(VluaRnd, IntegersPastTheIntsRangeAreRefused) {
   // Each call has an argument past the int range after truncation toward zero, or an infinity or
   // NaN; the string '4294967299' is converted first and refused like 2^32 + 3.
   const char* refused[] = {
      "rnd.rnd(2^32 + 5)",    "rnd.rnd(2^31)",           "rnd.rnd(-2^31 - 1)", "rnd.rnd(0/0)",
      "rnd.rnd(1/0)",         "rnd.rnd(1, 2^32 + 5)",    "rnd.rnd(-1/0, 3)",   "rnd.permutation(2^32 + 3)",
      "rnd.permutation(0/0)", "rnd.permutation(-1/0)",   "rnd.permutation('4294967299')",
   };
   for (const char* call : refused) {
      rng_seed(8);
      std::mt19937 ref = reference(8);
      EXPECT_NE(run(call).find("value out of range"), std::string::npos) << call;
      // A refused call leaves the stream where the seed put it, so the next raw value is the
      // reference's first.
      EXPECT_EQ(rng_raw(), ref()) << call;
   }
   // The ends of the range, and fractions cut toward zero.
   const char* taken[] = {"rnd.rnd(2^31 - 1)", "rnd.rnd(-2^31)", "rnd.rnd(-2^31, 2^31 - 1)", "rnd.rnd(2^31 - 0.5)"};
   // 2^31 - 0.5 is cut to 2^31 - 1, the top of the range, and is accepted.
   for (const char* call : taken)
      EXPECT_EQ(run(std::string("return ") + call), "") << call;
   // rnd.rnd(2.9, -1.9) is cut to 2 and -1 and ordered into the range -1 to 2, which 200 draws
   // over four values reach at both ends; rnd.permutation(2.5) is cut to two entries.
   ASSERT_EQ(run("local lo, hi = 9, -9 for i = 1, 200 do local v = rnd.rnd(2.9, -1.9)"
                 " lo = math.min(lo, v) hi = math.max(hi, v) end return lo, hi, #rnd.permutation(2.5)"),
             "");
   EXPECT_EQ(lua_tonumber(L, 1), -1);
   EXPECT_EQ(lua_tonumber(L, 2), 2);
   EXPECT_EQ(lua_tonumber(L, 3), 2);
}

TEST(VluaRndEnv, LoadsIntoReadOnlyEnvironments) {
   vlua_init();
   const vlua_env env = vlua_newEnv(0);
   vlua_loadRnd(env);
   // The library is also reachable as corv.rnd, and the second result checks that it is the same
   // table as rnd.
   const char code[] = "return rnd.rnd(3), corv.rnd == rnd";
   ASSERT_EQ(vlua_dobufenv(env, code, sizeof(code) - 1, "test"), 0)
      << lua_tostring(velkL, -1);
   const double v = lua_tonumber(velkL, -2);
   EXPECT_TRUE(v >= 0 && v <= 3);
   EXPECT_TRUE(lua_toboolean(velkL, -1));
   lua_settop(velkL, 0);
   vlua_freeEnv(env);
   vlua_exit();
}
