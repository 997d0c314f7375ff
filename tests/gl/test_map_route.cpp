// Route finding on the small universe of tests/data/map/route: the tie-break,
// what the player knows, hidden, exit-only and one-way jumps, extending the
// planned route, and map_jump moving along it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "faction.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "map.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vlua.hpp"

namespace {

const std::string ROUTE = VELK_TEST_DATA "/map/route";

StarSystem* sys(const char* name) {
   StarSystem* s = system_get(name);
   EXPECT_NE(s, nullptr) << name;
   return s;
}

// "Bram Corvo Garnet" for a route, "none" for none.
std::string names(StarSystem** route) {
   if (route == nullptr)
      return "none";
   std::string s;
   for (int i = 0; i < array_size(route); i++)
      s += (i > 0 ? " " : "") + route[i]->name;
   return s;
}

std::string path(const char* from, const char* to, int ignore_known, int show_hidden) {
   StarSystem** r = map_getJumpPath(from, to, ignore_known, show_hidden, nullptr);
   std::string s = names(r);
   array_free(r);
   return s;
}

class MapRoute : public GLTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      PHYSFS_unmount(VELK_SOURCE_DAT);
      ASSERT_NE(PHYSFS_mount(ROUTE.c_str(), nullptr, 0), 0);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      planets_load();
      ASSERT_EQ(systems_load(), 0);
      space_load();
   }
   static void TearDownTestSuite() {
      space_exit();
      PHYSFS_unmount(ROUTE.c_str());
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
      log_copy(0);
   }

 protected:
   Pilot pilot;
   void SetUp() override {
      GLTest::SetUp();
      // The player knows every system and jump but those a test takes away.
      for (int i = 0; i < array_size(systems_stack); i++) {
         StarSystem* s = &systems_stack[i];
         sys_setFlag(s, SYSTEM_KNOWN);
         for (int j = 0; j < array_size(s->jumps); j++)
            jp_setFlag(&s->jumps[j], JP_KNOWN);
      }
      player = Player{};
      pilot.nav_hyperspace = -1;
      player.p = &pilot;
      cur_system = sys("Aster");
      map_selected = -1;
   }
   void TearDown() override {
      array_free(map_path);
      map_path = nullptr;
      cur_system = nullptr;
      player = Player{};
      GLTest::TearDown();
   }
   static void forget(const char* name) { sys_rmFlag(system_get(name), SYSTEM_KNOWN); }
   static void forgetJump(const char* from, const char* to) {
      jp_rmFlag(jump_get(to, system_get(from)), JP_KNOWN);
   }
   // The target system of the player's hyperspace target, or "none".
   std::string target() {
      if (pilot.nav_hyperspace < 0)
         return "none";
      return cur_system->jumps[pilot.nav_hyperspace].target->name;
   }
};

} // namespace

