// Lua library "outfit" over the fixture outfits: arguments and their errors,
// the plain queries, slot results, ammunition, weapon figures per second and the
// kind-specific tables.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "ship_lua_test.hpp"

namespace {

using VluaOutfit = ShipLuaTest;

// Each case pairs a Lua expression with the text it must give, and a raised error shows as "ERROR:
// " and its message. The lookups by number find the outfit named '123', whose price is 7. The
// sensor's speed_mod reads 10, and with true as third argument it reads as the factor 1.1.
// shipstat without a stat name gives a table that still holds speed_mod, at 0 for the bolt.
TEST_F(VluaOutfit, ArgumentsAndQueries) {
   const Case cases[] = {
      {"outfit.get('Test Bolt'):nameRaw()", "Test Bolt"},
      {"outfit.get('Test Bolt')", "Test Bolt"}, // __tostring
      {"outfit.name('Test Bolt')", "Test Bolt"},
      {"outfit.get('Nothing')", "ERROR: Outfit is invalid."},
      {"outfit.name({})", "ERROR: bad argument #1 to 'name' (outfit expected, got table)"},
      {"outfit.name(ship.get('Hull A'))", "ERROR: bad argument #1 to 'name' (outfit expected, got userdata)"},
      // A number is taken as a name.
      {"outfit.nameRaw(123)", "123"},
      {"outfit.price(123)", "7"},
      // The type: its typename, else the type's own name.
      {"outfit.type('Test Bolt')", "Bolt Cannon"},
      {"outfit.type('Test Missile')", "Ammunition"},
      {"outfit.type(123)", "Numbered Part"},
      {"outfit.typeBroad(123)", "Modification"},
      {"outfit.typeBroad('Test Bolt')", "Bolt Weapon"},
      {"outfit.typeBroad('Test Beam')", "Beam Weapon"},
      {"outfit.typeBroad('Test Launcher')", "Launcher"},
      {"outfit.typeBroad('Test Missile')", "Ammo"},
      {"outfit.typeBroad('Test Bay')", "Fighter Bay"},
      {"outfit.typeBroad('Test Fighter')", "Fighter"},
      {"outfit.typeBroad('Test Afterburner')", "Afterburner"},
      {"outfit.typeBroad('Test Part')", "Modification"},
      {"outfit.typeBroad('Test License')", "License"},
      {"outfit.cpu('Test Bolt')", "3"}, // the absolute value
      {"outfit.mass('Test Bolt')", "2"},
      {"outfit.price('Test Bolt')", "30"},
      {"outfit.description('Test Bolt')", "A fixture."},
      {"outfit.rarity('Test Afterburner')", "3"},
      {"outfit.unique('Test Afterburner')", "true"},
      {"outfit.unique('Test Bolt')", "false"},
      {"outfit.limit('Test Afterburner')", "afterburner"},
      // No limit: no value at all, not nil.
      {"select('#', outfit.limit('Test Bolt'))", "0"},
      {"table.concat({outfit.icon('Test Bolt'):dim()}, ',', 1, 2)", "4,4"},
      {"outfit.get('Test Bolt') == outfit.get('Test Bolt')", "true"},
      {"outfit.get('Test Bolt') == outfit.get('Test Beam')", "false"},
      {"outfit.get('Test Bolt') == 'Test Bolt'", "false"},
      {"outfit.__eq(outfit.get('Test Bolt'), 'x')", "ERROR: bad argument #2 to '__eq' (outfit expected, got string)"},
      {"outfit.shipstat('Test Sensor', 'speed_mod')", "10"},
      {"outfit.shipstat('Test Sensor', 'speed_mod', true)", "1.1"},
      {"outfit.shipstat('Test Bolt').speed_mod", "0"},
   };
   ::testing::internal::CaptureStderr();
   // Stderr is captured around the whole table because the failed lookup of 'Nothing' both raises
   // the Lua error checked above and prints a warning there, which the next lines look for.
   check(cases, sizeof(cases) / sizeof(cases[0]));
   std::string w = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(w.find("Outfit 'Nothing' not found in stack."), std::string::npos) << w;
}

// run returns an empty string on success and leaves the three results at stack slots 1 to 3. The
// count is compared with outfit_getAll and pinned at the fixture's 11 outfits. The first and last
// names are compared with entries 0 and 10, so getAll follows that array's order.
TEST_F(VluaOutfit, GetAllInLoadOrder) {
   EXPECT_EQ(run("local t = outfit.getAll() return #t, t[1]:nameRaw(), t[#t]:nameRaw()"), "");
   EXPECT_EQ(lua_tonumber(lua->L, 1), (double)array_size(outfit_getAll()));
   EXPECT_EQ(lua_tonumber(lua->L, 1), 11.);
   EXPECT_STREQ(lua_tostring(lua->L, 2), outfit_getAll()[0].name.c_str());
   EXPECT_STREQ(lua_tostring(lua->L, 3), outfit_getAll()[10].name.c_str());
}

// slot gives the kind, the size, the property name and two boolean flags. For Test Part these read
// Structure, Small, Core Bay, true, true. The bolt has no property (nil) and a false flag, and the
// license gets N/A as its kind. ammo gives the launcher's missile and the bay's fighter, and nil
// for the bolt and for the missile itself.
TEST_F(VluaOutfit, SlotAndAmmo) {
   const Case cases[] = {
      // Always five values.
      {"select('#', outfit.slot('Test Bolt'))", "5"},
      {"select('#', outfit.slot('Test License'))", "5"},
      {"table.concat({outfit.slot('Test Part')}, ',', 1, 3)", "Structure,Small,Core Bay"},
      {"select(4, outfit.slot('Test Part'))", "true"},
      {"select(5, outfit.slot('Test Part'))", "true"},
      {"outfit.slot('Test Bolt')", "Weapon"},
      {"select(2, outfit.slot('Test Launcher'))", "Medium"},
      {"select(3, outfit.slot('Test Bolt'))", "nil"},
      {"select(4, outfit.slot('Test Bolt'))", "false"},
      {"outfit.slot('Test License')", "N/A"},
      {"outfit.ammo('Test Bolt')", "nil"},
      {"outfit.ammo('Test Launcher'):nameRaw()", "Test Missile"},
      {"outfit.ammo('Test Bay'):nameRaw()", "Test Fighter"},
      {"outfit.ammo('Test Missile')", "nil"},
   };
   check(cases, sizeof(cases) / sizeof(cases[0]));
}

// weapstats returns four values for the bolt and the beam, five for the launcher, and none for
// anything that is not a weapon. The launcher's first figure, 12.5, is its 25 damage over the 2 s
// between missiles. Its fifth, 1.5, is the lock-on time also seen in specificstats, and the beam's
// last figure, 500, matches its range there. The bolt's fourth value is only checked to be the
// same on two calls.
TEST_F(VluaOutfit, WeaponFiguresPerSecond) {
   const Case cases[] = {
      // Bolt: 2 shots a second of 10 "soft" damage (half to shield and armour).
      {"select('#', outfit.weapstats('Test Bolt'))", "4"},
      {"table.concat({outfit.weapstats('Test Bolt')}, ',', 1, 3)", "10,4,4"},
      {"select(4, outfit.weapstats('Test Bolt')) == select(4, outfit.weapstats('Test Bolt'))", "true"},
      // Launcher: one missile every 2 s of 25 "ion" damage; no energy; lock-on.
      {"select('#', outfit.weapstats('Test Launcher'))", "5"},
      {"table.concat({outfit.weapstats('Test Launcher')}, ',', 1, 3)", "12.5,0,0"},
      {"select(5, outfit.weapstats('Test Launcher'))", "1.5"},
      // Beam: on 3 s of every 5.
      {"table.concat({outfit.weapstats('Test Beam')}, ',')", "4.8,0,6,500"},
      // Not weapons: nothing at all.
      {"select('#', outfit.weapstats('Test Afterburner'))", "0"},
      {"select('#', outfit.weapstats('Test Part'))", "0"},
      {"select('#', outfit.weapstats('Test Bay'))", "0"},
      // Anything but a pilot value in second place leaves the modifiers at 1.
      {"table.concat({outfit.weapstats('Test Bolt', 'pilot')}, ',', 1, 3)", "10,4,4"},
   };
   check(cases, sizeof(cases) / sizeof(cases[0]));
}

// The table's fields depend on the outfit's kind. The bolt's delay of 0.5 gives the two shots a
// second used in the figures above. The launcher reports its missile's speed and damage, and the
// bay reports its fighter's hull as a ship value equal to ship.get's. The license and the plain
// part give a table with no fields, so next returns nil.
TEST_F(VluaOutfit, SpecificStatsPerKind) {
   const Case cases[] = {
      {"outfit.specificstats('Test Bolt').isturret", "nil"},
      {"outfit.specificstats('Test Bolt').delay", "0.5"},
      {"outfit.specificstats('Test Bolt').falloff", "600"},
      {"outfit.specificstats('Test Bolt').penetration", "0.2"},
      {"outfit.specificstats('Test Bolt').damage", "10"},
      {"outfit.specificstats('Test Bolt').disable", "4"},
      {"outfit.specificstats('Test Beam').duration", "3"},
      {"outfit.specificstats('Test Beam').range", "500"},
      {"outfit.specificstats('Test Launcher').amount", "20"},
      {"outfit.specificstats('Test Launcher').lockon", "1.5"},
      {"outfit.specificstats('Test Launcher').speed", "300"},  // from its missile
      {"outfit.specificstats('Test Launcher').seek", "true"},
      {"outfit.specificstats('Test Launcher').smart", "true"},
      {"outfit.specificstats('Test Launcher').damage", "25"},
      {"outfit.specificstats('Test Bay').ship == ship.get('Test Hull')", "true"},
      {"outfit.specificstats('Test Bay').amount", "4"},
      {"outfit.specificstats('Test Bay').delay", "3"},
      {"outfit.specificstats('Test Afterburner').thrust", "0.5"},
      {"outfit.specificstats('Test Afterburner').speed", "0.2"},
      {"outfit.specificstats('Test Afterburner').mass_limit", "200"},
      {"next(outfit.specificstats('Test License'))", "nil"},
      {"next(outfit.specificstats('Test Part'))", "nil"},
   };
   check(cases, sizeof(cases) / sizeof(cases[0]));
}

} // namespace
