// The real program on the default pack: a seeded battle of 200 AI pilots of the
// pack's factions, ships and profiles in the asteroid field of Brannock, run for
// 3,000 game steps once with the collision and proximity grids and once with
// the plain full scans (sgrid_fullScan). Both runs must end alike to the bit:
// every pilot's fate and place, the hits and distress calls, and the standings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ai.hpp"
#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "pilot.hpp"
#include "pilot_ew.hpp"
#include "rng.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "spatial_grid.hpp"
#include "velk.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

constexpr const char* SYSTEM = "Brannock";
constexpr int PILOTS = 200;
constexpr int STEPS = 3000;

struct Kind {
   const char* faction;
   const char* ship;
   const char* ai;
};
constexpr Kind KINDS[] = {
   {"Reavers", "Dart", "raider"},     {"Reavers", "Wisp", "raider"},      {"Bastion", "Dart", "patrol"},
   {"Meridian", "Dart", "patrol"},    {"Meridian", "Wisp", "patrol"},     {"Guild", "Drover", "trader"},
   {"Driftborn", "Drover", "trader"}, {"Bastion", "Citadel", "patrol"},
};

// What a run leaves, pilot by pilot in the order they were made.
struct Outcome {
   std::vector<int> deathStep;         // -1: alive at the end
   std::vector<double> x, y, armour, shield;
   std::vector<double> standings;
   int hits = 0, distress = 0, asteroidsLeft = 0;
};

Outcome battle(int fullScan) {
   sgrid_fullScan = fullScan;
   weapon_clear();
   pilots_clean();
   factions_reset();
   // The field's rocks are placed on entry: the seed comes first.
   rng_seed(4242);
   space_init(SYSTEM);
   pilots_clean();
   weapon_clear();
   PilotFlags flags;
   std::memset(flags, 0, sizeof(flags));
   std::vector<unsigned int> ids;
   for (int i = 0; i < PILOTS; i++) {
      const Kind& k = KINDS[i % std::size(KINDS)];
      vec2 pos;
      // Crowded around the field, so shots meet ships and rocks alike.
      vect_pset(&pos, 3500. * randfp(), 2. * M_PI * randfp());
      vect_cset(&pos, pos.x + 2500., pos.y - 1200.);
      ids.push_back(pilot_create(ship_get(k.ship), nullptr, faction_get(k.faction), k.ai, 2. * M_PI * randfp(), &pos,
                                 nullptr, flags, 0, -1));
   }
   Outcome out;
   out.deathStep.assign(PILOTS, -1);
   int hits0 = ai_attackedCount, distress0 = ai_distressCount;
   for (int s = 0; s < STEPS; s++) {
      update_routine(1. / 30.);
      for (int i = 0; i < PILOTS; i++) {
         const Pilot* p = pilot_get(ids[(size_t)i]);
         if (out.deathStep[(size_t)i] < 0 && (p == nullptr || pilot_isFlag(p, PILOT_DEAD)))
            out.deathStep[(size_t)i] = s;
      }
   }
   out.hits = ai_attackedCount - hits0;
   out.distress = ai_distressCount - distress0;
   for (unsigned int id : ids) {
      const Pilot* p = pilot_get(id);
      out.x.push_back(p != nullptr ? p->solid.pos.x : 0.);
      out.y.push_back(p != nullptr ? p->solid.pos.y : 0.);
      out.armour.push_back(p != nullptr ? p->armour : 0.);
      out.shield.push_back(p != nullptr ? p->shield : 0.);
   }
   for (int f = 0; f < array_size(faction_stack); f++)
      if (faction_stack[f]->id != FACTION_PLAYER)
         out.standings.push_back(faction_getPlayer(faction_stack[f]->id));
   for (int f = 0; f < array_size(cur_system->asteroid_fields); f++)
      for (int i = 0; i < cur_system->asteroid_fields[f].count; i++)
         out.asteroidsLeft += cur_system->asteroid_fields[f].asteroids[i].state == ASTEROID_VISIBLE;
   sgrid_fullScan = 0;
   return out;
}

} // namespace

TEST(SpatialGridBattle, FastPathsEndAsTheFullScans) {
   ASSERT_TRUE(harness_running());
   harness_closeMenus();
   ASSERT_NE(system_get(SYSTEM), nullptr);
   Outcome fast = battle(0);
   Outcome full = battle(1);
   // The battle is a real one: ships fought, died and were hit.
   EXPECT_GT(fast.hits, 100);
   int deaths = 0;
   for (int d : fast.deathStep)
      deaths += d >= 0;
   EXPECT_GT(deaths, 10);
   EXPECT_EQ(fast.hits, full.hits);
   EXPECT_EQ(fast.distress, full.distress);
   EXPECT_EQ(fast.asteroidsLeft, full.asteroidsLeft);
   EXPECT_EQ(fast.standings, full.standings);
   for (int i = 0; i < PILOTS; i++) {
      SCOPED_TRACE("pilot " + std::to_string(i));
      EXPECT_EQ(fast.deathStep[(size_t)i], full.deathStep[(size_t)i]);
      EXPECT_EQ(fast.x[(size_t)i], full.x[(size_t)i]);
      EXPECT_EQ(fast.y[(size_t)i], full.y[(size_t)i]);
      EXPECT_EQ(fast.armour[(size_t)i], full.armour[(size_t)i]);
      EXPECT_EQ(fast.shield[(size_t)i], full.shield[(size_t)i]);
      if (HasFailure())
         break; // the first parting is what tells
   }
}

