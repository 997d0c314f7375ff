// The pilots' game step: the three passes, slot heat, the local jump, active
// cooldown and the death sequence to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai.hpp"
#include "asteroid.hpp"
#include "commodity.hpp"
#include "damagetype.hpp"
#include "hook.hpp"
#include "map.hpp"
#include "messages.hpp"
#include "opengl_tex.hpp"
#include "pilot_test.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "rng.hpp"
#include "sound.hpp"
#include "space.hpp"
#include "spatial_grid.hpp"
#include "velk.hpp"

namespace {

struct UpdateTest : PilotFixture {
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

// A think slot that marks the pilot for deletion, and an update slot that counts.
int updates = 0;
void markThink(Pilot* p, double) { pilot_delete(p); }
void countUpdate(Pilot*, double) { updates++; }

TEST_F(UpdateTest, MarkedDuringThinkGetsNoUpdate) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   AI_Profile prof;
   p->ai = &prof;
   p->think = markThink;
   p->update = countUpdate;
   Pilot* q = make(s, id("Beta"));
   q->update = countUpdate;
   updates = 0;
   pilots_update(0.01);
   EXPECT_EQ(updates, 1);
   pilots_update(0.01); // the delete pass frees it (p is gone now)
   EXPECT_EQ(array_size(pilot_stack), 1);
}

TEST_F(UpdateTest, SlotHeatSlowsFiring) {
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   Pilot* p = make(s, id("Beta"));
   double T[3] = {1150., 950., 250.};
   for (int i = 0; i < 3; i++) {
      p->outfit_weapon[i].active = 1;
      p->outfit_weapon[i].timer = 1.;
      p->outfit_weapon[i].heat_T = T[i];
      p->outfit_weapon[i].heat_C = 1e12; // keeps its temperature
   }
   p->heat_T = 250.;
   pilot_update(p, 0.1);
   EXPECT_DOUBLE_EQ(p->outfit_weapon[0].timer, 1.);
   EXPECT_NEAR(p->outfit_weapon[1].timer, 0.95, 1e-12);
   EXPECT_NEAR(p->outfit_weapon[2].timer, 0.9, 1e-12);
   // At 250 K throughout nothing is exchanged or radiated.
   p->heat_T = 250.;
   for (int i = 0; i < 3; i++)
      p->outfit_weapon[i].heat_T = 250.;
   pilot_update(p, 0.1);
   for (int i = 0; i < 3; i++)
      EXPECT_DOUBLE_EQ(p->outfit_weapon[i].heat_T, 250.);
   EXPECT_DOUBLE_EQ(p->heat_T, 250.);
}

TEST_F(UpdateTest, LocalJump) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   p->shield = 31.;
   p->armour = 45.;
   p->fuel_consumption = 100.;
   p->fuel = 300.;
   for (int f : {PILOT_HYP_PREP, PILOT_HYP_BEGIN, PILOT_HYPERSPACE, PILOT_LOCALJUMP})
      pilot_setFlag(p, f);
   p->ptimer = -1.;
   pilot_hyperspace(p, 0.01);
   EXPECT_DOUBLE_EQ(p->shield, 16.);
   EXPECT_DOUBLE_EQ(p->armour, 23.);
   EXPECT_DOUBLE_EQ(p->energy, 0.);
   EXPECT_DOUBLE_EQ(p->fuel, 200.);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HYP_PREP));
   EXPECT_FALSE(pilot_isFlag(p, PILOT_DELETE));
}

TEST_F(UpdateTest, JumpAbortedWithoutJumpPoint) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   pilot_setFlag(p, PILOT_HYP_PREP);
   pilot_setFlag(p, PILOT_HYP_BEGIN);
   pilot_hyperspace(p, 0.01); // no system, no jump target: strayed
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HYP_BEGIN));
   ASSERT_FALSE(test_messageLines().empty());
   EXPECT_EQ(test_messageLines().back(), "#rJump aborted: strayed too far from jump point.");
}

