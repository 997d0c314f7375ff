// The Lua type "data": constructors, get/set, paste, weighted sums, 2-D
// convolution, error texts, the read-only refusal and hostile sizes.
#include <gtest/gtest.h>

#include "lua_test.hpp"
#include "vlua_data.hpp"

// Opens the data library in a fresh state and binds it to the global data. DataReadOnly builds its
// state with false instead.
class DataLua : public ::testing::Test {
protected:
   LuaTestState lua;
   void SetUp() override {
      luaopen_data(lua.L);
      lua.setGlobal("data");
   }
};

// A "number" element is a 4-byte float. Three elements give getSize 12, and new elements read 0.
// Setting 0.1 reads back as the nearest float, shown here in 17 digits, not as the double 0.1, and
// set returns nothing. A zero-count buffer is valid, with size 0 and an empty string. getString
// returns the raw element bytes.
TEST_F(DataLua, NewGetSet) {
   const char* code = R"(
      local d = data.new(3, "number")
      assert(d:getSize() == 12)
      for i = 0, 2 do assert(d:get(i) == 0) end
      d:set(0, 0.1)
      assert(string.format("%.17g", d:get(0)) == "0.10000000149011612")
      assert(d:set(2, -7) == nil and d:get(2) == -7)
      local e = data.new(0, "number")
      assert(e:getSize() == 0 and e:getString() == "")
      local f = data.new(2, "number")
      f:set(0, 1); f:set(1, -2)
      assert(f:getString() == "\0\0\128\63\0\0\0\192")
   )";
   EXPECT_EQ(lua.run(code), "");
}

