// The real program on the default pack: two enemy ships in the first system
// fire their weapon sets at each other every step (no AI yet: the test presses
// the sets and stands in for the pilots' regeneration and fire-timer count-down).
// Bolts, missiles and beams fly and hit, and shields fall; a ship under fire
// dies, its shots kept as weapon_death_<n>.png in the test's working directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <physfs.h>
#include <unistd.h>

#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "pilot_weapon.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// Takes the game's own screenshot of the last frame and keeps a copy as
// weapon_death_<n>.png beside the test.
void keepShot(int n) {
   int before = screenshot_cur;
   player_screenshot();
   char src[64];
   std::snprintf(src, sizeof(src), "screenshots/screenshot%03d.png", before);
   std::string png = harness_readWriteFile(src);
   EXPECT_FALSE(png.empty()) << src;
   FILE* f = std::fopen((harness_startDir() + "weapon_death_" + std::to_string(n) + ".png").c_str(), "wb");
   if (f != nullptr) {
      std::fwrite(png.data(), 1, png.size(), f);
      std::fclose(f);
   }
   PHYSFS_delete(src);
}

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

// Two enemy ships in the running game fire their sets at each other every
// frame: the lighter one's shields go, then it dies, with nothing warned.
TEST(WeaponRun, AShipDiesToWeaponFire) {
   ASSERT_TRUE(harness_running());
   space_init(systems_stack[0].name.c_str());
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pa, pb;
   vect_cset(&pa, -200., 0.);
   vect_cset(&pb, 200., 0.);
   Pilot* a = pilot_get(pilot_create(ship_get("Citadel"), nullptr, faction_get("Meridian"), "dummy", 0., &pa, nullptr,
                                     f, 0, -1));
   Pilot* b = pilot_get(pilot_create(ship_get("Dart"), nullptr, faction_get("Reavers"), "dummy", M_PI, &pb, nullptr,
                                     f, 0, -1));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   unsigned int bid = b->id;
   a->target = bid;
   b->target = a->id;
   for (int i = 0; i < array_size(a->outfits); i++) {
      PilotOutfitSlot* o = a->outfits[i];
      if (o->outfit != nullptr && outfit_isLauncher(o->outfit) && o->outfit->u.lau.ammo != nullptr)
         pilot_addAmmo(a, o, o->outfit->u.lau.ammo, 100);
   }
   size_t err_before = harness_stderr().size();
   double shield0 = b->shield;
   int shots = 0, dead_at = -1, shield_gone_at = -1;
   keepShot(0);
   for (int frame = 0; frame < 30 * 60 && dead_at < 0; frame++) {
      Pilot* pb_live = pilot_get(bid);
      if (pb_live == nullptr || pilot_isFlag(pb_live, PILOT_DEAD)) {
         dead_at = frame;
         break;
      }
      for (Pilot* p : {a, pb_live}) {
         p->energy = p->energy_max;
         pilot_shoot(p, 0);
         pilot_shoot(p, 1);
      }
      shots = std::max(shots, array_size(wbackLayer));
      harness_frame(33);
      if (shield_gone_at < 0 && pilot_get(bid) != nullptr && pilot_get(bid)->shield < 0.5 * shield0) {
         shield_gone_at = frame;
         keepShot(1);
      }
   }
   keepShot(2);
   EXPECT_GT(shots, 0);
   EXPECT_GE(shield_gone_at, 0);
   ASSERT_GE(dead_at, 0) << "the Dart survived a minute under fire";
   EXPECT_GT(dead_at, shield_gone_at);
   EXPECT_FALSE(pilot_isFlag(a, PILOT_DEAD));
   EXPECT_EQ(harness_stderr().substr(err_before), "");
   pilots_clean();
   weapon_clear();
}
