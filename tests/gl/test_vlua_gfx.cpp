// The Lua gfx library drawing on the real window, checked by pixel probes.
#include <climits>

#include "background.hpp"
#include "gfx_lua_test.hpp"
#include "opengl.hpp"
#include "vlua_bkg.hpp"
#include "vlua_canvas.hpp"

namespace {
class GfxLua : public GfxLuaTest {
 protected:
   void TearDown() override {
      glDisable(GL_SCISSOR_TEST);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      GfxLuaTest::TearDown();
   }
   // "r,g,b" of a pixel.
   static std::string rgb(int x, int y) {
      GLPixel p = gl_fixturePixel(x, y);
      return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
   }
};

// A 4 x 4 texture as a 2 x 2 sheet of 2 x 2 cells: bottom row red, green; top row
// blue, white. Nearest filtering keeps cell edges exact.
const char* kSheet = R"(
   local cols = { {1,0,0}, {0,1,0}, {0,0,1}, {1,1,1} }
   local d = data.new(4 * 4 * 4, 'number')
   for y = 0, 3 do for x = 0, 3 do
      local c = cols[(y >= 2 and 2 or 0) + (x >= 2 and 2 or 1)]
      local i = (y * 4 + x) * 4
      d:set(i, c[1]); d:set(i + 1, c[2]); d:set(i + 2, c[3]); d:set(i + 3, 1)
   end end
   sheet = tex.new(d, 4, 4, 2, 2)
   sheet:setFilter('nearest')
)";
}  // namespace

TEST_F(GfxLua, SpriteCellsAndMirroredBlits) {
   ASSERT_EQ(run(kSheet), "");
   ASSERT_EQ(run("gfx.renderTex(sheet, 10, 10)"), "");           // cell (1, 1): top left
   ASSERT_EQ(run("gfx.renderTex(sheet, 20, 10, 2, 1)"), "");     // second cell of the top row
   ASSERT_EQ(run("gfx.renderTex(sheet, 30, 10, 1, 2, colour.new(1, 0, 0))"), "");  // bottom left, tinted
   ASSERT_EQ(run("gfx.renderTex(sheet, 40, 10, 'untinted')"), "");
   EXPECT_EQ(rgb(11, 11), "0,0,255");
   EXPECT_EQ(rgb(21, 11), "255,255,255");
   EXPECT_EQ(rgb(31, 11), "255,0,0");
   EXPECT_EQ(rgb(41, 11), "0,0,255");
   EXPECT_EQ(rgb(13, 11), "0,0,0");  // natural cell size: 2 pixels

   // The bottom row (red, green) blown up: plain, then mirrored horizontally.
   ASSERT_EQ(run("gfx.renderTexRaw(sheet, 100, 100, 40, 20, 1, 2, 0, 0, 2, 1)"), "");
   ASSERT_EQ(run("gfx.renderTexRaw(sheet, 200, 100, 40, 20, 1, 2, 0, 0, -2, 1)"), "");
   EXPECT_EQ(rgb(105, 110), "255,0,0");
   EXPECT_EQ(rgb(135, 110), "0,255,0");
   EXPECT_EQ(rgb(205, 110), "0,255,0");
   EXPECT_EQ(rgb(235, 110), "255,0,0");

   EXPECT_NE(run("gfx.renderTex(sheet, 0, 0, 0, 1)").find("Invalid parameter for gfxL_renderTex."),
             std::string::npos);
   EXPECT_NE(run("gfx.renderTexRaw(sheet, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 5)").find("colour expected"),
             std::string::npos);
}

