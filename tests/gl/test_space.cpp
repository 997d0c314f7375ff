// Star systems, planets and jump points loaded from a five-system fixture: the
// loader's values and warnings, jump geometry, faction presence and dominance,
// run-time changes, the planet choices and map look, and the drawn scene.
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <physfs.h>

#include "array.hpp"
#include "asteroid.hpp"
#include "camera.hpp"
#include "commodity.hpp"
#include "faction.hpp"
#include "font.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "opengl.hpp"
#include "opengl_render.hpp"
#include "opengl_tex.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "rng.hpp"
#include "space.hpp"
#include "vlua.hpp"

namespace {

const std::string FIXTURES = VELK_TEST_DATA "/space/";

// The universe step of loading, in its order.
void loadUniverse(void) {
   planets_load();
   if (asteroidTypes_load() < 0)
      return;
   if (systems_load() < 0)
      return;
   space_load();
}

StarSystem* sys(const char* name) {
   StarSystem* s = system_get(name);
   EXPECT_NE(s, nullptr) << name;
   return s;
}

Planet* planet(const char* name) {
   Planet* p = planet_get(name);
   EXPECT_NE(p, nullptr) << name;
   return p;
}

// Presence value of a faction (by name) in a system, negative values included.
double presence(const char* system, const char* faction) {
   const StarSystem* s = sys(system);
   int f = faction_exists(faction);
   for (int i = 0; i < array_size(s->presences); i++)
      if (s->presences[i].faction == f)
         return s->presences[i].value;
   return 0.;
}

// Every presence value, by system and faction, and the dominant factions.
std::vector<std::string> presenceState(void) {
   std::vector<std::string> out;
   for (int i = 0; i < array_size(systems_stack); i++) {
      const StarSystem* s = &systems_stack[i];
      char buf[128];
      snprintf(buf, sizeof(buf), "%s owner %d %.6f", s->name.c_str(), s->faction, s->owner_presence);
      out.push_back(buf);
      std::set<std::pair<int, double>> entries;
      for (int j = 0; j < array_size(s->presences); j++)
         if (s->presences[j].value != 0.)
            entries.insert({s->presences[j].faction, s->presences[j].value});
      for (const auto& e : entries) {
         snprintf(buf, sizeof(buf), "%s %d %.6f", s->name.c_str(), e.first, e.second);
         out.push_back(buf);
      }
   }
   return out;
}

}  // namespace

class SpaceTest : public GLTest {
 public:
   static std::string load_warnings;
   static std::string mounted;

   static void mount(const char* dir) {
      if (!mounted.empty())
         PHYSFS_unmount(mounted.c_str());
      mounted = FIXTURES + dir;
      ASSERT_NE(PHYSFS_mount(mounted.c_str(), nullptr, 0), 0) << mounted;
   }
   // Loads a fixture's factions and universe; returns the warnings logged.
   static std::string load(const char* dir) {
      mount(dir);
      factions_load();
      size_t before = strlen(log_copyText(stderr));
      loadUniverse();
      return std::string(log_copyText(stderr)).substr(before);
   }
   static void unload(void) {
      space_exit();
      factions_free();
   }
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // Only the fixture: the pack's own universe files must not mix in.
      PHYSFS_unmount(VELK_SOURCE_DAT);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      load_warnings = load("basic");
   }
   static void TearDownTestSuite() {
      unload();
      PHYSFS_unmount(mounted.c_str());
      mounted.clear();
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
      log_copy(0);
   }
   void TearDown() override {
      cur_system = nullptr;
      GLTest::TearDown();
   }
};
std::string SpaceTest::load_warnings;
std::string SpaceTest::mounted;