TEST_F(DataLua, Errors) {
   struct Case {
      const char* code;
      const char* error;
   };
   // Errors are compared in full, including "test:1:". Positions are checked against the element
   // count, so 3 of 3 is out. paste takes (source, dest position, source position, count), and a
   // bound error reports position plus count. For example, source position 1 plus count 2 gives 3
   // of 2 elements. convolve2d checks the image and then the kernel as width×height×4 channels×4
   // bytes against the buffer's size in bytes. A 2×1 kernel needs 32 bytes, but 4 elements hold
   // 16.
   const Case cases[] = {
      {"data.new(3, 'number'):get(3)", "test:1: position argument out of bounds: 3 of 3 elements"},
      {"data.new(3, 'number'):set(5, 1)", "test:1: position argument out of bounds: 5 of 3 elements"},
      {"data.new(3, 'number'):get(-1)", "test:1: position argument must be positive!"},
      {"data.new(0, 'number'):get(0)", "test:1: position argument out of bounds: 0 of 0 elements"},
      {"data.new(3, 'number'):set(0)", "test:1: bad argument #2 to 'set' (number expected, got no value)"},
      {"data.new(2, 'float')", "test:1: unknown data type 'float'"},
      {"data.new('x', 'number')", "test:1: bad argument #1 to 'new' (number expected, got string)"},
      {"data.new(2)", "test:1: bad argument #2 to 'new' (string expected, got no value)"},
      {"data.get({}, 0)", "test:1: bad argument #1 to 'get' (data expected, got table)"},
      {"local d = data.new(2, 'number'); d:addWeighted(data.new(3, 'number'), 0.5)",
       "test:1: size mismatch: A has 2 elements but B has 3 elements"},
      {"local d = data.new(2, 'number'); d:paste(data.new(3, 'number'), 0, 0, 3)",
       "test:1: size mismatch: out of bound access dest: 3 of 2 elements"},
      {"local d = data.new(3, 'number'); d:paste(data.new(2, 'number'), 0, 1, 2)",
       "test:1: size mismatch: out of bound access of source: 3 of 2 elements"},
      {"data.convolve2d(data.new(15, 'number'), 2, 2, data.new(4, 'number'), 1, 1)",
       "test:1: size mismatch for data: got 2×2×4×4, expected 60"},
      {"data.convolve2d(data.new(16, 'number'), 2, 2, data.new(4, 'number'), 2, 1)",
       "test:1: size mismatch for data: got 2×1×4×4, expected 16"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(lua.run(c.code), c.error) << c.code;
}

// In a read-only state, new is refused whatever the type name, even an unknown one. The argument
// checks still run first, so a missing type reports the bad argument.
TEST(DataReadOnly, NewIsRefusedBeforeTheTypeName) {
   LuaTestState lua(false);
   luaopen_data(lua.L);
   lua.setGlobal("data");
   EXPECT_EQ(lua.run("data.new(2, 'float')"), "test:1: Cannot call dataL_new in read-only environment.");
   EXPECT_EQ(lua.run("data.new(2, 'number')"), "test:1: Cannot call dataL_new in read-only environment.");
   // The argument checks come first.
   EXPECT_EQ(lua.run("data.new(2)"), "test:1: bad argument #2 to 'new' (string expected, got no value)");
   __VLUA_CURENV = LUA_NOREF; // no script environment at all is not read-write either
   EXPECT_EQ(lua.run("data.new(2, 'number')"), "test:1: Cannot call dataL_new in read-only environment.");
}

// paste returns the destination object itself and copies count elements. A zero-count paste at a
// position equal to the element count is allowed. Pasting o onto itself shifted by one gives {1,
// 1, 2, 3, 4} one way and {2, 3, 4, 5, 5} the other, not a repeated run of 1s.
TEST_F(DataLua, PasteCopiesAndReturnsDest) {
   const char* code = R"(
      local function buf(t)
         local d = data.new(#t, "number")
         for i, v in ipairs(t) do d:set(i - 1, v) end
         return d
      end
      local function same(d, t)
         for i, v in ipairs(t) do if d:get(i - 1) ~= v then return false end end
         return d:getSize() == 4 * #t
      end
      local a, b = buf{1, 2, 3, 4}, buf{5, 6, 7, 8}
      assert(rawequal(a:paste(b, 0, 0, 4), a) and same(a, {5, 6, 7, 8}))
      local c = buf{1, 2, 3, 4}
      c:paste(buf{9}, 2, 0, 1)
      assert(same(c, {1, 2, 9, 4}))
      c:paste(b, 4, 4, 0) -- zero elements at the very end
      assert(same(c, {1, 2, 9, 4}))
      -- Overlapping paste within one buffer reads the source range first.
      local o = buf{1, 2, 3, 4, 5}
      o:paste(o, 1, 0, 4)
      assert(same(o, {1, 1, 2, 3, 4}))
      o = buf{1, 2, 3, 4, 5}
      o:paste(o, 0, 1, 4)
      assert(same(o, {2, 3, 4, 5, 5}))
   )";
   EXPECT_EQ(lua.run(code), "");
}

// The method form A:addWeighted(B, a) gives a*A + (1-a)*B in a new buffer. Element 0 is 0.25*4 +
// 0.75*8 = 7. The library form with 1, 1 and -1 gives 4 + 8 - 1 = 11 for both elements. The inputs
// are left unchanged. == compares contents, so equal contents in two distinct objects compare
// equal and different lengths do not.
TEST_F(DataLua, AddWeightedAndEquality) {
   const char* code = R"(
      local A, B = data.new(2, "number"), data.new(2, "number")
      A:set(0, 4); A:set(1, 8); B:set(0, 8); B:set(1, 4)
      local C = A:addWeighted(B, 0.25)
      assert(C:get(0) == 0.25 * 4 + 0.75 * 8 and C:get(1) == 0.25 * 8 + 0.75 * 4)
      local D = data.addWeighted(A, B, 1, 1, -1)
      assert(D:get(0) == 11 and D:get(1) == 11)
      assert(A:get(0) == 4 and B:get(0) == 8, "inputs changed")
      local E = data.new(2, "number")
      E:set(0, 11); E:set(1, 11)
      assert(D == E and not rawequal(D, E))
      assert(A ~= B and data.new(1, "number") ~= data.new(2, "number"))
   )";
   EXPECT_EQ(lua.run(code), "");
}

// A pixel (x, y) of channel c sits at element (y*w + x)*4 + c. A 1×1 kernel of ones returns the
// image unchanged. A 3×3 kernel of ones on a 2×2 image gives a 3×3 output, where (0,0) and (1,1)
// sum all four inputs and the edge pixels sum only the last column or row. A 3×1 kernel whose only
// 1 is at x=2 makes output (0,0) of channel 0 equal input (1,0), which is 2, and leaves channel 1
// at 0.
TEST_F(DataLua, Convolve2dSizesAndSums) {
   const char* code = R"(
      local function image(w, h, f)
         local d = data.new(w * h * 4, "number")
         for y = 0, h - 1 do for x = 0, w - 1 do for c = 0, 3 do
            d:set((y * w + x) * 4 + c, f(x, y, c))
         end end end
         return d
      end
      local I = image(2, 2, function(x, y, c) return 1 + x + 2 * y + 10 * c end)
      local O, w, h = data.convolve2d(I, 2, 2, image(1, 1, function() return 1 end), 1, 1)
      assert(w == 2 and h == 2 and O == I)
      O, w, h = data.convolve2d(I, 2, 2, image(3, 3, function() return 1 end), 3, 3)
      assert(w == 3 and h == 3 and O:getSize() == 3 * 3 * 4 * 4)
      local function px(x, y, c) return O:get((y * 3 + x) * 4 + c) end
      for c = 0, 3 do
         local p = {} -- input pixels of channel c: p[y][x]
         for y = 0, 1 do p[y] = {} for x = 0, 1 do p[y][x] = 1 + x + 2 * y + 10 * c end end
         local all = p[0][0] + p[0][1] + p[1][0] + p[1][1]
         assert(px(0, 0, c) == all and px(1, 1, c) == all)
         assert(px(2, 0, c) == p[0][1] + p[1][1], "column 2 sums the last column")
         assert(px(0, 2, c) == p[1][0] + p[1][1], "row 2 sums the last row")
         assert(px(2, 2, c) == p[1][1])
      end
      -- Channels are independent and the kernel is not flipped.
      local K = image(3, 1, function(x, y, c) return c == 0 and (x == 2 and 1 or 0) or 0 end)
      O, w, h = data.convolve2d(I, 2, 2, K, 3, 1)
      assert(w == 3 and h == 2)
      assert(O:get(0) == 2 and O:get(1) == 0, "pixel (0,0) takes its right neighbour")
   )";
   EXPECT_EQ(lua.run(code), "");
}

