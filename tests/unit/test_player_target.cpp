// The player's targets over a small hand-made system: pilots of three factions
// and the player's escorts, a far wreck, a fuzzily seen pilot, planets, an
// exit-only jump and an asteroid field.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "gui.hpp"
#include "messages.hpp"
#include "pilot_ew.hpp"
#include "pilot_test.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "player_target.hpp"
#include "sound.hpp"
#include "space.hpp"

namespace {

// Builds three planets at x = 1000, 2000 and 3000 that start unknown, and three known jumps of
// radius 200 at y = 3000, 6000 and 9000, where jump 1 is exit-only. The player sits at the origin,
// and a target equal to PLAYER_ID means no pilot target.
struct PlayerTarget : PilotFixture {
   StarSystem sys;
   Planet planets[3];
   Ship* s = nullptr;
   Pilot* me = nullptr;

   void SetUp() override {
      PilotFixture::SetUp();
      gui_clearMessages();
      gui_getMessage = 1;
      sound_groupRecording = 1;
      sound_groupPlays.clear();
      sys.planets = array_create<Planet*>();
      for (int i = 0; i < 3; i++) {
         planets[i].name = "P" + std::to_string(i);
         vect_cset(&planets[i].pos, 1000. * (i + 1), 0.);
         array_push_back(&sys.planets, &planets[i]);
      }
      sys.jumps = array_create<JumpPoint>();
      for (int i = 0; i < 3; i++) {
         JumpPoint& j = array_grow(&sys.jumps);
         j.flags = JP_KNOWN;
         j.radius = 200.;
         vect_cset(&j.pos, 0., 3000. * (i + 1));
      }
      sys.jumps[1].flags |= JP_EXITONLY;
      cur_system = &sys;
      s = ship("Test");
      me = make(s, FACTION_PLAYER, 0., 0., 1);
      // The tests compare targets against PLAYER_ID, so the player must be the pilot given that
      // id; a failing assertion here skips the test body.
      ASSERT_EQ(me->id, (unsigned)PLAYER_ID);
      // preemption, the autonav mode and the landing clearance are reset because several tests
      // assert on them directly.
      preemption = 0;
      player.autonav = 0;
      player_rmFlag(PF_AUTONAV);
      player_rmFlag(PF_LAND_CLEARED);
   }
   void TearDown() override {
      cur_system = nullptr;
      array_free(sys.planets);
      array_free(sys.jumps);
      sys.planets = nullptr;
      sys.jumps = nullptr;
      gui_clearMessages();
      PilotFixture::TearDown();
   }
   Pilot* at(const char* fct, double x, double y = 0.) { return make(s, id(fct), x, y); }
   static int id(const char* name) { return faction_get(name); }
   // Makes a player-faction pilot and links it both ways: its id goes into the player's escort
   // list, created on first use, and its parent becomes the player.
   Pilot* escort(double x) {
      Pilot* e = make(s, FACTION_PLAYER, x, 0.);
      if (me->escorts == nullptr)
         me->escorts = array_create<Escort>();
      Escort& es = array_grow(&me->escorts);
      es.id = e->id;
      e->parent = me->id;
      return e;
   }
};

// Two Beta pilots at 100 and 200: next starts from the nearest and steps outward, wrapping back to
// the first, and prev steps the other way.
TEST_F(PlayerTarget, NextWithTwoOneAndNoCandidates) {
   Pilot* a = at("Beta", 100.);
   Pilot* b = at("Beta", 200.);
   player_targetNext(0); // no target: the nearest
   EXPECT_EQ(me->target, a->id);
   player_targetNext(0);
   EXPECT_EQ(me->target, b->id);
   player_targetNext(0); // wraps
   EXPECT_EQ(me->target, a->id);
   player_targetPrev(0);
   EXPECT_EQ(me->target, b->id);
   // Only the current one acceptable: it stays.
   pilot_setFlag(a, PILOT_INVISIBLE);
   player_targetNext(0);
   EXPECT_EQ(me->target, b->id);
   // None acceptable: cleared.
   pilot_setFlag(b, PILOT_INVISIBLE);
   player_targetNext(0);
   EXPECT_EQ(me->target, (unsigned)PLAYER_ID);
}

// The escort at 50 is nearer than the Gamma pilot at 300 but is still skipped. Passing 1 picks the
// Gamma pilot even over an escort flagged hostile, and a second press keeps it as the only
// candidate.
TEST_F(PlayerTarget, EscortsSkippedUnlessDisabledAndNeverHostile) {
   Pilot* e = escort(50.);
   Pilot* g = at("Gamma", 300.);
   player_targetSet(g->id);
   player_targetNext(0);
   EXPECT_EQ(me->target, g->id); // the escort is skipped
   pilot_setFlag(e, PILOT_DISABLED);
   player_targetNext(0);
   EXPECT_EQ(me->target, e->id); // a disabled escort may need help
   player_targetSet(PLAYER_ID);
   pilot_setFlag(e, PILOT_HOSTILE);
   player_targetNext(1);
   EXPECT_EQ(me->target, g->id); // the enemy faction, not the escort
   player_targetNext(1);
   EXPECT_EQ(me->target, g->id);
}

// Starting with no target, forward escort cycling goes e1, e2, then back to no target before
// repeating; backward cycling runs the same ring in reverse.
TEST_F(PlayerTarget, EscortCyclePassesThroughNoTarget) {
   Pilot* e1 = escort(50.);
   Pilot* e2 = escort(60.);
   std::vector<unsigned int> next, prev;
   for (int i = 0; i < 4; i++) {
      player_targetEscort(0);
      next.push_back(me->target);
   }
   EXPECT_EQ(next, (std::vector<unsigned int>{e1->id, e2->id, PLAYER_ID, e1->id}));
   player_targetSet(PLAYER_ID);
   for (int i = 0; i < 4; i++) {
      player_targetEscort(1);
      prev.push_back(me->target);
   }
   EXPECT_EQ(prev, (std::vector<unsigned int>{e2->id, e1->id, PLAYER_ID, e2->id}));
}

// The disabled pilot at 600 loses to the live one at 900. Once the live one is invisible the wreck
// is the only choice, and moved to 400 it is taken even with the live pilot visible again.
TEST_F(PlayerTarget, NearestPrefersALiveShipToAFarWreck) {
   Pilot* wreck = at("Beta", 600.);
   pilot_setFlag(wreck, PILOT_DISABLED);
   Pilot* live = at("Beta", 900.);
   player_targetNearest();
   EXPECT_EQ(me->target, live->id);
   pilot_setFlag(live, PILOT_INVISIBLE);
   player_targetNearest();
   EXPECT_EQ(me->target, wreck->id); // nothing else detected
   // A wreck close by is taken as it is.
   wreck->solid.pos.x = 400.;
   pilot_rmFlag(live, PILOT_INVISIBLE);
   player_targetSet(PLAYER_ID);
   player_targetNearest();
   EXPECT_EQ(me->target, wreck->id);
}

TEST_F(PlayerTarget, FuzzyPilotsForPlainModesOnly) {
   // The ship's detection range is 1000: 1050 is seen only fuzzily.
   Pilot* g = at("Gamma", 1050.);
   // -1 is the fuzzy result of the range check. player_targetHostile skips such a pilot while
   // player_targetNearest accepts it, and moving it to 900 puts it in full range for hostile
   // targeting.
   ASSERT_EQ(pilot_inRangePilot(me, g), -1);
   player_targetHostile();
   EXPECT_EQ(me->target, (unsigned)PLAYER_ID);
   player_targetNearest();
   EXPECT_EQ(me->target, g->id);
   g->solid.pos.x = 900.;
   player_targetSet(PLAYER_ID);
   player_targetHostile();
   EXPECT_EQ(me->target, g->id);
}

TEST_F(PlayerTarget, PlanetsJumpsAndTheClearingOrder) {
   // No known planet clears the planet target.
   me->nav_planet = 1;
   player_targetPlanet(0);
   EXPECT_EQ(me->nav_planet, -1);
   planet_setFlag(&planets[0], PLANET_KNOWN);
   planet_setFlag(&planets[2], PLANET_KNOWN);
   // Only planets 0 and 2 are known, so cycling goes 0 then 2 and never stops on 1; planet
   // targeting leaves preemption at 0.
   player_targetPlanet(0);
   EXPECT_EQ(me->nav_planet, 0);
   player_targetPlanet(0);
   EXPECT_EQ(me->nav_planet, 2);
   EXPECT_EQ(preemption, 0);
   // The exit-only jump is never offered.
   std::vector<int> seen;
   // Jump targeting cycles 0, 2, 0 and sets preemption to 1; clearing the jump later resets it to
   // 0.
   for (int i = 0; i < 3; i++) {
      player_targetHyperspace();
      seen.push_back(me->nav_hyperspace);
   }
   EXPECT_EQ(seen, (std::vector<int>{0, 2, 0}));
   EXPECT_EQ(preemption, 1);
   Pilot* b = at("Beta", 100.);
   player_targetSet(b->id);
   // One kind per press: pilot, planet, jump.
   player_targetClear();
   EXPECT_EQ(me->target, (unsigned)PLAYER_ID);
   EXPECT_EQ(me->nav_planet, 2);
   player_targetClear();
   EXPECT_EQ(me->nav_planet, -1);
   EXPECT_EQ(me->nav_hyperspace, 0);
   player_targetClear();
   EXPECT_EQ(me->nav_hyperspace, -1);
   EXPECT_EQ(preemption, 0);
   // Out of range indices warn and change nothing.
   player_targetPlanetSet(3, 0);
   player_targetHyperspaceSet(3);
   EXPECT_EQ(me->nav_planet, -1);
   EXPECT_EQ(me->nav_hyperspace, -1);
}

// Setting the jump already targeted leaves a charging hyperspace sequence alone. Choosing jump 2
// cancels it, clearing both flags and playing the power-down sound on the hyperspace group, which
// is checked only when sound is enabled.
TEST_F(PlayerTarget, OnlyADifferentJumpCancelsACharge) {
   player_targetHyperspaceSet(0);
   pilot_setFlag(me, PILOT_HYP_PREP);
   pilot_setFlag(me, PILOT_HYP_BEGIN);
   sound_groupPlays.clear();
   player_targetHyperspaceSet(0);
   EXPECT_TRUE(pilot_isFlag(me, PILOT_HYP_BEGIN));
   player_targetHyperspaceSet(2);
   EXPECT_FALSE(pilot_isFlag(me, PILOT_HYP_PREP));
   EXPECT_FALSE(pilot_isFlag(me, PILOT_HYP_BEGIN));
   bool powdown = false;
   for (auto& pl : sound_groupPlays)
      powdown |= pl.first == player_hyper_group && pl.second == snd_hypPowDown;
   EXPECT_TRUE(powdown || sound_disabled);
}

// Any player_targetSet ends a follow by autonav, even when it names the pilot already targeted.
TEST_F(PlayerTarget, RetargetingEndsAFollow) {
   Pilot* b = at("Beta", 100.);
   player_targetSet(b->id);
   player_setFlag(PF_AUTONAV);
   player.autonav = AN_FOLLOW;
   player_targetSet(b->id); // even the same pilot
   EXPECT_FALSE(player_isFlag(PF_AUTONAV));
}

// With autonav heading to a cleared planet and landing allowed, picking another planet drops the
// clearance, sets PF_AUTONAV_NO_LAND and reports the abort.
TEST_F(PlayerTarget, APlanetChangeDuringAutoLandingStopsTheLanding) {
   player_targetPlanetSet(0, 1);
   player_setFlag(PF_LAND_CLEARED);
   player_setFlag(PF_AUTONAV);
   player_rmFlag(PF_AUTONAV_NO_LAND);
   player.autonav = AN_TO_PLANET;
   player_targetPlanetSet(1, 1);
   EXPECT_FALSE(player_isFlag(PF_LAND_CLEARED));
   EXPECT_TRUE(player_isFlag(PF_AUTONAV_NO_LAND));
   auto log = test_messageLines();
   ASSERT_FALSE(log.empty());
   EXPECT_EQ(log.back(), "#oAutonav: auto-landing sequence aborted.");
   // The fixture does not reset PF_AUTONAV_NO_LAND, so both flags are removed here.
   player_rmFlag(PF_AUTONAV);
   player_rmFlag(PF_AUTONAV_NO_LAND);
}

} // namespace

