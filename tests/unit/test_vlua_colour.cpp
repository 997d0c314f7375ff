// The Lua colour type in a plain Lua state.
#include <gtest/gtest.h>

#include <string>

#include "log.hpp"
#include "vlua.hpp"
#include "vlua_colour.hpp"

#include "lua_test.hpp"

namespace {
// Fixture with two Lua states. `vlua_loadCol` runs only on `lua`. `readonly` is built with false,
// and ErrorTexts uses it to check that calls which make or change a colour are refused there.
class ColourLua : public ::testing::Test {
 protected:
   LuaTestState lua;
   LuaTestState readonly{false};
   void SetUp() override { vlua_loadCol(lua.L); }
   // Runs a chunk in the read-write environment; "" on success, else the error message.
   std::string run(const char* code) { return lua.run(code); }
   // Runs "return expr" in the read-write state, expects no error and reads stack slot 1 of lua.L.
   // Callers wrap calls in parentheses, as in "(c:rgb())", so that only the first result, red, is
   // returned.
   double num(const char* expr) {
      EXPECT_EQ(run((std::string("return ") + expr).c_str()), "");
      return lua_tonumber(lua.L, 1);
   }
};
}  // namespace

TEST_F(ColourLua, Constructors) {
   // With no arguments colour.new gives opaque white: red, green, blue and alpha all read 1.
   EXPECT_EQ(run("w = colour.new(); r, g, b = w:rgb(); assert(r == 1 and g == 1 and b == 1 and w:alpha() == 1)"), "");
   // Numbers given to colour.new are taken as gamma-encoded. An input of 0.5 reads back from rgb
   // as about 0.214 in linear light. linearToGamma brings it back to 0.5, and gammaToLinear then
   // lands on 0.214 again.
   EXPECT_NEAR(num("(colour.new(0.5, 0.5, 0.5):rgb())"), 0.214041, 1e-5);
   EXPECT_NEAR(num("(colour.new(0.5, 0.5, 0.5):linearToGamma():rgb())"), 0.5, 1e-6);
   EXPECT_NEAR(num("(colour.new(0.5, 0.5, 0.5):linearToGamma():gammaToLinear():rgb())"), 0.214041, 1e-5);
   EXPECT_EQ(num("colour.new(0.1, 0.2, 0.3, 0.25):alpha()"), 0.25);
   // Colour names are looked up without regard to case and take an optional alpha. A named colour
   // compares equal to the same colour built from numbers.
   EXPECT_EQ(run("assert(colour.new('FontRed') == colour.new(1, 0.4, 0.4))"), "");
   EXPECT_NEAR(num("colour.new('fontred', 0.3):alpha()"), 0.3, 1e-6);
   // Passing a colour to colour.new gives an equal copy, while a change of 0.1 in one channel
   // makes two colours unequal.
   EXPECT_EQ(run("c = colour.new(0.2, 0.4, 0.6); d = colour.new(c); assert(c == d)"), "");
   EXPECT_EQ(run("assert(colour.new(0.2, 0.4, 0.6) ~= colour.new(0.2, 0.4, 0.7))"), "");
}

TEST_F(ColourLua, ErrorTexts) {
   // While log copying is on, log_copyText(stderr) returns what was logged. This lets the warning
   // for an unknown name be checked as well as the error that is raised.
   log_copy(1);
   EXPECT_NE(run("colour.new('NoSuchColour')").find("Colour 'NoSuchColour' does not exist!"), std::string::npos);
   EXPECT_NE(std::string(log_copyText(stderr)).find("Unknown colour 'NoSuchColour'!"), std::string::npos);
   log_copy(0);
   EXPECT_NE(run("colour.new(true)").find("Invalid parameter for colL_new."), std::string::npos);
   EXPECT_NE(run("colour.rgb(5)").find("colour expected"), std::string::npos);
   // A single number is not read as a grey: colour.new then requires green as its second argument.
   EXPECT_NE(run("colour.new(0.1)").find("bad argument #2"), std::string::npos);

   // Read-only environments may read colours but not make or change them.
   EXPECT_EQ(run("c = colour.new(0.2, 0.4, 0.6)"), "");
   vlua_getenv(lua.env, "c");  // hand the colour to the read-only environment
   vlua_setenv(readonly.env, "c");
   // This lambda shadows run, so every later line runs in the read-only environment. There rgb and
   // hsv still work, but the constructor and each setter are refused, each named by its C
   // function.
   auto run = [&](const char* code) { return readonly.run(code); };
   EXPECT_NE(run("colour.new()").find("Cannot call colL_new in read-only environment."), std::string::npos);
   EXPECT_NE(run("c:setRGB(1, 1, 1)").find("Cannot call colL_setrgb in read-only environment."), std::string::npos);
   EXPECT_NE(run("c:setHSV(1, 1, 1)").find("Cannot call colL_sethsv in read-only environment."), std::string::npos);
   EXPECT_NE(run("c:setAlpha(1)").find("Cannot call colL_setalpha in read-only environment."), std::string::npos);
   EXPECT_EQ(run("c:rgb(); c:hsv()"), "");
}

