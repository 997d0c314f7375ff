// Pilot detection and tracking: range edges, heat, modifiers and the pilots that
// are always seen.
#include <gtest/gtest.h>

#include <cmath>

#include "pilot_ew.hpp"
#include "pilot_test.hpp"
#include "space.hpp"

namespace {

struct PilotEwTest : PilotFixture {};

TEST_F(PilotEwTest, DetectionRange) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   Pilot* t = make(s, id("Beta"));
   ASSERT_DOUBLE_EQ(p->rdr_range, 1000.);
   ASSERT_DOUBLE_EQ(t->heat_T, 250.); // at the background temperature: the full range
   struct Case {
      double d;
      int expect;
   } cases[] = {{999., 1}, {1000., -1}, {1099., -1}, {1100., 0}, {5000., 0}};
   for (const Case& c : cases) {
      vect_cset(&t->solid.pos, c.d, 0.);
      EXPECT_EQ(pilot_inRangePilot(p, t), c.expect) << c.d;
   }
   // The system's and the target's modifiers multiply the range.
   StarSystem sys;
   sys.rdr_range_mod = 2.;
   cur_system = &sys;
   t->stats.rdr_enemy_range_mod = 0.75;
   vect_cset(&t->solid.pos, 1499., 0.);
   EXPECT_EQ(pilot_inRangePilot(p, t), 1);
   vect_cset(&t->solid.pos, 1500., 0.);
   EXPECT_EQ(pilot_inRangePilot(p, t), -1);
   cur_system = nullptr;
   t->stats.rdr_enemy_range_mod = 1.;

   // A hot target shows from farther.
   t->heat_T = 250. + 0.5 * (250. - t->heat_C); // factor 1.5
   vect_cset(&t->solid.pos, 1400., 0.);
   EXPECT_EQ(pilot_inRangePilot(p, t), 1);
   // A heat capacity of exactly 250 counts as factor 1, not an infinity.
   t->heat_C = 250.;
   t->heat_T = 400.;
   vect_cset(&t->solid.pos, 1050., 0.);
   EXPECT_EQ(pilot_inRangePilot(p, t), -1);
   EXPECT_NEAR(pilot_weaponTrack(p, t, 500., 1500.), 0.45, 1e-12);
}

TEST_F(PilotEwTest, AlwaysSeen) {
   Ship* s = ship("Hull");
   Pilot* me = make(s, FACTION_PLAYER, 0., 0., 1);
   Pilot* p = make(s, id("Beta"));
   Pilot* t = make(s, id("Beta"), 1e6, 0.);
   EXPECT_EQ(pilot_inRangePilot(p, t), 0);
   pilot_setFlag(t, PILOT_VISPLAYER);
   EXPECT_EQ(pilot_inRangePilot(p, t), 0);
   EXPECT_EQ(pilot_inRangePilot(me, t), 1);
   pilot_rmFlag(t, PILOT_VISPLAYER);
   pilot_setFlag(t, PILOT_VISIBLE);
   EXPECT_EQ(pilot_inRangePilot(p, t), 1);
   pilot_rmFlag(t, PILOT_VISIBLE);
   t->parent = p->id; // led by the detector
   EXPECT_EQ(pilot_inRangePilot(p, t), 1);
}

TEST_F(PilotEwTest, WeaponTrack) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   Pilot* t = make(s, id("Beta"));
   struct Case {
      double d, expect;
   } cases[] = {{100., 1.}, {500., 1.}, {1000., 0.5}, {1500., 0.}, {3000., 0.}};
   for (const Case& c : cases) {
      vect_cset(&t->solid.pos, c.d, 0.);
      EXPECT_DOUBLE_EQ(pilot_weaponTrack(p, t, 500., 1500.), c.expect) << c.d;
   }
   EXPECT_EQ(pilot_weaponTrack(nullptr, t, 500., 1500.), 0.);
}

} // namespace