// The nearest enemy through the think pass's grid is the plain scan's for every
// pilot of a crowd that holds the cases a ring search could get wrong: enemies
// at exactly the same distance (the earlier of the stack wins), pilots seen at
// any distance (marked visible, or the asker's own escort far away), pilots
// far outside everyone's radar, and a crowd spread wider than a radar range.
TEST(SpatialGridBattle, NearestEnemyThroughTheGridIsTheScans) {
   ASSERT_TRUE(harness_running());
   weapon_clear();
   pilots_clean();
   rng_seed(77);
   space_init(SYSTEM);
   pilots_clean();
   PilotFlags flags;
   std::memset(flags, 0, sizeof(flags));
   std::vector<Pilot*> made;
   auto make = [&](int k, double x, double y) {
      const Kind& kind = KINDS[(size_t)k % std::size(KINDS)];
      vec2 pos;
      vect_cset(&pos, x, y);
      made.push_back(pilot_get(pilot_create(ship_get(kind.ship), nullptr, faction_get(kind.faction), kind.ai, 0.,
                                            &pos, nullptr, flags, 0, -1)));
      return made.back();
   };
   for (int i = 0; i < 300; i++)
      make(i, 30000. * (randfp() - 0.5), 30000. * (randfp() - 0.5));
   // Rings of enemies at one distance around some pilots, in both stack orders.
   for (int k = 0; k < 6; k++) {
      const Pilot* c = made[(size_t)(k * 7)];
      for (int j = 0; j < 4; j++) {
         double a = 0.5 * M_PI * j;
         make(k + j + 2, c->solid.pos.x + 900. * std::cos(a), c->solid.pos.y + 900. * std::sin(a));
      }
   }
   // Far away, but seen: visible ones, and an escort of pilot 3.
   for (int k = 0; k < 4; k++)
      pilot_setFlag(make(k, 400000. + 1000. * k, -300000.), PILOT_VISIBLE);
   make(5, -500000., 500000.)->parent = made[3]->id;
   // Alone far out: nobody in its radar range (a raider), and two of its
   // enemies far from it and from each other (several of the grid's cells
   // apart), changed below.
   Pilot* lone = make(1, 900000., 900000.);
   Pilot* shown = make(3, 1100000., 900000.);
   Pilot* stray = make(7, 900000., 600000.);
   ASSERT_GT(array_size(pilot_stack), 64);

   // The places near a pilot hold, ascending and once each, every pilot
   // within the distance asked, and with `seen` every one it might see.
   auto nearHolds = [](Pilot* p, double dist, bool seen, const char* when) {
      const std::vector<int>* near = pilot_nearPlaces(p, dist, seen);
      ASSERT_NE(near, nullptr) << when;
      std::vector<int> got = *near;
      EXPECT_TRUE(std::adjacent_find(got.begin(), got.end(), std::greater_equal<int>()) == got.end()) << when;
      for (int i = 0; i < array_size(pilot_stack); i++) {
         const Pilot* q = pilot_stack[i];
         bool must = vect_dist(&p->solid.pos, &q->solid.pos) < dist || (seen && pilot_inRangePilot(p, q) != 0);
         if (must && !std::binary_search(got.begin(), got.end(), i))
            ADD_FAILURE() << when << ": pilot " << p->id << " misses " << q->id;
      }
   };
   auto compare = [&made, &nearHolds](const char* when) {
      int found = 0;
      for (Pilot* p : made) {
         sgrid_fullScan = 1;
         unsigned int scan = pilot_getNearestEnemy(p);
         sgrid_fullScan = 0;
         unsigned int grid = pilot_getNearestEnemy(p);
         EXPECT_EQ(grid, scan) << when << ": pilot " << p->id;
         found += scan != 0;
         nearHolds(p, 1000., false, when);
         nearHolds(p, pilot_seeingReach(p), true, when);
      }
      return found;
   };
   pilot_thinkPass(1);
   EXPECT_GT(compare("as made"), 50); // the crowd does meet its enemies
   // Changes a script makes during the think pass, each after the grid was
   // made, each moving an answer: the lone raider leads one of its enemies (a
   // leader sees its followers anywhere), another is shown to all, then the
   // raider is seen from everywhere through its statistics.
   auto byId = [](const Pilot* p) {
      return "(function() for _, q in ipairs(pilot.get(nil, true)) do if q:id() == " + std::to_string(p->id) +
             " then return q end end end)()";
   };
   ASSERT_TRUE(harness_lua(byId(stray) + ":setLeader(" + byId(lone) + ")"));
   compare("after the leader");
   EXPECT_EQ(pilot_getNearestEnemy(lone), stray->id);
   ASSERT_TRUE(harness_lua(byId(shown) + ":setVisible(true)"));
   compare("after the flag");
   EXPECT_EQ(pilot_getNearestEnemy(lone), shown->id);
   ASSERT_TRUE(harness_lua(byId(lone) + ":intrinsicSet('rdr_enemy_range_mod', 100000000)"));
   compare("after the statistics");
   EXPECT_EQ(pilot_getNearestEnemy(stray), lone->id);
   pilot_thinkPass(0);
   pilots_clean();
}
