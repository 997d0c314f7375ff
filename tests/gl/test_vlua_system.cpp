// The Lua library "system" on the universe of tests/data/universe: lookups,
// routes, neighbours and jump lists, presence, knowledge, the current system's
// asteroids and pickups, and overlay markers.
#include <gtest/gtest.h>

#include "asteroid.hpp"
#include "commodity.hpp"
#include "map.hpp"
#include "rng.hpp"
#include "universe_test.hpp"

class SystemLua : public UniverseTest {
 protected:
   void SetUp() override {
      UniverseTest::SetUp();
      cur_system = sys("Alpha");
   }
   void TearDown() override {
      array_free(ovr_markers);
      ovr_markers = nullptr;
      array_clear(gatherable_stack);
      UniverseTest::TearDown();
   }
};

TEST_F(SystemLua, CurrentSystemAndLookups) {
   EXPECT_EQ(eval("system.cur()"), "Alpha");
   EXPECT_EQ(eval("system.get('Alpha') == system.cur()"), "true");
   cur_system = nullptr;
   EXPECT_EQ(eval("select('#', system.cur())"), "0");
   EXPECT_EQ(eval("system.get(planet.get('Bluehold'))"), "Beta");
   EXPECT_NE(run("system.get(planet.getAll()[1]) system.get('Nope')").find("No matching systems found."),
             std::string::npos);
   EXPECT_NE(run("system.get({})").find("Invalid parameter for systemL_get."), std::string::npos);
   // A planet in no system.
   EXPECT_NE(run("system.get(planet.get('Aster') and nil or (function() for _, p in ipairs(planet.getAll()) do "
                 "if p:nameRaw() == 'Newport' then return p end end end)())")
                .find("No matching systems found."),
             std::string::npos);
   EXPECT_EQ(eval("#system.getAll()"), "4");
   EXPECT_NE(run("return system.__eq(system.cur(), 'Alpha')").find("system expected"), std::string::npos);
   EXPECT_NE(run("system.name('Nope')").find("System is invalid"), std::string::npos);
   EXPECT_EQ(eval("system.faction('Alpha'):nameRaw()"), "Red");
}

TEST_F(SystemLua, RoutesCountJumpsAndListThem) {
   EXPECT_EQ(eval("system.jumpDist('Alpha', 'Alpha')"), "0");
   EXPECT_EQ(eval("select('#', system.jumpPath('Alpha', 'Alpha'))"), "0");
   // Without a goal: the current system.
   EXPECT_EQ(eval("system.jumpDist('Beta')"), "1");
   // Knowledge ignored unless asked for; the hidden jump to Gamma only when allowed.
   EXPECT_EQ(eval("select('#', system.jumpDist('Beta', 'Gamma'))"), "0");
   EXPECT_EQ(eval("system.jumpDist('Beta', 'Gamma', true)"), "2");
   EXPECT_EQ(eval("select('#', system.jumpDist('Alpha', 'Beta', false, true))"), "0");
   EXPECT_EQ(run("local p = system.jumpPath('Beta', system.get('Gamma'), true) assert(#p == 2) "
                 "assert(p[1]:system():nameRaw() == 'Beta' and p[1]:dest():nameRaw() == 'Alpha') "
                 "assert(p[2]:system():nameRaw() == 'Alpha' and p[2]:dest():nameRaw() == 'Gamma')"),
             "");
   EXPECT_NE(run("system.jumpDist('Alpha', 5)").find("Invalid parameter for systemL_jumpdistance."),
             std::string::npos);
}

TEST_F(SystemLua, NeighboursAndJumpsFilters) {
   auto names = [&](const std::string& expr) {
      return eval("(function() local t = {} for _, s in ipairs(" + expr +
                  ") do t[#t + 1] = s.nameRaw and s:nameRaw() or s:dest():nameRaw() end "
                  "return table.concat(t, ',') end)()");
   };
   EXPECT_EQ(names("system.adjacentSystems('Alpha')"), "Beta");
   EXPECT_EQ(names("system.adjacentSystems('Alpha', true)"), "Beta,Gamma");
   EXPECT_EQ(names("system.adjacentSystems('Beta', true)"), "Alpha");
   EXPECT_EQ(names("system.jumps('Alpha')"), "Beta,Gamma");
   EXPECT_EQ(names("system.jumps('Beta')"), "Alpha");
   EXPECT_EQ(names("system.jumps('Beta', true)"), "Alpha,Delta");
}

