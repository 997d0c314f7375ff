// Explosions: damage falling off from the centre, nothing at the edge, disable
// unreduced, an invincible pilot untouched.
#include <gtest/gtest.h>

#include "damagetype.hpp"
#include "explosion.hpp"
#include "pilot_test.hpp"
#include "player.hpp"

namespace {

struct ExplosionTest : PilotFixture {
   void SetUp() override {
      PilotFixture::SetUp();
      ASSERT_EQ(dtype_load(), 0);
   }
   void TearDown() override {
      dtype_free();
      player = Player{};
      PilotFixture::TearDown();
   }
};

TEST_F(ExplosionTest, FallOffEdgeDisableAndInvincible) {
   Ship* s = ship("Hull"); // no sprite: the reach of a cell is 0
   Pilot* centre = make(s, id("Beta"), 0., 0.);
   Pilot* half = make(s, id("Beta"), 50., 0.);
   Pilot* edge = make(s, id("Beta"), 0., 100.);
   Pilot* inv = make(s, id("Beta"), 0., 0.);
   pilot_setFlag(inv, PILOT_INVINCIBLE);
   for (Pilot* p : {centre, half, edge, inv}) {
      p->shield = 0.;
      p->armour = 100.;
   }
   Damage d;
   d.type = dtype_get("explosion_splash");
   d.damage = 40.;
   d.disable = 2.;
   expl_explode(0., 0., 0., 0., 100., &d);
   EXPECT_DOUBLE_EQ(centre->armour, 60.);
   EXPECT_DOUBLE_EQ(half->armour, 80.);
   EXPECT_DOUBLE_EQ(edge->armour, 100.);
   EXPECT_DOUBLE_EQ(inv->armour, 100.);
   // Disable is not reduced with distance.
   EXPECT_DOUBLE_EQ(centre->stress, 2.);
   EXPECT_DOUBLE_EQ(half->stress, 2.);
   // Pushed away from the centre.
   EXPECT_GT(half->solid.vel.x, 0.);
}

} // namespace