TEST_F(SpaceTest, FixtureLoadsInNameOrderWithItsWarnings) {
   const char* names[] = {"Alpha", "Beta", "Delta", "Epsilon", "Gamma"};
   ASSERT_EQ(array_size(systems_stack), 5);
   for (int i = 0; i < 5; i++) {
      EXPECT_EQ(systems_stack[i].name, names[i]);
      EXPECT_EQ(systems_stack[i].id, i);
   }
   // notes.txt is not a planet file.
   EXPECT_EQ(array_size(planet_stack), 5);
   EXPECT_EQ(systems_loading, 0);

   const char* expected[] = {
      "Warning: [system_parseJumpPoint] JumpPoint node for system 'Alpha' has invalid target 'Nowhere'.",
      "Warning: [system_get] System 'Nowhere' not found in stack",
      "Warning: [planet_get] Planet 'Ghost' not found in the universe",
      "Warning: [system_parseAsteroidField] Asteroid field in Alpha names unknown asteroid type 'marble'.",
      // Epsilon leads to Beta, but Beta has no way back.
      "Warning: [jump_getTarget] Jump point to 'Epsilon' not found in Beta",
   };
   size_t lines = 0;
   for (size_t pos = load_warnings.find("Warning:"); pos != std::string::npos;
        pos = load_warnings.find("Warning:", pos + 1))
      lines++;
   for (const char* w : expected)
      EXPECT_NE(load_warnings.find(w), std::string::npos) << w << "\n" << load_warnings;
   EXPECT_EQ(lines, sizeof(expected) / sizeof(expected[0])) << load_warnings;
}

TEST_F(SpaceTest, JumpsLinkBackAndFaceTheirTargets) {
   StarSystem* alpha = sys("Alpha");
   StarSystem* beta = sys("Beta");
   StarSystem* gamma = sys("Gamma");
   StarSystem* eps = sys("Epsilon");
   // The jump to the missing system was skipped.
   ASSERT_EQ(array_size(alpha->jumps), 2);
   JumpPoint* ab = jump_get("Beta", alpha);
   JumpPoint* ba = jump_get("Alpha", beta);
   ASSERT_NE(ab, nullptr);
   ASSERT_NE(ba, nullptr);
   EXPECT_EQ(ab->from, alpha);
   EXPECT_EQ(ab->target, beta);
   EXPECT_EQ(ab->target_id, beta->id);
   EXPECT_EQ(ab->return_jump, ba);
   EXPECT_EQ(ba->return_jump, ab);
   EXPECT_EQ(jump_get("Beta", eps)->return_jump, nullptr);
   EXPECT_EQ(ab->radius, 200.);

   // Due east: frame 0, placed on the radius.
   EXPECT_EQ(ab->sprite_col, 0);
   EXPECT_EQ(ab->sprite_row, 0);
   EXPECT_NEAR(ab->pos.x, 5000., 1e-9);
   EXPECT_NEAR(ab->pos.y, 0., 1e-9);
   EXPECT_NEAR(ab->angle, 2. * M_PI, 1e-12);
   // Due west: half a turn, frame 8 of 16.
   EXPECT_EQ(ba->sprite_col, 0);
   EXPECT_EQ(ba->sprite_row, 2);
   EXPECT_NEAR(ba->pos.x, -4000., 1e-9);
   // Just below a full turn wraps to frame 0.
   JumpPoint* ge = jump_get("Epsilon", gamma);
   ASSERT_NE(ge, nullptr);
   EXPECT_LT(ge->angle, 1e-6);
   EXPECT_GT(ge->angle, 0.);
   EXPECT_EQ(ge->sprite_col, 0);
   EXPECT_EQ(ge->sprite_row, 0);
   EXPECT_TRUE(jp_isFlag(ge, JP_EXITONLY));

   // A fixed position stays where the file put it.
   JumpPoint* ad = jump_get("Delta", alpha);
   ASSERT_NE(ad, nullptr);
   EXPECT_TRUE(jp_isFlag(ad, JP_HIDDEN));
   EXPECT_FALSE(jp_isFlag(ad, JP_AUTOPOS));
   EXPECT_EQ(ad->pos.x, 0.);
   EXPECT_EQ(ad->pos.y, 3000.);
   EXPECT_TRUE(jp_isFlag(ba, JP_EXPRESS));
}

