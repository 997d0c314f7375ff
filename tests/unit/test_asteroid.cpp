// Asteroid fields of a hand-built current system: placement on entry, the life of
// an asteroid through its states, damage, explosions with drops, pickups that
// expire, and debris that wraps around the view.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "asteroid.hpp"
#include "commodity.hpp"
#include "damagetype.hpp"
#include "opengl.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "space.hpp"

namespace {

// The fixture builds a current system by hand with two asteroid kinds. It seeds the RNG and fixes
// an 800 x 600 screen. TearDown puts back each global it touched.
class Asteroids : public ::testing::Test {
 protected:
   StarSystem sys;
   Commodity ore, ice;
   // gl_screen is global, so its size before the test is kept here and restored in TearDown.
   int saved_w = 0, saved_h = 0;

   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/asteroid", nullptr, 1), 0);
      ASSERT_EQ(dtype_load(), 0);
      // A fixed seed makes placement and drop counts repeat on every run.
      rng_seed(7);
      saved_w = gl_screen.w;
      saved_h = gl_screen.h;
      gl_screen.w = 800;
      gl_screen.h = 600;
      ore.name = "Ore";
      ice.name = "Ice";
      // Kind 0: two images, drops up to 3 ore and 1 ice. Kind 1: no image, no drops.
      asteroid_types = array_create<AsteroidType>();
      AsteroidType& rock = array_grow(&asteroid_types);
      rock.name = "Rock";
      rock.armour = 30.;
      rock.images = array_create<glTexture*>();
      // Two null entries give an image count of two without any texture, so kind 0 picks image 0
      // or 1, as the entry test checks.
      array_push_back(&rock.images, (glTexture*)nullptr);
      array_push_back(&rock.images, (glTexture*)nullptr);
      rock.materials = array_create<Commodity*>();
      rock.quantities = array_create<int>();
      // materials and quantities run in parallel: ore drops at most 3 and ice at most 1, bounds
      // the explosion test checks.
      array_push_back(&rock.materials, &ore);
      array_push_back(&rock.quantities, 3);
      array_push_back(&rock.materials, &ice);
      array_push_back(&rock.quantities, 1);
      // Kind 1 gets no images, so its asteroids keep image -1.
      AsteroidType& bare = array_grow(&asteroid_types);
      bare.name = "Bare";
      bare.armour = 10.;
      sys.asteroid_fields = array_create<AsteroidAnchor>();
      sys.exclusions = array_create<AsteroidExclusionZone>();
      // asteroids_update works on cur_system, so it must point at sys before any test calls it.
      cur_system = &sys;
      gatherable_stack = array_create<Gatherable>();
   }
   void TearDown() override {
      // The per-field arrays are released with delete[], which matches the new[] used for types in
      // field(); delete[] on a null pointer does nothing, so fields that never got arrays are
      // fine.
      for (int i = 0; i < array_size(sys.asteroid_fields); i++) {
         delete[] sys.asteroid_fields[i].asteroids;
         delete[] sys.asteroid_fields[i].debris;
         delete[] sys.asteroid_fields[i].types;
      }
      array_free(sys.asteroid_fields);
      array_free(sys.exclusions);
      for (int i = 0; i < array_size(asteroid_types); i++) {
         array_free(asteroid_types[i].images);
         array_free(asteroid_types[i].materials);
         array_free(asteroid_types[i].quantities);
      }
      array_free(asteroid_types);
      asteroid_types = nullptr;
      array_free(gatherable_stack);
      gatherable_stack = nullptr;
      // Pilots a test puts on pilot_stack are deleted here before the stack itself is freed.
      for (int i = 0; i < array_size(pilot_stack); i++)
         delete pilot_stack[i];
      array_free(pilot_stack);
      pilot_stack = nullptr;
      // player.p may point at a Pilot on a test's stack, so it is cleared before that Pilot goes
      // away.
      player.p = nullptr;
      cur_system = nullptr;
      gl_screen.w = saved_w;
      gl_screen.h = saved_h;
      dtype_free();
      PHYSFS_deinit();
   }
   // Adds a field at (x, y) with count asteroids, debris specks and the allowed kind indices; an
   // empty kinds list leaves types as array_grow left it.
   AsteroidAnchor& field(double x, double y, double radius, int count, std::vector<int> kinds, int debris = 0) {
      AsteroidAnchor& a = array_grow(&sys.asteroid_fields);
      vect_cset(&a.pos, x, y);
      a.radius = radius;
      a.count = count;
      a.debris_count = debris;
      a.type_count = (int)kinds.size();
      if (!kinds.empty()) {
         a.types = new int[kinds.size()];
         for (size_t i = 0; i < kinds.size(); i++)
            a.types[i] = kinds[i];
      }
      return a;
   }
   void exclusion(double x, double y, double radius) {
      AsteroidExclusionZone& z = array_grow(&sys.exclusions);
      vect_cset(&z.pos, x, y);
      z.radius = radius;
   }
   // Steps of dt until t seconds have passed.
   static void run(double t, double dt = 1. / 30.) {
      // The 1e-9 margin stops rounding in the running sum from adding an extra step: 2.1 s at 1/30
      // s gives exactly 63 steps.
      for (double s = 0.; s < t - 1e-9; s += dt)
         asteroids_update(dt);
   }
};

}  // namespace