// With no current system (none entered yet, or one left with its pilots still
// on the stack), every phase of a jump ends as it does without a jump point:
// the preparation and the charge are aborted, the flight out goes on and then
// the pilot leaves.
TEST_F(UpdateTest, WithoutASystemEveryPhaseOfAJumpEnds) {
   struct Case {
      const char* phase;
      std::vector<int> flags;
      double ptimer;
      bool preparing; // PILOT_HYP_PREP still set afterwards
      bool gone;      // marked for deletion
   };
   const Case cases[] = {
      {"preparing", {PILOT_HYP_PREP}, 0., false, false},
      {"charging", {PILOT_HYP_PREP, PILOT_HYP_BEGIN}, 1., false, false},
      {"flying out", {PILOT_HYP_PREP, PILOT_HYP_BEGIN, PILOT_HYPERSPACE}, 1., true, false},
      {"flown out", {PILOT_HYP_PREP, PILOT_HYP_BEGIN, PILOT_HYPERSPACE}, -0.01, true, true},
   };
   ASSERT_EQ(cur_system, nullptr);
   Ship* s = ship("Hull");
   for (const Case& c : cases) {
      SCOPED_TRACE(c.phase);
      Pilot* p = make(s, id("Beta"));
      p->nav_hyperspace = 0; // a jump of the system that was left
      for (int f : c.flags)
         pilot_setFlag(p, f);
      p->ptimer = c.ptimer;
      pilot_hyperspace(p, 0.01);
      EXPECT_EQ(pilot_isFlag(p, PILOT_HYP_PREP) != 0, c.preparing);
      EXPECT_EQ(pilot_isFlag(p, PILOT_DELETE) != 0, c.gone);
   }
}

TEST_F(UpdateTest, CooldownCompletesAndIsNeverNaN) {
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   Pilot* p = make(s, id("Beta"));
   // Colder than the background: the mean counts as 250 K.
   p->heat_T = 100.;
   p->outfit_weapon[0].heat_T = 100.;
   pilot_cooldown(p);
   EXPECT_FALSE(std::isnan(p->cdelay));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_COOLDOWN));
   EXPECT_DOUBLE_EQ(p->cdelay, 5. + std::sqrt(p->base_mass) / 2.);
   // Hot: a longer cooldown that completes at 250 K.
   p->heat_T = 600.;
   pilot_cooldown(p);
   double c = p->cdelay;
   EXPECT_GT(c, 5. + std::sqrt(p->base_mass) / 2.);
   for (int i = 0; i < 2000 && pilot_isFlag(p, PILOT_COOLDOWN); i++)
      pilot_update(p, 0.05);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN));
   EXPECT_DOUBLE_EQ(p->heat_T, 250.);
   EXPECT_DOUBLE_EQ(p->outfit_weapon[0].heat_T, 250.);

   // Cancelled while braking only clears the brake wish.
   pilot_setFlag(p, PILOT_COOLDOWN_BRAKE);
   pilot_setFlag(p, PILOT_BRAKE);
   vect_cset(&p->solid.vel, 100., 0.);
   pilot_update(p, 0.01);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_COOLDOWN));
}

TEST_F(UpdateTest, DeathSequenceEndsInDeletion) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   p->armour = 0.;
   pilot_update(p, 0.01); // armour at 0: dies
   ASSERT_TRUE(pilot_isFlag(p, PILOT_DEAD));
   double t = p->ptimer;
   EXPECT_GT(t, 1.);
   int frames = 0;
   bool exploded_before_sound = false;
   while (!pilot_isFlag(p, PILOT_DELETE) && frames < 1000) {
      pilot_update(p, 1. / 30.);
      if (pilot_isFlag(p, PILOT_DEATH_SOUND) && !pilot_isFlag(p, PILOT_EXPLODED))
         exploded_before_sound = true;
      frames++;
   }
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DELETE));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_EXPLODED));
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DEATH_SOUND));
   EXPECT_FALSE(exploded_before_sound);
   EXPECT_NEAR(frames * (1. / 30.), t, 0.1);
}