TEST_F(SpaceTest, SystemAndPlanetValues) {
   StarSystem* alpha = sys("Alpha");
   StarSystem* beta = sys("Beta");
   EXPECT_DOUBLE_EQ(alpha->rdr_range_mod, 0.5);
   EXPECT_DOUBLE_EQ(beta->rdr_range_mod, 1.);
   EXPECT_DOUBLE_EQ(planet("Alpha Prime")->rdr_range_mod, 0.5);
   EXPECT_DOUBLE_EQ(planet("Beta Station")->rdr_range_mod, 1.);
   EXPECT_EQ(alpha->stars, 300);
   EXPECT_EQ(alpha->nebula_density, 0.);
   // A nebula given only as text.
   EXPECT_EQ(beta->nebula_density, 350.);
   EXPECT_EQ(beta->nebula_volatility, 0.);
   EXPECT_DOUBLE_EQ(beta->nebula_hue, 260. / 360.);

   ASSERT_EQ(array_size(alpha->asteroid_fields), 2);
   const AsteroidAnchor* rock = &alpha->asteroid_fields[0];
   EXPECT_EQ(rock->count, 1);
   EXPECT_EQ(rock->debris_count, 20);
   ASSERT_EQ(rock->type_count, 1);
   EXPECT_EQ(rock->types[0], 0);
   EXPECT_EQ(rock->pos.x, 2000.);
   // Its only kind was unknown: the field stays empty.
   const AsteroidAnchor* marble = &alpha->asteroid_fields[1];
   EXPECT_EQ(marble->type_count, 0);
   EXPECT_EQ(marble->count, 0);
   ASSERT_EQ(array_size(alpha->exclusions), 1);
   EXPECT_EQ(alpha->exclusions[0].radius, 300.);
   ASSERT_EQ(array_size(asteroid_types), 1);
   EXPECT_EQ(asteroid_types[0].name, "rock");
   EXPECT_EQ(array_size(asteroid_types[0].images), 1);
   EXPECT_EQ(nasterogfx, 1);

   // Planets: the one that names no file is missing; the virtual one is not real.
   EXPECT_EQ(array_size(sys("Gamma")->planets), 1);
   EXPECT_EQ(array_size(sys("Gamma")->planets), array_size(sys("Gamma")->planet_ids));
   EXPECT_EQ(planet("Delta Beacon")->real, 0);
   EXPECT_EQ(planet("Alpha Prime")->radius, -1.);
   EXPECT_EQ(planet("Alpha Prime")->space_image_path, "gfx/planet/space/world.png");
   EXPECT_EQ(planet("Beta Outpost")->exterior_image_path, "gfx/planet/exterior/outpost.png");
   EXPECT_EQ(planet("Beta Outpost")->services, (unsigned int)PLANET_SERVICE_LAND);
   EXPECT_TRUE(planet_isFlag(planet("Beta Outpost"), PLANET_UNINHABITED));
   EXPECT_EQ(planet("Alpha Prime")->services, (unsigned int)(PLANET_SERVICE_REFUEL | PLANET_SERVICE_INHABITED));
   EXPECT_EQ(planet("Alpha Prime")->population, 1000u);
}

TEST_F(SpaceTest, PresenceSpreadsOverUsableJumps) {
   // 100 at home, 50 one jump away, 100/3 two jumps away; the exit-only jump
   // from Gamma and the hidden one to Delta pass nothing on.
   EXPECT_DOUBLE_EQ(presence("Alpha", "Red"), 100.);
   EXPECT_DOUBLE_EQ(presence("Beta", "Red"), 50.);
   EXPECT_DOUBLE_EQ(presence("Gamma", "Red"), 100. / 3.);
   EXPECT_EQ(presence("Epsilon", "Red"), 0.);
   EXPECT_EQ(presence("Delta", "Red"), 0.);
   // The virtual beacon's presence spreads too.
   EXPECT_DOUBLE_EQ(presence("Delta", "Blue"), 40.);
   EXPECT_DOUBLE_EQ(presence("Alpha", "Blue"), 20.);

   EXPECT_EQ(sys("Alpha")->faction, faction_exists("Red"));
   EXPECT_DOUBLE_EQ(sys("Alpha")->owner_presence, 100.);
   // Red and Blue tie in Beta and both own a planet there: the higher id wins.
   ASSERT_GT(faction_exists("Blue"), faction_exists("Red"));
   EXPECT_EQ(sys("Beta")->faction, faction_exists("Blue"));
   EXPECT_EQ(sys("Beta")->presences[0].faction, faction_exists("Blue"));
   // Only a virtual planet: nobody dominates.
   EXPECT_EQ(sys("Delta")->faction, 0);
   EXPECT_EQ(system_hasPlanet(sys("Delta")), 0);
   EXPECT_EQ(system_hasPlanet(sys("Alpha")), 1);
   EXPECT_EQ(system_getPresence(sys("Alpha"), 0), 0.);
   EXPECT_EQ(system_getPresence(nullptr, 2), 0.);
}