namespace {

// Two asteroid types replace the global list and are restored at the end: type 0 holds Ore at 1
// part and Ice at 3, and type 1 holds nothing. Asteroid 1 of the single field has type 1, and the
// test expects asteroid 0 to report type 0.
TEST_F(PlayerTarget, AsteroidTargetReportsItsCompositionToScanners) {
   Commodity ore, ice;
   ore.name = "Ore";
   ice.name = "Ice";
   AsteroidType* saved = asteroid_types;
   asteroid_types = array_create<AsteroidType>();
   AsteroidType& t = array_grow(&asteroid_types);
   t.materials = array_create<Commodity*>();
   t.quantities = array_create<int>();
   array_push_back(&t.materials, &ore);
   array_push_back(&t.quantities, 1);
   array_push_back(&t.materials, &ice);
   array_push_back(&t.quantities, 3);
   array_grow(&asteroid_types); // a type without materials
   Asteroid rocks[2];
   rocks[1].type = 1;
   sys.asteroid_fields = array_create<AsteroidAnchor>();
   AsteroidAnchor& f = array_grow(&sys.asteroid_fields);
   f.asteroids = rocks;
   f.count = 2;
   Pilot* b = at("Beta", 100.);
   player_targetSet(b->id);

   // Without the scan stat only the plain message appears. With misc_asteroid_scan set, asteroid 1
   // reports an empty composition and asteroid 0 lists each material with a singular or plural
   // part count.
   player_targetAsteroidSet(0, 0);
   EXPECT_EQ(test_messageLines().back(), "Asteroid targeted");
   EXPECT_EQ(me->target, me->id); // the asteroid replaces the pilot target
   EXPECT_EQ(me->nav_anchor, 0);
   me->stats.misc_asteroid_scan = 1;
   player_targetAsteroidSet(0, 1);
   EXPECT_EQ(test_messageLines().back(), "Asteroid targeted; composition: empty");
   gui_clearMessages();
   player_targetAsteroidSet(0, 0);
   std::string all;
   for (const std::string& l : test_messageLines())
      all += l + "|";
   EXPECT_NE(all.find("Asteroid targeted; composition:"), std::string::npos) << all;
   EXPECT_NE(all.find("Ore (1 part)"), std::string::npos) << all;
   EXPECT_NE(all.find("Ice (3 parts)"), std::string::npos) << all;
   gui_clearMessages();
   player_targetAsteroidSet(0, 0); // the same asteroid again: no report
   EXPECT_TRUE(test_messageLines().empty());

   // rocks is a local array, so the field's pointer to it is dropped before the field list is
   // freed; each type's material and quantity arrays are freed before the type list itself.
   f.asteroids = nullptr;
   array_free(sys.asteroid_fields);
   sys.asteroid_fields = nullptr;
   for (int i = 0; i < array_size(asteroid_types); i++) {
      array_free(asteroid_types[i].materials);
      array_free(asteroid_types[i].quantities);
      asteroid_types[i].materials = nullptr;
      asteroid_types[i].quantities = nullptr;
   }
   array_free(asteroid_types);
   asteroid_types = saved;
}

} // namespace
