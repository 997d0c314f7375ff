// The player module without a display: the save path, the message log ring
// and its scrolling, overlay messages, the outfit inventory, steering, and the
// fleet: default names, totals, the ship swap and the escorts made anew.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "commodity.hpp"
#include "log.hpp"
#include "pilot_cargo.hpp"
#include "pilot_test.hpp"
#include "camera.hpp"
#include "colour.hpp"
#include "gui.hpp"
#include "messages.hpp"
#include "outfit.hpp"
#include "pause.hpp"
#include "physics.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "map.hpp"
#include "player.hpp"
#include "space.hpp"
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
   std::string esc = path.substr(6, path.find("!~") - 6);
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

// Lines below the screen's bottom edge are neither placed nor drawn: a long
// text costs each frame only the lines that show.
TEST(PlayerOverlay, OnlyLinesOnTheScreenAreDrawn) {
   omsg_position(400., 100., 500.);
   for (int i = 0; i < 50; i++)
      omsg_add("line", 0., 16, &cWhite);
   omsg_render(0.);
   // 24 pixels a line from y 100: 76, 52, 28 and 4; the next is off screen.
   ASSERT_EQ(omsg_lastLineY.size(), 4u);
   EXPECT_DOUBLE_EQ(omsg_lastLineY.back(), 4.);
   EXPECT_EQ(omsg_count(), 50); // still there, until removed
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
   StarSystem somewhere;
   map_path = array_create<StarSystem*>();
   array_push_back(&map_path, &somewhere);
   map_selected = 3;
   ovr_setOpen(1);
   player_cleanup();
   player_cleanup();
   EXPECT_EQ(map_path, nullptr); // no route of the old game for autonav
   EXPECT_EQ(map_selected, -1);
   EXPECT_EQ(ovr_open, 0);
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
   sound_groupRecording = 1;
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

struct PlayerFleet : PilotFixture {
   void TearDown() override {
      player_cleanup();
      PilotFixture::TearDown();
      array_free(ship_stack);
      ship_stack = nullptr;
   }
};

// Default names, totals across inventory and ships, and the swap: a hold too
// small keeps the cargo behind (with a warning) and the swap still happens at
// the flown ship's place and heading.
TEST_F(PlayerFleet, DefaultNamesTotalsAndSwap) {
   Outfit* mod = outfit("Plating", OUTFIT_TYPE_MODIFICATION, OUTFIT_SLOT_UTILITY);
   Ship* big = ship("Hauler");
   big->cargo = 10.;
   slot(big, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, mod);
   Ship* small = ship("Skiff");
   small->cargo = 2.;
   slot(small, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, mod);
   slot(small, OUTFIT_SLOT_UTILITY, OUTFIT_SLOT_SIZE_LARGE, mod);

   Pilot* flown = player_newShip(big, "X", 0, 1);
   ASSERT_NE(flown, nullptr);
   EXPECT_EQ(player.p, flown);
   EXPECT_FALSE(player_isFlag(PF_CREATING));
   Pilot* x2 = player_newShip(small, "X", 0, 1);
   Pilot* x3 = player_newShip(big, "X", 0, 1);
   ASSERT_NE(x2, nullptr);
   ASSERT_NE(x3, nullptr);
   EXPECT_EQ(flown->name, "X");
   EXPECT_EQ(x2->name, "X 2");
   EXPECT_EQ(x3->name, "X 3");
   EXPECT_EQ(array_size(player_stack), 2);
   EXPECT_EQ(player_newShip(big, nullptr, 0, 1), nullptr); // no name at all

   // Held once, mounted once on the flown ship and twice on a stored one.
   EXPECT_EQ(player_addOutfit(mod, 1), 1);
   EXPECT_EQ(player_outfitOwnedTotal(mod), 1 + 1 + 2 + 1);
   EXPECT_EQ(player_getShip("X 3"), x3);
   EXPECT_EQ(player_shipPrice("X 2"), pilot_worth(x2));

   Commodity ore;
   ore.name = "Ore";
   ASSERT_EQ(pilot_cargoAddRaw(flown, &ore, 5, 0), 5);
   flown->credits = 700;
   flown->target = 42;
   flown->nav_planet = 3;
   vect_cset(&flown->solid.pos, 120., -40.);
   flown->solid.dir = 1.25;
   warnings();
   player_swapShip("X 2", 1);
   EXPECT_NE(warnings().find("Unable to copy cargo over from pilot 'X' to 'X 2'"), std::string::npos);
   EXPECT_EQ(player.p, x2);
   EXPECT_EQ(pilot_get(PLAYER_ID), x2);
   EXPECT_DOUBLE_EQ(x2->solid.pos.x, 120.);
   EXPECT_DOUBLE_EQ(x2->solid.pos.y, -40.);
   EXPECT_DOUBLE_EQ(x2->solid.dir, 1.25);
   EXPECT_EQ(x2->credits, 700);
   EXPECT_EQ(x2->target, 42u);
   EXPECT_EQ(x2->nav_planet, 3);
   EXPECT_EQ(array_size(x2->commodities), 0);
   EXPECT_EQ(array_size(flown->commodities), 1); // stayed behind
   EXPECT_EQ(player_stack[0].p, flown);          // in the swapped-in ship's place
   EXPECT_TRUE(pilot_isFlag(flown, PILOT_EMPTY));
   EXPECT_FALSE(pilot_isFlag(x2, PILOT_EMPTY));

   // A hold that fits takes the cargo along.
   player_swapShip("X", 1);
   player_swapShip("X 3", 1);
   EXPECT_EQ(player.p, x3);
   EXPECT_EQ(array_size(flown->commodities), 0);
   ASSERT_EQ(array_size(x3->commodities), 1);
   EXPECT_EQ(x3->commodities[0].quantity, 5);
   EXPECT_EQ(x3->cargo_free, 5);

   // An unknown ship changes nothing.
   player_swapShip("Nope", 1);
   EXPECT_NE(warnings().find("Unable to swap player.p with ship 'Nope': ship does not exist!"), std::string::npos);
   EXPECT_EQ(player.p, x3);
   player_rmShip("X");
   EXPECT_EQ(array_size(player_stack), 1);
   EXPECT_EQ(player_getShip("X"), nullptr);
}

// Re-made escorts: non-persistent entries dropped, persistent ones of another
// kind kept without a pilot, fighters beside the player in a bay with room or
// none when every bay of their class is full.
TEST_F(PlayerFleet, EscortsMadeAnew) {
   if (ship_stack == nullptr)
      ship_stack = array_create<Ship>();
   Ship& wasp = array_grow(&ship_stack);
   wasp.name = "Wasp";
   wasp.mass = 10.;
   wasp.thrust = wasp.speed = 100.;
   wasp.armour = 10.;
   wasp.time_mod = 1.;
   ss_statsReset(&wasp.stats_record);
   Outfit* fig = outfit("Wasp Fighter", OUTFIT_TYPE_FIGHTER, OUTFIT_SLOT_NA);
   fig->u.fig.ship = "Wasp";
   Outfit* bay = outfit("Hive", OUTFIT_TYPE_FIGHTER_BAY, OUTFIT_SLOT_WEAPON);
   bay->u.bay.ammo = fig;
   bay->u.bay.amount = 1;
   Ship* cs = ship("Carrier");
   slot(cs, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   slot(cs, OUTFIT_SLOT_WEAPON, OUTFIT_SLOT_SIZE_LARGE, bay);
   Pilot* me = make(cs, FACTION_PLAYER, 300., 200., 1);
   ASSERT_EQ(player.p, me);
   me->stats.fbay_capacity = 1.;
   pilot_addAmmo(me, me->outfits[0], fig, 1); // the first bay is full
   me->outfits[0]->deployed = 1;             // stale: counted anew
   me->escorts = array_create<Escort>();
   struct {
      int type, persist;
   } entries[] = {{ESCORT_TYPE_BAY, 1}, {ESCORT_TYPE_MERCENARY, 1}, {ESCORT_TYPE_BAY, 0}, {ESCORT_TYPE_BAY, 1}};
   for (auto& en : entries) {
      Escort& e = array_grow(&me->escorts);
      e.ship = "Wasp";
      e.type = en.type;
      e.persist = en.persist;
      e.id = 999;
   }
   player_addEscorts();
   ASSERT_EQ(array_size(me->escorts), 3);
   EXPECT_EQ(me->escorts[1].type, ESCORT_TYPE_MERCENARY);
   EXPECT_EQ(me->escorts[1].id, 999u); // kept, no pilot made
   Pilot* f1 = pilot_get(me->escorts[0].id);
   Pilot* f2 = pilot_get(me->escorts[2].id);
   ASSERT_NE(f1, nullptr);
   ASSERT_NE(f2, nullptr);
   EXPECT_EQ(f1->dockslot, 1); // the bay with room
   EXPECT_EQ(f2->dockslot, -1); // every bay full now
   EXPECT_EQ(me->outfits[0]->deployed, 0);
   EXPECT_EQ(me->outfits[1]->deployed, 1);
   EXPECT_NEAR(vect_dist(&f1->solid.pos, &me->solid.pos), 50., 1e-9);
   EXPECT_EQ(array_size(pilot_stack), 3);
}