TEST_F(SpaceTest, AddingThenRemovingAPlanetRestoresPresence) {
   std::vector<std::string> loaded = presenceState();
   StarSystem* gamma = sys("Gamma");
   ASSERT_EQ(system_addPlanet(gamma, "Alpha Prime"), 0);
   EXPECT_DOUBLE_EQ(presence("Gamma", "Red"), 100. + 100. / 3.);
   EXPECT_DOUBLE_EQ(presence("Beta", "Red"), 100.);
   EXPECT_EQ(std::string(planet_getSystem("Alpha Prime")), "Alpha");
   ASSERT_EQ(system_rmPlanet(gamma, "Alpha Prime"), 0);
   EXPECT_EQ(presenceState(), loaded);
   // Gamma's listing went, Alpha's stays.
   EXPECT_EQ(std::string(planet_getSystem("Alpha Prime")), "Alpha");
   EXPECT_EQ(array_size(planetname_stack), 6);

   EXPECT_EQ(system_rmPlanet(gamma, "Alpha Prime"), -1);
   EXPECT_EQ(system_rmPlanet(nullptr, "Alpha Prime"), -1);
   EXPECT_EQ(system_addPlanet(gamma, "Nobody"), -1);
   EXPECT_EQ(array_size(gamma->planets), 1);

   // A planet the system holds but the name lists lost is still removed, with
   // a warning, and its presence still goes.
   ASSERT_EQ(system_addPlanet(gamma, "Alpha Prime"), 0);
   int last = array_size(planetname_stack) - 1;
   array_erase(&planetname_stack, &planetname_stack[last], &planetname_stack[last + 1]);
   array_erase(&systemname_stack, &systemname_stack[last], &systemname_stack[last + 1]);
   size_t before = strlen(log_copyText(stderr));
   EXPECT_EQ(system_rmPlanet(gamma, "Alpha Prime"), 0);
   EXPECT_NE(std::string(log_copyText(stderr)).find("Unable to find planet 'Alpha Prime' and system 'Gamma' in "
                                                    "planet<->system stack.",
                                                    before),
             std::string::npos);
   EXPECT_EQ(presenceState(), loaded);

   // The full rebuild gives the loaded state again.
   space_reconstructPresences();
   EXPECT_EQ(presenceState(), loaded);
}

