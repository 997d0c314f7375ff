// The real start-up on the default data pack loads the catalogue basics (slot
// properties, damage types, the ship-statistics check) without a warning, and
// what the engine itself needs of them is there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "damagetype.hpp"
#include "harness.hpp"
#include "load.hpp"
#include "slots.hpp"

namespace {

std::vector<std::string> steps;

::testing::Environment* const harness_env = [] {
   load_stepHook = [](const char* step) { steps.push_back(step); };
   return ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());
}();

}  // namespace

TEST(Catalogue, LoadsWithoutWarnings) {
   load_stepHook = nullptr;
   ASSERT_NE(harness_stdout().find("Reached main menu"), std::string::npos) << harness_stderr();
   // Slot properties come first of all data, damage types after the effects.
   ASSERT_GE(steps.size(), 4u);
   EXPECT_EQ(steps[0], "slots");
   EXPECT_EQ(steps[3], "damagetypes");

   std::string err = harness_stderr();
   for (const char* who : {"[sp_load]", "[sp_get]", "[dtype_load]", "[DTYPE_parse]", "[dtype_get]",
                           "[ss_typeFromName]", "[ss_check]", "slots.xml", "damagetype.xml"})
      EXPECT_EQ(err.find(who), std::string::npos) << who << " warned:\n" << err;
}

TEST(Catalogue, EngineTypesAndCoreSlotsArePresent) {
   for (const char* name : {"normal", "explosion_splash", "nebula"})
      EXPECT_GE(dtype_get(name), 0) << name;
   int required = 0;
   for (unsigned int id = 1; sp_display(id) != nullptr; id++)
      required += sp_required(id);
   EXPECT_GE(required, 1);
}