TEST_F(GfxLua, ShapesAndOutlines) {
   ASSERT_EQ(run(R"(
      local w = colour.new(1, 1, 1)
      gfx.renderRect(100, 100, 50, 50, w, true)
      gfx.renderRect(200, 100, 50, 50, w)
      gfx.renderCircle(400, 125, 20, w)
      gfx.renderCircle(500, 125, 20, w, true)
      gfx.renderLine(600, 125, 700, 125, w)
      gfx.renderRectH(transform.ortho(0, 1280, 0, 720, -1, 1):translate(800, 100):scale(50, 50))
   )"), "");
   EXPECT_EQ(rgb(125, 125), "0,0,0");  // outline only
   bool edge = gl_fixturePixel(99, 125).r > 0 || gl_fixturePixel(100, 125).r > 0;
   EXPECT_TRUE(edge) << rgb(99, 125) << " " << rgb(100, 125) << " " << rgb(101, 125) << " " << rgb(102, 125) << " " << rgb(125, 100) << " " << rgb(125, 101) << " " << rgb(149, 125) << " " << rgb(150, 125);
   EXPECT_EQ(rgb(225, 125), "255,255,255");
   EXPECT_EQ(rgb(400, 125), "255,255,255");
   EXPECT_EQ(rgb(500, 125), "0,0,0");
   EXPECT_GT(gl_fixturePixel(650, 125).r, 100);
   EXPECT_EQ(rgb(825, 125), "255,255,255");
}

TEST_F(GfxLua, TextMeasurement) {
   ASSERT_EQ(run("f = font.new(16)"), "");
   const struct {
      const char* expr;
      const char* result;
   } cases[] = {
      {"gfx.printDim(false, '')", "0"},
      {"gfx.printDim(false, '', 100)", "0"},
      {"gfx.printDim(false, 'Hello', 1000) == gfx.fontSize() + 1", "true"},
      {"gfx.printDim(true, 'Hello', 1000) == gfx.fontSize(true) + 1", "true"},
      {"gfx.printfDim(f, 'Hello', 1000)", "17"},
      {"gfx.printfDim(f, 'Hello\\nthere', 1000)", "41"},  // (2 - 1) * 24 + 16 + 1
      {"gfx.printfDim(f, 'ab') == f:width('ab')", "true"},
      {"select(2, gfx.printfWrap(f, '', 10))", "0"},
      {"#gfx.printfWrap(f, '', 10)", "0"},
            {"(function() local t = gfx.printfWrap(f, 'one two three four', f:width('one two') + 1); local r = {} for i, l in ipairs(t) do r[i] = l[1] .. '|' .. (l[2] == f:width(l[1]) and f:width(l[1]) or -1) end return table.concat(r, ';') end)()", "one two|74;three|48;four|38"},
      {"gfx.printfWrap(f, 'one two three four', f:width('one two') + 1)[1][1]", "one two"},
      {"select(2, gfx.printfWrap(f, 'one two', 1000)) == f:width('one two')", "true"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(eval(c.expr), c.result) << c.expr;
   EXPECT_NE(run("gfx.printfWrap(f, 'x', 0)").find("width has to be a positive value."), std::string::npos);
   EXPECT_NE(run("gfx.printDim(false, 'x', -5)").find("Invalid parameter for gfxL_printDim."), std::string::npos);

}

TEST_F(GfxLua, BlendModes) {
   // Grey background, then a dark red square per mode; "add" brightens red,
   // "subtract" darkens it, and neither touches green.
   struct Case {
      const char* mode;
      const char* alpha;
      int sign;  // expected change of red
   } cases[] = {
      {"add", "alphamultiply", 1},      {"add", "premultiplied", 1},  {"subtract", "alphamultiply", -1},
      {"subtract", "premultiplied", -1}, {"lighten", "alphamultiply", 0}, {"darken", "alphamultiply", -1},
      {"replace", "alphamultiply", -1},
   };
   int x = 20;
   for (const Case& c : cases) {
      std::string code = "gfx.setBlendMode('alpha'); gfx.renderRect(" + std::to_string(x) +
                         ", 400, 20, 20, colour.new(0.5, 0.5, 0.5)); gfx.setBlendMode('" + c.mode + "', '" +
                         c.alpha + "'); gfx.renderRect(" + std::to_string(x) +
                         ", 400, 20, 20, colour.new(0.3, 0, 0)); gfx.setBlendMode('alpha')";
      ASSERT_EQ(run(code), "") << c.mode;
      GLPixel p = gl_fixturePixel(x + 10, 410);
      int dr = (int)p.r - 127;  // sRGB 0.5 as stored
      if (c.sign > 0) {
         EXPECT_GT(dr, 5) << c.mode << " " << c.alpha << " " << rgb(x + 10, 410) << " bg " << rgb(x + 10, 425);
      } else if (c.sign < 0) {
         EXPECT_LT(dr, -5) << c.mode << " " << c.alpha;
      } else {
         EXPECT_NEAR(dr, 0, 1) << c.mode;
      }
      if (strcmp(c.mode, "replace") != 0 && strcmp(c.mode, "darken") != 0) {
         EXPECT_NEAR(p.g, 127, 1) << c.mode << " " << c.alpha;
      }
      x += 30;
   }
   EXPECT_EQ(run("gfx.setBlendMode('alpha', 'premultiplied'); gfx.setBlendMode('alpha')"), "");
   for (const char* bad : {"gfx.setBlendMode('multiply', 'premultiplied')", "gfx.setBlendMode('darken', 'premultiplied')",
                           "gfx.setBlendMode('glow')", "gfx.setBlendMode('alpha', 'straight')"})
      EXPECT_NE(run(bad).find("Invalid parameter for gfxL_setBlendMode."), std::string::npos) << bad;
}

TEST_F(GfxLua, ScissorClips) {
   ASSERT_EQ(run("gfx.setScissor(0, 0, 50, 50); gfx.renderRect(0, 0, 100, 100, colour.new(1, 1, 1))"), "");
   EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
   EXPECT_EQ(rgb(25, 25), "255,255,255");
   EXPECT_EQ(rgb(75, 75), "0,0,0");
   ASSERT_EQ(run("gfx.setScissor()"), "");
   EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
   ASSERT_EQ(run("gfx.setScissor(0, 0, 0, 0)"), "");
   EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
   GLint box[4];
   glGetIntegerv(GL_SCISSOR_BOX, box);
   EXPECT_EQ(box[2], 0);
   EXPECT_NE(run("gfx.setScissor(0, 0, -5, 10)").find("Invalid parameter for gfxL_setScissor."), std::string::npos);
   // A corner past GL's range is held to it: read with a cast, 2^40 was -2^31.
   ASSERT_EQ(run("gfx.setScissor(2^40, -2^40, 10, 10)"), "");
   glGetIntegerv(GL_SCISSOR_BOX, box);
   EXPECT_EQ(box[0], INT_MAX);
   EXPECT_EQ(box[1], INT_MIN);
   ASSERT_EQ(run("gfx.setScissor()"), "");
}

TEST_F(GfxLua, ScreenshotIsUpsideDown) {
   ASSERT_EQ(run("gfx.renderRect(0, 0, 10, 10, colour.new(1, 0, 0)); c = gfx.screenshot(); same = gfx.screenshot(c) == c"),
             "");
   EXPECT_EQ(eval("same"), "true");
   EXPECT_EQ(eval("table.concat({c:getTex():dim()}, ',', 1, 2)"), "1280,720");
   vlua_getenv(lua->env, "c");
   GLuint fbo = lua_tocanvas(lua->L, -1)->fbo;
   lua_pop(lua->L, 1);
   glBindFramebuffer(GL_FRAMEBUFFER, fbo);
   GLPixel top = gl_fixturePixel(5, 715), bottom = gl_fixturePixel(5, 5);
   glBindFramebuffer(GL_FRAMEBUFFER, 0);
   EXPECT_EQ(top.r, 255);
   EXPECT_EQ(bottom.r, 0);
}

TEST_F(GfxLua, ReadOnlyRefusesDrawing) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   vlua_loadStandard(ro.env);
   vlua_loadGFX(ro.env);
   EXPECT_NE(ro.run("gfx.renderRect()").find("Cannot call gfxL_renderRect in read-only"),
             std::string::npos);
   EXPECT_EQ(ro.eval("select(1, gfx.dim())"), "1280");
}

// Text from gfx.print and gfx.printf reaches the screen. The window's depth
// buffer starts undefined (llvmpipe: all 0), and glyphs are depth tested, so the
// frame's clear of colour and depth comes first, as render_all does.
TEST_F(GfxLua, PrintedTextLightsPixels) {
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   ASSERT_EQ(run(R"(
      gfx.print(false, 'MMMM', 100, 300, colour.new(1, 1, 1))
      gfx.printf(font.new(20), 'MMMM', 100, 200, colour.new(1, 0, 0))
      gfx.print(true, 'MMMM', 100, 100, colour.new(0, 1, 0), 20)
   )"), "");
   struct Box {
      int x0, y0, x1, y1;
      const char* what;
      bool (*lit)(GLPixel);
   } boxes[] = {
      {98, 298, 180, 320, "white default font", [](GLPixel p) { return p.r > 128 && p.g > 128 && p.b > 128; }},
      {98, 198, 190, 225, "red printf", [](GLPixel p) { return p.r > 128 && p.g < 64; }},
      {98, 98, 120, 115, "green small font cut to 20 pixels", [](GLPixel p) { return p.g > 128 && p.r < 64; }},
   };
   for (const Box& b : boxes) {
      int lit = 0;
      for (int y = b.y0; y < b.y1; y++)
         for (int x = b.x0; x < b.x1; x++)
            lit += b.lit(gl_fixturePixel(x, y)) ? 1 : 0;
      EXPECT_GT(lit, 20) << b.what;
   }
   // max cuts the text: nothing beyond 20 pixels right of x.
   int beyond = 0;
   for (int y = 98; y < 115; y++)
      for (int x = 125; x < 180; x++)
         beyond += gl_fixturePixel(x, y).g > 64 ? 1 : 0;
   EXPECT_EQ(beyond, 0);
   EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // the batch switches it off again
}

TEST_F(GfxLua, LaterTextDrawsOverEarlierTextOfTheFrame) {
   glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   ASSERT_EQ(run(R"(
      gfx.print(false, 'MMMM', 100, 300, colour.new(1, 0, 0))
      gfx.print(false, 'MMMM', 100, 300, colour.new(0, 0, 1))
   )"), "");
   int red = 0, blue = 0;
   for (int y = 298; y < 320; y++)
      for (int x = 98; x < 180; x++) {
         GLPixel p = gl_fixturePixel(x, y);
         red += (p.r > 128 && p.b < 64) ? 1 : 0;
         blue += (p.b > 128 && p.r < 64) ? 1 : 0;
      }
   EXPECT_GT(blue, 20);
   EXPECT_EQ(red, 0);
}

// Every object type's __gc is in its method table, so scripts can call it with
// anything: a wrong value is the standard type error, and an object released
// early (by hand) is an error wherever it is used afterwards, never a null or
// freed pointer the engine follows.
TEST_F(GfxLua, HostileGcCallsAndUseAfterReleaseAreLuaErrors) {
   vlua_loadBackground(lua->env);
   ASSERT_EQ(run(R"(
      vs = [[
#version 140
in vec2 VertexPosition;
uniform mat4 ClipSpaceFromLocal;
void main() { gl_Position = ClipSpaceFromLocal * vec4(VertexPosition, 0.0, 1.0); }
]]
      fs = [[
#version 140
uniform sampler2D MainTex;
uniform sampler2D noise;
out vec4 colour;
void main() { colour = texture(MainTex, vec2(0.0)) + texture(noise, vec2(0.0)); }
]]
      function released()
         local t = tex.new(data.new(4, 'number'), 1, 1)
         local c = canvas.new(4, 4)
         local s = shader.new(fs, vs)
         local f = font.new(12)
         local d = data.new(4, 'number')
         for _, o in ipairs({t, c, s, f, d}) do o:__gc(); o:__gc() end  -- the second does nothing
         return t, c, s, f, d
      end
      t, c, s, f, d = released()
   )"), "");
   const struct {
      const char* code;
      const char* error;
   } cases[] = {
      {"tex.__gc(5)", "tex expected"},
      {"canvas.__gc(5)", "canvas expected"},
      {"shader.__gc(5)", "shader expected"},
      {"font.__gc(5)", "font expected"},
      {"data.__gc(5)", "data expected"},
      {"file.__gc(5)", "file expected"},
      {"tex.__gc(file.new('AAAAAAAABBBBBBBB'))", "tex expected"},
      {"canvas.__gc(transform.new())", "canvas expected"},
      {"shader.__gc(colour.new())", "shader expected"},
      {"font.__gc(vec2.new(1, 2))", "font expected"},
      {"data.__gc(tex.new(data.new(4, 'number'), 1, 1))", "data expected"},
      {"tex.__gc()", "tex expected"},
      // Use after release.
      {"t:dim()", "tex has been released"},
      {"t:sprites()", "tex has been released"},
      {"t:setFilter('linear')", "tex has been released"},
      {"t:writeData('x.png')", "tex has been released"},
      {"gfx.renderTex(t, 0, 0)", "tex has been released"},
      {"gfx.renderTexRaw(t, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1)", "tex has been released"},
      {"bkg.image(t, 0, 0, 0.5, 1)", "tex has been released"},
      {"shader.new(fs, vs):send('noise', t)", "tex has been released"},
      {"canvas.set(c)", "canvas has been released"},
      {"c:getTex()", "canvas has been released"},
      {"c:clear()", "canvas has been released"},
      {"gfx.screenshot(c)", "canvas has been released"},
      {"s:send('noise', tex.new(data.new(4, 'number'), 1, 1))", "shader has been released"},
      {"s:hasUniform('noise')", "shader has been released"},
      {"s:addPPShader()", "shader has been released"},
      {"gfx.renderTexH(tex.new(data.new(4, 'number'), 1, 1), s, transform.new())", "shader has been released"},
      {"f:width('abc')", "font has been released"},
      {"f:addFallback('fonts/none.ttf')", "font has been released"},
      {"gfx.printf(f, 'abc', 0, 0, colour.new())", "font has been released"},
      {"gfx.printfWrap(f, 'abc', 100)", "font has been released"},
      {"gfx.printH(transform.new(), f, 'abc')", "font has been released"},
      {"d:get(0)", "data has been released"},
      {"d:getSize()", "data has been released"},
      {"data.paste(data.new(1, 'number'), d, 0, 0, 0)", "data has been released"},
      {"tex.new(d, 1, 1)", "data has been released"},
   };
   for (const auto& c : cases) {
      std::string err = run(c.code);
      EXPECT_NE(err.find(c.error), std::string::npos) << c.code << " -> " << err;
   }
   // Released objects still compare: each equals only itself.
   EXPECT_EQ(eval("t == t and c == c and s == s and f == f and d == d"), "true");
   EXPECT_EQ(eval("select(2, released()) == c"), "false");
   // No canvas was left set by the refused calls, and nothing was added.
   EXPECT_EQ(gl_screen.current_fbo, 0u);
   double moves[4];
   EXPECT_EQ(background_imageMoves(0, moves, 4), 0);

   // A canvas released while set hands drawing back to the screen.
   ASSERT_EQ(run("local k = canvas.new(4, 4); canvas.set(k); k:__gc()"), "");
   EXPECT_EQ(gl_screen.current_fbo, 0u);
   GLint bound = -1;
   glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
   EXPECT_EQ(bound, 0);

   // A wrong __gc call leaves its argument as it was.
   EXPECT_EQ(run("local m = transform.new():translate(1, 2); pcall(canvas.__gc, m); "
                 "assert(m == transform.new():translate(1, 2))"), "");
   // A finalizer borrowed by another type refuses that type's values when they are
   // collected (when the library table lets it be borrowed at all). An empty
   // buffer owns no memory, so nothing leaks here either way.
   EXPECT_EQ(run(R"(
      local gc = data.__gc
      if pcall(function() data.__gc = tex.__gc end) then
         local ok, err = pcall(function()
            do local e = data.new(0, 'number') end
            collectgarbage(); collectgarbage()
         end)
         data.__gc = gc
         assert(ok or err:find('tex expected'), err)
      end
   )"), "");
   background_clear();
}