TEST_F(SpaceTest, PlanetLookupsAndMapLook) {
   // Listed by Epsilon and Gamma: the first listing wins.
   EXPECT_EQ(std::string(planet_getSystem("Shared Rock")), "Epsilon");
   EXPECT_EQ(planet_getSystem("Nobody"), nullptr);
   EXPECT_EQ(planet_getIndex(2), &planet_stack[2]);
   EXPECT_EQ(planet_getIndex(5), nullptr);
   EXPECT_EQ(planet_getIndex(-1), nullptr);

   const Planet* outpost = planet("Beta Outpost");
   EXPECT_STREQ(planet_getSymbol(outpost), "= ");
   EXPECT_EQ(planet_getColourChar(outpost), 'I');
   EXPECT_STREQ(planet_getSymbol(planet("Shared Rock")), "");
   // Inhabited, owned by a faction the player does not know.
   EXPECT_STREQ(planet_getSymbol(planet("Beta Station")), "? ");

   int n = 0;
   const char** found = planet_searchFuzzyCase("BETA", &n);
   ASSERT_EQ(n, 2);
   EXPECT_STREQ(found[0], "Beta Outpost");
   EXPECT_STREQ(found[1], "Beta Station");
   delete[] found;
   EXPECT_EQ(system_searchFuzzyCase("zzz", &n), nullptr);
   EXPECT_EQ(n, 0);
   EXPECT_EQ(planet_getService("Black Market"), PLANET_SERVICE_BLACKMARKET);
   EXPECT_EQ(planet_getService("Spa"), -1);
   EXPECT_STREQ(planet_getServiceName(PLANET_SERVICE_LAND), "Land");
   EXPECT_EQ(planet_getServiceName(PLANET_SERVICE_LAND | PLANET_SERVICE_BAR), nullptr);
}

TEST_F(SpaceTest, PlanetChoicesStayReachableAndReal) {
   cur_system = sys("Alpha");
   int red = faction_exists("Red"), blue = faction_exists("Blue");
   int* both = array_create<int>();
   array_push_back(&both, red);
   array_push_back(&both, blue);
   // One per system; Delta's beacon is virtual.
   const char** names = space_getFactionPlanet(both, 0);
   ASSERT_EQ(array_size(names), 2);
   EXPECT_STREQ(names[0], "Alpha Prime");
   EXPECT_STREQ(names[1], "Beta Station");
   array_free(names);
   const char** none = space_getFactionPlanet(nullptr, 0);
   EXPECT_EQ(array_size(none), 0);
   array_free(none);
   array_free(both);

   // Shared Rock belongs to Epsilon, which cannot be reached from Alpha.
   std::set<std::string> seen;
   for (uint32_t seed = 1; seed <= 60; seed++) {
      rng_seed(seed);
      const char* p = space_getRndPlanet(0);
      ASSERT_NE(p, nullptr);
      seen.insert(p);
   }
   EXPECT_EQ(seen, (std::set<std::string>{"Alpha Prime", "Beta Outpost", "Beta Station"}));
   // From Epsilon everything real but Delta's system is reachable.
   cur_system = sys("Epsilon");
   seen.clear();
   for (uint32_t seed = 1; seed <= 60; seed++) {
      rng_seed(seed);
      seen.insert(space_getRndPlanet(0));
   }
   EXPECT_EQ(seen.count("Shared Rock"), 1u);
   EXPECT_EQ(seen.count("Delta Beacon"), 0u);
}

TEST_F(SpaceTest, SceneDrawsJumpPointsBuoysAndPlanets) {
   StarSystem* beta = sys("Beta");
   cur_system = beta;
   space_gfxLoad(beta);
   const Planet* station = planet("Beta Station");
   ASSERT_NE(station->space_image, nullptr);
   EXPECT_DOUBLE_EQ(station->radius, (40. + 24.) / 4.);

   JumpPoint* ba = jump_get("Alpha", beta);
   JumpPoint* bg = jump_get("Gamma", beta);
   // Unknown jumps are not drawn.
   camera_X = ba->pos.x;
   camera_Y = ba->pos.y;
   camera_Z = 0.5;
   space_render(0.);
   EXPECT_EQ(gl_fixturePixel(640, 360).r, 0);

   jp_setFlag(ba, JP_KNOWN);
   jp_setFlag(bg, JP_KNOWN);
   gl_fixtureClear();
   space_render(0.);
   GLPixel c = gl_fixturePixel(640, 360);
   EXPECT_EQ(c.r, 38);
   EXPECT_EQ(c.g, 189);
   EXPECT_EQ(c.b, 210);
   // The express jump's buoys, 200 units above and below it at this zoom.
   for (int dy : {-100, 100}) {
      GLPixel b = gl_fixturePixel(640, 360 + dy);
      EXPECT_GT(b.r, 200) << dy;
      EXPECT_GT(b.g, 200) << dy;
      EXPECT_LT(b.b, 50) << dy;
   }
   // The planet at the centre of the system.
   camera_X = camera_Y = 0.;
   camera_Z = 1.;
   gl_fixtureClear();
   space_render(0.);
   GLPixel p = gl_fixturePixel(640, 360);
   EXPECT_GT(p.b, 200);
   EXPECT_GT(p.g, 150);
   jp_rmFlag(ba, JP_KNOWN);
   jp_rmFlag(bg, JP_KNOWN);
}

