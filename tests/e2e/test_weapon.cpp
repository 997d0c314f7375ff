// The real program on the default pack: two enemy ships in the first system
// fire their weapon sets at each other every step (no AI yet: the test presses
// the sets and stands in for the pilots' regeneration and fire-timer count-down).
// Bolts, missiles and beams fly and hit, and shields fall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

} // namespace

TEST(WeaponRun, TwoShipsExchangeFire) {
   ASSERT_TRUE(harness_running());
   space_init(systems_stack[0].name.c_str());
   const Ship* s = ship_get("Citadel");
   ASSERT_NE(s, nullptr);
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pa, pb;
   vect_cset(&pa, -250., 0.);
   vect_cset(&pb, 250., 0.);
   Pilot* a = pilot_get(pilot_create(s, nullptr, faction_get("Meridian"), nullptr, 0., &pa, nullptr, f, 0, -1));
   Pilot* b = pilot_get(pilot_create(s, nullptr, faction_get("Reavers"), nullptr, M_PI, &pb, nullptr, f, 0, -1));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   size_t err_before = harness_stderr().size();
   Pilot* both[2] = {a, b};
   a->target = b->id;
   b->target = a->id;
   for (Pilot* p : both)
      for (int i = 0; i < array_size(p->outfits); i++) {
         PilotOutfitSlot* o = p->outfits[i];
         if (o->outfit != nullptr && outfit_isLauncher(o->outfit) && o->outfit->u.lau.ammo != nullptr)
            pilot_addAmmo(p, o, o->outfit->u.lau.ammo, 100);
      }
   double shield0 = b->shield;
   int bolts = 0, missiles = 0, beams = 0;
   const double dt = 1. / 30.;
   for (int step = 0; step < 150; step++) {
      for (Pilot* p : both) {
         p->energy = p->energy_max;
         pilot_weapSetPress(p, 0, 1);
         pilot_shoot(p, 0);
         pilot_shoot(p, 1);
         PilotWeaponSet* seek = &p->weapon_sets[13];
         for (int i = 0; i < array_size(seek->slots); i++) {
            seek->slots[i].slot->lockon_timer = 0.;
            pilot_shootWeaponSetOutfit(p, seek, seek->slots[i].slot->outfit, -1, 0.);
         }
         for (int i = 0; i < array_size(p->outfits); i++)
            if (p->outfits[i]->timer > 0.)
               p->outfits[i]->timer -= dt;
      }
      for (Weapon** layer : {wbackLayer, wfrontLayer})
         for (int i = 0; i < array_size(layer); i++) {
            bolts += outfit_isBolt(layer[i]->outfit);
            missiles += outfit_isAmmo(layer[i]->outfit);
            beams += outfit_isBeam(layer[i]->outfit);
         }
      weapons_updateLayer(dt, 0);
      weapons_updateLayer(dt, 1);
      weapons_purge();
      harness_frame(33);
   }
   EXPECT_GT(bolts, 0);
   EXPECT_GT(missiles, 0);
   EXPECT_GT(beams, 0);
   EXPECT_LT(b->shield, shield0);
   EXPECT_LT(a->shield + a->armour, a->shield_max + a->armour_max);
   EXPECT_EQ(harness_stderr().substr(err_before), "");
   weapon_clear();
}
