// The player module without a display: the save path, the message log ring
// and its scrolling, overlay messages, the outfit inventory and steering.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "gui.hpp"
#include "messages.hpp"
#include "outfit.hpp"
#include "pause.hpp"
#include "physics.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "player.hpp"
#include "sound.hpp"
#include "velk.hpp"

TEST(PlayerSavePath, EscapesAndCapsAtAWholeEscape) {
   EXPECT_EQ(player_savePath("Tester"), "saves/Tester.vs");
   EXPECT_EQ(player_savePath("a/b.c"), "saves/a!2fb!2ec.vs");
   EXPECT_EQ(player_savePath("Console"), "saves/Console!X.vs"); // reserved device name inside
   // A long name of escapes is cut before an escape, never inside one, and keeps ".vs".
   std::string name(200, '/');
   std::string path = player_savePath(name.c_str());
   EXPECT_LE(path.size(), 259u);
   EXPECT_EQ(path.substr(path.size() - 3), ".vs");
   std::string esc = path.substr(6, path.size() - 9);
   EXPECT_EQ(esc.size() % 3, 0u) << esc;
}

struct PlayerLog : ::testing::Test {
   void SetUp() override {
      gui_clearMessages();
      mesg_pointer = 0;
      mesg_viewpoint = -1;
      gui_getMessage = 1;
   }
   void TearDown() override { gui_clearMessages(); }
};

TEST_F(PlayerLog, RingKeepsTheLast128Lines) {
   for (int i = 0; i < 129; i++)
      player_message("line %d", i);
   std::vector<std::string> lines = test_messageLines();
   ASSERT_EQ(lines.size(), 128u);
   EXPECT_EQ(lines.front(), "line 1"); // the 129th replaced the oldest
   EXPECT_EQ(lines.back(), "line 128");
}

TEST_F(PlayerLog, SilentWhileTheGuiTakesNoMessages) {
   gui_getMessage = 0;
   player_message("dropped");
   player_messageRaw("dropped too");
   gui_getMessage = 1;
   EXPECT_TRUE(test_messageLines().empty());
}

TEST_F(PlayerLog, LinesExpireAfter45RealSecondsButNotWhilePaused) {
   player_message("hello");
   gui_renderMessages(0.); // paused: real time does not run
   EXPECT_DOUBLE_EQ(mesg_stack[mesg_pointer].timer, 45.);
   for (int i = 0; i < 44; i++)
      gui_renderMessages(1.);
   EXPECT_GT(mesg_stack[mesg_pointer].timer, 0.);
   gui_renderMessages(1.5);
   EXPECT_LT(mesg_stack[mesg_pointer].timer, 0.); // no longer drawn
}

TEST_F(PlayerLog, ScrollPinsThenMovesFiveLinesAndReturnsToFollowing) {
   for (int i = 0; i < 40; i++)
      player_message("l%d", i);
   int newest = mesg_pointer;
   gui_messageScrollUp();
   EXPECT_EQ(mesg_viewpoint, newest); // the first press only pins
   gui_messageScrollUp();
   EXPECT_EQ(mesg_viewpoint, newest - 5);
   player_message("new"); // a scrolled-back view keeps its distance
   EXPECT_EQ(mesg_viewpoint, newest - 4);
   gui_messageScrollDown();
   EXPECT_EQ(mesg_viewpoint, mesg_pointer);
   gui_messageScrollDown();
   EXPECT_EQ(mesg_viewpoint, -1);
   gui_messageScrollDown(); // nothing while following
   EXPECT_EQ(mesg_viewpoint, -1);
}

