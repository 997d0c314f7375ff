// Script-library tests of ships and outfits: the outfits and ship classes of
// tests/data/ship/lua loaded once per test binary (the pack's dat/ set aside
// meanwhile), and a fresh read-write environment with the standard and graphics
// libraries for each test.
#pragma once
#include <gtest/gtest.h>
#include <physfs.h>

#include <string>

#include "damagetype.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "lua_test.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "slots.hpp"

class ShipLuaTest : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      ASSERT_NE(PHYSFS_unmount(VELK_SOURCE_DAT), 0);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/ship/lua", nullptr, 0), 0);
      if (velkL == nullptr)
         vlua_init();
      sp_load();
      dtype_load();
      ::testing::internal::CaptureStderr();
      outfit_load();
      ships_load();
      ::testing::internal::GetCapturedStderr();
   }
   static void TearDownTestSuite() {
      ships_free();
      outfit_free();
      dtype_free();
      sp_cleanup();
      PHYSFS_unmount(VELK_TEST_DATA "/ship/lua");
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
   }
   void SetUp() override {
      GLTest::SetUp();
      lua = new LuaTestState(true);
      vlua_loadStandard(lua->env);
      vlua_loadGFX(lua->env);
   }
   void TearDown() override {
      delete lua;
      GLTest::TearDown();
   }
   std::string eval(const std::string& e) { return lua->eval(e); }
   std::string run(const std::string& c) { return lua->run(c); }

   // Each expression's tostring, or "ERROR: <message>"; `want` is matched whole,
   // except that an expected error needs only to appear in the message.
   struct Case {
      const char* expr;
      const char* want;
   };
   void check(const Case* cases, size_t n) {
      for (size_t i = 0; i < n; i++) {
         std::string got = eval(cases[i].expr);
         std::string want = cases[i].want;
         if (want.rfind("ERROR: ", 0) == 0)
            EXPECT_NE(got.find(want.substr(7)), std::string::npos) << cases[i].expr << " -> " << got;
         else
            EXPECT_EQ(got, want) << cases[i].expr;
      }
   }
   LuaTestState* lua = nullptr;
};