TEST_F(Asteroids, EntryPlacesEveryAsteroidInItsFieldAppearingThenVisible) {
   field(1000., -500., 800., 40, {0}, 25);
   asteroids_init(&sys);
   const AsteroidAnchor& f = sys.asteroid_fields[0];
   ASSERT_NE(f.asteroids, nullptr);
   for (int j = 0; j < f.count; j++) {
      const Asteroid& a = f.asteroids[j];
      EXPECT_EQ(a.id, j);
      EXPECT_EQ(a.field_id, 0);
      EXPECT_EQ(a.state, ASTEROID_GROWING);
      // Each asteroid lies within the field's radius of 800, has kind 0's armour of 30, and drifts
      // at no more than 20.
      EXPECT_LE(vect_dist(&a.pos, &f.pos), 800.);
      EXPECT_DOUBLE_EQ(a.armour, 30.);
      EXPECT_TRUE(a.image == 0 || a.image == 1);
      EXPECT_LE(a.vel.mod, 20.);
   }
   // No debris images loaded: specks exist but take no image.
   for (int j = 0; j < f.debris_count; j++) {
      const AsteroidDebris& d = f.debris[j];
      EXPECT_EQ(d.image, -1);
      // Debris lies in the band 1000 pixels beyond the 800 x 600 screen: x from -1000 to 1800 and
      // y from -1000 to 1600.
      EXPECT_GE(d.pos.x, -1000.);
      EXPECT_LE(d.pos.x, 1800.);
      EXPECT_GE(d.pos.y, -1000.);
      EXPECT_LE(d.pos.y, 1600.);
      EXPECT_GE(d.height, 0.8);
      EXPECT_LE(d.height, 1.2);
   }
   // After 2.1 s of updates, every asteroid has finished appearing.
   run(2.1);
   for (int j = 0; j < f.count; j++)
      EXPECT_EQ(f.asteroids[j].state, ASTEROID_VISIBLE) << j;
}

