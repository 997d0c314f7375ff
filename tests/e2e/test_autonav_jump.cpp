// Autonav to a jump point from many starting states: every ship class of dat/
// starts near or far, at any heading, still or moving any way, and must begin
// its jump within a deadline of game time. The game is stepped without drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "array.hpp"
#include "harness.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_target.hpp"
#include "quiet_systems.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "velk.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

class AutonavJump : public QuietSuite {};

struct Start {
   double dist, bearing; // from the jump point
   double heading;
   double speed, course; // speed as a share of the ship's top speed
};

std::string describe(const Start& s) {
   std::ostringstream o;
   o << "start dist " << s.dist << " bearing " << s.bearing << " heading " << s.heading << " speed " << s.speed
     << " course " << s.course;
   return o.str();
}

std::string state(const Pilot* p, const JumpPoint* jp) {
   std::ostringstream o;
   o << "now dist " << vect_dist(&p->solid.pos, &jp->pos) << " (radius " << jp->radius << ") speed "
     << p->solid.vel.mod << " course " << p->solid.vel.angle << " heading " << p->solid.dir << " autonav state "
     << player.autonav << " autonav on " << player_isFlag(PF_AUTONAV);
   return o.str();
}

} // namespace

TEST_F(AutonavJump, EveryShipReachesTheJumpFromAnyStart) {
   ASSERT_TRUE(harness_newGame("Navigator"));
   ASSERT_NE(cur_system, nullptr);
   int j = -1;
   for (int i = 0; i < array_size(cur_system->jumps) && j < 0; i++)
      if (cur_system->jumps[i].target != nullptr && !jp_isFlag(&cur_system->jumps[i], JP_EXITONLY))
         j = i;
   ASSERT_GE(j, 0) << cur_system->name << " has no usable jump";
   const JumpPoint* jp = &cur_system->jumps[j];

   // Starts that have caught autonav out, then a fixed sample of all the rest.
   std::vector<Start> starts = {
      {0., 0., 0., 0., 0.},           // on the jump point, still
      {120., 1., 2.5, 0.02, 4.},      // just inside, creeping the wrong way
      {190., -2., 0.3, 0.03, 1.2},    // at the rim, barely moving
      {260., 0.5, -2.8, 0.02, 0.5},   // just outside, barely moving outwards
      {320., 2.2, 1.1, 0., 0.},       // just outside, still, facing away
      {600., -0.7, 2.4, 1., 2.4},     // flying straight in at full speed
      {900., 3.0, 0.0, 1., 1.5},      // flying across at full speed
      {3000., 1.4, -1.0, 0.6, 1.4},   // flying away
   };
   std::mt19937 rng(1234);
   std::uniform_real_distribution<double> unit(0., 1.);
   for (int i = 0; i < 24; i++)
      starts.push_back({2000. * unit(rng) * unit(rng), 2. * M_PI * unit(rng), 2. * M_PI * unit(rng),
                        (i % 3 == 0) ? 0.05 * unit(rng) : 1.1 * unit(rng), 2. * M_PI * unit(rng)});

   const Ship* ships = ship_getAll();
   ASSERT_GT(array_size(ships), 0);
   for (int k = 0; k < array_size(ships); k++) {
      const Ship* sc = &ships[k];
      std::string name = "Test " + sc->name;
      ASSERT_NE(player_newShip(sc, name.c_str(), 0, 1), nullptr) << sc->name;
      player_swapShip(name.c_str(), 0);
      Pilot* pp = player.p;
      ASSERT_EQ(pp->ship, sc);
      for (const Start& s : starts) {
         SCOPED_TRACE(sc->name + ": " + describe(s));
         vect_cset(&pp->solid.pos, jp->pos.x + s.dist * std::cos(s.bearing), jp->pos.y + s.dist * std::sin(s.bearing));
         vect_pset(&pp->solid.vel, s.speed * pp->speed, s.course);
         pp->solid.dir = s.heading;
         pp->solid.dir_vel = 0.;
         pp->fuel = pp->fuel_max = std::max(pp->fuel_max, pp->fuel_consumption);
         pp->nav_planet = -1;
         player_targetHyperspaceSet(j);
         player_autonavStart();
         ASSERT_TRUE(player_isFlag(PF_AUTONAV));
         // Time enough to cross twice the distance at top speed and turn many times.
         double deadline = 60. + 2. * (s.dist + 4. * pp->speed) / pp->speed;
         double t = 0.;
         while (!pilot_isFlag(pp, PILOT_HYP_PREP) && t < deadline) {
            update_routine(1. / 30.);
            t += 1. / 30.;
         }
         EXPECT_TRUE(pilot_isFlag(pp, PILOT_HYP_PREP)) << "no jump after " << t << " s; " << state(pp, jp);
         player_hyperspaceCancel();
         player_autonavEnd();
      }
   }
}
