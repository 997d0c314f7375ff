// The Lua library "diff": apply, remove and isApplied by name, and the refusal
// of changes in read-only environments.
#include <gtest/gtest.h>

#include "universe_test.hpp"

using DiffLua = UniverseTest;

TEST_F(DiffLua, ApplyRemoveAndIsApplied) {
   EXPECT_EQ(eval("diff.isApplied('Twice')"), "false");
   // apply returns no values at all.
   EXPECT_EQ(eval("select('#', diff.apply('Twice'))"), "0");
   EXPECT_EQ(eval("diff.isApplied('Twice')"), "true");
   // A second apply of the same diff leaves only one entry on diff_stack.
   EXPECT_EQ(run("diff.apply('Twice')"), "");
   EXPECT_EQ(array_size(diff_stack), 1);
   // An unknown diff gives only a warning and no Lua error.
   EXPECT_EQ(run("diff.apply('Nope')"), "");
   EXPECT_NE(warnings().find("UniDiff 'Nope' not found in unidiff/!"), std::string::npos);
   // Removing a diff that is not applied passes silently.
   EXPECT_EQ(run("diff.remove('Failing')"), "");
   EXPECT_EQ(run("diff.remove('Twice')"), "");
   EXPECT_EQ(eval("diff.isApplied('Twice')"), "false");
   EXPECT_EQ(array_size(diff_stack), 0);
   EXPECT_NE(run("diff.apply({})").find("string expected"), std::string::npos);
}

TEST_F(DiffLua, ReadOnlyEnvironmentsMayOnlyAsk) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("diff.apply('Nope')").find("Cannot call diff_applyL in read-only environment."),
             std::string::npos);
   // The read-only refusal comes before argument checks, so a table argument gets that error
   // instead of a type error.
   EXPECT_NE(ro.run("diff.remove({})").find("Cannot call diff_removeL in read-only environment."),
             std::string::npos);
   // Asking whether a diff is applied is still allowed.
   EXPECT_EQ(ro.run("assert(diff.isApplied('Twice') == false)"), "");
   EXPECT_EQ(array_size(diff_stack), 0);
}
