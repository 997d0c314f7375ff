// Weapon sets and firing on fixture loadouts made in code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "array.hpp"
#include "escort.hpp"
#include "pilot_test.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "weapon.hpp"

namespace {

struct WeapSetTest : PilotFixture {
   void SetUp() override {
      PilotFixture::SetUp();
      weapon_init();
   }
   void TearDown() override {
      weapon_clear();
      PilotFixture::TearDown();
      array_free(ship_stack);
      ship_stack = nullptr;
   }
   // A class findable by name (ship_get), as the fighters' classes must be.
   void registerShip(const char* name) {
      if (ship_stack == nullptr)
         ship_stack = array_create<Ship>();
      Ship& s = array_grow(&ship_stack);
      s.name = name;
      s.mass = 10.;
      s.thrust = 100.;
      s.turn = 2.;
      s.speed = 200.;
      s.armour = 10.;
      s.energy = 10.;
      s.time_mod = 1.;
      ss_statsReset(&s.stats_record);
   }
   Outfit* cannon(const char* name, OutfitType t = OUTFIT_TYPE_BOLT) {
      Outfit* o = outfit(name, t, OUTFIT_SLOT_WEAPON);
      o->u.blt.speed = 100.;
      o->u.blt.range = 1000.;
      o->u.blt.falloff = 800.;
      o->u.blt.delay = 1.;
      o->u.blt.heat = 10.;
      if (t == OUTFIT_TYPE_TURRET_BOLT)
         o->u.blt.swivel = M_PI;
      return o;
   }
   Outfit* ammo(const char* name, int ai) {
      Outfit* m = outfit(name, OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
      m->u.amm.ai = ai;
      m->u.amm.speed = 200.;
      m->u.amm.duration = 5.;
      return m;
   }
   Outfit* launcher(const char* name, Outfit* m, OutfitType t = OUTFIT_TYPE_LAUNCHER) {
      Outfit* l = outfit(name, t, OUTFIT_SLOT_WEAPON);
      l->u.lau.ammo = m;
      l->u.lau.amount = 10;
      l->u.lau.delay = 1.;
      return l;
   }
   // Pilots are created with their slots marked activatable by the outfit module.
   static std::vector<int> setsOf(const Pilot* p, const PilotOutfitSlot* s) {
      std::vector<int> r;
      for (int i = 0; i < PILOT_WEAPON_SETS; i++)
         for (int j = 0; j < array_size(p->weapon_sets[i].slots); j++)
            if (p->weapon_sets[i].slots[j].slot == s)
               r.push_back(i * 10 + p->weapon_sets[i].slots[j].level);
      return r;
   }
   // Counts the fire timers down as the pilot update will.
   static void cool(Pilot* p, double dt) {
      for (int i = 0; i < array_size(p->outfits); i++)
         if (p->outfits[i]->timer > 0.)
            p->outfits[i]->timer -= dt;
   }
};

// The automatic sets of a mixed loadout, as a table of (set × 10 + level).
TEST_F(WeapSetTest, AutoSetsOfMixedLoadout) {
   Outfit* fwd = cannon("Cannon");
   Outfit* tur = cannon("Turret", OUTFIT_TYPE_TURRET_BOLT);
   Outfit* seek = launcher("Seeker", ammo("Dart", AMMO_AI_SEEK));
   Outfit* tseek = launcher("TSeeker", ammo("Dart2", AMMO_AI_SMART), OUTFIT_TYPE_TURRET_LAUNCHER);
   Outfit* dumb = launcher("Rocket", ammo("Rock", AMMO_AI_UNGUIDED));
   Outfit* bay = outfit("Bay", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   Outfit* grouped = cannon("Grouped");
   grouped->group = 4;
   Outfit* sec = cannon("Secondary");
   sec->properties |= OUTFIT_PROP_WEAP_SECONDARY;
   Ship* s = ship("Hull");
   for (Outfit* o : {fwd, tur, seek, tseek, dumb, bay, grouped, sec})
      slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, o);
   Pilot* p = make(s, id("Alpha"));
   struct Row {
      int slot;
      std::vector<int> sets;
   } table[] = {
      {0, {0, 100, 120}},        {1, {0, 110, 121}},      {2, {0, 130}},  {3, {0, 130, 140}},
      {4, {0, 100, 120}},        {5, {10}},               {6, {40}},      {7, {1, 101, 120}},
   };
   for (const Row& r : table)
      EXPECT_EQ(setsOf(p, p->outfits[r.slot]), r.sets) << p->outfits[r.slot]->outfit->name;
   EXPECT_EQ(p->weapon_sets[0].type, WEAPSET_TYPE_CHANGE);
   EXPECT_EQ(p->weapon_sets[13].type, WEAPSET_TYPE_WEAPON);
   EXPECT_EQ(p->weapon_sets[5].type, WEAPSET_TYPE_ACTIVE);
   EXPECT_EQ(p->weapon_sets[0].inrange, 1);
   EXPECT_EQ(p->outfits[7]->level, 1); // set 0 is active
   EXPECT_EQ(pilot_weapSetFromString("all_seek"), 13);
   EXPECT_EQ(pilot_weapSetFromString("nope"), -1);
}

// A held instant set fires in the pilot's update; released, it does not.
TEST_F(WeapSetTest, HeldInstantSetFiresInTheUpdate) {
   Outfit* c = cannon("Held");
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, c);
   Pilot* p = make(s, id("Alpha"));
   p->energy = p->energy_max = 1e9;
   // Set 2 made an instant set holding the cannon (not the active set).
   PilotWeaponSet* ws = &p->weapon_sets[2];
   ws->type = WEAPSET_TYPE_WEAPON;
   pilot_weapSetAdd(p, 2, p->outfits[0], 0);
   ASSERT_GT(array_size(ws->slots), 0);
   ws->inrange = 0;
   pilot_update(p, 0.01);
   EXPECT_LE(p->outfits[0]->timer, 0.); // not held: nothing fired
   pilot_weapSetHold(p, 2, 1);
   pilot_update(p, 0.01);
   EXPECT_GT(p->outfits[0]->timer, 0.);
   // Charging the jump drive holds fire: once the cannon is ready it stays so.
   pilot_setFlag(p, PILOT_HYP_BEGIN);
   for (int i = 0; i < 300; i++)
      pilot_update(p, 0.01);
   EXPECT_LE(p->outfits[0]->timer, 0.);
}

// Two identical cannons alternate at half the delay; three fire at thirds.
TEST_F(WeapSetTest, IdenticalCannonsStagger) {
   for (int n : {2, 3}) {
      Outfit* c = cannon(n == 2 ? "Twin" : "Triple");
      Ship* s = ship("Hull");
      for (int i = 0; i < n; i++)
         slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, c);
      Pilot* p = make(s, id("Alpha"));
      p->weapon_sets[0].inrange = 0;
      p->energy = 1e9;
      std::vector<double> shots;
      double t = 0.;
      for (int k = 0; k < 300; k++, t += 0.01) {
         if (pilot_shoot(p, 0) > 0)
            shots.push_back(t);
         cool(p, 0.01);
      }
      ASSERT_GE(shots.size(), 4u);
      for (size_t i = 1; i < 4; i++)
         EXPECT_NEAR(shots[i] - shots[i - 1], 1. / n, 0.011) << n;
   }
}

