// The Lua shader type: compiling script sources, uniforms, texture slots and
// post-processing passes.
#include "gfx_lua_test.hpp"
#include "array.hpp"
#include "vlua_shader.hpp"
#include "vlua_tex.hpp"

#include <climits>
#include <cstring>

#include "colour.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "render.hpp"

namespace {
const char* kShaders = R"(
   vert = [[
#version 140
in vec2 VertexPosition;
in vec2 VertexTexCoord;
uniform mat4 ClipSpaceFromLocal;
uniform mat4 ViewSpaceFromLocal;
out vec2 uv;
void main() {
   uv = (ViewSpaceFromLocal * vec4(VertexTexCoord, 0.0, 1.0)).xy;
   gl_Position = ClipSpaceFromLocal * vec4(VertexPosition, 0.0, 1.0);
}
]]
   frag = [[
#version 140
uniform sampler2D MainTex;
uniform sampler2D noise;
uniform sampler2D mask;
uniform vec4 ConstantColor;
uniform vec4 tint;
uniform float amount;
uniform int mode;
in vec2 uv;
out vec4 colour;
void main() {
   colour = texture(MainTex, uv) * ConstantColor + texture(noise, uv) * amount
          + texture(mask, uv) * tint * float(mode);
}
]]
   shd = shader.new(frag, vert)
)";

class ShaderLua : public GfxLuaTest {
 protected:
   LuaShaderProgram* shd() {
      vlua_getenv(lua->env, "shd");
      LuaShaderProgram* s = lua_toshader(lua->L, -1);
      lua_pop(lua->L, 1);
      return s;
   }
};
}  // namespace

TEST_F(ShaderLua, SamplerSlotsAndLocations) {
   ASSERT_EQ(run(kShaders), "");
   LuaShaderProgram* s = shd();
   ASSERT_EQ(array_size(s->tex), 2);
   for (int k = 0; k < 2; k++) {
      EXPECT_EQ(s->tex[k].unit, (GLenum)(GL_TEXTURE0 + k + 1));
      EXPECT_EQ(s->tex[k].value, k + 1);
   }
   EXPECT_GE(s->MainTex, 0);
   EXPECT_GE(s->VertexTexCoord, 0);
   EXPECT_EQ(s->VertexColor, -1);
   for (int i = 1; i < s->nuniforms; i++)
      EXPECT_LT(strcmp(s->uniforms[i - 1].name, s->uniforms[i].name), 0);
   EXPECT_EQ(eval("shd:hasUniform('tint')"), "true");
   EXPECT_EQ(eval("shd:hasUniform('tin')"), "false");
   EXPECT_EQ(eval("shd == shd"), "true");
   EXPECT_EQ(eval("shd == shader.new(frag, vert)"), "false");
   EXPECT_NE(run("shader.new('void main() { broken', vert)").find("shader failed to compile!"), std::string::npos);
}

TEST_F(ShaderLua, SendFormsAndErrors) {
   ASSERT_EQ(run(kShaders), "");
   ASSERT_EQ(run("shd:send('tint', 0.1, 0.2, 0.3, 0.4); shd:send('amount', 0.5); shd:send('mode', 3)"), "");
   LuaShaderProgram* s = shd();
   GLfloat v[4];
   glGetUniformfv(s->program, glGetUniformLocation(s->program, "tint"), v);
   EXPECT_FLOAT_EQ(v[2], 0.3f);
   ASSERT_EQ(run("shd:send('tint', {0.5, 0.6, 0.7, 0.8})"), "");
   glGetUniformfv(s->program, glGetUniformLocation(s->program, "tint"), v);
   EXPECT_FLOAT_EQ(v[3], 0.8f);
   GLint mode;
   glGetUniformiv(s->program, glGetUniformLocation(s->program, "mode"), &mode);
   EXPECT_EQ(mode, 3);

   struct Case {
      const char* code;
      const char* error;
   } cases[] = {
      {"shd:send('tnit', 1, 2, 3, 4)", "Shader does not have uniform 'tnit'!"},
      {"shd:send('tint', 1, 2, 3)", "number expected"},
      {"shd:send('tint', {1, 2, 'x', 4})", "table of numbers expected"},
      {"shd:send('noise', 5)", "tex expected"},
      {"shader.send(5, 'tint')", "shader expected"},
   };
   for (const Case& c : cases)
      EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code;
   EXPECT_EQ(run("shd:sendRaw('tnit', 1, 2, 3, 4)"), "");
   // MainTex has no slot: the drawing code binds it; nothing is stored.
   EXPECT_EQ(run("shd:send('MainTex', tex.new(data.new(4, 'number'), 1, 1))"), "");
}

