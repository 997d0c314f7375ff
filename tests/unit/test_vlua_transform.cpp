// The Lua transform type: matrix operations and their argument checks.
#include <gtest/gtest.h>

#include "lua_test.hpp"

namespace {
// One expression and the text lua.eval is expected to return for it.
struct Case {
   const char* expr;
   const char* result;
};
}  // namespace

TEST(TransformLua, Operations) {
   LuaTestState lua;
   // vlua_loadGFX makes the transform type available in the state's environment.
   vlua_loadGFX(lua.env);
   // translate moves points but not dimensions. Scale then translate applies the translation in
   // scaled units, so (1, 1) becomes ((1 + 1) * 2, (1 + 1) * 3) = (4, 6). A product applies its
   // right factor first, giving (1 * 2 + 1, 1 * 2) = (3, 2). translate returns a new transform and
   // leaves its receiver as it was, and new with a non-transform argument gives the identity.
   const Case cases[] = {
      {"table.concat({transform.new():applyPoint(1, 2, 3)}, ',')", "1,2,3"},
      {"table.concat({transform.new():translate(10, 20):applyPoint(1, 2, 0)}, ',')", "11,22,0"},
      {"table.concat({transform.new():translate(10, 20):applyDim(1, 2, 0)}, ',')", "1,2,0"},
      {"table.concat({transform.new():scale(2, 3):translate(1, 1):applyPoint(1, 1, 5)}, ',')", "4,6,5"},
      {"table.concat({transform.ortho(0, 800, 0, 600, -1, 1):applyPoint(0, 0, 0)}, ',')", "-1,-1,0"},
      {"string.format('%.4f,%.4f', transform.ortho(0, 800, 0, 600, -1, 1):applyPoint(800, 600, 0))", "1.0000,1.0000"},
      {"string.format('%.5f,%.5f', transform.new():rotate2d(math.pi / 2):applyPoint(1, 0, 0))", "0.00000,1.00000"},
      {"table.concat((transform.new():translate(7, 8)):get()[4], ',')", "7,8,0,1"},
      {"transform.new() == transform.new():scale(1, 1)", "true"},
      {"transform.new() == transform.new():scale(-1, 1):scale(-1, 1)", "true"},
      // Only the sign of a zero differs: not equal.
      {"transform.new():scale(0, 1) == transform.new():scale(-0.0, 1)", "false"},
      {"table.concat({(transform.new():translate(1, 0) * transform.new():scale(2, 2)):applyPoint(1, 1, 0)}, ',')",
       "3,2,0"},
      {"(function() local a = transform.new(); local b = a:translate(5, 5); return a == transform.new() end)()",
       "true"},
      {"transform.new(transform.new():translate(3, 0)) == transform.new():translate(3, 0)", "true"},
      {"transform.new(42) == transform.new()", "true"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(lua.eval(c.expr), c.result) << c.expr;
   // Methods check their arguments: a number for scale and a transform for the receiver.
   EXPECT_NE(lua.run("transform.new():scale('x', 1)").find("number expected"), std::string::npos);
   EXPECT_NE(lua.run("transform.applyPoint({}, 1, 2, 3)").find("transform expected"), std::string::npos);
}
