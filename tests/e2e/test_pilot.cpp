// The real program on the default pack: one pilot of every ship class, built with
// its default outfits in the current system, is found by id, spaceworthy, takes
// its sprite frame from its heading, and goes when the system is entered again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "array.hpp"
#include "faction.hpp"
#include "harness.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "pilot_outfit.hpp"
#include "player.hpp"
#include "ship.hpp"
#include "space.hpp"
#include "spfx.hpp"

namespace {

::testing::Environment* const harness_env = harness_sharedEnvironment();

} // namespace

TEST(PilotRun, EveryShipClassFlies) {
   ASSERT_TRUE(harness_running());
   ASSERT_GT(array_size(systems_stack), 0);
   space_init(systems_stack[0].name.c_str());
   ASSERT_NE(cur_system, nullptr);

   PilotFlags f;
   std::memset(f, 0, sizeof(f));
   int n = array_size(ship_stack);
   ASSERT_GE(n, 4);
   std::vector<unsigned int> ids;
   size_t err_before = harness_stderr().size();
   for (int i = 0; i < n; i++) {
      const Ship* s = &ship_stack[i];
      double dir = 2. * M_PI * i / n;
      vec2 pos;
      vect_cset(&pos, 300. * i, 0.);
      unsigned int id = pilot_create(s, nullptr, FACTION_PLAYER, nullptr, dir, &pos, nullptr, f, 0, -1);
      ASSERT_NE(id, 0u) << s->name;
      ids.push_back(id);
   }
   EXPECT_EQ(harness_stderr().substr(err_before), "");

   for (int i = 0; i < n; i++) {
      const Ship* s = &ship_stack[i];
      Pilot* p = pilot_get(ids[i]);
      ASSERT_NE(p, nullptr) << s->name;
      EXPECT_EQ(p->ship, s);
      // Every default outfit is mounted in its slot.
      int k = 0;
      for (const ShipOutfitSlot* arr : {s->slots_structure, s->slots_utility, s->slots_weapon})
         for (int j = 0; j < array_size(arr); j++, k++)
            EXPECT_EQ(p->outfits[k]->outfit, arr[j].data) << s->name << " slot " << k;
      EXPECT_EQ(k, array_size(p->outfits));
      char buf[1024];
      EXPECT_EQ(pilot_reportSpaceworthy(p, buf, sizeof(buf)), 0) << s->name << ": " << buf;
      EXPECT_GT(p->speed, 1.) << s->name;
      EXPECT_DOUBLE_EQ(p->armour, p->armour_max);
      // The sprite frame follows the heading.
      int cols = (int)s->gfx_space->sx;
      int frames = cols * (int)s->gfx_space->sy;
      double step = 2. * M_PI / frames;
      int frame = (int)std::floor((p->solid.dir + step / 2.) / step) % frames;
      EXPECT_EQ(p->tsx + cols * p->tsy, frame) << s->name;
      // One engine trail per emitter (nebula-only styles wait for a nebula).
      int trails = 0;
      for (int j = 0; j < array_size(s->trails); j++)
         if (s->trails[j].trail_spec != nullptr && (!s->trails[j].trail_spec->nebula || cur_system->nebula_density > 0.))
            trails++;
      EXPECT_EQ(array_size(p->trails), trails) << s->name;
   }

   // A broadcast shows over the ship for 15 s (the player must be there to hear it).
   PilotFlags pf;
   std::memset(pf, 0, sizeof(pf));
   pf[PILOT_PLAYER] = 1;
   ASSERT_EQ(pilot_create(&ship_stack[0], "Me", FACTION_PLAYER, nullptr, 0., nullptr, nullptr, pf, 0, -1),
             (unsigned)PLAYER_ID);
   Pilot* b = pilot_get(ids[2]);
   pilot_broadcast(b, "Clear the lane.", 1);
   EXPECT_EQ(b->comm_msg, "Clear the lane.");
   EXPECT_EQ(b->comm_msgTimer, 15.);
   EXPECT_GT(b->comm_msgWidth, 20.);

   // Bodies move under their integrators.
   Pilot* p = pilot_get(ids[0]);
   p->solid.thrust = p->thrust;
   double x0 = p->solid.pos.x;
   for (int i = 0; i < 30; i++)
      p->solid.update(&p->solid, 1. / 30.);
   EXPECT_GT(p->solid.pos.x, x0);
   EXPECT_LE(p->solid.vel.mod, p->speed + p->thrust / (3. * p->solid.mass) + 1e-6);

   // Entering a system again keeps only persistent pilots.
   pilot_setFlag(pilot_get(ids[1]), PILOT_PERSIST);
   pilots_cleanKeepPersistent();
   ASSERT_EQ(array_size(pilot_stack), 2);
   EXPECT_EQ(pilot_stack[0], player.p);
   EXPECT_EQ(pilot_stack[1]->id, ids[1]);
   pilots_clean();
   ASSERT_EQ(array_size(pilot_stack), 1);
   EXPECT_EQ(pilot_stack[0], player.p);
}
