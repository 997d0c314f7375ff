// The Lua library "planet" on the universe of tests/data/universe: searches by
// name, owner and at random, landing permission, the map look, services, the
// landing override, highlights, knowledge, images and what planets sell.
#include <gtest/gtest.h>

#include "land.hpp"
#include "opengl_tex.hpp"
#include "rng.hpp"
#include "universe_test.hpp"

// Loads the graphics library so planet.colour and the gfx calls have colour and texture types to
// return. Makes Alpha the current system that random and by-faction searches start from. Clears
// the space change flag so the land-override test sees only changes it makes itself.
class PlanetLua : public UniverseTest {
 protected:
   void SetUp() override {
      UniverseTest::SetUp();
      vlua_loadGFX(lua->env); // colours and textures
      cur_system = sys("Alpha");
      space_fchg = 0;
   }
};

TEST_F(PlanetLua, GetByStringFactionTableAndBoolean) {
   EXPECT_EQ(run("p, s = planet.get('Aster') assert(p:nameRaw() == 'Aster' and s:nameRaw() == 'Alpha')"), "");
   // One planet per owner system; Blue owns only Bluehold.
   EXPECT_EQ(run("p, s = planet.get(faction.get('Blue')) assert(p:nameRaw() == 'Bluehold' and s:nameRaw() == 'Beta')"),
             "");
   // A table of factions and a number: the number is ignored.
   rng_seed(7);
   // The seeded generator makes the 20 picks repeatable. Every pick must be Bluehold, since
   // Green's only planet lies in no system and the number in the table is skipped.
   for (int i = 0; i < 20; i++)
      EXPECT_EQ(run("p = planet.get({faction.get('Blue'), 3, faction.get('Green')}) "
                    "assert(p:nameRaw() == 'Bluehold', p:nameRaw())"),
                "");
   // Red owns Aster (Alpha) and Market (Delta, not reachable from Alpha).
   EXPECT_EQ(run("local n = 0 for i = 1, 20 do local p = planet.get(faction.get('Red')) "
                 "assert(p:nameRaw() == 'Aster', p:nameRaw()) end"),
             "");
   // Green owns only Newport, which is in no system: nothing, no error.
   EXPECT_EQ(eval("select('#', planet.get(faction.get('Green')))"), "0");
   // planet.get(true) picks at random, and none of the ten draws may be anything but these three
   // planets.
   for (int i = 0; i < 10; i++)
      EXPECT_EQ(run("p = planet.get(true) assert(p:nameRaw() == 'Aster' or p:nameRaw() == 'Bluehold' or "
                    "p:nameRaw() == 'Barren', p:nameRaw())"),
                "");
   // A planet placed in no system, an unknown name and an argument of the wrong type each raise a
   // Lua error whose message run returns.
   EXPECT_NE(run("planet.get('Newport')").find("Planet 'Newport' is not placed in a system"), std::string::npos);
   EXPECT_NE(run("planet.get('Nope')").find("Planet 'Nope' not found in stack"), std::string::npos);
   EXPECT_NE(run("planet.get(vec2.new())").find("Invalid parameter for planetL_getBackend."), std::string::npos);
}

TEST_F(PlanetLua, RandomChoiceOverNothingReturnsNothing) {
   // No system is current: nothing is reachable, so nothing qualifies.
   cur_system = nullptr;
   // With no current system, both the random pick and the random landable pick give no value at
   // all rather than an error.
   EXPECT_EQ(eval("select('#', planet.get(true))"), "0");
   EXPECT_EQ(eval("select('#', planet.getLandable(false))"), "0");
}

TEST_F(PlanetLua, GetLandableAsksTheLandingScript) {
   // Bluehold refuses (with a price); Aster lets the player land.
   EXPECT_EQ(eval("select('#', planet.getLandable('Bluehold'))"), "0");
   // getLandable returns the planet only when landing is allowed. Bluehold's refusal gives no
   // value, and so does a search over Blue, whose only planet is Bluehold.
   EXPECT_EQ(eval("planet.getLandable('Aster')"), "Aster");
   EXPECT_EQ(eval("select('#', planet.getLandable(faction.get('Blue')))"), "0");
   EXPECT_EQ(run("local a, b = planet.canLand('Bluehold') assert(a == false and b == true)"), "");
   EXPECT_EQ(run("local a, b = planet.canLand('Aster') assert(a == true and b == false)"), "");
}

