// The AI in the real program on dat/: the pack's profiles load without a
// warning, and two pilots of enemy factions flying the "patrol" profile close in
// and engage each other, firing, without a script error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ai.hpp"
#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "pilot.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "weapon.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

TEST(AiRun, PackProfilesLoad) {
   ASSERT_TRUE(harness_running());
   for (const char* name : {"dummy", "escort", "player", "patrol"}) {
      const AI_Profile* prof = ai_getProfile(name);
      ASSERT_NE(prof, nullptr) << name;
      EXPECT_NE(prof->control, -2) << name;
      EXPECT_NE(prof->control_manual, -2) << name;
      EXPECT_NE(prof->refuel, -2) << name;
   }
   EXPECT_NE(equip_env, VLUA_NOENV);
   std::string err = harness_stderr();
   EXPECT_EQ(err.find("AI"), std::string::npos) << err;
}

TEST(AiRun, EnemyPatrolsEngage) {
   ASSERT_TRUE(harness_running());
   ASSERT_GT(array_size(systems_stack), 0);
   space_init(systems_stack[0].name.c_str());
   size_t err_before = harness_stderr().size();
   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   vec2 pa, pb;
   vect_cset(&pa, -1200., 0.);
   vect_cset(&pb, 1200., 0.);
   Pilot* a = pilot_get(pilot_create(ship_get("Dart"), "Raider", faction_get("Reavers"), "patrol", 0., &pa,
                                     nullptr, f, 0, -1));
   Pilot* b = pilot_get(pilot_create(ship_get("Wisp"), "Guard", faction_get("Bastion"), "patrol", M_PI, &pb,
                                     nullptr, f, 0, -1));
   ASSERT_NE(a, nullptr);
   ASSERT_NE(b, nullptr);
   const double dt = 1. / 30.;
   double start = vect_dist(&a->solid.pos, &b->solid.pos);
   // Thinking and moving (the frame update's share of it: timers and the body).
   // Read back each step: hits may end the fight early, so what counts is that
   // both closed in, attacked each other and fired at some point.
   int fired[2] = {0, 0}; // weapons of each in flight, summed over the steps
   int engaged[2] = {0, 0};
   double closest = start;
   for (int i = 0; i < 30 * 20; i++) {
      for (Pilot* p : {a, b}) {
         p->tcontrol -= dt;
         ai_think(p, dt);
         p->solid.update(&p->solid, dt);
         for (int j = 0; j < array_size(p->outfits); j++)
            if (p->outfits[j]->timer > 0.)
               p->outfits[j]->timer -= dt;
      }
      for (int j = 0; j < array_size(wbackLayer); j++) {
         fired[0] += wbackLayer[j]->parent == a->id;
         fired[1] += wbackLayer[j]->parent == b->id;
      }
      weapons_updateLayer(dt, 0);
      weapons_purge();
      closest = std::min(closest, vect_dist(&a->solid.pos, &b->solid.pos));
      engaged[0] |= a->task != nullptr && a->task->name == "__attack" && a->target == b->id;
      engaged[1] |= b->task != nullptr && b->task->name == "__attack" && b->target == a->id;
   }
   EXPECT_GT(fired[0], 0);
   EXPECT_GT(fired[1], 0);
   EXPECT_GT(vect_odist(&a->solid.vel) + vect_odist(&b->solid.vel), 0.);
   EXPECT_LT(closest, start);
   EXPECT_TRUE(engaged[0]);
   EXPECT_TRUE(engaged[1]);
   std::string err = harness_stderr().substr(err_before);
   EXPECT_EQ(err.find("ai error"), std::string::npos) << err;
   EXPECT_EQ(err.find("ai ->"), std::string::npos) << err;
   pilots_clean(0);
   weapon_clear();
}

} // namespace
