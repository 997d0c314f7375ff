// The player's requests on a hand-made system: the landing check and its
// clearance, the permission recheck, jump refusals and cancelling, and
// boarding refusals.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "board.hpp"
#include "conf.hpp"
#include "gui.hpp"
#include "land.hpp"
#include "messages.hpp"
#include "pilot_test.hpp"
#include "player.hpp"
#include "player_request.hpp"
#include "player_target.hpp"
#include "sound.hpp"
#include "space.hpp"

namespace {

struct PlayerRequest : PilotFixture {
   StarSystem sys;
   Planet planets[3];
   Ship* s = nullptr;
   Pilot* me = nullptr;

   void SetUp() override {
      PilotFixture::SetUp();
      gui_clearMessages();
      gui_getMessage = 1;
      sys.planets = array_create<Planet*>();
      for (int i = 0; i < 3; i++) {
         Planet& p = planets[i];
         p.name = "P" + std::to_string(i);
         p.radius = 100.;
         p.services = PLANET_SERVICE_INHABITED | PLANET_SERVICE_LAND;
         p.flags = PLANET_KNOWN;
         p.can_land = 1;
         p.land_message = "Welcome.";
         array_push_back(&sys.planets, &p);
      }
      vect_cset(&planets[0].pos, 300., 0.);
      vect_cset(&planets[1].pos, 600., 0.);
      vect_cset(&planets[2].pos, 5000., 0.); // out of comm range
      sys.jumps = array_create<JumpPoint>();
      JumpPoint& j = array_grow(&sys.jumps);
      j.flags = JP_KNOWN;
      j.radius = 200.;
      vect_cset(&j.pos, 0., 500.);
      cur_system = &sys;
      s = ship("Test");
      me = make(s, FACTION_PLAYER, 0., 0., 1);
      // Landing and every player flag except PF_CREATING are reset, so a clearance or PF_NO_LAND
      // left by an earlier test cannot change the answers here.
      landed = 0;
      for (int f = 0; f < PLAYER_FLAGS_MAX; f++)
         if (f != PF_CREATING)
            player_rmFlag(f);
   }
   void TearDown() override {
      cur_system = nullptr;
      array_free(sys.planets);
      array_free(sys.jumps);
      gui_clearMessages();
      PilotFixture::TearDown();
   }
   // Returns the latest captured message line, or an empty string when none was captured, so a
   // test expecting a message fails on the comparison instead of calling back() on an empty
   // vector.
   std::string last() {
      auto l = test_messageLines();
      return l.empty() ? "" : l.back();
   }
};

// Every impossible case returns 3: already landed, a system with no planets, PF_NO_LAND (which
// prints its custom message in red) and a pilot flagged PILOT_NOLAND.
TEST_F(PlayerRequest, LandingImpossibleCases) {
   landed = 1;
   EXPECT_EQ(player_checkLand(1, 1), 3);
   landed = 0;
   array_clear(sys.planets);
   EXPECT_EQ(player_checkLand(1, 1), 3);
   EXPECT_EQ(last(), "#rThere are no planets to land on.");
   for (int i = 0; i < 3; i++)
      array_push_back(&sys.planets, &planets[i]);
   player_setFlag(PF_NO_LAND);
   player_message_noland = "Not today.";
   EXPECT_EQ(player_checkLand(1, 1), 3);
   EXPECT_EQ(last(), "#rNot today.");
   player_rmFlag(PF_NO_LAND);
   pilot_setFlag(me, PILOT_NOLAND);
   EXPECT_EQ(player_checkLand(1, 1), 3);
   EXPECT_EQ(last(), "#rDocking stabilizers malfunctioning: cannot land.");
}

TEST_F(PlayerRequest, ChoosesAPermittingPlanetAndClearsIt) {
   // The nearer planet refuses: the farther one that grants landing is chosen.
   planets[0].can_land = 0;
   planets[0].land_message = "Go away.";
   EXPECT_EQ(player_checkLand(1, 1), 1); // chosen and cleared, but 600 away
   EXPECT_EQ(me->nav_planet, 1);
   EXPECT_TRUE(player_isFlag(PF_LAND_CLEARED));
   // The planet's own land message, prefixed with its colour character and name, comes just before
   // the distance refusal, so the last two log lines are checked in that order.
   auto log = test_messageLines();
   ASSERT_GE(log.size(), 2u);
   EXPECT_EQ(log[log.size() - 2], "#" + std::string(1, planet_getColourChar(&planets[1])) + "P1>#0 Welcome.");
   EXPECT_EQ(log.back(), "#rYou are too far away to land on P1.");
   // In reach: 25 lands, 26 is too fast.
   vect_cset(&me->solid.pos, 600., 50.);
   vect_cset(&me->solid.vel, 26., 0.);
   EXPECT_EQ(player_checkLand(1, 1), 1);
   EXPECT_EQ(last(), "#rYou are going too fast to land on P1.");
   vect_cset(&me->solid.vel, 25., 0.);
   EXPECT_EQ(player_checkLand(1, 1), 0);
   // The landing starts with the timer of twice the base speed.
   conf.dt_mod = 1.;
   // player_land returns 0 once landing starts and sets PILOT_LANDING; with conf.dt_mod at 1 the
   // expected timer reduces to 2 times both time modifiers.
   EXPECT_EQ(player_land(1, 1), 0);
   EXPECT_TRUE(pilot_isFlag(me, PILOT_LANDING));
   EXPECT_DOUBLE_EQ(me->ptimer, 2. * me->stats.time_mod * s->time_mod);
}

TEST_F(PlayerRequest, RefusalEveryTimeThenBribeAndOutOfRange) {
   planets[0].can_land = 0;
   planets[0].land_message = "Go away.";
   planets[0].bribe_ack_message = "Fine, come in.";
   player_targetPlanetSet(0, 1);
   char c = planet_getColourChar(&planets[0]);
   // Asking twice with the first argument 0 gives the same refusal and code 2 each time; the log
   // is cleared before each try so last() sees only that call's message.
   for (int i = 0; i < 2; i++) {
      gui_clearMessages();
      EXPECT_EQ(player_checkLand(0, 1), 2); // shown even when not loud
      EXPECT_EQ(last(), "#" + std::string(1, c) + "P0>#0 Go away.");
   }
   planets[0].bribed = 1;
   vect_cset(&me->solid.pos, 300., 0.);
   EXPECT_EQ(player_checkLand(0, 1), 0);
   EXPECT_EQ(last(), "#" + std::string(1, c) + "P0>#0 Fine, come in.");
   // The permission is revoked once the planet stops granting it.
   planets[0].bribed = 0;
   player_checkLandAck();
   EXPECT_FALSE(player_isFlag(PF_LAND_CLEARED));
   EXPECT_EQ(last(), "#" + std::string(1, c) + "P0>#0 Landing permission revoked.");
   // Out of comm range: not now.
   player_targetPlanetSet(2, 1);
   // P2 lies 5000 away, beyond comm range, so the request returns 1 without contacting it.
   EXPECT_EQ(player_checkLand(1, 1), 1);
   EXPECT_EQ(last(), "#rP2 is out of comm range, unable to contact.");
}

TEST_F(PlayerRequest, JumpTargetsFirstThenRefusesAndCancels) {
   // The player starts 1500 from the jump at (0, 500). Fuel equal to the consumption is exactly
   // enough, so 99 fails and 100 passes.
   vect_cset(&me->solid.pos, 0., -1000.);
   me->fuel = 100.;
   me->fuel_consumption = 100.;
   me->stats.jump_distance = 1.;
   // No target and out of reach: the first press only targets.
   EXPECT_EQ(player_jump(1), 0);
   EXPECT_EQ(me->nav_hyperspace, 0);
   EXPECT_FALSE(pilot_isFlag(me, PILOT_HYP_PREP));
   EXPECT_EQ(player_jump(1), 0);
   EXPECT_EQ(last(), "#rYou are too far from a jump point to initiate hyperspace.");
   // At (0, 400) the player is 100 from the jump, inside its radius of 200, which leaves fuel as
   // the only refusal.
   vect_cset(&me->solid.pos, 0., 400.);
   me->fuel = 99.;
   EXPECT_EQ(player_jump(1), 0);
   EXPECT_EQ(last(), "#rYou do not have enough fuel to hyperspace jump.");
   me->fuel = 100.;
   EXPECT_EQ(player_jump(1), 1);
   EXPECT_EQ(last(), "#oPreparing for hyperspace.");
   EXPECT_TRUE(pilot_isFlag(me, PILOT_HYP_PREP));
   pilot_setFlag(me, PILOT_HYP_BEGIN);
   sound_groupRecording = 1;
   sound_groupPlays.clear();
   EXPECT_EQ(player_jump(1), 0);
   EXPECT_EQ(last(), "#rAborting hyperspace sequence.");
   EXPECT_FALSE(pilot_isFlag(me, PILOT_HYP_PREP));
   EXPECT_FALSE(pilot_isFlag(me, PILOT_HYP_BEGIN));
}

TEST_F(PlayerRequest, BoardingRefusals) {
   // A Beta pilot 50 away is targeted. Each refusal returns 2 with its own red message, while the
   // out-of-reach case returns 1 with no message.
   Pilot* t = make(s, faction_get("Beta"), 50., 0.);
   player_targetSet(t->id);
   pilot_setFlag(t, PILOT_DISABLED);
   pilot_setFlag(t, PILOT_NOBOARD);
   EXPECT_EQ(player_board(), 2);
   EXPECT_EQ(last(), "#rTarget ship cannot be boarded.");
   pilot_rmFlag(t, PILOT_NOBOARD);
   pilot_rmFlag(t, PILOT_DISABLED);
   EXPECT_EQ(player_board(), 2);
   EXPECT_EQ(last(), "#rTarget ship cannot currently be boarded.");
   // Boardable but out of reach (a sprite-less ship has no reach): 1 without a word.
   pilot_setFlag(t, PILOT_BOARDABLE);
   gui_clearMessages();
   EXPECT_EQ(player_board(), 1);
   EXPECT_TRUE(test_messageLines().empty());
   // No target and nothing boardable about.
   player_targetSet(PLAYER_ID);
   pilot_rmFlag(t, PILOT_BOARDABLE);
   // With the target reset to the player's own id and the former target no longer boardable,
   // nothing qualifies, so the request asks for a target.
   EXPECT_EQ(player_board(), 2);
   EXPECT_EQ(last(), "#rYou need a target to board first.");
}

} // namespace