// The player's death: normal speed and no overlay map at once; autonav and
// the ship's sounds end with the sequence, which leaves the player destroyed.
TEST_F(UpdateTest, PlayerDeathEndsAutonavAndSpeedsBack) {
   Ship* s = ship("Hull");
   Pilot* me = make(s, FACTION_PLAYER, 0., 0., 1);
   ASSERT_EQ(player.p, me);
   player.speed = 1.;
   player_setFlag(PF_AUTONAV);
   player.autonav = AN_TO_POSITION;
   dt_mod = 3.;
   ovr_setOpen(1);
   player_lastEngineSound = 3; // an engine sound looping
   me->armour = 0.;
   pilot_update(me, 0.01);
   ASSERT_TRUE(pilot_isFlag(me, PILOT_DEAD));
   EXPECT_TRUE(pilot_isFlag(me, PILOT_DISABLED));
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   EXPECT_EQ(ovr_open, 0);
   EXPECT_TRUE(player_isFlag(PF_AUTONAV)); // until the ship is gone
   pilot_setFlag(me, PILOT_EXPLODED); // its blast would shake a screen there is none of
   for (int i = 0; i < 1000 && !pilot_isFlag(me, PILOT_DELETE); i++)
      pilot_update(me, 1. / 30.);
   ASSERT_TRUE(pilot_isFlag(me, PILOT_DELETE));
   EXPECT_TRUE(player_isFlag(PF_DESTROYED));
   EXPECT_FALSE(player_isFlag(PF_AUTONAV));
   EXPECT_DOUBLE_EQ(player_timer, 5.);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   EXPECT_EQ(player_lastEngineSound, -1);
   player.p = nullptr;
   dt_mod = 1.;
}

// Through the whole game step the player's hail beeps stay 3 s apart: one
// countdown, not one in each pass.
TEST_F(UpdateTest, HailBeepsStayThreeSecondsApartThroughTheStep) {
   Ship* s = ship("Hull");
   Pilot* me = make(s, FACTION_PLAYER, 0., 0., 1);
   ASSERT_EQ(player.p, me);
   player_initSound();
   sound_groupRecording = 1;
   sound_groupPlays.clear();
   player_hailCounter = 2;
   player_hailTimer = 0.;
   const int want[] = {1, 1, 1, 1, 2, 2, 2};
   for (int i = 0; i < 7; i++) {
      pilots_update(1.);
      EXPECT_EQ((int)sound_groupPlays.size(), want[i]) << "second " << i + 1;
   }
   player_hailCounter = 0;
   sound_groupPlays.clear();
}

TEST_F(UpdateTest, NodeathKeepsArmour) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   pilot_setFlag(p, PILOT_NODEATH);
   p->armour = 0.;
   p->armour_regen = 0.;
   pilot_update(p, 0.01);
   EXPECT_DOUBLE_EQ(p->armour, 1.);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_DEAD));
}

TEST_F(UpdateTest, JumpAbortsAndCompletes) {
   StarSystem here, there;
   here.name = "Here";
   there.name = "There";
   vect_cset(&there.pos, 10., 0.);
   here.jumps = array_create<JumpPoint>();
   JumpPoint& jp = array_grow(&here.jumps);
   jp.target = &there;
   jp.radius = 100.;
   cur_system = &here;
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   p->nav_hyperspace = 0;
   p->fuel_consumption = 100.;

   // The afterburner aborts the charge.
   pilot_setFlag(p, PILOT_HYP_PREP);
   pilot_setFlag(p, PILOT_HYP_BEGIN);
   pilot_setFlag(p, PILOT_AFTERBURNER);
   pilot_hyperspace(p, 0.01);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HYP_PREP));
   pilot_rmFlag(p, PILOT_AFTERBURNER);

   // Straying beyond the radius aborts the charge.
   pilot_setFlag(p, PILOT_HYP_PREP);
   pilot_setFlag(p, PILOT_HYP_BEGIN);
   vect_cset(&p->solid.pos, 150., 0.);
   pilot_hyperspace(p, 0.01);
   EXPECT_FALSE(pilot_isFlag(p, PILOT_HYP_BEGIN));

   // From a standstill at the jump, facing the destination: charge, fly, gone.
   vect_cset(&p->solid.pos, 0., 0.);
   vect_cset(&p->solid.vel, 0., 0.);
   pilot_setFlag(p, PILOT_HYP_PREP);
   for (int i = 0; i < 30 * 30 && !pilot_isFlag(p, PILOT_DELETE); i++) {
      pilot_hyperspace(p, 1. / 30.);
      pilot_update(p, 1. / 30.);
      vect_cset(&p->solid.pos, 0., 0.); // stays at the jump while it speeds up
   }
   EXPECT_TRUE(pilot_isFlag(p, PILOT_DELETE));
   cur_system = nullptr;
   array_free(here.jumps);
   here.jumps = nullptr;
}

