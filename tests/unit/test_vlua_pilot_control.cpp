// The change of AI profile from scripts, with the profiles of tests/data/ai:
// equipment comes again only while the pilot is still being created.
#include <gtest/gtest.h>

#include <string>

#include "ai.hpp"
#include "velk.hpp"
#include "vlua_pilot_test.hpp"

namespace {

struct ChangeAI : LuaPilotFixture {
   Ship* hull = nullptr;

   void SetUp() override {
      LuaPilotFixture::SetUp();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/ai", nullptr, 1), 0);
      quit = 0;
      ai_load();
      hull = ship("Hull");
   }
   void TearDown() override {
      pilots_free();
      ai_exit();
      LuaPilotFixture::TearDown();
   }
   int equipped() {
      vlua_getenv(equip_env, "equipped");
      int n = (int)lua_tointeger(lua->L, -1);
      lua_pop(lua->L, 1);
      return n;
   }
   // Runs code in the "test" profile's environment; "" or the error.
   std::string inProfile(const std::string& code) {
      lua_settop(lua->L, 0);
      std::string err;
      if (vlua_dobufenv(ai_getProfile("test")->env, code.data(), code.size(), "=t") != 0)
         err = lua_tostring(lua->L, -1);
      lua_settop(lua->L, 0);
      return err;
   }
   Pilot* makeAI(const char* ai) {
      PilotFlags f;
      flagsOf(f);
      return pilot_get(pilot_create(hull, "Subject", id("Alpha"), ai, 0., nullptr, nullptr, f, 0, -1));
   }
};

TEST_F(ChangeAI, FromTheProfilesOwnCreateEquipsAgain) {
   ASSERT_EQ(inProfile("on_create = function() if not switched then switched = true "
                       "result = pilot.changeAI(ai.pilot(), 'dummy') end end"),
             "");
   int before = equipped();
   Pilot* p = makeAI("test");
   ASSERT_NE(p, nullptr);
   EXPECT_EQ(p->ai->name, "dummy");
   EXPECT_EQ(equipped(), before + 2);
   ASSERT_EQ(inProfile("assert(result == true)"), "");

   // A profile without the order's function refuses it, appending nothing.
   bind("p", p);
   pilot_setFlag(p, PILOT_MANUAL_CONTROL);
   EXPECT_TRUE(raises("p:brake()", "function expected"));
   EXPECT_EQ(p->task, nullptr);
   // Later changes leave the equipment alone.
   ASSERT_EQ(run("p:changeAI('test')"), "");
   EXPECT_EQ(p->ai->name, "test");
   EXPECT_EQ(equipped(), before + 2);
}

} // namespace