// Fields that cannot hold a drawable asteroid: no draw from an empty list.
TEST_F(Asteroids, FieldsWithoutKindsImagesOrRoomStayQuiet) {
   // The zone of radius 1000 at the origin covers all of field 0, whose radius is 500 at the same
   // centre.
   exclusion(0., 0., 1000.);
   field(0., 0., 500., 30, {0});       // wholly inside the exclusion zone
   field(5000., 0., 500., 10, {1});    // a kind without images
   field(-5000., 0., 500., 5, {});     // no kind at all
   field(9000., 0., 500., 0, {0}, 0);  // nothing asked for
   asteroids_init(&sys);
   std::vector<vec2> before;
   for (int j = 0; j < 30; j++) {
      // Asteroids with nowhere to go stay ASTEROID_XX, and the loop below checks that 30 s of
      // updates never move them.
      EXPECT_EQ(sys.asteroid_fields[0].asteroids[j].state, ASTEROID_XX);
      before.push_back(sys.asteroid_fields[0].asteroids[j].pos);
   }
   for (int j = 0; j < 10; j++) {
      // A kind without images still places and grows its asteroids, only with image -1.
      EXPECT_EQ(sys.asteroid_fields[1].asteroids[j].state, ASTEROID_GROWING);
      EXPECT_EQ(sys.asteroid_fields[1].asteroids[j].image, -1);
      EXPECT_EQ(sys.asteroid_fields[1].asteroids[j].type, 1);
   }
   for (int j = 0; j < 5; j++)
      EXPECT_EQ(sys.asteroid_fields[2].asteroids[j].state, ASTEROID_XX);
   // A field that asks for no asteroids and no debris gets neither array.
   EXPECT_EQ(sys.asteroid_fields[3].asteroids, nullptr);
   EXPECT_EQ(sys.asteroid_fields[3].debris, nullptr);
   run(30.);
   for (int j = 0; j < 30; j++) {
      const Asteroid& a = sys.asteroid_fields[0].asteroids[j];
      EXPECT_EQ(a.state, ASTEROID_XX);
      EXPECT_EQ(a.pos.x, before[j].x);
      EXPECT_EQ(a.pos.y, before[j].y);
   }
   // None of these fields leaves pickups behind.
   EXPECT_EQ(array_size(gatherable_stack), 0);
}

TEST_F(Asteroids, IsInFieldCountsEdgesAndExclusionsFirst) {
   field(0., 0., 100., 0, {0});
   field(300., 0., 100., 0, {0});
   exclusion(300., 0., 20.);
   const struct {
      double x, y;
      int want;
   } cases[] = {{0., 0., 0}, {100., 0., 0}, {100.01, 0., -1}, {200., 0., 1},
                {320., 0., -1}, {321., 0., 1}, {0., 500., -1}};
   for (const auto& c : cases) {
      vec2 p;
      vect_cset(&p, c.x, c.y);
      EXPECT_EQ(space_isInField(&p), c.want) << c.x << "," << c.y;
   }
}

// After the five-second check, an asteroid that has left every field breaks up:
// nothing drops unless it was damaged.
TEST_F(Asteroids, BreakUpDropsOnlyWhenDamaged) {
   AsteroidAnchor& f = field(0., 0., 500., 1, {0});
   asteroids_init(&sys);
   Asteroid* a = &f.asteroids[0];
   for (int damaged = 0; damaged <= 1; damaged++) {
      int dropped = 0;
      for (int round = 0; round < 40; round++) {
         array_clear(gatherable_stack);
         a->state = ASTEROID_VISIBLE;
         // A timer of 4.99 plus one step of 0.02 crosses the five-second check.
         a->timer = 4.99;
         a->armour = damaged ? 29. : 30.;
         vect_cset(&a->pos, 5000., 5000.);
         vect_cset(&a->vel, 0., 0.);
         asteroids_update(0.02);
         // The asteroid far outside comes back inside its field, growing again, with its armour
         // reset to kind 0's 30.
         EXPECT_EQ(a->state, ASTEROID_GROWING);
         EXPECT_LE(vect_dist(&a->pos, &f.pos), 500.);
         EXPECT_DOUBLE_EQ(a->armour, 30.);
         dropped += array_size(gatherable_stack);
      }
      if (damaged)
         EXPECT_GT(dropped, 0);
      else
         EXPECT_EQ(dropped, 0);
   }
}

