// The Lua pilot module's flag and motion setters, temperature, energy, faction
// and messages, on a ship class made in code.
#include <gtest/gtest.h>

#include <cmath>

#include "gui.hpp"
#include "player.hpp"
#include "vlua_pilot_test.hpp"

namespace {

// The two slots added here are what give the temperature test an outfits[0] and an outfits[1] to
// read; the pilot belongs to Alpha and is reachable from Lua as the global p.
struct PilotFlagRows : LuaPilotFixture {
   Ship* hull = nullptr;
   Pilot* p = nullptr;
   void SetUp() override {
      LuaPilotFixture::SetUp();
      hull = ship("Hull");
      slot(hull, OUTFIT_SLOT_UTILITY);
      slot(hull, OUTFIT_SLOT_WEAPON);
      p = bind("p", make(hull, id("Alpha")));
   }
};

// The rows run in order on one pilot, so each row starts from the state the previous one left. A
// nil argument is not treated alike: setNoDeath(nil) sets the flag as if no argument were given,
// while setNoBoard(nil) and setNoDisable(nil) clear it.
TEST_F(PilotFlagRows, AbsentAndNilStates) {
   const struct {
      const char* call;
      int flag;
      int value;
   } cases[] = {
      {"p:setNoDeath()", PILOT_NODEATH, 1},
      {"p:setNoDeath(false)", PILOT_NODEATH, 0},
      {"p:setNoDeath(nil)", PILOT_NODEATH, 1},
      {"p:setInvincible(1)", PILOT_INVINCIBLE, 1},
      {"p:setHide(true)", PILOT_HIDE, 1},
      {"p:setActiveBoard()", PILOT_BOARDABLE, 1},
      {"p:setNoClear(false)", PILOT_NOCLEAR, 0},
      {"p:setNoBoard()", PILOT_NOBOARD, 1},
      {"p:setNoBoard(nil)", PILOT_NOBOARD, 0},
      {"p:setNoDisable(true)", PILOT_NODISABLE, 1},
      {"p:setNoDisable(nil)", PILOT_NODISABLE, 0},
   };
   for (const auto& c : cases) {
      // ASSERT stops at the first call that raises, so a later row never runs on a half-changed
      // pilot.
      ASSERT_EQ(run(c.call), "") << c.call;
      EXPECT_EQ(p->flags[c.flag], c.value) << c.call;
   }
}

TEST_F(PilotFlagRows, MotionSetters) {
   // The v:add after setPos must leave the pilot at (30, -40), so the pilot does not share the
   // vector it was given. The moduli follow from the components: sqrt(30² + 40²) = 50 and sqrt(3²
   // + 4²) = 5.
   ASSERT_EQ(run("local v = vec2.new(30, -40) p:setPos(v) p:setVel(vec2.new(3, 4)) v:add(1, 1)"), "");
   EXPECT_EQ(p->solid.pos.x, 30.);
   EXPECT_EQ(p->solid.pos.y, -40.);
   EXPECT_EQ(p->solid.pos.mod, 50.);
   EXPECT_EQ(p->solid.vel.mod, 5.);
   // The angle is in degrees and wraps into [0, 2π): -90 becomes 270°, that is 3π/2. The next
   // check requires the stored value to survive a round trip through float unchanged.
   ASSERT_EQ(run("p:setDir(-90)"), "");
   EXPECT_NEAR(p->solid.dir, 3. * M_PI / 2., 1e-6);
   EXPECT_EQ(p->solid.dir, (double)(float)p->solid.dir);
   ASSERT_EQ(run("p:setDir(720)"), "");
   EXPECT_NEAR(p->solid.dir, 0., 1e-6);
   EXPECT_TRUE(raises("p:setPos(3)", "vec2"));

   // Places and speeds that are not finite, or too large for the physics to
   // square, are refused and leave the pilot where it was.
   for (const char* bad : {"p:setPos(vec2.new(0/0, 0))", "p:setPos(vec2.new(0, 1/0))", "p:setPos(vec2.new(1e200, 0))",
                           "p:setVel(vec2.new(1e200, 1e200))", "p:setVel(vec2.new(-1/0, 0))",
                           "p:setVel(vec2.new(0, 0/0))"}) {
      // Each row is a separate run, so a refused call leaves the state set by the first block,
      // which the checks after the loop confirm.
      std::string e = run(bad);
      EXPECT_NE(e.find("Invalid parameter for pilotL_set"), std::string::npos) << bad << ": " << e;
   }
   EXPECT_EQ(p->solid.pos.x, 30.);
   EXPECT_EQ(p->solid.vel.mod, 5.);
   EXPECT_TRUE(std::isfinite(p->solid.pos.y));
   // The distance for getHostiles is refused only when it is not finite; a negative or a large
   // finite value is accepted.
   EXPECT_TRUE(raises("pilot.getHostiles(p, 0/0)", "Invalid parameter for pilotL_getHostiles."));
   EXPECT_TRUE(raises("pilot.getHostiles(p, 1/0)", "Invalid parameter for pilotL_getHostiles."));
   EXPECT_EQ(run("pilot.getHostiles(p, -1) pilot.getHostiles(p, 500)"), "");
}

TEST_F(PilotFlagRows, TemperatureAndEnergy) {
   ASSERT_EQ(run("p:setTemp(100)"), "");
   EXPECT_EQ(p->heat_T, 250.);
   EXPECT_EQ(p->outfits[0]->heat_T, 250.);
   EXPECT_EQ(p->outfits[1]->heat_T, 250.);
   ASSERT_EQ(run("p:setTemp(400, true)"), "");
   EXPECT_EQ(p->heat_T, 400.);
   EXPECT_EQ(p->outfits[1]->heat_T, 250.);
   // The value is a percentage of energy_max and is not clamped without the flag, so 150 gives 1.5
   // × energy_max. With true it is clamped to [0, energy_max]: 150 gives the maximum and -3 gives
   // 0.
   ASSERT_EQ(run("p:setEnergy(150)"), "");
   EXPECT_EQ(p->energy, 1.5 * p->energy_max);
   ASSERT_EQ(run("p:setEnergy(150, true)"), "");
   EXPECT_EQ(p->energy, p->energy_max);
   ASSERT_EQ(run("p:setEnergy(-3, true)"), "");
   EXPECT_EQ(p->energy, 0.);
}

TEST_F(PilotFlagRows, FactionAndMessages) {
   ASSERT_EQ(run("p:setFaction('Beta')"), "");
   EXPECT_EQ(p->faction, id("Beta"));
   // An unknown faction name raises, and the faction set by the previous call stays.
   EXPECT_TRUE(raises("p:setFaction('Nobody')", "Nobody"));
   EXPECT_EQ(p->faction, id("Beta"));

   // Without the player nobody hears; to another pilot it goes nowhere.
   bind("q", make(hull, id("Alpha")));
   ASSERT_EQ(run("p:comm('hello') p:comm(q, 'hello', true)"), "");
   EXPECT_TRUE(p->comm_msg.empty());
   PilotFlags f;
   flagsOf(f);
   f[PILOT_PLAYER] = 1;
   // From here on a player pilot exists, created with the PILOT_PLAYER flag and given PLAYER_ID.
   ASSERT_EQ(pilot_create(hull, "Me", id("Alpha"), nullptr, 0., nullptr, nullptr, f, 0, -1), (unsigned)PLAYER_ID);
   int before = mesg_pointer;
   // A message aimed at another pilot still stores nothing on p, and adds no line to the message
   // log, because mesg_pointer does not move.
   ASSERT_EQ(run("p:comm(q, 'psst', true)"), "");
   EXPECT_TRUE(p->comm_msg.empty());
   EXPECT_EQ(mesg_pointer, before);
   // A broadcast stores the text on the speaker, starts a 15-second timer and adds a line to the
   // log.
   ASSERT_EQ(run("p:comm('hello there', true)"), "");
   EXPECT_EQ(p->comm_msg, "hello there");
   EXPECT_EQ(p->comm_msgTimer, 15.);
   EXPECT_NE(mesg_pointer, before);
   p->comm_msg.clear();
   // A pilot handle with id 0 is accepted as a target, and the message is stored as for a
   // broadcast. Id 999 names no pilot, so that call raises.
   lua_pushpilot(lua->L, 0);
   vlua_setenv(lua->env, "nobody");
   ASSERT_EQ(run("p:comm(nobody, 'to you', true)"), "");
   EXPECT_EQ(p->comm_msg, "to you");
   lua_pushpilot(lua->L, 999);
   vlua_setenv(lua->env, "gone");
   EXPECT_TRUE(raises("p:comm(gone, 'x')", "Pilot param 2 not found in pilot stack!"));
   EXPECT_TRUE(raises("p:comm(3, 'x')", "pilot expected"));
}

} // namespace