// The player's hyperspace target shows white while the ship is in hyperspace
// or could start the jump from where it stands.
TEST_F(SpaceTest, ReadyJumpTargetIsWhite) {
   StarSystem* beta = sys("Beta");
   cur_system = beta;
   space_gfxLoad(beta);
   JumpPoint* ba = jump_get("Alpha", beta);
   ASSERT_GT(ba->radius, 0.);
   const int index = (int)(ba - beta->jumps);
   jp_setFlag(ba, JP_KNOWN);
   camera_X = ba->pos.x;
   camera_Y = ba->pos.y;
   camera_Z = 0.5;
   auto me = std::make_unique<Pilot>();
   player.p = me.get();
   const struct {
      const char* what;
      int target;          // 1: this jump is the target
      double dist, reach;  // distance in radii; jump-distance statistic
      double fuel;         // against a consumption of 100
      int flag;            // -1 none
      bool white;
   } cases[] = {
      {"ready", 1, 0.5, 1., 100., -1, true},
      {"out of reach", 1, 1.1, 1., 100., -1, false},
      {"longer reach", 1, 1.5, 2., 100., -1, true},
      {"short of fuel", 1, 0.5, 1., 99., -1, false},
      {"forbidden to jump", 1, 0.5, 1., 100., PILOT_NOJUMP, false},
      {"far away in hyperspace", 1, 5., 1., 0., PILOT_HYPERSPACE, true},
      {"not the target", 0, 0.5, 1., 100., -1, false},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      std::memset(me->flags, 0, sizeof(me->flags));
      if (c.flag >= 0)
         pilot_setFlag(me.get(), c.flag);
      me->nav_hyperspace = c.target ? index : -1;
      vect_cset(&me->solid.pos, ba->pos.x + c.dist * ba->radius, ba->pos.y);
      me->stats.jump_distance = c.reach;
      me->fuel = c.fuel;
      me->fuel_consumption = 100.;
      gl_fixtureClear();
      space_render(0.);
      GLPixel px = gl_fixturePixel(640, 360);
      if (c.white) {
         EXPECT_EQ(px.r, 255);
         EXPECT_EQ(px.g, 255);
         EXPECT_EQ(px.b, 255);
      } else {
         EXPECT_EQ(px.r, 38);
         EXPECT_EQ(px.g, 189);
         EXPECT_EQ(px.b, 210);
      }
   }
   player.p = nullptr;
   jp_rmFlag(ba, JP_KNOWN);
}