TEST_F(SystemLua, PresenceBySetOfFactions) {
   StarSystem* a = sys("Alpha");
   // Presence of every kind, the player's own included; Blue already has 50 from
   // Bluehold next door.
   system_addPresence(a, FACTION_PLAYER, 7., 0);
   system_addPresence(a, faction("Blue"), 5., 0);
   system_addPresence(a, faction("Green"), 3., 0);
   double red = system_getPresence(a, faction("Red"));
   EXPECT_EQ(eval("system.presence('Alpha', 'all')"), eval(std::to_string(red + 65.)));
   EXPECT_EQ(eval("system.presence('Alpha', 'friendly')"), eval(std::to_string(red + 7.)));
   EXPECT_EQ(eval("system.presence('Alpha', 'hostile')"), "55");
   // Green is neither friend nor enemy; the player's faction never counts as neutral.
   EXPECT_EQ(eval("system.presence('Alpha', 'neutral')"), "3");
   // No entry for presence of 0 or below.
   system_addPresence(a, faction("Green"), -3., 0);
   EXPECT_EQ(eval("system.presence('Alpha', faction.get('Blue'))"), "55");
   EXPECT_EQ(eval("system.presence('Alpha', 'Blue')"), "55");
   EXPECT_EQ(run("local p = system.presences('Alpha') assert(p.Green == nil and p.Blue == 55 and p.Escort == 7)"), "");
   system_addPresence(a, FACTION_PLAYER, -7., 0);
   system_addPresence(a, faction("Blue"), -5., 0);
}

TEST_F(SystemLua, SetKnownRecursiveBothWays) {
   StarSystem* a = sys("Alpha");
   EXPECT_EQ(run("system.setKnown('Alpha', true, true)"), "");
   EXPECT_TRUE(sys_isKnown(a));
   EXPECT_TRUE(planet_isKnown(planet("Aster")));
   EXPECT_FALSE(planet_isKnown(planet("Ghostpost")));
   EXPECT_TRUE(jp_isFlag(&a->jumps[0], JP_KNOWN) && jp_isFlag(&a->jumps[1], JP_KNOWN));
   planet_setFlag(planet("Ghostpost"), PLANET_KNOWN);
   EXPECT_EQ(run("system.setKnown('Alpha', false, true)"), "");
   EXPECT_FALSE(sys_isKnown(a));
   EXPECT_FALSE(planet_isKnown(planet("Aster")));
   EXPECT_FALSE(planet_isKnown(planet("Ghostpost")));
   EXPECT_FALSE(jp_isFlag(&a->jumps[0], JP_KNOWN));
   EXPECT_EQ(run("system.setKnown('Alpha')"), "");
   EXPECT_EQ(eval("system.known('Alpha')"), "true");
   EXPECT_FALSE(planet_isKnown(planet("Aster")));
   EXPECT_EQ(run("system.setHidden('Alpha', true)"), "");
   EXPECT_EQ(eval("system.hidden('Alpha')"), "true");
   EXPECT_EQ(run("system.setHidden('Alpha', nil)"), "");
   EXPECT_EQ(eval("system.hidden('Alpha')"), "false");
   space_clearKnown();
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("system.setKnown('Alpha')").find("Cannot call systemL_setknown in read-only environment."),
             std::string::npos);
}

