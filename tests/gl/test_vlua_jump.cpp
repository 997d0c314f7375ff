// The Lua library "jump" on the universe of tests/data/universe: values by their
// two system ids, one-way and missing links, knowledge and highlights.
#include <gtest/gtest.h>

#include "land.hpp"
#include "universe_test.hpp"

using JumpLua = UniverseTest;

// get returns the jump and the one that leads back; b exists as a value even though no link goes
// back.
TEST_F(JumpLua, GetGivesBothWaysOrNothing) {
   // Delta leads to Gamma, Gamma has no way back.
   EXPECT_EQ(run("a, b = jump.get('Delta', 'Gamma') assert(a:dest():nameRaw() == 'Gamma' and b ~= nil)"), "");
   // The missing link back is an invalid jump, so reading its position raises an error.
   EXPECT_NE(run("b:pos()").find("Jump is invalid"), std::string::npos);
   // Systems with no link between them give no values at all.
   EXPECT_EQ(eval("select('#', jump.get('Alpha', 'Delta'))"), "0");
   EXPECT_NE(run("jump.get('Alpha', 'Nope')").find("System is invalid"), std::string::npos);
   // The first system may be given as a system value or by name.
   EXPECT_EQ(eval("jump.get('Alpha', 'Beta') == jump.get(system.get('Alpha'), 'Beta')"), "true");
   // The second value returned is a different jump from the first.
   EXPECT_EQ(eval("jump.get('Alpha', 'Beta') == select(2, jump.get('Alpha', 'Beta'))"), "false");
   EXPECT_NE(run("return jump.__eq(jump.get('Alpha', 'Beta'), 'x')").find("jump expected"), std::string::npos);
   // With a single name, the argument is not read as a jump.
   EXPECT_NE(run("jump.pos('Alpha')").find("jump expected"), std::string::npos);
}

TEST_F(JumpLua, ReadersInBothForms) {
   const JumpPoint* jp = jump_getTarget(sys("Gamma"), sys("Alpha"));
   EXPECT_EQ(eval("jump.hidden('Alpha', 'Gamma')"), "true");
   EXPECT_EQ(eval("jump.get('Beta', 'Delta'):exitonly()"), "true");
   EXPECT_EQ(eval("jump.radius('Alpha', 'Gamma')"), "200");
   // pos returns a vec2, and get yields its x (0) and y (3000).
   EXPECT_EQ(eval("jump.pos('Alpha', 'Gamma'):get()"), "0");
   EXPECT_EQ(eval("select(2, jump.pos('Alpha', 'Gamma'):get())"), "3000");
   // The jump's angle is converted from radians to degrees with 180/pi, and the two results must
   // agree within 1e-4.
   EXPECT_EQ(eval("math.abs(jump.angle('Alpha', 'Gamma') - " + std::to_string(jp->angle * 57.29577951308232) +
                  ") < 1e-4"),
             "true");
   EXPECT_EQ(eval("jump.system('Alpha', 'Gamma')"), "Alpha");
   EXPECT_EQ(eval("jump.dest('Alpha', 'Gamma')"), "Gamma");
}

TEST_F(JumpLua, KnownWithNamesReadsItsBooleanFromArgumentThree) {
   JumpPoint* jp = jump_getTarget(sys("Beta"), sys("Alpha"));
   // When the boolean is left out, the jump becomes known.
   EXPECT_EQ(run("jump.setKnown('Alpha', 'Beta')"), "");
   EXPECT_TRUE(jp_isFlag(jp, JP_KNOWN));
   EXPECT_EQ(eval("jump.known('Alpha', 'Beta') == jump.get('Alpha', 'Beta'):known()"), "true");
   // In the form with names, the boolean is read from argument three, so false clears the flag.
   EXPECT_EQ(run("jump.setKnown('Alpha', 'Beta', false)"), "");
   EXPECT_FALSE(jp_isFlag(jp, JP_KNOWN));
   EXPECT_EQ(run("jump.get('Alpha', 'Beta'):setKnown(true)"), "");
   EXPECT_TRUE(jp_isFlag(jp, JP_KNOWN));
   EXPECT_EQ(run("jump.get('Alpha', 'Beta'):setKnown(false)"), "");
   EXPECT_EQ(eval("jump.known('Alpha', 'Beta')"), "false");
}

TEST_F(JumpLua, HilightsNeverBelowZeroWarnedOnlyInSpace) {
   JumpPoint* jp = jump_getTarget(sys("Beta"), sys("Alpha"));
   // One add and one remove bring the count back to 0, and hilightRm(nil) changes nothing and
   // warns nothing.
   EXPECT_EQ(run("local j = jump.get('Alpha', 'Beta') j:hilightAdd() j:hilightRm() jump.hilightRm(nil)"), "");
   EXPECT_EQ(jp->hilights, 0);
   EXPECT_EQ(warnings(), "");
   // Removing from a count of 0 leaves it at 0 and gives a warning that names both systems.
   EXPECT_EQ(run("jump.get('Alpha', 'Beta'):hilightRm()"), "");
   EXPECT_EQ(jp->hilights, 0);
   EXPECT_NE(warnings().find("Attempted to remove hilight from jump from 'Alpha' to 'Beta', which has no hilights."),
             std::string::npos);
   // While landed is set, the same removal gives no warning; landed is reset to 0 for the tests
   // that follow.
   landed = 1;
   EXPECT_EQ(run("jump.get('Alpha', 'Beta'):hilightRm()"), "");
   landed = 0;
   EXPECT_EQ(warnings(), "");
}

TEST_F(JumpLua, WritesRefusedReadOnly) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   // Each writer is refused with an error that names its own function.
   for (const char* f : {"setKnown", "hilightAdd", "hilightRm"}) {
      std::string err = ro.run(std::string("jump.") + f + "('Alpha', 'Beta')");
      EXPECT_NE(err.find(std::string("Cannot call jumpL_") + f + " in read-only environment."), std::string::npos)
         << err;
   }
   // The refused setKnown left the flag unset.
   EXPECT_FALSE(jp_isFlag(jump_getTarget(sys("Beta"), sys("Alpha")), JP_KNOWN));
}
