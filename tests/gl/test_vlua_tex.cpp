// The Lua tex type on the real GL context: textures from data buffers and image
// files, reading and writing image data through the data file system.
#include <SDL_image.h>

#include "gfx_lua_test.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "physfsrwops.hpp"
#include "vlua_tex.hpp"

namespace {
// Writes a w x h RGBA image (pixels top row first, 0xRRGGBBAA) into the write directory.
void writePng(const char* path, int w, int h, const uint32_t* px) {
   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
   ASSERT_NE(s, nullptr);
   for (int y = 0; y < h; y++)
      memcpy((uint8_t*)s->pixels + y * s->pitch, px + y * w, w * 4);
   SDL_RWops* rw = PHYSFSRWOPS_openWrite(path);
   ASSERT_NE(rw, nullptr);
   ASSERT_EQ(IMG_SavePNG_RW(s, rw, 1), 0);
   SDL_FreeSurface(s);
}

class TexLua : public GfxLuaTest {};
}  // namespace

TEST_F(TexLua, DataTexturesAreNamedInOrder) {
   ASSERT_EQ(run("d = data.new(4, 'number'); t1 = tex.new(d, 1, 1); t2 = tex.new(d, 1, 1)"), "");
   vlua_getenv(lua->env, "t1");
   vlua_getenv(lua->env, "t2");
   std::string n1 = lua_totex(lua->L, -2)->name, n2 = lua_totex(lua->L, -1)->name;
   lua_pop(lua->L, 2);
   ASSERT_EQ(n1.rfind("vlua_texture_", 0), 0u);
   EXPECT_EQ(std::stoi(n2.substr(13)), std::stoi(n1.substr(13)) + 1);
   EXPECT_GE(n1.size(), 16u);  // at least three digits
   EXPECT_EQ(eval("select(1, t1:dim())"), "1");
}

TEST_F(TexLua, ArgumentErrors) {
   struct Case {
      const char* code;
      const char* error;
   } cases[] = {
      {"tex.new(data.new(15, 'number'), 2, 2)", "Texture dimensions don't match data size!"},
      {"tex.new(data.new(17, 'number'), 2, 2)", "Texture dimensions don't match data size!"},
      {"tex.new(data.new(16, 'number'), 0, 2)", "Texture dimensions must be positive"},
      {"tex.new(data.new(16, 'number'), -2, -2)", "Texture dimensions must be positive"},
      // A product that wraps around in 32 bits must not match a small buffer (it is
      // beyond GL's texture limit as well, which is checked first).
      {"tex.new(data.new(16, 'number'), 65536, 65536)", "Texture dimensions exceed the largest texture size"},
      {"tex.new(data.new(16, 'number'), 2, 2, 0, 1)", "Spritesheet dimensions must be positive"},
      {"tex.new('gfx/none.png', 1, -1)", "Spritesheet dimensions must be positive"},
      {"tex.new(data.new(4, 'number'), 1, 1):setFilter('fuzzy')", "Invalid parameter for texL_setFilter."},
      {"tex.new(data.new(4, 'number'), 1, 1):setWrap('clamp', 'wobble')", "Invalid parameter for texL_setWrap."},
      {"tex.readData('no/such.png')", "problem opening file 'no/such.png' for reading"},
      {"tex.dim(5)", "tex expected"},
   };
   for (const Case& c : cases) {
      std::string err = run(c.code);
      EXPECT_NE(err.find(c.error), std::string::npos) << c.code << " -> " << err;
   }
   // A missing image gives no value and no error.
   EXPECT_EQ(eval("select('#', tex.new('no/such.png'))"), "0");
}

// A texture GL cannot hold is refused before anything is uploaded.
TEST_F(TexLua, DataBeyondTheTextureLimitIsRefused) {
   const int max = gl_screen.max_texture_size;
   ASSERT_GT(max, 0);
   const std::string n = std::to_string(max + 1);
   const std::string limit = "Texture dimensions exceed the largest texture size of " + std::to_string(max);
   for (const std::string& dims : {n + ", 1", "1, " + n}) {
      std::string code = "tex.new(data.new(4 * " + n + ", 'number'), " + dims + ")";
      EXPECT_NE(run(code).find(limit), std::string::npos) << code;
   }
   std::string edge = std::to_string(max);
   EXPECT_EQ(eval("select(1, tex.new(data.new(4 * " + edge + ", 'number'), " + edge + ", 1):dim())"), edge);
}

TEST_F(TexLua, ReadDataStoresBottomRowFirst) {
   const uint32_t px[] = {0xff0000ff, 0x0000ffff};  // red above blue
   writePng("redblue.png", 1, 2, px);
   ASSERT_EQ(run("d, w, h = tex.readData('redblue.png')"), "");
   EXPECT_EQ(eval("w .. 'x' .. h"), "1x2");
   EXPECT_EQ(eval("d:get(0) .. ',' .. d:get(2) .. ',' .. d:get(3)"), "0,1,1");  // blue first
   EXPECT_EQ(eval("d:get(4) .. ',' .. d:get(6)"), "1,0");
}

