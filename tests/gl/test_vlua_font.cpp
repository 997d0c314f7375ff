// The Lua font type in a plain Lua state over the data pack's fonts.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "font_gl.hpp"
#include "vlua_font.hpp"

namespace {
// One FontGL is opened per suite and shared by every test in it.
FontGL gl;

class FontLua : public ::testing::Test {
 protected:
   lua_State* L = nullptr;
   static void SetUpTestSuite() { ASSERT_TRUE(font_gl_open(&gl)); }
   static void TearDownTestSuite() { font_gl_close(&gl); }
   void SetUp() override {
      // Each test gets a fresh plain Lua state with the standard libraries and the font library
      // only.
      L = luaL_newstate();
      luaL_openlibs(L);
      vlua_loadFont(L);
   }
   void TearDown() override { lua_close(L); }
   // Returns the error message when the chunk fails, or an empty string when it succeeds.
   std::string run(const char* code) {
      if (luaL_dostring(L, code) != 0) {
         std::string err = lua_tostring(L, -1);
         lua_pop(L, 1);
         return err;
      }
      return "";
   }
   double num(const char* expr) {
      std::string code = std::string("return ") + expr;
      EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
      double v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      return v;
   }
   std::string str(const char* expr) {
      std::string code = std::string("return ") + expr;
      EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
      // A nil result becomes "(nil)", so no std::string is built from a null pointer.
      std::string v = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(nil)";
      lua_pop(L, 1);
      return v;
   }
};
}  // namespace

TEST_F(FontLua, NewDefaultsAndStashes) {
   // With only a size, font.new also returns the default font list and the prefix "fonts/".
   ASSERT_EQ(run("f, list, prefix = font.new(16)"), "");
   EXPECT_EQ(str("list"), FONT_DEFAULT_PATH);
   EXPECT_EQ(str("prefix"), "fonts/");
   EXPECT_EQ(num("f:height()"), 16);
   // An explicit path comes back as the list, with an empty prefix.
   ASSERT_EQ(run("g, list2, prefix2 = font.new('fonts/Cabin-SemiBold.otf', 16)"), "");
   EXPECT_EQ(str("list2"), "fonts/Cabin-SemiBold.otf");
   EXPECT_EQ(str("prefix2"), "");
   // A nil first argument means the default list, and two fonts made with it are unequal while
   // each equals itself.
   ASSERT_EQ(run("h = font.new(nil, 16); assert(h ~= f); assert(f == f)"), "");
   // The parentheses keep only the second return value.
   EXPECT_EQ(str("(select(2, font.new(nil, 12)))"), FONT_DEFAULT_PATH);

   // Two fonts of one list and size still get two stashes, freed on collection.
   lua_getglobal(L, "f");
   // id is the font's slot in avail_fonts.
   int id_f = lua_tofont(L, -1)->id;
   lua_getglobal(L, "h");
   int id_h = lua_tofont(L, -1)->id;
   lua_pop(L, 2);
   EXPECT_NE(id_f, id_h);
   ASSERT_EQ(run("f = nil; collectgarbage(); collectgarbage()"), "");
   // A collected font's slot has its fname cleared, while the other font's slot keeps its own.
   EXPECT_EQ(avail_fonts[id_f].fname, nullptr);
   EXPECT_NE(avail_fonts[id_h].fname, nullptr);
}

// A size past the int's range is refused: read with a cast, 2^32 + 16 made a
// font of size 16. Fractions are cut as for every integer argument.
TEST_F(FontLua, SizesPastTheIntsRangeAreRefused) {
   // 2^31 is one past the int maximum, and NaN and infinity fall outside the range too.
   for (const char* call : {"font.new(2^32 + 16)", "font.new(nil, 2^32 + 12)", "font.new(2^31)", "font.new(0/0)",
                            "font.new(1/0)", "font.new('fonts/Cabin-SemiBold.otf', -2^32 + 16)"})
      EXPECT_NE(run(call).find("value out of range"), std::string::npos) << call;
   // 0.5 is cut to 0, which passes the range check but fails to load.
   EXPECT_NE(run("font.new(0.5)").find("failed to load font"), std::string::npos);
   ASSERT_EQ(run("f = font.new(16.7)"), "");
   // 16.7 is cut to 16.
   EXPECT_EQ(num("f:height()"), 16);
}

