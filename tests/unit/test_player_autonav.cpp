// Autonav without a display: the compression ceiling, the speed reset, the
// threat and damage check, the ramps of time compression and the speed-up of
// a disabled player.
#include <gtest/gtest.h>

#include <cmath>

#include "array.hpp"
#include "conf.hpp"
#include "gui.hpp"
#include "pilot_test.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

struct PlayerAutonav : PilotFixture {
   StarSystem sys;
   Ship* s = nullptr;
   Pilot* me = nullptr;
   Config saved;

   void SetUp() override {
      PilotFixture::SetUp();
      saved = conf;
      gui_getMessage = 1;
      cur_system = &sys;
      s = ship("Test", 100.);
      me = make(s, FACTION_PLAYER, 0., 0., 1);
      player.speed = 1.;
      conf.dt_mod = 1.;
      conf.compression_velocity = 5000.;
      conf.compression_mult = 0.;
      conf.autonav_abort = 1.;
      conf.autonav_ignore_passive = 0;
      player_rmFlag(PF_AUTONAV);
      player_rmFlag(PF_CINEMATICS);
   }
   void TearDown() override {
      player_rmFlag(PF_AUTONAV);
      conf = saved;
      dt_mod = 1.;
      cur_system = nullptr;
      gui_clearMessages();
      PilotFixture::TearDown();
   }
   // A hostile pilot whose guns reach 500.
   Pilot* gunner(double x) {
      Pilot* g = make(s, faction_get("Gamma"), x, 0.);
      pilot_setFlag(g, PILOT_HOSTILE);
      g->weapon_sets[0].range[0] = 500.;
      return g;
   }
};

TEST_F(PlayerAutonav, CeilingFromTheShipNeverBelowBase) {
   double v = 5000. / (me->thrust / (3. * me->solid.mass) + me->speed);
   EXPECT_DOUBLE_EQ(player_dt_max(), v); // compression_mult 0: the velocity rule alone
   conf.compression_mult = 3.;          // a multiplier below v takes its place
   EXPECT_DOUBLE_EQ(player_dt_max(), 3.);
   conf.compression_mult = 0.;
   conf.compression_velocity = 1.;      // tiny: the base speed holds
   EXPECT_DOUBLE_EQ(player_dt_max(), conf.dt_mod * me->stats.time_mod * s->time_mod);
}

TEST_F(PlayerAutonav, ResetOnASlowTimeShipGoesBelowOne) {
   s->time_mod = 0.5;
   ASSERT_EQ(player_autonavSetup(), 1);
   dt_mod = 4.;
   player_autonavEnd();
   EXPECT_DOUBLE_EQ(dt_mod, 0.5 * me->stats.time_mod);
   EXPECT_DOUBLE_EQ(tc_mod, dt_mod);
   EXPECT_FALSE(player_isFlag(PF_AUTONAV));
}

TEST_F(PlayerAutonav, RampsUpToTheCeilingAndDownBeforeArrival) {
   ASSERT_EQ(player_autonavSetup(), 1);
   double max = player.tc_max;
   ASSERT_GT(max, 1.);
   player_updateAutonav(1.);
   EXPECT_NEAR(dt_mod, 1. + 0.2 * (max - 1.), 1e-12);
   for (int i = 0; i < 10; i++)
      player_updateAutonav(1.);
   EXPECT_DOUBLE_EQ(dt_mod, max);
   tc_rampdown = 1;
   tc_down = (tc_mod - 1.) / 3.;
   player_updateAutonav(1.5);
   EXPECT_NEAR(dt_mod, max - 1.5 * (max - 1.) / 3., 1e-12);
   player_updateAutonav(10.);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
}

TEST_F(PlayerAutonav, AnyThreatHoldsBaseSpeedAtAbortOne) {
   ASSERT_EQ(player_autonavSetup(), 1);
   tc_mod = dt_mod = 4.;
   Pilot* g = gunner(400.);
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   // Out of both sides' reach: no reset.
   g->solid.pos.x = 900.;
   tc_mod = dt_mod = 4.;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 4.);
}

TEST_F(PlayerAutonav, AtAbortHalfOnlyDamageCountsAndHoldsTwoSeconds) {
   conf.autonav_abort = 0.5;
   me->shield = me->shield_max;
   ASSERT_EQ(player_autonavSetup(), 1);
   gunner(400.);
   tc_mod = dt_mod = 4.;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 4.); // in range but no damage
   me->shield = 0.6 * me->shield_max;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 4.); // shield fell, but stays above half
   me->shield = 0.4 * me->shield_max;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   EXPECT_DOUBLE_EQ(player.autonav_timer, 2.);
   // Held while the timer runs, even without new damage.
   tc_mod = dt_mod = 4.;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   // Armour loss counts whatever the shield does.
   player.autonav_timer = 0.;
   tc_mod = dt_mod = 4.;
   me->armour -= 1.;
   player_autonavShouldResetSpeed();
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
}

TEST_F(PlayerAutonav, DisabledPlayerSpeedCurve) {
   pilot_setFlag(me, PILOT_DISABLED);
   me->dtimer = 100.;
   me->dtimer_accum = 0.5; // the first second: base speed
   tc_mod = dt_mod = 3.;
   player_updateAutonav(0.1);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   me->dtimer_accum = 2.; // 98 s left: up by 5 per real second, at most 10
   player_updateAutonav(1.);
   EXPECT_DOUBLE_EQ(dt_mod, 6.);
   player_updateAutonav(1.);
   EXPECT_DOUBLE_EQ(dt_mod, 10.);
   me->dtimer_accum = 90.; // 10 s left, below base + 11: down by 5, never below base
   player_updateAutonav(1.);
   EXPECT_DOUBLE_EQ(dt_mod, 5.);
   player_updateAutonav(1.);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
}

} // namespace