TEST_F(UpdateTest, GatheringFillsTheHoldAndRunsTheHook) {
   Commodity ore;
   ore.name = "Ore";
   Ship* s = ship("Hull"); // cargo 10; no sprite, so only a pickup right on it is in reach
   Pilot* p = make(s, id("Beta"), 0., 0., 1);
   vec2 at, still;
   vect_cset(&at, 0., 0.);
   vect_cset(&still, 0., 0.);
   gatherable_init(&ore, at, still, 100., 4);
   gatherable_init(&ore, at, still, 100., 9);
   hook_recording = 1;
   hook_runs.clear();
   noscoop_timer = 3.f;
   pilot_gather(p);
   // The first fits whole; the second gets the 6 t left and the hold is full.
   ASSERT_EQ(hook_runs.size(), 2u);
   EXPECT_EQ(hook_runs[0].stack, "gather");
   EXPECT_EQ(hook_runs[0].strs[0], "Ore");
   EXPECT_DOUBLE_EQ(hook_runs[0].params[1].u.num, 4.);
   EXPECT_DOUBLE_EQ(hook_runs[1].params[1].u.num, 6.);
   EXPECT_EQ(array_size(gatherable_stack), 0);
   EXPECT_EQ(p->cargo_free, 0);
   EXPECT_EQ(test_messageLines().back(), "No more cargo space available");
   // Nothing fits: one warning, the timer restarts.
   gatherable_init(&ore, at, still, 100., 1);
   pilot_gather(p);
   EXPECT_EQ(test_messageLines().back(), "Cannot gather material: no more cargo space available");
   EXPECT_EQ(noscoop_timer, 0.f);
   EXPECT_EQ(array_size(gatherable_stack), 1);
   gatherable_free();
   hook_recording = 0;
   hook_runs.clear();
}

// Pilots gathering in turn from a crowd of pickups, more dropped between them:
// through the step's grid (pickups taken noted, dropped ones walked after it)
// they take what the plain walk takes, in the same order. Many random crowds.
TEST_F(UpdateTest, GatheringThroughTheGridTakesWhatTheWalkTakes) {
   Commodity ore;
   ore.name = "Ore";
   Ship* s = ship("Hull");
   glTexture sprite;
   sprite.cell_w = sprite.cell_h = 100.; // reach 80
   s->gfx_space = &sprite;
   std::vector<Pilot*> ps;
   for (int i = 0; i < 4; i++)
      ps.push_back(make(s, id("Beta")));
   struct Left {
      std::vector<double> x;
      std::vector<int> q, cargo;
   };
   auto run = [&](int fullScan, unsigned int seed) {
      sgrid_fullScan = fullScan;
      rng_seed(seed);
      gatherable_free();
      vec2 at, still;
      vect_cset(&still, 0., 0.);
      for (int i = 0; i < 30; i++) {
         vect_cset(&at, 400. * randfp(), 100. * randfp());
         gatherable_init(&ore, at, still, 100., 1 + (int)(3. * randfp()));
      }
      Left l;
      for (Pilot* p : ps) {
         vect_cset(&p->solid.pos, 400. * randfp(), 100. * randfp());
         p->cargo_free = 2 + (int)(20. * randfp());
         pilot_gather(p);
         for (int k = (int)(3. * randfp()); k > 0; k--) { // a ship's cargo, dropped during the pass
            vect_cset(&at, 400. * randfp(), 100. * randfp());
            gatherable_init(&ore, at, still, 100., 2);
         }
         l.cargo.push_back(p->cargo_free);
      }
      for (int i = 0; i < array_size(gatherable_stack); i++) {
         l.x.push_back(gatherable_stack[i].pos.x);
         l.q.push_back(gatherable_stack[i].quantity);
      }
      sgrid_fullScan = 0;
      return l;
   };
   int taken = 0;
   for (unsigned int seed = 1; seed <= 40; seed++) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      Left walk = run(1, seed), grid = run(0, seed);
      taken += 30 - (int)walk.x.size();
      EXPECT_EQ(grid.x, walk.x);
      EXPECT_EQ(grid.q, walk.q);
      EXPECT_EQ(grid.cargo, walk.cargo);
      if (HasFailure())
         break;
   }
   EXPECT_GT(taken, 100); // the pilots did gather
   gatherable_free();
   s->gfx_space = nullptr;
}