TEST_F(Asteroids, HitsExplodeItAndTheDropsStayWithinTheirBounds) {
   AsteroidAnchor& f = field(0., 0., 500., 1, {0});
   asteroids_init(&sys);
   Asteroid* a = &f.asteroids[0];
   Pilot* hunter = new Pilot;
   hunter->id = 2;
   // The hunter targets asteroid 0 of field 0, so the explosion must clear both targets to -1.
   hunter->nav_anchor = 0;
   hunter->nav_asteroid = 0;
   pilot_stack = array_create<Pilot*>();
   array_push_back(&pilot_stack, hunter);

   Damage ion;
   ion.type = dtype_get("ion");
   ion.damage = 20.;  // 10 to armour
   a->state = ASTEROID_VISIBLE;
   // Three hits take armour from 30 to 20, 10 and then 0, and only the hit that reaches 0 returns
   // 1 and starts the explosion.
   EXPECT_EQ(asteroid_hit(a, &ion, 0), 0);
   EXPECT_DOUBLE_EQ(a->armour, 20.);
   EXPECT_EQ(asteroid_hit(a, &ion, 0), 0);
   EXPECT_EQ(asteroid_hit(a, &ion, 0), 1);
   EXPECT_EQ(a->state, ASTEROID_EXPLODING);
   // A bolt does nothing more to an exploding asteroid; a beam restarts it.
   a->timer = 0.3;
   // A bolt, with 0 as the last argument, leaves an exploding asteroid's armour and timer alone
   // but still returns 1. A beam, with 1, takes another 10 armour and restarts the timer at 0.
   EXPECT_EQ(asteroid_hit(a, &ion, 0), 1);
   EXPECT_DOUBLE_EQ(a->armour, 0.);
   EXPECT_DOUBLE_EQ(a->timer, 0.3);
   EXPECT_EQ(asteroid_hit(a, &ion, 1), 1);
   EXPECT_DOUBLE_EQ(a->armour, -10.);
   EXPECT_DOUBLE_EQ(a->timer, 0.);

   vect_cset(&a->vel, 0., 0.);
   vec2 at = a->pos;
   // 0.45 s after the restart it is still exploding with nothing dropped; by 0.55 s it has dropped
   // its load and grows again.
   run(0.45);
   EXPECT_EQ(a->state, ASTEROID_EXPLODING);
   EXPECT_EQ(array_size(gatherable_stack), 0);
   run(0.1);
   EXPECT_EQ(a->state, ASTEROID_GROWING);
   EXPECT_EQ(hunter->nav_anchor, -1);
   EXPECT_EQ(hunter->nav_asteroid, -1);
   int ore_n = 0, ice_n = 0;
   for (int i = 0; i < array_size(gatherable_stack); i++) {
      const Gatherable& g = gatherable_stack[i];
      (g.commodity == &ore ? ore_n : ice_n)++;
      // Velocity was zeroed, so drops must land within 15.5 of the spot where it blew up, each
      // with quantity 1 to 5 and lifetime 50 to 150.
      EXPECT_LE(std::abs(g.pos.x - at.x), 15.5);
      EXPECT_LE(std::abs(g.pos.y - at.y), 15.5);
      EXPECT_GE(g.quantity, 1);
      EXPECT_LE(g.quantity, 5);
      EXPECT_GE(g.lifetime, 50.);
      EXPECT_LE(g.lifetime, 150.);
   }
   EXPECT_LE(ore_n, 3);
   EXPECT_LE(ice_n, 1);

   // Over many explosions each material drops 0 to its quantity, both ends seen.
   std::vector<int> seen(5, 0);
   // Calling asteroid_explode directly 300 times samples the ore count; slot 4 of seen exists only
   // to show that 4 never happens.
   for (int round = 0; round < 300; round++) {
      array_clear(gatherable_stack);
      asteroid_explode(a, &f, 1);
      int n = 0;
      for (int i = 0; i < array_size(gatherable_stack); i++)
         n += gatherable_stack[i].commodity == &ore;
      ASSERT_LE(n, 3);
      seen[n]++;
   }
   EXPECT_GT(seen[0], 0);
   EXPECT_GT(seen[3], 0);
   EXPECT_EQ(seen[4], 0);
}