// The fullest launcher fires first; the coolest cannon fires first.
TEST_F(WeapSetTest, FullestLauncherAndCoolestCannonFirst) {
   Outfit* m = ammo("Rock", AMMO_AI_UNGUIDED);
   Outfit* l = launcher("Rocket", m);
   Outfit* c = cannon("Cannon");
   Ship* s = ship("Hull");
   for (int i = 0; i < 2; i++)
      slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, l);
   for (int i = 0; i < 2; i++)
      slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, c);
   Pilot* p = make(s, id("Alpha"));
   p->energy = 1e9;
   pilot_rmAmmo(p, p->outfits[0], 100);
   pilot_rmAmmo(p, p->outfits[1], 100);
   pilot_addAmmo(p, p->outfits[0], m, 3);
   pilot_addAmmo(p, p->outfits[1], m, 5);
   p->outfits[2]->heat_T = 400.;
   p->outfits[3]->heat_T = 300.;
   PilotWeaponSet* ws = &p->weapon_sets[10];
   EXPECT_EQ(pilot_shootWeaponSetOutfit(p, ws, l, -1, 0.), 1);
   EXPECT_EQ(p->outfits[1]->quantity, 4);
   EXPECT_EQ(pilot_shootWeaponSetOutfit(p, ws, c, -1, 0.), 1);
   EXPECT_GT(p->outfits[3]->timer, 0.);
   EXPECT_EQ(p->outfits[2]->timer, 0.);
}

