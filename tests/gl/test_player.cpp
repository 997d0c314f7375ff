// The player's aiming aid, by pixel counts: the lead line shows with aim lines
// on and a target in reach, and not with them off, with the target out of the
// weapons' reach, or while the ship is disabled; a pilot without a ship draws
// nothing and does not fail.
#include <gtest/gtest.h>

#include <cmath>

#include "array.hpp"
#include "camera.hpp"
#include "gl_fixture.hpp"
#include "gui.hpp"
#include "outfit.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "ship.hpp"

namespace {

class PlayerAim : public GLTest {
 protected:
   void SetUp() override {
      GLTest::SetUp();
      camera_X = camera_Y = 0.;
      camera_Z = 1.;
      gui_xoff = gui_yoff = 0.;
      // A fixed bolt cannon whose shots live 2 s at 500 units/s.
      gun.type = OUTFIT_TYPE_BOLT;
      gun.u.blt.speed = 500.;
      gun.u.blt.range = 1000.;
      me.outfit_weapon = array_create<PilotOutfitSlot>();
      PilotOutfitSlot slot;
      slot.outfit = &gun;
      array_push_back(&me.outfit_weapon, slot);
      me.ship = &ship;
      me.id = PLAYER_ID;
      pilot_setFlag(&me, PILOT_PLAYER);
      me.solid.dir = M_PI / 2.; // nose up: the lead line to the right stands apart
      me.aim_lines = 1;
      me.target = 7;
      other.id = 7;
      other.ship = &ship;
      vect_cset(&other.solid.pos, 300., 0.);
      pilot_stack = array_create<Pilot*>();
      array_push_back(&pilot_stack, &other);
      player.p = &me;
   }
   void TearDown() override {
      player.p = nullptr;
      array_free(pilot_stack);
      pilot_stack = nullptr;
      array_free(me.outfit_weapon);
      me.outfit_weapon = nullptr;
      GLTest::TearDown();
   }
   // Lit pixels on the band from 30 to 170 units right of the ship (the
   // view is centred on 0, 0 at zoom 1), away from the ship and the target.
   static int leadPixels(void) {
      gl_fixtureClear();
      player_render(0.);
      int n = 0;
      for (int x = 30; x <= 170; x++)
         for (int dy = -3; dy <= 3; dy++) {
            GLPixel p = gl_fixturePixel(640 + x, 360 + dy);
            n += (p.r + p.g + p.b > 30);
         }
      return n;
   }

   Outfit gun;
   Ship ship;
   Pilot me, other;
};

TEST_F(PlayerAim, TheLeadLineShowsOnlyWithAimLinesOnAndTheTargetInReach) {
   int on = leadPixels();
   EXPECT_GT(on, 100); // a line along most of the band

   me.aim_lines = 0;
   EXPECT_EQ(leadPixels(), 0);
   me.aim_lines = 1;

   pilot_setFlag(&me, PILOT_DISABLED);
   EXPECT_EQ(leadPixels(), 0);
   pilot_rmFlag(&me, PILOT_DISABLED);

   // 1500 units away the shots die after 1000: the aid has no weapon to show.
   vect_cset(&other.solid.pos, 1500., 0.);
   EXPECT_EQ(leadPixels(), 0);
   vect_cset(&other.solid.pos, 300., 0.);

   // Targeting itself or a pilot that is gone shows nothing either.
   me.target = PLAYER_ID;
   EXPECT_EQ(leadPixels(), 0);
   me.target = 8;
   EXPECT_EQ(leadPixels(), 0);
   me.target = 7;
   EXPECT_EQ(leadPixels(), on);

   // A pilot without a ship is not drawn at all.
   me.ship = nullptr;
   EXPECT_EQ(leadPixels(), 0);
}

} // namespace
