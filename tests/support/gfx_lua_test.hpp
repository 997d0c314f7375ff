// Graphics-library tests: the real window (GLTest), the shared fonts, a
// PhysicsFS write directory in a fresh temporary folder (also searched first),
// and a read-write environment with the standard and graphics sets.
#pragma once
#include <physfs.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "font.hpp"
#include "gettext.hpp"
#include "gl_fixture.hpp"
#include "lua_test.hpp"
#include "scratch.hpp"

class GfxLuaTest : public GLTest {
 protected:
   std::unique_ptr<LuaTestState> lua;

   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      static bool done = false;
      if (done)
         return;
      done = true;
      // The write directory of every test of the program; removed when it ends.
      static ScratchDir scratch("gfxlua");
      const char* dir = scratch.c_str();
      ASSERT_NE(PHYSFS_setWriteDir(dir), 0);
      ASSERT_NE(PHYSFS_mount(dir, nullptr, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_defFont, FONT_DEFAULT_PATH, 14, FONT_PATH_PREFIX, 0), 0);
      ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 11, FONT_PATH_PREFIX, 0), 0);
   }
   void SetUp() override {
      GLTest::SetUp();
      lua = std::make_unique<LuaTestState>(true);
      vlua_loadStandard(lua->env);
      vlua_loadGFX(lua->env);
   }
   void TearDown() override {
      lua.reset();
      lua_gc(velkL, LUA_GCCOLLECT, 0);
      GLTest::TearDown();
   }
   std::string run(const std::string& code) { return lua->run(code); }
   std::string eval(const std::string& expr) { return lua->eval(expr); }
   double num(const std::string& expr) { return std::atof(lua->eval(expr).c_str()); }
};