TEST_F(ColourLua, SettersAndHSV) {
   EXPECT_EQ(run("c = colour.new(); c:setRGB(0.25, 0.5, 0.75); c:setAlpha(0.5)"), "");
   // setRGB stores channels as given, unlike colour.new, so green set to 0.5 reads back as 0.5
   // through select(2, ...).
   EXPECT_EQ(num("(select(2, c:rgb()))"), 0.5);
   EXPECT_EQ(num("c:alpha()"), 0.5);

   // setHSV stores linear light; hsv gives the authored numbers back.
   EXPECT_EQ(run("c:setHSV(0, 0, 0.5)"), "");
   // A value of 0.5 with zero saturation is the grey that colour.new(0.5, 0.5, 0.5) makes. Its red
   // is about 0.214 in linear light, yet hsv's third result is 0.5 again, and setHSV leaves alpha
   // alone.
   EXPECT_NEAR(num("(c:rgb())"), 0.21404, 1e-5);
   EXPECT_NEAR(num("(select(3, c:hsv()))"), 0.5, 1e-5);
   EXPECT_EQ(num("c:alpha()"), 0.5);
   const struct {
      double h, s, v;
   } cases[] = {{0, 1, 1}, {120, 0.5, 0.8}, {210, 0.25, 0.6}, {300, 1, 0.4}};
   // Each case goes through setHSV and back out through hsv. Hue must match within 1e-3 degrees,
   // and saturation and value within 1e-4. std::to_string writes each number with six decimals.
   for (const auto& hc : cases) {
      std::string code = "c:setHSV(" + std::to_string(hc.h) + ", " + std::to_string(hc.s) + ", " +
                         std::to_string(hc.v) + "); h, s, v = c:hsv()";
      ASSERT_EQ(run(code.c_str()), "");
      EXPECT_NEAR(num("h"), hc.h, 1e-3) << code;
      EXPECT_NEAR(num("s"), hc.s, 1e-4) << code;
      EXPECT_NEAR(num("v"), hc.v, 1e-4) << code;
   }
   // Black reports a value of exactly 0.
   EXPECT_EQ(num("(select(3, colour.new(0, 0, 0):hsv()))"), 0);
}

// A hue, saturation or value that is no finite number gives no colour: it is
// refused and the colour keeps its old value. Any finite hue is a turn of the circle.
TEST_F(ColourLua, SetHSVRefusesNonFiniteNumbers) {
   // A known colour that every refused call below must leave in place.
   ASSERT_EQ(run("c = colour.new(); c:setRGB(0.25, 0.5, 0.75)"), "");
   const char* cases[] = {
      "c:setHSV(0/0, 1, 1)",     "c:setHSV(1/0, 1, 1)",   "c:setHSV(-1/0, 1, 1)", "c:setHSV(0, 0/0, 1)",
      "c:setHSV(0, 1/0, 1)",     "c:setHSV(0, 1, -1/0)",  "c:setHSV(0, 1, 0/0)",  "c:setHSV(0, 1e300, 1)",
   };
   // Each call must raise "finite number expected" and leave the channels at 0.25, 0.5 and 0.75. A
   // saturation of 1e300 is refused too, even though it is finite.
   for (const char* code : cases) {
      std::string err = run(code);
      EXPECT_NE(err.find("finite number expected"), std::string::npos) << code << " -> " << err;
      EXPECT_EQ(run("local r, g, b = c:rgb(); assert(r == 0.25 and g == 0.5 and b == 0.75)"), "") << code;
   }
   // A huge finite hue is accepted and reduced into [0, 360). The number 360 * 2^40 + 120 is below
   // 2^53, so a double holds it exactly and the reduction must give 120.
   EXPECT_EQ(run("c:setHSV(1e300, 1, 1); h, s, v = c:hsv()"), "");
   EXPECT_TRUE(num("h") >= 0. && num("h") < 360.);
   EXPECT_EQ(run("c:setHSV(360 * 2^40 + 120, 1, 1); h = c:hsv()"), "");
   EXPECT_NEAR(num("h"), 120., 1e-3);
}