TEST_F(PlanetLua, GetAllLeavesOutVirtualPlanetsAndSystemOfAPlanetInNone) {
   // getAll holds one entry fewer than the planet stack because the virtual Ghostpost is left out.
   // Newport, placed in no system, gets no value from planet.system.
   EXPECT_EQ(eval("#planet.getAll()"), std::to_string(array_size(planet_stack) - 1));
   EXPECT_EQ(run("for _, p in ipairs(planet.getAll()) do assert(p:nameRaw() ~= 'Ghostpost') end"), "");
   EXPECT_EQ(eval("select('#', planet.system('Newport'))"), "0");
   EXPECT_EQ(eval("planet.system('Aster')"), "Alpha");
}

TEST_F(PlanetLua, ServicesPrefixAndColour) {
   // Barren offers only landing. On Aster each service is keyed by its short name with its display
   // text, and a service it lacks, the bar, is absent from the table.
   EXPECT_EQ(run("local s = planet.services('Barren') local n = 0 for k, v in pairs(s) do n = n + 1 end "
                 "assert(n == 1 and s.land == 'Land')"),
             "");
   EXPECT_EQ(run("local s = planet.services('Aster') assert(s.inhabited == 'Inhabited' and s.refuel == 'Refuel' "
                 "and s.outfits == 'Outfits' and s.commodity == 'Commodity' and s.bar == nil)"),
             "");
   EXPECT_EQ(eval("planet.getPrefix('Barren')"), "#I= ");
   Planet* barren = planet("Barren");
   unsigned int keep = barren->services;
   // Zeroing Barren's services drops the "= " part of its prefix. The value is put back so the
   // planet is left as the fixture loaded it.
   barren->services = 0;
   EXPECT_EQ(eval("planet.getPrefix('Barren')"), "#I");
   barren->services = keep;
   // Aster: Red is a friend and lets the player land; Bluehold: Blue is an enemy.
   planet_updateLand(planet("Aster"));
   // Both planets' landing state is updated before the prefix is read. Aster then shows the
   // friendly landable mark and Bluehold the hostile one.
   planet_updateLand(planet("Bluehold"));
   EXPECT_EQ(eval("planet.getPrefix('Aster')"), "#F+ ");
   EXPECT_EQ(eval("planet.getPrefix('Bluehold')"), "#H!! ");
   EXPECT_EQ(run("local c = planet.colour('Bluehold') assert(c:alpha() == 1)"), "");
}

TEST_F(PlanetLua, LandOverrideSetsTheChangeFlagOnlyOnChange) {
   EXPECT_EQ(run("planet.landOverride('Aster', true)"), "");
   // The flag is set only when the override changes. Setting the same true again leaves it at 0,
   // while calling without a value clears the override to 0 and counts as a change.
   EXPECT_EQ(space_fchg, 1);
   EXPECT_EQ(eval("planet.getLandOverride('Aster')"), "true");
   space_fchg = 0;
   EXPECT_EQ(run("planet.landOverride('Aster', true)"), "");
   EXPECT_EQ(space_fchg, 0);
   EXPECT_EQ(run("planet.landOverride('Aster')"), "");
   EXPECT_EQ(space_fchg, 1);
   EXPECT_EQ(planet("Aster")->land_override, 0);
}

TEST_F(PlanetLua, HilightsNeverBelowZeroAndWarnOnlyInSpace) {
   // An add and a remove on Aster, plus the calls with nil or no planet, leave its count at 0 and
   // give no warning.
   EXPECT_EQ(run("planet.hilightAdd('Aster') planet.hilightAdd(nil) planet.hilightRm('Aster') planet.hilightRm()"), "");
   EXPECT_EQ(planet("Aster")->hilights, 0);
   EXPECT_EQ(warnings(), "");
   // A removal at zero keeps the count at 0 and warns. With landed set, the same removal gives no
   // warning.
   EXPECT_EQ(run("planet.hilightRm('Aster')"), "");
   EXPECT_EQ(planet("Aster")->hilights, 0);
   EXPECT_NE(warnings().find("Attempted to remove hilight from planet 'Aster', which has no hilights."),
             std::string::npos);
   landed = 1;
   EXPECT_EQ(run("planet.hilightRm('Aster')"), "");
   landed = 0;
   EXPECT_EQ(warnings(), "");
}