TEST_F(SystemLua, AsteroidsOfTheCurrentSystem) {
   // A field of the current system with three asteroids: placed, being placed, not placed.
   StarSystem* a = sys("Alpha");
   AsteroidAnchor& f = array_grow(&a->asteroid_fields);
   f.radius = 1000.;
   f.count = 3;
   f.asteroids = new Asteroid[3];
   for (int i = 0; i < 3; i++) {
      f.asteroids[i].id = i;
      vect_cset(&f.asteroids[i].pos, 10. * i, 1.);
   }
   f.asteroids[0].state = ASTEROID_INIT;
   f.asteroids[1].state = ASTEROID_GROWING;
   f.asteroids[2].state = ASTEROID_XX;
   rng_seed(3);
   for (int i = 0; i < 10; i++)
      EXPECT_EQ(eval("select(2, system.asteroid())"), "1");
   EXPECT_EQ(run("local p, v = system.asteroidPos(0, 2) assert(p:get() == 20)"), "");
   // The step moves a rock's x and y only (its polar half goes stale); a
   // script still gets the whole vector.
   f.asteroids[2].pos.x = 30.;
   f.asteroids[2].pos.y = 40.;
   EXPECT_EQ(run("local p = system.asteroidPos(0, 2) local m, a = p:polar() "
                 "assert(m == 50, m) assert(math.abs(a - math.deg(math.atan2(40, 30))) < 1e-9, a)"),
             "");
   EXPECT_EQ(eval("system.asteroidDestroyed(0, 1)"), "true");
   EXPECT_EQ(eval("system.asteroidDestroyed(0, 2)"), "false");
   EXPECT_EQ(eval("select('#', system.asteroidPos(1, 0))"), "0");
   EXPECT_NE(warnings().find("field index 1 too high"), std::string::npos);
   EXPECT_EQ(eval("select('#', system.asteroidPos(0, 3))"), "0");
   EXPECT_EQ(eval("select('#', system.asteroidPos(0, -1))"), "0");
   EXPECT_NE(warnings().find("asteroid index too high"), std::string::npos);
   // Nothing usable left: a warning and nothing.
   f.asteroids[1].state = ASTEROID_XX;
   EXPECT_EQ(eval("select('#', system.asteroid())"), "0");
   EXPECT_NE(warnings().find("Failed to get a valid asteroid in field 0."), std::string::npos);
   EXPECT_EQ(eval("#system.asteroidFields('Alpha')"), "1");
   delete[] f.asteroids;
   array_clear(a->asteroid_fields);
   EXPECT_EQ(eval("select('#', system.asteroid())"), "0");
}

TEST_F(SystemLua, ARandomPlacedAsteroidOfTheEnteredSystem) {
   // Gamma's field holds six asteroids, placed on entry.
   StarSystem* g = sys("Gamma");
   cur_system = g;
   rng_seed(11);
   asteroids_init(g);
   const AsteroidAnchor* f = &g->asteroid_fields[0];
   ASSERT_EQ(f->count, 6);
   for (int i = 0; i < 10; i++) {
      ASSERT_EQ(run("f, a = system.asteroid()"), "");
      EXPECT_EQ(eval("f"), "0");
      int a = std::stoi(eval("a"));
      ASSERT_GE(a, 0);
      ASSERT_LT(a, 6);
      EXPECT_NE(f->asteroids[a].state, ASTEROID_INIT);
      EXPECT_NE(f->asteroids[a].state, ASTEROID_XX);
      EXPECT_NEAR(std::stod(eval("system.asteroidPos(f, a):get()")), f->asteroids[a].pos.x, 1e-6);
   }
   EXPECT_EQ(eval("system.asteroidFields('Gamma')[1].density"), "1");
}

TEST_F(SystemLua, GatherablesGetTheirLifetimes) {
   EXPECT_EQ(eval("system.addGatherable('Ore', 5, vec2.new(1, 2), vec2.new(), 7)"), "0");
   EXPECT_EQ(eval("system.addGatherable('Ore', 1, vec2.new(), vec2.new())"), "1");
   ASSERT_EQ(array_size(gatherable_stack), 2);
   EXPECT_EQ(gatherable_stack[0].lifetime, 7.);
   EXPECT_EQ(gatherable_stack[0].quantity, 5);
   EXPECT_EQ(gatherable_stack[0].pos.y, 2.);
   EXPECT_GE(gatherable_stack[1].lifetime, 50.);
   EXPECT_LE(gatherable_stack[1].lifetime, 150.);
   EXPECT_NE(run("system.addGatherable('Nope', 1, vec2.new(), vec2.new())").find("Commodity 'Nope' not found!"),
             std::string::npos);
}

// A pickup holds whole tonnes a hold can count, at least one: read with a cast,
// 2^32 + 3 t floated as 3 t and 3.5 t as 3 t, and one of 0 t or less (or NaN)
// could never be gathered but told the player the hold was full.
TEST_F(SystemLua, GatherableQuantitiesThatAreNotWholeTonnesAreRefused) {
   const char* bad[] = {"2^32 + 3", "2^31 + 1", "2^31", "3.5", "0.5", "0", "-1", "0/0", "1/0", "-1/0"};
   for (const char* q : bad) {
      std::string r = run(std::string("system.addGatherable('Ore', ") + q + ", vec2.new(), vec2.new(), 7)");
      EXPECT_NE(r.find("Gatherable quantity"), std::string::npos) << q << ": " << r;
      EXPECT_NE(r.find("is not a whole number from 1 to 2147483647."), std::string::npos) << q << ": " << r;
      EXPECT_EQ(array_size(gatherable_stack), 0) << q;
   }
   // The ends of the range hold.
   EXPECT_EQ(eval("system.addGatherable('Ore', 2^31 - 1, vec2.new(), vec2.new(), 7)"), "0");
   EXPECT_EQ(eval("system.addGatherable('Ore', 1, vec2.new(), vec2.new(), 7)"), "1");
   ASSERT_EQ(array_size(gatherable_stack), 2);
   EXPECT_EQ(gatherable_stack[0].quantity, 2147483647);
   EXPECT_EQ(gatherable_stack[1].quantity, 1);
}

