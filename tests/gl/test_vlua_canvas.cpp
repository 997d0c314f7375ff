// The Lua canvas type: render targets that scripts draw into and blit.
#include "gfx_lua_test.hpp"
#include "opengl.hpp"
#include "vlua_canvas.hpp"

namespace {
class CanvasLua : public GfxLuaTest {};
}  // namespace

TEST_F(CanvasLua, DrawIntoCanvasThenBlit) {
   // The canvas is 64 x 32 and filled green; the red rect covers the screen's left half, so it
   // lands on the canvas's left 32 columns. Blitted at (100, 100), red spans x 100 to 131 and
   // green 132 to 163, which the probes at x 110, 150 and 170 check.
   ASSERT_EQ(run(R"(
      c = canvas.new(64, 32)
      canvas.set(c)
      canvas.clear(c, colour.new(0, 1, 0))
      gfx.renderRect(0, 0, 640, 720, colour.new(1, 0, 0))  -- left half of the screen = left half of c
      canvas.set()
      gfx.renderTex(c:getTex(), 100, 100)
   )"), "");
   // Calling canvas.set() with no argument sends drawing back to framebuffer 0, the screen.
   EXPECT_EQ(gl_screen.current_fbo, 0u);
   // Scissoring stays on after the canvas is unset, so it is switched off by hand before the
   // pixels are probed.
   EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
   glDisable(GL_SCISSOR_TEST);
   GLPixel left = gl_fixturePixel(110, 116), right = gl_fixturePixel(150, 116), out = gl_fixturePixel(170, 116);
   EXPECT_EQ(left.r, 255);
   EXPECT_EQ(left.g, 0);
   EXPECT_EQ(right.g, 255);
   EXPECT_EQ(right.r, 0);
   EXPECT_EQ(out.g, 0);
   // dim yields four values here, and both pairs are the canvas size.
   EXPECT_EQ(eval("table.concat({c:getTex():dim()}, ',')"), "64,32,64,32");
}

TEST_F(CanvasLua, NestedSetReturnsToTheFirstTarget) {
   ASSERT_EQ(run("a = canvas.new(8, 8); b = canvas.new(8, 8)"), "");
   // The canvas's framebuffer id is read from the script's global, and the pop keeps the stack
   // balanced.
   vlua_getenv(lua->env, "a");
   GLuint fa = lua_tocanvas(lua->L, -1)->fbo;
   lua_pop(lua->L, 1);
   ASSERT_EQ(run("canvas.set(a)"), "");
   EXPECT_EQ(gl_screen.current_fbo, fa);
   // Setting b on top of a and then unsetting goes straight back to the screen, not back to a.
   ASSERT_EQ(run("canvas.set(b); canvas.set()"), "");
   EXPECT_EQ(gl_screen.current_fbo, 0u);
   GLint bound = -1;
   // GL's own binding is checked too, not only the recorded current_fbo.
   glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
   EXPECT_EQ(bound, 0);
   glDisable(GL_SCISSOR_TEST);

   // A cleared canvas without a colour is opaque black; a tex outlives its canvas.
   ASSERT_EQ(run("canvas.set(a); canvas.clear(a, colour.new(1, 1, 1)); canvas.clear(a); canvas.set()"), "");
   glDisable(GL_SCISSOR_TEST);
   // The texture is written to a file after its canvas has been collected, so the write shows the
   // tex outlives the canvas.
   ASSERT_EQ(run("t = a:getTex(); a = nil; collectgarbage(); collectgarbage(); t:writeData('canvas.png')"), "");
   ASSERT_EQ(run("d = tex.readData('canvas.png')"), "");
   // Byte 0 is the first pixel's red and byte 3 its alpha, so 0 and 1 mean the colourless clear
   // replaced the white one with opaque black.
   EXPECT_EQ(eval("d:get(0) .. ',' .. d:get(3)"), "0,1");

   struct Case {
      const char* code;
      const char* error;
   } cases[] = {
      {"canvas.set(5)", "Unexpected parameter"},
      {"canvas.new(0, 8)", "Invalid parameter for canvasL_new."},
      {"canvas.new(-8, 8)", "Invalid parameter for canvasL_new."},
      {"canvas.new(8, 1e9)", "Invalid parameter for canvasL_new."},
      {"canvas.clear(b, 5)", "colour expected"},
      {"canvas.getTex(5)", "canvas expected"},
   };
   // Each error only has to contain the expected text, and the code is printed when a case fails.
   for (const Case& c : cases)
      EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code;
   EXPECT_EQ(eval("b == b"), "true");
   // Canvases compare by identity, so a new canvas of the same size is unequal.
   EXPECT_EQ(eval("b == canvas.new(8, 8)"), "false");
}