TEST_F(PlanetLua, KnownAndSetKnown) {
   // setKnown with no flag marks the planet known, and false clears it. The virtual Ghostpost
   // stays unknown even when asked with true.
   EXPECT_EQ(run("planet.setKnown('Aster') planet.setKnown('Ghostpost', true)"), "");
   EXPECT_TRUE(planet_isKnown(planet("Aster")));
   EXPECT_FALSE(planet_isKnown(planet("Ghostpost"))); // virtual planets stay unknown
   EXPECT_EQ(run("planet.setKnown('Aster', false)"), "");
   EXPECT_EQ(eval("planet.known('Aster')"), "false");
}

TEST_F(PlanetLua, ReadOnlyEnvironmentsAreRefused) {
   // A second state is built with false and given only the standard libraries. Each of the four
   // planet-changing calls must fail with the read-only error naming its planetL_ function.
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   for (const char* f : {"landOverride", "hilightAdd", "hilightRm", "setKnown"}) {
      std::string err = ro.run(std::string("planet.") + f + "('Aster', true)");
      EXPECT_NE(err.find(std::string("Cannot call planetL_") + f + " in read-only environment."), std::string::npos)
         << err;
   }
}

TEST_F(PlanetLua, GfxSpaceHoldsItsOwnShare) {
   Planet* p = planet("Aster");
   space_gfxLoad(sys("Alpha"));
   ASSERT_NE(p->space_image, nullptr);
   // Loading Alpha's graphics gives Aster its space image. gfxSpace adds one use of that texture
   // for the script, and collecting the script's value brings the count back to where it was.
   int before = gl_texCacheUses(p->space_image);
   EXPECT_EQ(run("t = planet.gfxSpace('Aster')"), "");
   EXPECT_EQ(gl_texCacheUses(p->space_image), before + 1);
   EXPECT_EQ(run("t:__gc() t = nil collectgarbage()"), "");
   EXPECT_EQ(gl_texCacheUses(p->space_image), before);
   // Not loaded for the planet: the script gets a texture the planet does not keep.
   Planet* b = planet("Bluehold");
   // Bluehold's image was never loaded, so the script gets a texture of its own and the planet's
   // field stays null. A virtual planet gives no value at all.
   EXPECT_EQ(b->space_image, nullptr);
   EXPECT_EQ(run("t = planet.gfxSpace('Bluehold') assert(t ~= nil) t:__gc()"), "");
   EXPECT_EQ(b->space_image, nullptr);
   EXPECT_EQ(run("t = planet.gfxExterior('Aster') assert(t ~= nil) t:__gc()"), "");
   EXPECT_EQ(eval("select('#', planet.gfxSpace('Ghostpost'))"), "0");
}

// commoditiesSold lists Aster's three goods in order, and pos's first value from get is the x
// coordinate, 500. Calling __eq directly with a string raises the type error, and cur fails when
// the player is not landed. A number is taken as a name, so 5 finds no planet.
TEST_F(PlanetLua, WhatPlanetsSellAndSmallReaders) {
   EXPECT_EQ(run("local c = planet.commoditiesSold('Aster') assert(#c == 3 and c[1]:nameRaw() == 'Ore' and "
                 "c[3]:nameRaw() == 'Gems')"),
             "");
   EXPECT_EQ(eval("#planet.outfitsSold('Aster')"), "0");
   EXPECT_EQ(eval("#planet.shipsSold('Barren')"), "0");
   EXPECT_EQ(eval("planet.restriction('Bluehold')"), "refuse_price");
   EXPECT_EQ(eval("select('#', planet.restriction('Aster'))"), "0");
   EXPECT_EQ(eval("planet.blackmarket('Market')"), "true");
   EXPECT_EQ(eval("planet.faction('Aster'):nameRaw()"), "Red");
   EXPECT_EQ(eval("planet.pos('Aster'):get()"), "500");
   EXPECT_EQ(eval("planet.class('Aster')"), "M");
   EXPECT_EQ(eval("planet.get('Aster') == planet.get('Aster')"), "true");
   EXPECT_NE(run("return planet.__eq(planet.get('Aster'), 'Aster')").find("planet expected"), std::string::npos);
   EXPECT_NE(run("planet.cur()").find("Attempting to get landed planet when player not landed."), std::string::npos);
   EXPECT_NE(run("planet.name(5)").find("Planet is invalid"), std::string::npos);
}