TEST(PlayerOverlay, DurationsIdsStackingAndRemoval) {
   omsg_position(400., 600., 500.);
   unsigned int a = omsg_add("forever", 0., 16, &cWhite);
   unsigned int b = omsg_add("three", 3., 20, &cWhite);
   EXPECT_EQ(b, a + 1);
   omsg_render(0.);
   ASSERT_EQ(omsg_lastLineY.size(), 2u);
   EXPECT_DOUBLE_EQ(omsg_lastLineY[0], 600. - 1.5 * 16);
   EXPECT_DOUBLE_EQ(omsg_lastLineY[1], 600. - 1.5 * 16 - 1.5 * 20);
   omsg_render(3.5);
   EXPECT_EQ(omsg_count(), 1); // the 3 s one ran out, duration 0 stays
   EXPECT_EQ(omsg_change(b, "gone", 1.), 0);
   EXPECT_EQ(omsg_change(a, "changed", 0.), 1);
   omsg_rm(a);
   EXPECT_EQ(omsg_count(), 0);
   omsg_cleanup();
}

struct PlayerOutfits : ::testing::Test {
   Outfit plain, unique, license;
   void SetUp() override {
      plain.name = "Plain";
      plain.type = OUTFIT_TYPE_MODIFICATION;
      unique.name = "Unique";
      unique.type = OUTFIT_TYPE_MODIFICATION;
      unique.properties = OUTFIT_PROP_UNIQUE;
      license.name = "Permit";
      license.type = OUTFIT_TYPE_LICENSE;
   }
   void TearDown() override { player_cleanup(); }
};

TEST_F(PlayerOutfits, AddRemoveAndRefusedQuantities) {
   EXPECT_EQ(player_addOutfit(&unique, 1), 1);
   EXPECT_EQ(player_addOutfit(&unique, 1), 0); // unique: held once
   EXPECT_EQ(player_addOutfit(&license, 1), 1);
   EXPECT_EQ(player_addOutfit(&license, 1), 1);
   EXPECT_EQ(array_size(player_licenses), 1);
   EXPECT_EQ(player_outfitOwned(&license), 1);
   EXPECT_EQ(player_addOutfit(&plain, 2), 2);
   EXPECT_EQ(player_rmOutfit(&plain, 5), 2); // only what is held
   EXPECT_EQ(player_outfitOwned(&plain), 0);
   // Quantities below 1 change nothing, so no entry holds 0 or less.
   for (int q : {0, -1}) {
      EXPECT_EQ(player_addOutfit(&plain, q), 0) << q;
      EXPECT_EQ(player_outfitOwned(&plain), 0) << q;
      EXPECT_EQ(player_addOutfit(&plain, 1), 1);
      EXPECT_EQ(player_rmOutfit(&plain, q), 0) << q;
      EXPECT_EQ(player_outfitOwned(&plain), 1) << q;
      EXPECT_EQ(player_rmOutfit(&plain, 1), 1);
   }
   EXPECT_EQ(array_size(player_outfits), 1); // the unique one only
}

TEST_F(PlayerOutfits, CleanupEmptiesTheStoresAndLeavesCreating) {
   player_addOutfit(&plain, 3);
   player_addOutfit(&license, 1);
   player_message("something");
   player_hailCounter = 2;
   dt_mod = 3.;
   player_cleanup();
   player_cleanup();
   EXPECT_EQ(player_outfits, nullptr);
   EXPECT_EQ(player_licenses, nullptr);
   EXPECT_EQ(player_stack, nullptr);
   EXPECT_TRUE(test_messageLines().empty());
   EXPECT_EQ(player_hailCounter, 0);
   EXPECT_DOUBLE_EQ(dt_mod, 1.);
   EXPECT_TRUE(player_isFlag(PF_CREATING));
   EXPECT_EQ(player.p, nullptr);
}

struct PlayerSteer : ::testing::Test {
   Pilot me;
   void SetUp() override {
      player = Player{};
      me.id = PLAYER_ID;
      me.target = PLAYER_ID;
      me.turn = 2.;
      me.thrust = 100.;
      // A body with its integrator: the player's update moves it.
      solid_init(&me.solid, 100., 0., nullptr, nullptr, SOLID_UPDATE_RK4);
      player.p = &me;
      player_acc = player_left = player_right = 0.;
   }
   void TearDown() override {
      player.p = nullptr;
      player = Player{};
      player_acc = 0.;
   }
};

