// Weapons in flight: flight, falloff, spread, homing, beams, hits on pilots
// (who may be hit at all) and clearing. Geometry comes from square polygons
// made in code, so no image is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai.hpp"
#include "space.hpp"
#include "array.hpp"
#include "collision.hpp"
#include "damagetype.hpp"
#include <physfs.h>
#include "pilot_test.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "weapon.hpp"

namespace {

void square(CollisionPolygon** arr, float h) {
   if (*arr == nullptr)
      *arr = array_create<CollisionPolygon>();
   CollisionPolygon& c = array_grow(arr);
   c.x = array_create<float>();
   c.y = array_create<float>();
   const float xs[4] = {-h, h, h, -h}, ys[4] = {-h, -h, h, h};
   for (int i = 0; i < 4; i++) {
      array_push_back(&c.x, xs[i]);
      array_push_back(&c.y, ys[i]);
   }
   c.npt = 4;
   c.xmin = c.ymin = -h;
   c.xmax = c.ymax = h;
}

struct WeaponTest : PilotFixture {
   std::vector<CollisionPolygon*> polys;
   void SetUp() override {
      PilotFixture::SetUp();
      weapon_init();
      rng_init();
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/weapon", nullptr, 0), 0);
      dtype_load();
      normal = dtype_get("normal");
      ai_attackedCount = ai_distressCount = 0;
      player.enemies = player.disabled_enemies = 0;
   }
   void TearDown() override {
      weapon_clear();
      for (Ship& s : ships) {
         polygons_free(s.polygons);
         s.polygons = nullptr;
      }
      for (CollisionPolygon* p : polys)
         polygons_free(p);
      dtype_free();
      PHYSFS_unmount(VELK_TEST_DATA "/weapon");
      PilotFixture::TearDown();
   }
   int normal = -1;
   Ship* hull(const char* name) {
      Ship* s = ship(name);
      square(&s->polygons, 10.f);
      return s;
   }
   Outfit* bolt(const char* name, double speed = 100., double range = 1000., double falloff = 500.) {
      Outfit* o = outfit(name, OUTFIT_TYPE_BOLT, OUTFIT_SLOT_WEAPON);
      o->u.blt.speed = speed;
      o->u.blt.range = range;
      o->u.blt.falloff = falloff;
      o->u.blt.delay = 1.;
      o->u.blt.dmg.damage = 10.;
      o->u.blt.dmg.type = normal;
      o->u.blt.dmg.penetration = 1.;
      square(&o->u.blt.polygon, 1.f);
      polys.push_back(o->u.blt.polygon);
      return o;
   }
   static void step(double dt) {
      weapons_updateLayer(dt, 0);
      weapons_updateLayer(dt, 1);
      weapons_purge();
   }
};

// Purges free the marked weapons and keep the others in firing order with
// their state whole: rounds that free few (the records stay where they are),
// many (the records move down their store) and none, with slots reused.
TEST_F(WeaponTest, PurgeKeepsOrderAndStateWhileRecordsMove) {
   Ship* s = hull("Hull");
   Pilot* a = make(s, id("Alpha"), 0., 0.);
   Pilot* g = make(s, id("Gamma"), 1e6, 0.);
   Outfit* o = bolt("Blaster");
   vec2 vel;
   vect_cset(&vel, 0., 0.);
   std::vector<double> alive; // the living bolts' y, in firing order
   double next = 0.;
   struct Round {
      int fire, keepEvery;
   };
   const Round rounds[] = {{600, 3}, {50, 1}, {700, 2}, {10, 5}, {30, 1}, {0, 40}};
   for (const Round& r : rounds) {
      SCOPED_TRACE(r.fire);
      for (int i = 0; i < r.fire; i++, next += 1.) {
         vec2 pos;
         vect_cset(&pos, 0., next);
         weapon_add(o, 250., 0., &pos, &vel, a, g->id, 0.);
         alive.push_back(next);
      }
      std::vector<double> kept;
      for (int i = 0; i < array_size(wbackLayer); i++) {
         if (i % r.keepEvery == 0)
            kept.push_back(alive[(size_t)i]);
         else {
            weapon_markRemove(wbackLayer[i]);
            if (i % 2 == 0)
               weapon_markRemove(wbackLayer[i]); // a second mark changes nothing
         }
      }
      weapons_purge();
      alive = kept;
      ASSERT_EQ(array_size(wbackLayer), (int)alive.size());
      for (int i = 0; i < array_size(wbackLayer); i++) {
         const Weapon* w = wbackLayer[i];
         ASSERT_EQ(w->solid.pos.y, alive[(size_t)i]) << "place " << i;
         ASSERT_EQ(w->solid.pos.x, 0.);
         ASSERT_EQ(w->parent, a->id);
         ASSERT_EQ(w->target, g->id);
         ASSERT_EQ(w->status, 0u);
      }
      // Every freed bolt let go of its target once.
      EXPECT_EQ(g->projectiles, (int)alive.size());
   }
}

// A bolt at a known distance hits on the expected step with its falloff strength.
TEST_F(WeaponTest, BoltHitsOnTimeWithFalloff) {
   Ship* s = hull("Hull");
   Pilot* a = make(s, id("Alpha"), 0., 0.);
   Pilot* g = make(s, id("Gamma"), 900., 0.);
   Outfit* o = bolt("Blaster"); // 10 s of life, weakening over the last 5
   vec2 pos, vel;
   vect_cset(&pos, 0., 0.);
   vect_cset(&vel, 0., 0.);
   double shield = g->shield;
   weapon_add(o, 250., 0., &pos, &vel, a, g->id, 0.);
   ASSERT_EQ(array_size(wbackLayer), 1);
   EXPECT_EQ(g->projectiles, 1);
   // The bolt's front reaches x = 889 (polygon edges: 890 - 1) after 8.89 s.
   int steps = 0;
   while (array_size(wbackLayer) > 0 && steps < 200) {
      step(0.1);
      steps++;
   }
   EXPECT_EQ(steps, 90); // tested at 8.9 s: the update tests before it moves
   EXPECT_EQ(g->projectiles, 0);
   double strength = (10. - 9.0) / 5.;
   EXPECT_NEAR(shield - g->shield, 10. * strength, 1e-6);
   EXPECT_EQ(ai_attackedCount, 1);
}

// No spread at 500 K or below; none beyond two deviations (2 × 38°) at 1100 K and above.
TEST_F(WeaponTest, HeatSpread) {
   Pilot* a = make(hull("Hull"), id("Alpha"));
   Outfit* o = bolt("Blaster");
   vec2 pos{}, vel{};
   double maxdev = 0.;
   for (double T : {250., 500., 1100., 1500.}) {
      maxdev = 0.;
      for (int i = 0; i < 400; i++) {
         Weapon* w = weapon_create(o, T, 1., &pos, &vel, a, a->id, 0.);
         double d = std::fabs(std::remainder(w->solid.dir - 1., 2. * M_PI));
         maxdev = std::max(maxdev, d);
         weapon_free(w);
      }
      if (T <= 500.)
         EXPECT_EQ(maxdev, 0.) << T;
      else {
         EXPECT_GT(maxdev, 0.5) << T;
         EXPECT_LE(maxdev, 2. * 0.6632251157578453 + 1e-9) << T;
      }
   }
}

// Lifetime end: blowup "shield" shows the armour effect, "armour" the shield one, none silent.
TEST_F(WeaponTest, BlowupEffects) {
   Pilot* a = make(hull("Hull"), id("Alpha"));
   vec2 pos{}, vel{};
   Outfit* o = bolt("Blaster", 100., 10., 10.);
   o->properties |= OUTFIT_PROP_WEAP_BLOWUP_SHIELD;
   o->u.blt.spfx_armour = 99999; // a marker: an unknown effect is rejected by spfx_add with a warning
   weapon_add(o, 250., 0., &pos, &vel, a, a->id, 0.);
   Outfit* q = bolt("Quiet", 100., 10., 10.);
   weapon_add(q, 250., 0., &pos, &vel, a, a->id, 0.);
   step(0.2);
   EXPECT_FALSE(warnings().empty()); // the blowup effect was asked for
   EXPECT_EQ(array_size(wbackLayer), 0);
}

// Who a weapon may hit, as one table.
TEST_F(WeaponTest, Eligibility) {
   Ship* s = hull("Hull");
   int alpha = id("Alpha"), beta = id("Beta"), gamma = id("Gamma");
   Outfit* o = bolt("Blaster");
   struct Case {
      const char* what;
      int shooter_faction;
      int victim_faction;
      int flag;        // flag set on the victim, -1 none
      int targeted;    // shooter targets the victim
      int led_by_player;
      int parent_gone;
      int expect;
   } cases[] = {
      {"enemy faction", alpha, gamma, -1, 0, 0, 0, 1},
      {"neutral faction", alpha, beta, -1, 0, 0, 0, 0},
      {"own faction", alpha, alpha, -1, 1, 0, 0, 0},
      {"landing", alpha, gamma, PILOT_LANDING, 0, 0, 0, 0},
      {"taking off", alpha, gamma, PILOT_TAKINGOFF, 0, 0, 0, 0},
      {"dead", alpha, gamma, PILOT_DEAD, 0, 0, 0, 0},
      {"invincible", alpha, gamma, PILOT_INVINCIBLE, 0, 0, 0, 0},
      {"hidden", alpha, gamma, PILOT_HIDE, 0, 0, 0, 0},
      {"target, not enemy", alpha, beta, -1, 1, 0, 0, 1},
      {"parent gone, enemies", alpha, gamma, -1, 0, 0, 1, 1},
      {"parent gone, neutral", alpha, beta, -1, 1, 0, 1, 0},
      {"player's side, hostile to player", FACTION_PLAYER, gamma, -1, 0, 0, 0, 1},
      {"player's side, neutral", FACTION_PLAYER, beta, -1, 0, 0, 0, 0},
      {"player's side, targeted neutral", FACTION_PLAYER, beta, -1, 1, 0, 0, 1},
      {"player's side, invinc_player", FACTION_PLAYER, gamma, PILOT_INVINC_PLAYER, 1, 0, 0, 0},
      {"led by player, neutral", beta, alpha, -1, 0, 1, 0, 0},
      {"led by player, hostile", beta, gamma, -1, 0, 1, 0, 1},
   };
   for (const Case& c : cases) {
      Pilot* sh = make(s, c.shooter_faction, 500., 500.);
      Pilot* v = make(s, c.victim_faction, 0., 0.);
      if (c.flag >= 0)
         v->flags[c.flag] = 1;
      sh->target = c.targeted ? v->id : sh->id;
      if (c.led_by_player)
         sh->parent = PLAYER_ID;
      vec2 vel{};
      Weapon* w = weapon_create(o, 250., 0., &v->solid.pos, &vel, sh, sh->id, 0.);
      if (c.parent_gone)
         pilot_delete(sh);
      double before = v->shield;
      int r = weapon_checkPilCollide(w, 0.1, v, 0, 1, &o->u.blt.polygon[0], nullptr);
      EXPECT_EQ(r, c.expect) << c.what;
      EXPECT_EQ(before > v->shield, c.expect == 1) << c.what;
      EXPECT_EQ(w->status & WEAPON_STATUS_REMOVE, c.expect ? 1u : 0u) << c.what;
      weapon_free(w);
      pilot_delete(v);
      if (!c.parent_gone)
         pilot_delete(sh);
   }
   // The parent itself, and a seeker hits only its target.
   Pilot* sh = make(s, alpha, 0., 0.);
   Pilot* g1 = make(s, gamma, 0., 0.);
   Pilot* g2 = make(s, gamma, 0., 0.);
   vec2 vel{};
   Weapon* w = weapon_create(o, 250., 0., &sh->solid.pos, &vel, sh, g2->id, 0.);
   EXPECT_EQ(weapon_checkPilCollide(w, 0.1, sh, 0, 1, &o->u.blt.polygon[0], nullptr), 0);
   w->think = think_seeker;
   EXPECT_EQ(weapon_checkPilCollide(w, 0.1, g1, 0, 1, &o->u.blt.polygon[0], nullptr), 0);
   EXPECT_EQ(weapon_checkPilCollide(w, 0.1, g2, 0, 1, &o->u.blt.polygon[0], nullptr), 1);
   weapon_free(w);
}

// A beam over two pilots damages both in one step and returns 0; effects and the
// AI come about every 0.1 s, with the attacked hooks in the steps between; a
// disabled victim is damaged without its AI told.
TEST_F(WeaponTest, BeamHitsEveryPilotAndPaces) {
   Ship* s = hull("Hull");
   Outfit* b = outfit("Ray", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON);
   b->u.bem.range = 500.;
   b->u.bem.duration = 100.;
   b->u.bem.delay = 1.;
   b->u.bem.dmg.damage = 10.;
   b->u.bem.dmg.type = normal;
   b->u.bem.dmg.penetration = 1.;
   Pilot* a = make(s, id("Alpha"), 0., 0.);
   Pilot* g1 = make(s, id("Gamma"), 100., 0.);
   Pilot* g2 = make(s, id("Gamma"), 200., 0.);
   PilotOutfitSlot slot;
   slot.outfit = b;
   a->energy = 1e9;
   a->target = a->id;
   hook_recording = 1;
   hook_runs.clear();
   unsigned int bid = beam_start(b, a, &slot, 0., &a->solid.pos, &a->solid.vel);
   EXPECT_EQ(bid, beam_idgen);
   Weapon* w = beam_get(a, bid);
   ASSERT_NE(w, nullptr);
   double s1 = g1->shield + g1->armour, s2 = g2->shield + g2->armour;
   EXPECT_EQ(weapon_checkPilCollide(w, 0.1, g1, 1, 1, nullptr, nullptr), 0);
   EXPECT_EQ(weapon_checkPilCollide(w, 0.1, g2, 1, 1, nullptr, nullptr), 0);
   EXPECT_NEAR(s1 - g1->shield - g1->armour, 1., 1e-9);
   EXPECT_NEAR(s2 - g2->shield - g2->armour, 1., 1e-9);

   // 1 s of steps: the AI told about every 0.1 s for each victim.
   ai_attackedCount = 0;
   int hooks_before = (int)hook_runs.size();
   for (int i = 0; i < 100; i++)
      weapons_updateLayer(0.01, 0);
   // One limiter per beam: a pulse tells the first victim it meets.
   EXPECT_GE(ai_attackedCount, 8);
   EXPECT_LE(ai_attackedCount, 11);
   EXPECT_GT((int)hook_runs.size() - hooks_before, 100);

   // Disabled for real: stress at the armour keeps them so through the hits.
   for (Pilot* g : {g1, g2}) {
      pilot_setFlag(g, PILOT_DISABLED);
      g->stress = g->armour;
   }
   ai_attackedCount = 0;
   double before = g1->shield + g1->armour;
   for (int i = 0; i < 50; i++)
      weapons_updateLayer(0.01, 0);
   EXPECT_EQ(ai_attackedCount, 0);
   EXPECT_LT(g1->shield + g1->armour, before);
   hook_recording = 0;
   hook_runs.clear();
}

// A beam drains energy and heat, runs faster when warm, ends when too hot.
TEST_F(WeaponTest, BeamUpkeepAndHeat) {
   Ship* s = hull("Hull");
   Outfit* b = outfit("Ray", OUTFIT_TYPE_BEAM, OUTFIT_SLOT_WEAPON);
   b->u.bem.range = 100.;
   b->u.bem.duration = 10.;
   b->u.bem.energy = 10.;
   b->u.bem.heat = 100.;
   Pilot* a = make(s, id("Alpha"));
   a->energy = 100.;
   PilotOutfitSlot slot;
   slot.outfit = b;
   slot.heat_C = 10.;
   slot.heat_T = 250.;
   unsigned int bid = beam_start(b, a, &slot, 0., &a->solid.pos, &a->solid.vel);
   slot.u.beamid = bid;
   Weapon* w = beam_get(a, bid);
   weapons_updateLayer(1., 0);
   EXPECT_NEAR(a->energy, 90., 1e-9);
   EXPECT_NEAR(slot.heat_T, 260., 1e-9);
   EXPECT_NEAR(w->timer, 9., 1e-9);
   slot.heat_T = 800.; // x = 0.5: time runs twice as fast
   weapons_updateLayer(1., 0);
   EXPECT_NEAR(w->timer, 7., 1e-9);
   slot.heat_T = 1200.;
   weapons_updateLayer(0.01, 0);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_EQ(slot.u.beamid, 0u);
   weapons_purge();

   // Out of energy: the beam ends.
   slot.heat_T = 250.;
   slot.timer = 0.;
   a->energy = 5.;
   bid = beam_start(b, a, &slot, 0., &a->solid.pos, &a->solid.vel);
   slot.u.beamid = bid;
   w = beam_get(a, bid);
   weapons_updateLayer(1., 0); // think drains below 0: energy 0, timer -1
   EXPECT_EQ(a->energy, 0.);
   weapons_updateLayer(0.01, 0);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
}

// Seek aims at the target, smart leads it; without a target a missile flies straight, unpowered.
TEST_F(WeaponTest, Homing) {
   Ship* s = hull("Hull");
   Outfit* m = outfit("Dart", OUTFIT_TYPE_AMMO, OUTFIT_SLOT_NA);
   m->u.amm.speed = 100.;
   m->u.amm.turn = 10.;
   m->u.amm.thrust = 50.;
   m->u.amm.duration = 10.;
   m->u.amm.ai = AMMO_AI_SEEK;
   Outfit* l = outfit("Tube", OUTFIT_TYPE_LAUNCHER, OUTFIT_SLOT_WEAPON);
   l->u.lau.ammo = m;
   l->u.lau.rdr_range = 5000.;
   l->u.lau.rdr_range_max = 6000.;
   Pilot* a = make(s, id("Alpha"), 0., 0.);
   Pilot* g = make(s, id("Gamma"), 0., 1000.);
   g->solid.vel.x = 0.;
   vect_cset(&g->solid.vel, 100., 0.);
   vec2 pos{}, vel{};
   Weapon* w = weapon_create(l, 250., 0., &pos, &vel, a, g->id, 0.);
   EXPECT_EQ(g->lockons, 1);
   think_seeker(w, 0.01);
   EXPECT_NEAR(w->solid.dir_target, M_PI / 2., 1e-9);
   m->u.amm.ai = AMMO_AI_SMART;
   vect_cset(&w->solid.vel, 0., 0.);
   think_seeker(w, 0.01);
   EXPECT_GT(std::cos(w->solid.dir_target), 0.05); // led towards +x
   weapon_free(w);
   EXPECT_EQ(g->lockons, 0);

   w = weapon_create(l, 250., 0., &pos, &vel, a, g->id, 0.);
   pilot_delete(g);
   think_seeker(w, 0.01);
   EXPECT_EQ(w->solid.dir_vel, 0.);
   EXPECT_EQ(w->solid.thrust, 0.);
   weapon_free(w);
}

// Clearing frees everything, marked or not, and puts the counters back.
TEST_F(WeaponTest, ClearReturnsCounters) {
   Ship* s = hull("Hull");
   Pilot* a = make(s, id("Alpha"));
   Pilot* g = make(s, id("Gamma"), 5000., 0.);
   Outfit* o = bolt("Blaster");
   vec2 pos{}, vel{};
   for (int i = 0; i < 5; i++)
      weapon_add(o, 250., 0., &pos, &vel, a, g->id, 0.);
   EXPECT_EQ(g->projectiles, 5);
   EXPECT_EQ(weapon_vboSize, 5);
   weapon_markRemove(wbackLayer[2]);
   weapon_clear();
   EXPECT_EQ(g->projectiles, 0);
   EXPECT_EQ(array_size(wbackLayer), 0);
   // A mark made before the clear does not free the bolt that reuses the
   // record afterwards.
   for (int i = 0; i < 5; i++)
      weapon_add(o, 250., 0., &pos, &vel, a, g->id, 0.);
   weapons_purge();
   EXPECT_EQ(array_size(wbackLayer), 5);
   EXPECT_EQ(g->projectiles, 5);
}

// Being hit by the player's side: hostile only past a 0.09 share or when targeted.
TEST_F(WeaponTest, HitByPlayerSide) {
   Ship* s = hull("Hull");
   Pilot* pl = make(s, FACTION_PLAYER, 0., 0., 1);
   player.p = pl;
   Pilot* v = make(s, id("Beta"), 100., 0.);
   pl->target = pl->id;
   weapon_hitAI(v, pl, 0.08 * 150.);
   EXPECT_FALSE(pilot_isFlag(v, PILOT_HOSTILE));
   EXPECT_EQ(ai_attackedCount, 0);
   weapon_hitAI(v, pl, 0.02 * 150.);
   EXPECT_TRUE(pilot_isFlag(v, PILOT_HOSTILE));
   EXPECT_EQ(player.enemies, 1);
   EXPECT_EQ(ai_attackedCount, 1);

   Pilot* v2 = make(s, id("Beta"), 100., 0.);
   pl->target = v2->id;
   weapon_hitAI(v2, pl, 0.);
   EXPECT_TRUE(pilot_isFlag(v2, PILOT_HOSTILE));
   pilot_delete(pl);
   player.p = nullptr;
}

} // namespace

namespace {

// A bolt destroying an asteroid starts its explosion and is spent; a second bolt
// on the exploding asteroid changes nothing.
TEST_F(WeaponTest, BoltBreaksAsteroid) {
   Pilot* a = make(hull("Hull"), id("Alpha"));
   Outfit* o = bolt("Blaster");
   vec2 pos{}, vel{};
   Asteroid ast;
   ast.state = ASTEROID_VISIBLE;
   ast.armour = 5.;
   ast.timer = 3.;
   Weapon* w = weapon_create(o, 250., 0., &pos, &vel, a, a->id, 0.);
   EXPECT_EQ(weapon_hitAst(w, &ast, 0, &pos), 1);
   EXPECT_TRUE(w->status & WEAPON_STATUS_REMOVE);
   EXPECT_EQ(ast.state, ASTEROID_EXPLODING);
   EXPECT_EQ(ast.timer, 0.);
   double armour = ast.armour;
   ast.timer = 0.5;
   weapon_hitAst(w, &ast, 0, &pos);
   EXPECT_EQ(ast.armour, armour);
   EXPECT_EQ(ast.timer, 0.5);
   weapon_free(w);
}

} // namespace