TEST_F(MapRoute, Routes) {
   struct Case {
      const char* from;
      const char* to;
      int ignore_known, show_hidden;
      const char* route;
   } cases[] = {
       // Two routes of equal length: Corvo lists Garnet first, so Garnet is reached
       // first and keeps Ember.
       {"Aster", "Ember", 0, 1, "Bram Corvo Garnet Ember"},
       {"Aster", "Jet", 0, 1, "Bram Corvo Garnet Harrow Jet"},
       {"Jet", "Aster", 0, 1, "Harrow Garnet Corvo Bram Aster"},
       {"Aster", "Aster", 0, 1, "none"},
       // The hidden jump, known: used when allowed, never otherwise.
       {"Aster", "Iris", 0, 1, "Bram Corvo Dune Iris"},
       {"Aster", "Iris", 0, 0, "none"},
       {"Aster", "Iris", 1, 0, "none"},
       // Fenn's only jump is exit only: never departed, even ignoring knowledge.
       {"Aster", "Fenn", 0, 1, "Bram Corvo Garnet Ember Fenn"},
       {"Fenn", "Ember", 0, 1, "none"},
       {"Fenn", "Aster", 1, 1, "none"},
       // Ember -> Kestrel is one way: Kestrel is known here, so it is a goal.
       {"Aster", "Lumen", 0, 1, "Bram Corvo Garnet Ember Kestrel Lumen"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(path(c.from, c.to, c.ignore_known, c.show_hidden), c.route)
          << c.from << " -> " << c.to << " " << c.ignore_known << c.show_hidden;
}

TEST_F(MapRoute, WhatThePlayerKnows) {
   // An unknown goal with a known jump into it is routable; without that jump
   // known it is not, even when a mission marks it.
   forget("Harrow");
   forget("Jet");
   EXPECT_EQ(path("Aster", "Harrow", 0, 1), "Bram Corvo Garnet Harrow");
   forgetJump("Garnet", "Harrow");
   forgetJump("Jet", "Harrow");
   sys_setFlag(system_get("Harrow"), SYSTEM_MARKED);
   EXPECT_EQ(path("Aster", "Harrow", 0, 1), "none");
   EXPECT_EQ(path("Aster", "Harrow", 1, 1), "Bram Corvo Garnet Harrow");
   sys_rmFlag(system_get("Harrow"), SYSTEM_MARKED);
   // Jet is reachable (its jump back is known) but the way through Harrow is not.
   EXPECT_EQ(path("Aster", "Jet", 0, 1), "none");

   // A known one-way jump into an unknown system is nobody's jump back: Kestrel is
   // neither a goal nor a step.
   forget("Kestrel");
   forget("Lumen");
   forgetJump("Lumen", "Kestrel");
   forgetJump("Kestrel", "Lumen");
   EXPECT_EQ(path("Aster", "Kestrel", 0, 1), "none");
   EXPECT_EQ(path("Aster", "Lumen", 0, 1), "none");
   EXPECT_EQ(path("Aster", "Lumen", 1, 1), "Bram Corvo Garnet Ember Kestrel Lumen");

   // An unknown hidden jump is not used while knowledge counts.
   forgetJump("Dune", "Iris");
   EXPECT_EQ(path("Aster", "Iris", 0, 1), "none");
   EXPECT_EQ(path("Aster", "Iris", 1, 1), "Bram Corvo Dune Iris");
}

TEST_F(MapRoute, OldRouteIsExtendedOrDropped) {
   StarSystem** r = map_getJumpPath("Aster", "Garnet", 0, 1, nullptr);
   r = map_getJumpPath("Aster", "Jet", 0, 1, r); // from the old route's end
   EXPECT_EQ(names(r), "Bram Corvo Garnet Harrow Jet");
   r = map_getJumpPath("Aster", "Jet", 0, 1, r); // to the end it has: dropped (freed)
   EXPECT_EQ(names(r), "none");
   // An empty old route starts at the given start.
   r = array_create<StarSystem*>();
   r = map_getJumpPath("Bram", "Corvo", 0, 1, r);
   EXPECT_EQ(names(r), "Corvo");
   array_free(r);
}

TEST_F(MapRoute, SelectAndExtend) {
   map_select(sys("Garnet"), 0);
   EXPECT_EQ(names(map_path), "Bram Corvo Garnet");
   EXPECT_EQ(map_selected, sys("Garnet")->id);
   EXPECT_EQ(target(), "Bram");
   EXPECT_EQ(preemption, 1);

   map_select(sys("Jet"), 1); // shift-click
   EXPECT_EQ(names(map_path), "Bram Corvo Garnet Harrow Jet");
   EXPECT_EQ(target(), "Bram");

   map_select(sys("Jet"), 1); // the end it has: the whole route goes
   EXPECT_EQ(names(map_path), "none");
   EXPECT_EQ(target(), "none");

   map_select(sys("Garnet"), 0);
   forget("Lumen");
   forget("Kestrel");
   forgetJump("Lumen", "Kestrel");
   forgetJump("Kestrel", "Lumen");
   map_select(sys("Lumen"), 1); // unreachable: the route stays, the target goes
   EXPECT_EQ(names(map_path), "Bram Corvo Garnet");
   EXPECT_EQ(target(), "none");
   EXPECT_EQ(map_selected, sys("Lumen")->id);

   map_select(nullptr, 0);
   EXPECT_EQ(names(map_path), "none");
   EXPECT_EQ(map_selected, sys("Aster")->id);
}

TEST_F(MapRoute, JumpAlongAThreeJumpRoute) {
   map_select(sys("Garnet"), 0);
   const char* next[] = {"Corvo", "Garnet", "none"};
   const char* at[] = {"Bram", "Corvo", "Garnet"};
   for (int i = 0; i < 3; i++) {
      cur_system = sys(at[i]);
      pilot.nav_hyperspace = -1;
      map_jump();
      EXPECT_EQ(array_size(map_path), 2 - i);
      EXPECT_EQ(target(), next[i]) << at[i];
      EXPECT_EQ(map_selected, sys("Garnet")->id);
      EXPECT_EQ(map_xpos, cur_system->pos.x);
      EXPECT_EQ(map_ypos, cur_system->pos.y);
   }
}