TEST_F(Asteroids, PickupsDriftAndGoInTheFirstStepPastTheirLifetime) {
   vec2 pos, vel;
   vect_cset(&pos, 0., 0.);
   vect_cset(&vel, 3., -1.);
   // A null commodity is refused with -1; otherwise the call returns the new pickup's index in
   // gatherable_stack.
   EXPECT_EQ(gatherable_init(nullptr, pos, vel, 50., 1), -1);
   EXPECT_EQ(gatherable_init(&ore, pos, vel, 50., 2), 0);
   EXPECT_EQ(gatherable_init(&ice, pos, vel, 50., 3), 1);
   EXPECT_EQ(gatherable_init(&ore, pos, vel, 80., 4), 2);
   // Raising pickup 1 to 60 leaves pickup 0 as the only one to expire at 50.
   gatherable_stack[1].lifetime = 60.;
   run(50., 0.5);
   ASSERT_EQ(array_size(gatherable_stack), 3);  // an age of exactly 50 still floats
   // 100 steps of 0.5 s at (3, -1) carry pickup 0 to (150, -50).
   EXPECT_DOUBLE_EQ(gatherable_stack[0].pos.x, 150.);
   EXPECT_DOUBLE_EQ(gatherable_stack[0].pos.y, -50.);
   asteroids_update(0.5);
   ASSERT_EQ(array_size(gatherable_stack), 2);
   // Removing pickup 0 keeps the survivors in order, with quantities 3 and then 4.
   EXPECT_EQ(gatherable_stack[0].quantity, 3);
   EXPECT_EQ(gatherable_stack[1].quantity, 4);
   // Two expiring together both go in that step.
   gatherable_stack[1].lifetime = 60.;
   // Both pickups now have lifetime 60 and age 50.5, and the step that takes them to 60.5 removes
   // both.
   run(10., 0.5);
   EXPECT_EQ(array_size(gatherable_stack), 0);
   float before = noscoop_timer;
   asteroids_update(0.25);
   // noscoop_timer advances by each step's dt even when there are no pickups.
   EXPECT_FLOAT_EQ(noscoop_timer, before + 0.25f);
}

// Specks drift at their velocity less the player's, and wrap once per step
// around a band 1000 pixels beyond each screen edge (800 x 600 here).
TEST_F(Asteroids, DebrisDriftsAgainstThePlayerAndWraps) {
   field(0., 0., 100., 0, {0}, 1);
   asteroids_init(&sys);
   Pilot me;
   // The pilot gets PLAYER_ID and is set as player.p, so each speck's drift subtracts its
   // velocity.
   me.id = PLAYER_ID;
   AsteroidDebris& d = sys.asteroid_fields[0].debris[0];
   const struct {
      double x, y, pvx, pvy;
      double wx, wy;
   } cases[] = {
       {1795., 0., -10., 0., -995., 0.},     // past the right edge
       {0., 1595., 0., -10., 0., -995.},     // past the bottom
       {-995., 0., 10., 0., 1795., 0.},      // past the left edge
       {0., -995., 0., 10., 0., 1595.},      // past the top
       {1795., 1595., -10., -10., -995., 1605.}, // two edges: one correction
       {100., 100., 5., -5., 95., 105.},     // inside: plain drift
   };
   for (const auto& c : cases) {
      vect_cset(&d.pos, c.x, c.y);
      vect_cset(&d.vel, 0., 0.);
      vect_cset(&me.solid.vel, c.pvx, c.pvy);
      player.p = &me;
      // One step of 1 s: in the first case 1795 + 10 = 1805 passes 1800, and subtracting the
      // 2800-wide band gives -995. In the two-edge case, y reaches 1605 and stays there because
      // only one correction is made per step.
      asteroids_update(1.);
      EXPECT_DOUBLE_EQ(d.pos.x, c.wx) << c.x << "," << c.y;
      EXPECT_DOUBLE_EQ(d.pos.y, c.wy) << c.x << "," << c.y;
   }
   player.p = nullptr;
}