// A homing launcher waits for its lock-on and is silent without a target;
// inrange keeps out-of-reach weapons silent.
TEST_F(WeapSetTest, LockOnTargetAndInRange) {
   Outfit* m = ammo("Dart", AMMO_AI_SEEK);
   Outfit* l = launcher("Seeker", m);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, l);
   Pilot* p = make(s, id("Alpha"));
   Pilot* g = make(s, id("Gamma"), 500., 0.);
   p->energy = 1e9;
   pilot_addAmmo(p, p->outfits[0], m, 5);
   p->weapon_sets[0].inrange = 0;
   p->target = p->id;
   EXPECT_EQ(pilot_shoot(p, 0), 0); // no target
   p->target = g->id;
   p->outfits[0]->lockon_timer = 1.;
   EXPECT_EQ(pilot_shoot(p, 0), 0); // not locked on
   p->outfits[0]->lockon_timer = 0.;
   p->weapon_sets[0].inrange = 1;
   g->solid.pos.x = 5000.; // 25 s of flight, 5 s of fuel
   vect_cset(&g->solid.pos, 5000., 0.);
   EXPECT_EQ(pilot_shoot(p, 0), 0);
   vect_cset(&g->solid.pos, 500., 0.);
   EXPECT_EQ(pilot_shoot(p, 0), 1);
   EXPECT_EQ(p->shoot_indicator, 1);
   EXPECT_EQ(g->lockons, 1);
}

// Fire-only-in-range with no target at all: the player's trigger fires, an AI
// pilot's stays silent; a target out of reach silences both.
TEST_F(WeapSetTest, InRangeWithoutATarget) {
   Outfit* c = cannon("Gun");
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, c);
   for (int player_flag : {1, 0}) {
      Pilot* p = make(s, id("Alpha"), 0., 0., player_flag);
      Pilot* far = make(s, id("Gamma"), 50000., 0.);
      pilot_weaponAuto(p);
      p->energy = 1e9;
      for (int i = 0; i < PILOT_WEAPON_SETS; i++)
         p->weapon_sets[i].inrange = 1;
      p->target = p->id;
      EXPECT_EQ(pilot_shoot(p, 0), player_flag) << player_flag;
      cool(p, 10.);
      p->target = far->id;
      EXPECT_EQ(pilot_shoot(p, 0), 0) << player_flag;
      pilot_delete(far);
      if (player_flag)
         player.p = nullptr;
   }
}