// Field and asteroid indices are whole ints: read with a cast, field 2^32 and
// 0.5, NaN and inf named field 0. Ints past the fields still only warn.
TEST_F(SystemLua, AsteroidIndicesThatAreNotWholeIntsAreRefused) {
   StarSystem* a = sys("Alpha");
   AsteroidAnchor& f = array_grow(&a->asteroid_fields);
   f.count = 3;
   f.asteroids = new Asteroid[3];
   for (int i = 0; i < 3; i++)
      f.asteroids[i].state = ASTEROID_GROWING;
   struct Case {
      const char* args;
      const char* error;
   } cases[] = {
      {"2^32, 0", "Asteroid field index 4294967296 is not a whole number"},
      {"0.5, 0", "Asteroid field index 0.5 is not"},
      {"0/0, 0", "Asteroid field index"},
      {"1/0, 0", "Asteroid field index inf is not"},
      {"-2^31 - 1, 0", "Asteroid field index -2147483649 is not"},
      {"0, 2^32 + 2", "Asteroid index 4294967298 is not a whole number from -2147483648 to 2147483647."},
      {"0, 1.5", "Asteroid index 1.5 is not"},
      {"0, -1/0", "Asteroid index -inf is not"},
   };
   for (const Case& c : cases)
      for (const char* fn : {"asteroidPos", "asteroidDestroyed"}) {
         std::string r = run(std::string("system.") + fn + "(" + c.args + ")");
         EXPECT_NE(r.find(c.error), std::string::npos) << fn << "(" << c.args << "): " << r;
      }
   EXPECT_EQ(eval("system.asteroidDestroyed(0, 2)"), "true");
   warnings();
   EXPECT_EQ(eval("select('#', system.asteroidPos(2^31 - 1, 0))"), "0");
   EXPECT_NE(warnings().find("field index 2147483647 too high"), std::string::npos);
   delete[] f.asteroids;
   array_clear(a->asteroid_fields);
}

TEST_F(SystemLua, MarkersCountFromOneAndRemoveQuietly) {
   // Clearing before the first marker was ever added has nothing to do.
   array_free(ovr_markers);
   ovr_markers = nullptr;
   EXPECT_EQ(run("system.mrkClear() system.mrkRm(1)"), "");
   EXPECT_EQ(array_size(ovr_markers), 0);
   mrk_idgen = 0;
   EXPECT_EQ(eval("system.mrkAdd('here', vec2.new(1, 2))"), "1");
   EXPECT_EQ(eval("system.mrkAdd('there', vec2.new(3, 4))"), "2");
   EXPECT_EQ(run("system.mrkRm(nil) system.mrkRm(1) system.mrkRm(9)"), "");
   ASSERT_EQ(array_size(ovr_markers), 1);
   EXPECT_EQ(ovr_markers[0].text, "there");
   EXPECT_EQ(run("system.mrkClear()"), "");
   EXPECT_EQ(array_size(ovr_markers), 0);
   EXPECT_EQ(eval("system.mrkAdd('again', vec2.new())"), "3");
   // Ids are whole numbers in their range or an error: read with a cast, 2^32 + 3
   // and 3.5 named the marker 3, and -1 the id 2^32 - 1.
   for (const char* bad : {"2^32 + 3", "3.5", "-1", "2^64", "0/0"}) {
      EXPECT_NE(run(std::string("system.mrkRm(") + bad + ")").find("Marker id"), std::string::npos) << bad;
      ASSERT_EQ(array_size(ovr_markers), 1) << bad;
   }
   EXPECT_EQ(run("system.mrkRm(3)"), "");
   EXPECT_EQ(array_size(ovr_markers), 0);
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("system.mrkRm(nil)").find("Cannot call systemL_mrkRm in read-only environment."),
             std::string::npos);
}