// A ship that scans asteroids sees each material's icon stacked upward on the
// asteroid with "×count" to its right in white; other ships see the rock only.
TEST_F(SpaceTest, ScanningShipSeesAsteroidMaterials) {
   // The small font comes from the pack, mounted behind the fixture.
   ASSERT_NE(PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1), 0);
   ASSERT_EQ(gl_fontInit(&gl_smallFont, FONT_DEFAULT_PATH, 12, FONT_PATH_PREFIX, 0), 0);
   StarSystem* alpha = sys("Alpha");
   cur_system = alpha;
   asteroids_init(alpha);
   Asteroid* a = &alpha->asteroid_fields[0].asteroids[0];
   a->state = ASTEROID_VISIBLE;
   vect_cset(&a->pos, 5000., 5000.);
   camera_X = a->pos.x;
   camera_Y = a->pos.y;
   camera_Z = 1.;
   AsteroidType* at = &asteroid_types[a->type];
   // Two materials with a 40 x 24 icon: the second sits 24 pixels higher.
   Commodity ore, ice;
   ore.gfx_space = ice.gfx_space = gl_newImage("gfx/planet/space/world.png", 0);
   ASSERT_NE(ore.gfx_space, nullptr);
   ASSERT_EQ(array_size(at->materials), 0);
   array_push_back(&at->materials, &ore);
   array_push_back(&at->quantities, 1234);
   array_push_back(&at->materials, &ice);
   array_push_back(&at->quantities, 5678);
   auto me = std::make_unique<Pilot>();
   vect_cset(&me->solid.pos, 0., 0.); // the debris follows the player, far from here
   player.p = me.get();
   // Bright pixels right of the icons (which end at x = 660), in a row band.
   auto label = [](int y0, int y1) {
      int n = 0;
      for (int y = y0; y <= y1; y++)
         for (int x = 662; x < 740; x++) {
            GLPixel p = gl_fixturePixel(x, y);
            n += (p.r > 180 && p.g > 180 && p.b > 180);
         }
      return n;
   };
   for (int scan : {0, 1}) {
      SCOPED_TRACE(scan);
      me->stats.misc_asteroid_scan = scan;
      gl_fixtureClear();
      space_render(0.);
      EXPECT_EQ(label(352, 368) > 0, scan == 1);   // "×1234" by the first icon
      EXPECT_EQ(label(376, 392) > 0, scan == 1);   // "×5678" one icon higher
      EXPECT_EQ(gl_fixturePixel(640, 384).b > 150, scan == 1); // the second icon, above the rock
   }
   player.p = nullptr;
   array_clear(at->materials);
   array_clear(at->quantities);
   gl_freeTexture(ore.gfx_space); // one share for both
   ore.gfx_space = ice.gfx_space = nullptr;
   gl_freeFont(&gl_smallFont);
   PHYSFS_unmount(VELK_SOURCE_DAT);
   cur_system = nullptr;
}

// Last: it replaces the loaded universe.
// An asteroid is drawn by its state: never unplaced, growing in while it
// appears, shrinking away while it disappears.
TEST_F(SpaceTest, SceneDrawsAsteroidsByTheirState) {
   StarSystem* alpha = sys("Alpha");
   cur_system = alpha;
   asteroids_init(alpha);
   AsteroidAnchor* rock = &alpha->asteroid_fields[0];
   ASSERT_EQ(rock->count, 1);
   Asteroid* a = &rock->asteroids[0];
   ASSERT_EQ(a->image, 0);
   vect_cset(&a->pos, 5000., 5000.); // away from everything else
   camera_X = a->pos.x;
   camera_Y = a->pos.y;
   camera_Z = 1.;
   const struct {
      int state;
      double timer;
      int centre, edge; // drawn at the centre, and 10 pixels out
   } cases[] = {
       {ASTEROID_XX, 0., 0, 0},       {ASTEROID_GROWING, 0., 0, 0},   {ASTEROID_GROWING, 1., 1, 0},
       {ASTEROID_VISIBLE, 0., 1, 1},  {ASTEROID_EXPLODING, 0.2, 1, 1}, {ASTEROID_SHRINKING, 0.2, 1, 1},
       {ASTEROID_SHRINKING, 2., 0, 0},
   };
   for (const auto& c : cases) {
      a->state = c.state;
      a->timer = c.timer;
      gl_fixtureClear();
      space_render(0.);
      EXPECT_EQ(gl_fixturePixel(640, 360).r > 60, c.centre != 0) << c.state << " " << c.timer;
      EXPECT_EQ(gl_fixturePixel(650, 360).r > 60, c.edge != 0) << c.state << " " << c.timer;
   }
   cur_system = nullptr;
}

TEST_F(SpaceTest, NoSystemWithoutAsteroidKinds) {
   unload();
   std::string w = load("noasteroids");
   EXPECT_EQ(array_size(planet_stack), 1);
   EXPECT_EQ(array_size(systems_stack), 0);
   EXPECT_NE(w.find("asteroids.xml"), std::string::npos) << w;
   EXPECT_EQ(systems_loading, 1);
   // The suite's other tests read the basic fixture, in whatever order they run.
   unload();
   load_warnings = load("basic");
}