// An integer uniform is cut toward zero and held within GLint's range: read
// with a cast, 2^32 + 3 and inf were -2^31. NaN is refused.
TEST_F(ShaderLua, IntegerValuesPastTheIntsRangeAreClamped) {
   ASSERT_EQ(run(kShaders), "");
   LuaShaderProgram* s = shd();
   const GLint at = glGetUniformLocation(s->program, "mode");
   struct Case {
      const char* send;
      GLint mode;
   } cases[] = {
      {"shd:send('mode', 2^32 + 3)", INT_MAX},   {"shd:sendRaw('mode', 1/0)", INT_MAX},
      {"shd:send('mode', {1e300})", INT_MAX},    {"shd:send('mode', -2^32 + 3)", INT_MIN},
      {"shd:send('mode', 3.9)", 3},              {"shd:send('mode', -3.9)", -3},
   };
   for (const Case& c : cases) {
      ASSERT_EQ(run(c.send), "") << c.send;
      GLint mode = 0;
      glGetUniformiv(s->program, at, &mode);
      EXPECT_EQ(mode, c.mode) << c.send;
   }
   EXPECT_NE(run("shd:send('mode', 0/0)").find("Invalid parameter for shaderL_send."), std::string::npos);
   EXPECT_NE(run("shd:sendRaw('mode', {0/0})").find("Invalid parameter for shaderL_sendRaw."), std::string::npos);
}

TEST_F(ShaderLua, SlotTextureHoldsAShare) {
   ASSERT_EQ(run(kShaders), "");
   ASSERT_EQ(run("t = tex.new(data.new(4, 'number'), 1, 1); shd:send('noise', t)"), "");
   vlua_getenv(lua->env, "t");
   glTexture* t = lua_totex(lua->L, -1);
   lua_pop(lua->L, 1);
   EXPECT_EQ(shd()->tex[0].texture, t->texture);
   EXPECT_EQ(gl_texCacheUses(t), 2);
   ASSERT_EQ(run("t = nil; collectgarbage(); collectgarbage()"), "");
   EXPECT_EQ(gl_texCacheUses(t), 1);  // the slot keeps it alive
   // Re-sending to a slot releases the old share.
   ASSERT_EQ(run("shd:send('noise', tex.new(data.new(4, 'number'), 1, 1)); collectgarbage(); collectgarbage()"), "");
   EXPECT_EQ(gl_texCacheUses(t), -1);
}

TEST_F(ShaderLua, PostProcessingPasses) {
   ASSERT_EQ(run(kShaders), "");
   EXPECT_EQ(eval("shd:addPPShader('game', 5)"), "true");
   int id = shd()->pp_id;
   EXPECT_NE(id, 0);
   EXPECT_EQ(eval("shd:addPPShader('final')"), "true");
   EXPECT_EQ(shd()->pp_id, id);  // added once
   EXPECT_EQ(eval("shd:rmPPShader()"), "true");
   EXPECT_EQ(eval("shd:rmPPShader()"), "false");
   EXPECT_EQ(eval("shd:addPPShader('gui')"), "true");
   EXPECT_EQ(eval("shd:rmPPShader()"), "true");
   EXPECT_NE(run("shd:addPPShader('menu')").find("Layer was 'menu', but must be one of 'final' or 'game'"),
             std::string::npos);
   // Collecting a shader takes its pass away.
   ASSERT_EQ(run("shd:addPPShader(); shd = nil; collectgarbage(); collectgarbage()"), "");
}