// The slots' walk takes the mounted, active slots in slot order as they are
// when it reaches them: one emptied between steps or by a hook earlier in the
// walk is passed over, and one mounted behind the slot being handled is
// handled in the same step.
Pilot* walkPilot = nullptr;
TEST_F(UpdateTest, SlotsChangedBetweenAndDuringTheWalk) {
   Outfit* seeker = rack("Rack", AMMO_AI_SEEK, 1.);
   Outfit* gun = outfit("Gun", OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
   Outfit* plate = outfit("Plate", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_STRUCTURE);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_STRUCTURE, OUTFIT_SLOT_SIZE_LARGE, plate);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, seeker);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, gun);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE);
   make(s, FACTION_PLAYER, 0., 0., 1); // hooks run only with a player
   Pilot* p = make(s, id("Beta"));
   PilotOutfitSlot* w = p->outfit_weapon;
   auto arm = [&] {
      for (int i = 0; i < 4; i++)
         w[i].timer = 1.;
   };
   auto fell = [&](int i) { return w[i].timer < 1.; };

   // Between steps: the first gun emptied, then mounted again.
   arm();
   pilot_rmOutfitRaw(p, &w[0]);
   pilot_update(p, 0.1);
   EXPECT_FALSE(fell(0));
   EXPECT_TRUE(fell(2));
   arm();
   pilot_addOutfitRaw(p, gun, &w[0]);
   w[0].timer = 1.;
   pilot_update(p, 0.1);
   EXPECT_TRUE(fell(0));

   // During the walk: the rack's lock-on runs a hook that empties the gun
   // behind it, mounts one in the empty slot and empties the gun before it.
   hook_cleanup();
   hook_new(HOOK_TYPE_FUNC, "p_test");
   p->hooks = array_create<PilotHook>();
   array_push_back(&p->hooks, PilotHook{PILOT_HOOK_LOCKON, 1});
   walkPilot = p;
   hook_runObserver = [](unsigned int, const HookParam*) {
      PilotOutfitSlot* ws = walkPilot->outfit_weapon;
      pilot_rmOutfitRaw(walkPilot, &ws[2]);
      pilot_addOutfitRaw(walkPilot, ws[0].outfit, &ws[3]);
      ws[3].timer = 1.;
      pilot_rmOutfitRaw(walkPilot, &ws[0]);
   };
   Pilot* t = make(s, id("Beta"));
   pilot_setTarget(p, t->id);
   w[1].lockon_timer = 0.; // locks on in this step
   arm();
   pilot_update(p, 0.1);
   hook_runObserver = nullptr;
   hook_cleanup();
   EXPECT_LT(w[1].lockon_timer, 0.);
   EXPECT_TRUE(fell(0)); // handled before the hook emptied it
   EXPECT_FALSE(fell(2));
   EXPECT_TRUE(fell(3));
   EXPECT_EQ(w[0].outfit, nullptr);
}

} // namespace