// A beam with a minimum duration released early keeps firing until its state
// timer runs out, then stops.
TEST_F(WeapSetTest, BeamKeepsFiringToItsMinimumDuration) {
   Outfit* b = outfit("Ray", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON);
   b->u.bem.duration = 4.;
   b->u.bem.min_duration = 1.;
   b->u.bem.delay = 2.;
   b->u.bem.range = 100.;
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, b);
   Pilot* p = make(s, id("Alpha"));
   p->energy = 1e9;
   PilotOutfitSlot* ps = p->outfits[0];
   ps->heat_T = 250.;
   ASSERT_EQ(pilot_shootWeapon(p, ps, 0.), 1);
   unsigned int bid = ps->u.beamid;
   ASSERT_NE(bid, 0u);
   Weapon* w = beam_get(p, bid);
   // Released after 0.25 s of its 4: 0.75 s of the minimum are left.
   ps->timer = 3.75;
   EXPECT_EQ(pilot_weaponSetShootStop(p, &p->weapon_sets[0], -1), 0);
   EXPECT_NEAR(ps->stimer, 0.75, 1e-9);
   EXPECT_FALSE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_EQ(ps->u.beamid, bid);
   // It runs while the state timer lasts, then the step ends it.
   weapons_updateLayer(0.5, 0);
   EXPECT_FALSE(w->status & WEAPON_STATUS_REMOVE);
   ps->stimer -= 0.8; // as the pilot update counts it down
   weapons_updateLayer(0.1, 0);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_EQ(ps->u.beamid, 0u);
   weapons_purge();
   // Released past the minimum: it stops at once.
   ps->timer = 0.;
   ASSERT_EQ(pilot_shootWeapon(p, ps, 0.), 1);
   w = beam_get(p, ps->u.beamid);
   ps->timer = 2.; // 2 s fired
   EXPECT_EQ(pilot_weaponSetShootStop(p, &p->weapon_sets[0], -1), 0);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_EQ(ps->u.beamid, 0u);
}

// A beam stopped after a quarter of its duration, cool, waits a quarter of its delay.
TEST_F(WeapSetTest, BeamStopWaitsShareOfDelay) {
   Outfit* b = outfit("Ray", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON);
   b->u.bem.duration = 4.;
   b->u.bem.delay = 2.;
   b->u.bem.range = 100.;
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, b);
   Pilot* p = make(s, id("Alpha"));
   p->energy = 1e9;
   PilotOutfitSlot* ps = p->outfits[0];
   ps->heat_T = 250.;
   EXPECT_EQ(pilot_shootWeapon(p, ps, 0.), 1);
   ASSERT_NE(ps->u.beamid, 0u);
   EXPECT_EQ(pilot_shootWeapon(p, ps, 0.), 0); // already running
   ps->timer = 3.; // a quarter of the duration used
   Weapon* w = beam_get(p, ps->u.beamid);
   EXPECT_EQ(pilot_weaponSetShootStop(p, &p->weapon_sets[0], -1), 0);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_NEAR(ps->timer, 2. * 0.25, 1e-9);
   EXPECT_EQ(ps->u.beamid, 0u);
}

// Selecting the active switched set changes nothing; toggle sets switch on, then off.
TEST_F(WeapSetTest, PressSwitchedAndToggle) {
   Outfit* c = cannon("Cannon");
   Outfit* mod1 = outfit("Boost", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_WEAPON);
   mod1->u.mod.active = 1;
   mod1->u.mod.duration = 5.;
   mod1->u.mod.cooldown = 3.;
   mod1->group = 3;
   Outfit* mod2 = outfit("Shield", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_WEAPON);
   mod2->u.mod.active = 1;
   mod2->u.mod.duration = 5.;
   mod2->group = 3;
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, c);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, mod1);
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, mod2);
   Pilot* p = make(s, id("Alpha"));
   p->outfits[0]->level = 7; // a marker: re-applying levels would reset it
   pilot_weapSetPress(p, 0, 1);
   EXPECT_EQ(p->outfits[0]->level, 7);
   pilot_weapSetPress(p, 10, 1);
   EXPECT_EQ(p->active_set, 10);
   EXPECT_EQ(p->outfits[0]->level, 0);

   p->outfits[2]->state = PILOT_OUTFIT_ON;
   pilot_weapSetPress(p, 3, 1);
   EXPECT_EQ(p->outfits[1]->state, PILOT_OUTFIT_ON);
   EXPECT_DOUBLE_EQ(p->outfits[1]->stimer, 5.);
   pilot_weapSetPress(p, 3, 1);
   EXPECT_EQ(p->outfits[1]->state, PILOT_OUTFIT_COOLDOWN);
   EXPECT_EQ(p->outfits[2]->state, PILOT_OUTFIT_COOLDOWN);
   EXPECT_DOUBLE_EQ(p->outfits[1]->stimer, 3.);
}