// Re-sending a texture while a pass holds a copy of the slots keeps the old one
// aside (the first time too) until the pass goes.
TEST_F(ShaderLua, SendAfterAddPPShaderKeepsTheOldTexture) {
   ASSERT_EQ(run(kShaders), "");
   ASSERT_EQ(run("t1 = tex.new(data.new(4, 'number'), 1, 1); shd:send('noise', t1); shd:addPPShader('final')"), "");
   ASSERT_EQ(run("t2 = tex.new(data.new(4, 'number'), 1, 1); shd:send('noise', t2); shd:send('noise', t1)"), "");
   vlua_getenv(lua->env, "t1");
   glTexture* t1 = lua_totex(lua->L, -1);
   lua_pop(lua->L, 1);
   EXPECT_EQ(array_size(shd()->retired), 2);
   EXPECT_EQ(shd()->tex[0].texture, t1->texture);
   EXPECT_EQ(gl_texCacheUses(t1), 3);  // the script, the slot, the retired copy
   EXPECT_EQ(eval("shd:rmPPShader()"), "true");
   EXPECT_EQ(shd()->retired, nullptr);
   EXPECT_EQ(gl_texCacheUses(t1), 2);
}

TEST_F(ShaderLua, RenderTexHDrawsWithTheScriptShader) {
   ASSERT_EQ(run(kShaders), "");
   ASSERT_EQ(run(R"(
      local d = data.new(4, 'number')
      for i = 0, 3 do d:set(i, 1) end
      local white = tex.new(d, 1, 1)
      shd:send('amount', 0); shd:send('mode', 0)
      local H = transform.ortho(0, 1280, 0, 720, -1, 1):translate(300, 300):scale(50, 50)
      gfx.renderTexH(white, shd, H, colour.new(0, 0, 1))
   )"), "");
   GLPixel in = gl_fixturePixel(325, 325), out = gl_fixturePixel(360, 325);
   EXPECT_EQ(in.b, 255);
   EXPECT_EQ(in.r, 0);
   EXPECT_EQ(out.b, 0);
}

// A script pass that inverts colours, run by one real frame: the frame draws
// red below the middle of the screen and green above it; after the pass the
// window shows cyan below and magenta above (the pass keeps the picture upright).
TEST_F(ShaderLua, InvertingPassChangesTheFrame) {
   ASSERT_EQ(run(R"(
      invert = shader.new([[
#version 140
uniform sampler2D MainTex;
in vec2 tex_coord;
out vec4 colour_out;
void main() {
   vec4 c = texture(MainTex, tex_coord);
   colour_out = vec4(1.0 - c.rgb, 1.0);
}
]], [[
#version 140
uniform mat4 ClipSpaceFromLocal;
in vec4 VertexPosition;
out vec2 tex_coord;
void main() {
   tex_coord = vec2(VertexPosition.x, 1.0 - VertexPosition.y);
   gl_Position = ClipSpaceFromLocal * vec4(VertexPosition.xy, 0.0, 1.0);
}
]])
   )"), "");
   // The scene is drawn during the frame, before the "game" layer's passes run.
   render_recorder = [](const char* step, double) {
      static const glColour red = {1.f, 0.f, 0.f, 1.f}, green = {0.f, 1.f, 0.f, 1.f};
      if (strcmp(step, "pilots_renderOverlay") == 0) {
         gl_renderRect(0., 0., gl_screen.w, gl_screen.h / 2., &red);
         gl_renderRect(0., gl_screen.h / 2., gl_screen.w, gl_screen.h / 2., &green);
      }
   };
   auto rgb = [](GLPixel p) {
      return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
   };
   for (const char* layer : {"final", "game"}) {
      ASSERT_EQ(eval(std::string("invert:addPPShader('") + layer + "', 3)"), "true");
      render_all(0., 0.);
      EXPECT_EQ(gl_screen.current_fbo, 0u);
      EXPECT_EQ(rgb(gl_fixturePixel(640, 100)), "0,255,255") << layer;
      EXPECT_EQ(rgb(gl_fixturePixel(640, 600)), "255,0,255") << layer;
      EXPECT_EQ(eval("invert:rmPPShader()"), "true");
   }
   // Without the pass the frame shows the colours as drawn.
   render_all(0., 0.);
   EXPECT_EQ(rgb(gl_fixturePixel(640, 100)), "255,0,0");
   render_recorder = nullptr;
}