// Sizes, counts and positions from scripts never reach memory unchecked.
TEST_F(DataLua, HostileSizesAreRefused) {
   struct Case {
      const char* code;
      const char* error;
   };
   // A count must be non-negative and fit an int, so 2^31, 2^40 and NaN are out of range. The
   // buffer must also stay within 2147483647 bytes, so 2^30 floats, which is 4294967296 bytes, is
   // refused although the count fits. The paste with two positions of 2^31 - 1 reports 2147483647,
   // not a sum past 2^31. Image and kernel sizes must be positive before any size product is
   // checked.
   const Case cases[] = {
      {"data.new(-1, 'number')", "test:1: count argument must not be negative!"},
      {"data.new(2^31, 'number')", "test:1: bad argument #1 to 'new' (value out of range)"},
      {"data.new(2^40, 'number')", "test:1: bad argument #1 to 'new' (value out of range)"},
      {"data.new(0/0, 'number')", "test:1: bad argument #1 to 'new' (value out of range)"},
      {"data.new(2^30, 'number')", "test:1: data buffer too large: 4294967296 bytes (at most 2147483647)"},
      {"data.get(data.new(4, 'number'), 2^32)", "test:1: bad argument #2 to 'get' (value out of range)"},
      {"data.new(4, 'number'):get(-2^31)", "test:1: position argument must be positive!"},
      {"local d = data.new(4, 'number'); d:paste(d, -1, 0, 1)", "test:1: position argument must be positive!"},
      {"local d = data.new(4, 'number'); d:paste(d, 0, -1, 1)", "test:1: position argument must be positive!"},
      {"local d = data.new(4, 'number'); d:paste(d, 0, 0, -1)", "test:1: count argument must not be negative!"},
      {"local d = data.new(4, 'number'); d:paste(d, 2^31 - 1, 0, 2^31 - 1)",
       "test:1: size mismatch: out of bound access dest: 2147483647 of 4 elements"},
      // 2^16 x 2^16 x 16 bytes wraps to 0 in 32 bits; it must not match an empty buffer.
      {"data.convolve2d(data.new(0, 'number'), 65536, 65536, data.new(4, 'number'), 1, 1)",
       "test:1: size mismatch for data: got 65536×65536×4×4, expected 0"},
      {"data.convolve2d(data.new(4, 'number'), 2^31 - 1, 2^31 - 1, data.new(4, 'number'), 1, 1)",
       "test:1: size mismatch for data: got 2147483647×2147483647×4×4, expected 16"},
      {"data.convolve2d(data.new(0, 'number'), 0, 0, data.new(4, 'number'), 1, 1)",
       "test:1: image sizes must be positive: got 0×0"},
      {"data.convolve2d(data.new(4, 'number'), 1, 1, data.new(4, 'number'), -1, -1)",
       "test:1: image sizes must be positive: got -1×-1"},
      {"data.convolve2d(data.new(4, 'number'), -1, -1, data.new(4, 'number'), 1, 1)",
       "test:1: image sizes must be positive: got -1×-1"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(lua.run(c.code), c.error) << c.code;
}

TEST_F(DataLua, PushAndCheckFromCpp) {
   float* f = static_cast<float*>(calloc(2, sizeof(float)));
   f[1] = 3.5f;
   // Wraps a calloc'd array of two floats as an 8-byte buffer, so script element 1 reads f[1].
   // After the pushes, slot 1 holds the buffer and slot 2 a number, which is what lua_isdata is
   // checked against. lua_settop(0) then clears the stack.
   lua_pushdata(lua.L, LuaDataBuffer{8, 4, reinterpret_cast<char*>(f), LUADATA_NUMBER});
   lua.setGlobal("d");
   ASSERT_EQ(lua.run("assert(d:get(1) == 3.5 and d:getSize() == 8)"), "");
   lua_getglobal(lua.L, "d");
   lua_pushnumber(lua.L, 1);
   EXPECT_TRUE(lua_isdata(lua.L, 1));
   EXPECT_FALSE(lua_isdata(lua.L, 2));
   EXPECT_EQ(luaL_checkdata(lua.L, 1)->size, 8u);
   lua_settop(lua.L, 0);
}

// __gc is a method scripts can call: on anything else it is the type error; on a
// buffer it frees the elements once, and every later use is an error rather than
// an empty buffer standing in for the freed one.
TEST_F(DataLua, ReleasedBuffersRefuseEveryUse) {
   // Releasing the same buffer three times, twice as a method and once through the library, raises
   // nothing. e is a live empty buffer. Equality still works on a released buffer: d equals
   // itself, but not e, and e equals a new empty buffer.
   ASSERT_EQ(lua.run("d = data.new(4, 'number'); d:__gc(); d:__gc(); data.__gc(d); e = data.new(0, 'number')"), "");
   const struct {
      const char* code;
      const char* error;
   } cases[] = {
      {"data.__gc(5)", "data expected, got number"},
      {"data.__gc()", "data expected, got no value"},
      {"d:get(0)", "data has been released"},
      {"d:set(0, 1)", "data has been released"},
      {"d:getSize()", "data has been released"},
      {"d:getString()", "data has been released"},
      {"e:paste(d, 0, 0, 0)", "data has been released"},
      {"d:paste(e, 0, 0, 0)", "data has been released"},
      {"d:addWeighted(d, 0.5)", "data has been released"},
      {"data.convolve2d(d, 1, 1, d, 1, 1)", "data has been released"},
   };
   for (const auto& c : cases) {
      std::string err = lua.run(c.code);
      EXPECT_NE(err.find(c.error), std::string::npos) << c.code << " -> " << err;
   }
   EXPECT_EQ(lua.run("assert(d == d and d ~= e and e == data.new(0, 'number'))"), "");
}