// Landing permission from the landing script of tests/data/universe: each planet's
// land function gives one kind of answer.
#include "universe_test.hpp"

class SpaceLanding : public UniverseTest {
 protected:
   // Asks again for a planet of Alpha with the named land function.
   Planet* ask(const char* func) {
      Planet* p = planet("Aster");
      p->land_function = func;
      planet_updateLand(p);
      return p;
   }
   void TearDown() override {
      Planet* p = planet("Aster");
      p->land_function.clear();
      p->bribed = 0;
      UniverseTest::TearDown();
   }
};

TEST_F(SpaceLanding, StoresTheFiveAnswersWithTheirSubstitutes) {
   struct Case {
      const char* func;
      int can_land;
      const char* message;
      int64_t price;
      const char* bribe, *ack;
      std::vector<std::string> warned;
   } cases[] = {
      {"", 1, "Welcome to Aster.", 0, "", "", {}},
      {"refuse_price", 0, "No.", 5000, "Pay up.", "Paid.", {}},
      {"price_only", 0, "No.", 300, "Invalid bribe message", "Invalid bribe ack message",
       {"return parameter 4 is not a string!", "return parameter 5 is not a string!"}},
      {"allow_string", 1, "Fine.", 0, "No bribes needed.", "", {}},
      {"refuse_string", 0, "Go away.", 0, "We take no money.", "", {}},
      {"bad_types", 1, "Invalid land message", 0, "", "",
       {"landing.lua: bad_types (Aster) -> return parameter 2 is not a string!",
        "return parameter 3 is not a number or string or nil!"}},
      {"nosuch", 0, "", 0, "", "", {"Warning: [planet_updateLand] Landing: 'nosuch' : "}},
      // The script is read-only: a binding that changes the game is refused.
      {"write_attempt", 0, "", 0, "", "",
       {"Landing: 'write_attempt' :", "Cannot call planetL_landOverride in read-only environment."}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.func);
      Planet* p = ask(c.func);
      EXPECT_EQ(p->can_land, c.can_land);
      EXPECT_EQ(p->land_message, c.message);
      EXPECT_EQ(p->bribe_price, c.price);
      EXPECT_EQ(p->bribe_message, c.bribe);
      EXPECT_EQ(p->bribe_ack_message, c.ack);
      std::string w = warnings();
      size_t lines = 0;
      for (size_t pos = w.find("Warning:"); pos != std::string::npos; pos = w.find("Warning:", pos + 1))
         lines++;
      EXPECT_EQ(lines, c.warned.empty() ? 0u : (c.func == std::string("write_attempt") ? 1u : c.warned.size()))
         << w;
      for (const std::string& s : c.warned)
         EXPECT_NE(w.find(s), std::string::npos) << s << "\n" << w;
   }
   EXPECT_EQ(planet("Aster")->land_override, 0);
}

TEST_F(SpaceLanding, ABribeHoldsOnlyWhileTheScriptStillOffersOne) {
   Planet* p = ask("refuse_price");
   p->bribed = 1;
   planet_updateLand(p);
   EXPECT_EQ(p->bribed, 1);
   ask("refuse_string");
   EXPECT_EQ(p->bribed, 0);
}

TEST_F(SpaceLanding, UninhabitedPlanetsAndNoPlayerKeepTheStoredAnswer) {
   Planet* barren = planet("Barren");
   barren->land_message = "kept";
   barren->can_land = 1;
   planet_updateLand(barren);
   EXPECT_EQ(barren->land_message, "kept");
   EXPECT_EQ(barren->can_land, 1);

   Planet* p = ask("refuse_price");
   player.p = nullptr;
   p->land_function = "";
   planet_updateLand(p);
   EXPECT_EQ(p->land_message, "No.");
   EXPECT_EQ(p->bribe_price, 5000);
   barren->land_message.clear();
   barren->can_land = 0;
}
