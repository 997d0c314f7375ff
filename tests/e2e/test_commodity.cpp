// The real program on the default pack: its commodities load with their images and
// no warning, and cargo thrown out in the running game shows as "cargo" effects.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "harness.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "spfx.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

} // namespace

TEST(CommodityRun, PackCommoditiesLoadWithoutWarnings) {
   ASSERT_TRUE(harness_running());
   std::string err = harness_stderr();
   for (const char* w : {"[commodity", "commodities/", "gfx/commodity/"})
      EXPECT_EQ(err.find(w), std::string::npos) << w << "\n" << err;

   ASSERT_GE(array_size(commodity_stack), 5);
   EXPECT_GE(array_size(econ_comm), 5);
   for (int i = 0; i < array_size(commodity_stack); i++) {
      const Commodity& c = commodity_stack[i];
      EXPECT_FALSE(c.name.empty());
      EXPECT_FALSE(c.description.empty()) << c.name;
      EXPECT_GT(c.price, 0.) << c.name;
      EXPECT_NE(c.gfx_store, nullptr) << c.name;
      EXPECT_NE(c.gfx_space, nullptr) << c.name;
      EXPECT_EQ(commodity_getW(c.name.c_str()), &c);
   }
}

TEST(CommodityRun, JettisonShowsCargoEffects) {
   ASSERT_GE(spfx_get("cargo"), 0);
   Pilot ship;
   ship.id = PLAYER_ID;
   player.p = &ship;
   int before = array_size(spfx_stack_back);
   commodity_Jettison(PLAYER_ID, &commodity_stack[0], 20); // 2 to 4 effects
   int n = array_size(spfx_stack_back) - before;
   EXPECT_GE(n, 2);
   EXPECT_LE(n, 4);
   player.p = nullptr;
   harness_frame(33); // the effects age with the game like any other
}

TEST(CommodityRun, QuitEndsTheRun) {
   harness_pushQuit();
   harness_frame(16);
   EXPECT_EQ(harness_shutdown(), 0);
}