TEST_F(TexLua, WriteDataRoundTrip) {
   // 2 x 2: bottom row red, green; top row blue, white (alpha 1).
   ASSERT_EQ(run(R"(
      local v = {1,0,0,1, 0,1,0,1, 0,0,1,1, 1,1,1,1}
      local d = data.new(16, 'number')
      for i = 1, 16 do d:set(i - 1, v[i]) end
      t = tex.new(d, 2, 2)
      ok = t:writeData('round.png')
      back, w, h = tex.readData('round.png')
   )"), "");
   EXPECT_EQ(eval("ok"), "true");
   EXPECT_EQ(eval("w .. 'x' .. h"), "2x2");
   std::string got;
   for (int i = 0; i < 16; i++)
      got += eval("back:get(" + std::to_string(i) + ")");
   EXPECT_EQ(got, "1001010100111111");
   // The PNG's first row is the texture's top row.
   SDL_RWops* rw = PHYSFSRWOPS_openRead("round.png");
   ASSERT_NE(rw, nullptr);
   SDL_Surface* s = IMG_Load_RW(rw, 1);
   ASSERT_NE(s, nullptr);
   uint8_t r, g, b;
   SDL_GetRGB(*(uint32_t*)s->pixels, s->format, &r, &g, &b);
   EXPECT_EQ(b, 255);
   EXPECT_EQ(r, 0);
   SDL_FreeSurface(s);
}

TEST_F(TexLua, SpriteFromDir) {
   ASSERT_EQ(run("t = tex.new(data.new(6*6*4, 'number'), 6, 6, 6, 6)"), "");
   struct Case {
      const char* args;
      const char* cell;
   } cases[] = {
      {"0", "1,1"},   {"4.9", "1,1"},   {"5.1", "2,1"},          {"359", "1,1"},
      {"-10", "6,6"}, {"360", "1,1"},   {"math.pi, true", "1,4"}, {"725", "1,1"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(eval(std::string("table.concat({t:spriteFromDir(") + c.args + ")}, ',')"), c.cell) << c.args;
   EXPECT_EQ(eval("table.concat({t:sprites()}, ',')"), "36,6,6");
   EXPECT_EQ(eval("table.concat({t:dim()}, ',')"), "6,6,1,1");
}

TEST_F(TexLua, SamePathSharesOneTexture) {
   const uint32_t px[] = {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff};
   writePng("shared.png", 2, 2, px);
   ASSERT_EQ(run("a = tex.new('shared.png'); b = tex.open('shared.png'); c = tex.new('shared.png', 2, 1)"), "");
   vlua_getenv(lua->env, "a");
   vlua_getenv(lua->env, "b");
   vlua_getenv(lua->env, "c");
   glTexture* a = lua_totex(lua->L, -3);
   EXPECT_EQ(a, lua_totex(lua->L, -2));
   EXPECT_NE(a, lua_totex(lua->L, -1));  // another grid is another texture
   lua_pop(lua->L, 3);
   EXPECT_EQ(gl_texCacheUses(a), 2);
   ASSERT_EQ(run("a = nil; collectgarbage(); collectgarbage()"), "");
   EXPECT_EQ(gl_texCacheUses(a), 1);
}

TEST_F(TexLua, FilterAndWrapApplyToTheTexture) {
   ASSERT_EQ(run("t = tex.new(data.new(4, 'number'), 1, 1); t:setFilter('nearest'); t:setWrap('mirroredrepeat')"),
             "");
   vlua_getenv(lua->env, "t");
   glTexture* t = lua_totex(lua->L, -1);
   lua_pop(lua->L, 1);
   GLint v[5];
   glBindTexture(GL_TEXTURE_2D, t->texture);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v[0]);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v[1]);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v[2]);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v[3]);
   glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, &v[4]);
   glBindTexture(GL_TEXTURE_2D, 0);
   EXPECT_EQ(v[0], GL_NEAREST);
   EXPECT_EQ(v[1], GL_NEAREST);
   for (int i = 2; i < 5; i++)
      EXPECT_EQ(v[i], GL_MIRRORED_REPEAT);
}

TEST_F(TexLua, ReadOnlyRefusesNew) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   vlua_loadStandard(ro.env);
   vlua_loadGFX(ro.env);
   std::string err = ro.run("tex.new('x.png')");
   EXPECT_NE(err.find("Cannot call texL_new in read-only environment."), std::string::npos) << err;
}

// A file value of the file library works wherever a path does: new shares the
// cached sheet of its path and grid, readData reads it, and a file that cannot
// be opened is a Lua error for new (a missing path string only gives nothing).
TEST_F(TexLua, FileValuesStandForTheirPaths) {
   const uint32_t px[] = {0xff0000ff, 0x0000ffff};  // red above blue
   writePng("viafile.png", 1, 2, px);
   ASSERT_EQ(run(R"(
      f = file.new('viafile.png')
      byname = tex.new('viafile.png', 1, 2)
      byfile = tex.new(f, 1, 2)
      whole = tex.open(f)
      d, w, h = tex.readData(f)
   )"), "");
   vlua_getenv(lua->env, "byname");
   vlua_getenv(lua->env, "byfile");
   vlua_getenv(lua->env, "whole");
   glTexture* byname = lua_totex(lua->L, -3);
   EXPECT_EQ(lua_totex(lua->L, -2), byname);
   EXPECT_NE(lua_totex(lua->L, -1), byname);  // another grid
   lua_pop(lua->L, 3);
   EXPECT_EQ(gl_texCacheUses(byname), 2);
   EXPECT_EQ(eval("table.concat({byfile:sprites()}, ',')"), "2,1,2");
   EXPECT_EQ(eval("w .. 'x' .. h .. ':' .. d:get(2) .. ',' .. d:get(4)"), "1x2:1,1");  // blue, then red

   struct Case {
      const char* code;
      const char* error;
   } cases[] = {
      {"tex.new(file.new('no/such.png'))", "Unable to open 'no/such.png'"},
      {"tex.readData(file.new('no/such.png'))", "problem opening file 'no/such.png' for reading"},
      {"tex.new(file.new('viafile.png'), 0, 1)", "Spritesheet dimensions must be positive"},
   };
   for (const Case& c : cases) {
      std::string err = run(c.code);
      EXPECT_NE(err.find(c.error), std::string::npos) << c.code << " -> " << err;
   }
}