// Firing the last round recomputes the mean ranges of every set.
TEST_F(WeapSetTest, LastRoundRecomputesRanges) {
   Outfit* m = ammo("Rock", AMMO_AI_UNGUIDED);
   Outfit* l = launcher("Rocket", m);
   Ship* s = ship("Hull");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, l);
   Pilot* p = make(s, id("Alpha"));
   p->energy = 1e9;
   pilot_rmAmmo(p, p->outfits[0], 100);
   pilot_addAmmo(p, p->outfits[0], m, 1);
   for (int i = 0; i < PILOT_WEAPON_SETS; i++)
      pilot_weapSetUpdateRange(p, i);
   EXPECT_NEAR(p->weapon_sets[0].range[0], 1000. * p->stats.launch_range, 1e-9);
   EXPECT_EQ(pilot_shootWeapon(p, p->outfits[0], 0.), 1);
   EXPECT_EQ(p->weapon_sets[0].range[0], 0.);
   EXPECT_EQ(p->weapon_sets[10].range[0], 0.);
}

// A target at the shooter's own position is reached at once, not after NaN seconds.
TEST_F(WeapSetTest, FlyTimeAtZeroDistance) {
   Outfit* c = cannon("Cannon");
   Ship* s = ship("Hull");
   Pilot* a = make(s, id("Alpha"), 10., 10.);
   Pilot* b = make(s, id("Gamma"), 10., 10.);
   vect_cset(&b->solid.vel, 30., 0.);
   double t = pilot_weapFlyTime(c, a, &b->solid.pos, &b->solid.vel);
   EXPECT_EQ(t, 0.);
   vect_cset(&b->solid.pos, 110., 10.);
   vect_cset(&b->solid.vel, 0., 0.);
   EXPECT_NEAR(pilot_weapFlyTime(c, a, &b->solid.pos, &b->solid.vel), 1., 1e-9);
}

// A fighter launched from a bay: scaled by the carrier's bay statistics, docked to it,
// "persist" and "nojump" only on the player's side.
TEST_F(WeapSetTest, FighterLaunch) {
   registerShip("Wasp");
   Outfit* fig = outfit("Wasp Fighter", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   fig->u.fig.ship = "Wasp";
   Outfit* bay = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   bay->u.bay.ammo = fig;
   bay->u.bay.amount = 2;
   bay->u.bay.delay = 1.;
   Ship* s = ship("Carrier");
   slot(s, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   for (int faction : {FACTION_PLAYER, id("Alpha")}) {
      Pilot* p = make(s, faction);
      pilot_addAmmo(p, p->outfits[0], fig, 2);
      p->stats.fbay_health = 1.5;
      EXPECT_EQ(pilot_shootWeapon(p, p->outfits[0], 0.), 1);
      ASSERT_EQ(array_size(p->escorts), 1);
      Pilot* f = pilot_get(p->escorts[0].id);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->dockpilot, p->id);
      EXPECT_EQ(f->dockslot, 0);
      EXPECT_TRUE(pilot_isFlag(f, PILOT_CARRIED));
      EXPECT_NEAR(f->intrinsic_stats.armour_mod, 1.5, 1e-9);
      EXPECT_EQ(pilot_isFlag(f, PILOT_PERSIST), faction == FACTION_PLAYER);
      EXPECT_EQ(pilot_isFlag(f, PILOT_NOJUMP), faction == FACTION_PLAYER);
      EXPECT_EQ(f->name, "Escort Wasp");
      EXPECT_EQ(p->outfits[0]->quantity, 1);
   }
}

} // namespace