TEST_F(PlayerSteer, TurnReverseAndDeathTable) {
   struct Case {
      const char* what;
      int left, right, reverse, rthrust, dead, face_gone;
      double want_turn; // solid turn rate; NAN: set by facing
      double want_acc;
   };
   const Case cases[] = {
      {"left turns counter-clockwise", 1, 0, 0, 0, 0, 0, 2., 1.},
      {"right turns clockwise", 0, 1, 0, 0, 0, 0, -2., 1.},
      {"both cancel", 1, 1, 0, 0, 0, 0, 0., 1.},
      {"reverse thrusters keep the turn keys", 1, 0, 1, 1, 0, 0, 2., -0.4},
      {"face with the target gone falls back to turning", 0, 1, 0, 0, 0, 1, -2., 1.},
      {"dead: no residual steering", 1, 0, 0, 0, 1, 0, 0., 1.},
   };
   for (const Case& c : cases) {
      SetUp();
      player_acc = 1.;
      player_left = player_right = 1.;
      if (c.left)
         player_setFlag(PF_TURN_LEFT);
      if (c.right)
         player_setFlag(PF_TURN_RIGHT);
      if (c.reverse)
         player_setFlag(PF_REVERSE);
      me.stats.misc_reverse_thrust = c.rthrust;
      if (c.dead)
         pilot_setFlag(&me, PILOT_DEAD);
      if (c.face_gone) {
         player_setFlag(PF_FACE);
         me.target = 12345; // left the system
      }
      me.solid.dir_vel = 7.;
      me.solid.thrust = 7.;
      player_think(&me, 0.1);
      EXPECT_DOUBLE_EQ(me.solid.dir_vel, c.want_turn) << c.what;
      EXPECT_DOUBLE_EQ(player_acc, c.want_acc) << c.what;
      EXPECT_DOUBLE_EQ(me.solid.thrust, c.dead ? 0. : c.want_acc * 100.) << c.what;
      pilot_rmFlag(&me, PILOT_DEAD);
   }
}

TEST_F(PlayerSteer, ReverseWithoutThrustersTurnsTailFirst) {
   vect_cset(&me.solid.vel, 10., 0.);
   me.solid.dir = 0.;
   player_setFlag(PF_REVERSE);
   player_setFlag(PF_TURN_LEFT);
   player_left = 1.;
   player_think(&me, 0.1);
   EXPECT_NEAR(std::fabs(me.solid.dir_target), M_PI, 1e-9); // facing against the motion
}

TEST_F(PlayerSteer, ReleasedTriggerStopsOnce) {
   player_setFlag(PF_FIRE_PRIMARY);
   player_think(&me, 0.1);
   EXPECT_TRUE(player_isFlag(PF_PRIMARY_FIRING));
   player_rmFlag(PF_FIRE_PRIMARY);
   player_think(&me, 0.1);
   EXPECT_FALSE(player_isFlag(PF_PRIMARY_FIRING));
}