// A font released by hand forgets its slot: releasing it again, or collecting it
// later, must not release the stash of the font that took the slot since.
TEST_F(FontLua, ReleasingTwiceLeavesTheSlotsNewOwnerAlone) {
   // After f is released by hand, g is made while f is already gone.
   ASSERT_EQ(run("f = font.new(16); f:__gc(); g = font.new(16)"), "");
   lua_getglobal(L, "f");
   lua_getglobal(L, "g");
   int id_g = lua_tofont(L, -1)->id;
   // Index -2 holds f, whose id has gone negative once it was released.
   EXPECT_LT(lua_tofont(L, -2)->id, 0);
   lua_pop(L, 2);
   // Releasing f again by method and by library call, then collecting it, must leave g's slot
   // alone.
   ASSERT_EQ(run("f:__gc(); font.__gc(f); f = nil; collectgarbage(); collectgarbage()"), "");
   EXPECT_NE(avail_fonts[id_g].fname, nullptr);
   EXPECT_GT(num("g:width('ab')"), 0);
   // Using a font after it is released raises an error, not a crash.
   EXPECT_NE(run("font.new(16):__gc(); local h = font.new(16); h:__gc(); return h:height()")
                .find("font has been released"),
             std::string::npos);
   EXPECT_NE(run("font.__gc(5)").find("font expected"), std::string::npos);
   ASSERT_EQ(run("g = nil; collectgarbage(); collectgarbage()"), "");
   // Collecting g at last frees its own slot.
   EXPECT_EQ(avail_fonts[id_g].fname, nullptr);
}

TEST_F(FontLua, WidthsAndFallbacks) {
   ASSERT_EQ(run("f = font.new(16)"), "");
   EXPECT_GT(num("f:width('ab')"), 0);
   // "#r" adds no width, so the text measures the same as "ab".
   EXPECT_EQ(num("f:width('#rab')"), num("f:width('ab')"));
   // Text over several lines measures as wide as its widest line.
   EXPECT_EQ(num("f:width('ab\\nabc')"), num("f:width('abc')"));
   ASSERT_EQ(run("m = font.new('fonts/Cabin-SemiBold.otf', 16)"), "");
   // A fallback found under the given prefix returns true, and a missing file returns false.
   EXPECT_EQ(str("tostring(m:addFallback('NanumBarunGothicBold.ttf', 'fonts/'))"), "true");
   EXPECT_EQ(str("tostring(m:addFallback('NoSuch.ttf'))"), "false");
   EXPECT_NE(run("font.height(5)").find("font expected"), std::string::npos);
}

TEST_F(FontLua, Filters) {
   // Measuring text first gives the stash at least one glyph texture, which the checks below read.
   ASSERT_EQ(run("f = font.new(16); f:width('abc')"), "");
   ASSERT_EQ(run("f:setFilter('nearest')"), "");
   lua_getglobal(L, "f");
   glFontStash* s = gl_fontGetStash(lua_tofont(L, -1));
   lua_pop(L, 1);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->minfilter, GL_NEAREST);
   EXPECT_EQ(s->magfilter, GL_NEAREST);
   ASSERT_GE(array_size(s->tex), 1);
   GLint mag = 0;
   // The filter is checked on the GL texture itself as well as on the stash's fields.
   glBindTexture(GL_TEXTURE_2D, s->tex[0].id);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
   EXPECT_EQ(mag, GL_NEAREST);
   // With two names, the first sets the min filter and the second the mag filter.
   ASSERT_EQ(run("f:setFilter('linear', 'nearest')"), "");
   EXPECT_EQ(s->minfilter, GL_LINEAR);
   EXPECT_EQ(s->magfilter, GL_NEAREST);
   // A bad name is refused in either position.
   EXPECT_NE(run("f:setFilter('linear', 'bogus')").find("Invalid parameter for fontL_setFilter."), std::string::npos);
   EXPECT_NE(run("f:setFilter('bogus')").find("Invalid parameter for fontL_setFilter."), std::string::npos);
}