TEST_F(PlayerSteer, RestoreControlTypes) {
   gui_getMessage = 1;
   // Paused steering keeps autonav; a command aborts it.
   paused = 1;
   player_setFlag(PF_AUTONAV);
   player_restoreControl(RC_MOVEMENT, nullptr);
   EXPECT_TRUE(player_isFlag(PF_AUTONAV));
   paused = 0;
   // Brake aborts autonav but keeps a cooldown.
   pilot_setFlag(&me, PILOT_COOLDOWN);
   player_restoreControl(RC_BRAKE, nullptr);
   EXPECT_FALSE(player_isFlag(PF_AUTONAV));
   EXPECT_TRUE(pilot_isFlag(&me, PILOT_COOLDOWN));
   // Completed cooldown: base temperature.
   me.ctimer = -1.;
   me.heat_T = 600.;
   player_restoreControl(RC_COMMAND, nullptr);
   EXPECT_FALSE(pilot_isFlag(&me, PILOT_COOLDOWN));
   EXPECT_DOUBLE_EQ(me.heat_T, 250.);
   EXPECT_EQ(test_messageLines().back(), "#oActive cooldown completed.");
   // Aborted cooldown keeps the heat and names the reason.
   pilot_setFlag(&me, PILOT_COOLDOWN);
   me.ctimer = 2.;
   me.heat_T = 600.;
   player_restoreControl(RC_COMMAND, "enemy");
   EXPECT_DOUBLE_EQ(me.heat_T, 600.);
   EXPECT_EQ(test_messageLines().back(), "#rActive cooldown aborted: enemy!");
   gui_clearMessages();
}

TEST_F(PlayerSteer, HailBeepsEveryThreeSecondsNotWhileDestroyed) {
   Ship ship;
   me.ship = &ship;
   player_initSound();
   sound_groupPlays.clear();
   player_hailCounter = 2;
   player_hailTimer = 0.;
   player_setFlag(PF_DESTROYED);
   for (int i = 0; i < 10; i++)
      player_update(&me, 1.);
   EXPECT_TRUE(sound_groupPlays.empty()); // none while destroyed
   player_rmFlag(PF_DESTROYED);
   const int want[] = {1, 1, 1, 1, 2, 2, 2, 2};
   for (int i = 0; i < 8; i++) {
      player_update(&me, 1.);
      EXPECT_EQ((int)sound_groupPlays.size(), want[i]) << "second " << i + 1;
   }
   EXPECT_EQ(player_hailCounter, 0);
   me.ship = nullptr;
}

TEST(PlayerCompare, InventoryOrderTable) {
   // Each pair: a sorts before b, decided by one criterion.
   auto mk = [](OutfitType t, OutfitSlotType st, OutfitSlotSize sz, int prio, int64_t price, const char* name,
                const char* tn = "") {
      Outfit o;
      o.type = t;
      o.slot.type = st;
      o.slot.size = sz;
      o.priority = prio;
      o.price = price;
      o.name = name;
      o.typename_ = tn;
      return o;
   };
   using S = OutfitSlotType;
   struct {
      const char* what;
      Outfit a, b;
   } cases[] = {
      {"ordinary before licences", mk(OUTFIT_TYPE_MODIFICATION, S::OUTFIT_SLOT_NULL, OUTFIT_SLOT_SIZE_NA, 0, 0, "z"),
       mk(OUTFIT_TYPE_LICENSE, S::OUTFIT_SLOT_NULL, OUTFIT_SLOT_SIZE_NA, 0, 0, "a")},
      {"weapon slot first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_NA, 0, 0, "z"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_NA, 0, 0, "a")},
      {"lower type first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_NA, 0, 0, "z"),
       mk(OUTFIT_TYPE_BEAM, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_NA, 0, 0, "a")},
      {"no type name first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_NA, 0, 0, "z"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_NA, 0, 0, "a", "Gun")},
      {"larger first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, 0, 0, "z"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 0, 0, "a")},
      {"higher priority first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 2, 0, "z"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, -1, 0, "a")},
      {"dearer first", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 0, 900, "z"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 0, 10, "a")},
      {"then by name", mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 0, 0, "a"),
       mk(OUTFIT_TYPE_BOLT, S::OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_SMALL, 0, 0, "b")},
   };
   for (auto& c : cases) {
      PlayerOutfit pa{&c.a, 1}, pb{&c.b, 1};
      EXPECT_LT(player_outfitCompare(&pa, &pb), 0) << c.what;
      EXPECT_GT(player_outfitCompare(&pb, &pa), 0) << c.what;
   }
}
