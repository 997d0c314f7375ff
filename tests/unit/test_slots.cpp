// Slot properties: reading "slots.xml", the lookup by name and the accessors by id.
#include <gtest/gtest.h>

#include <string>

#include <physfs.h>

#include "slots.hpp"
#include "velk.hpp"

namespace {

// Each test gets a fresh PhysFS and a cleared quit flag, and TearDown frees the slot table, so no
// test sees another's search path or slots.
class Slots : public ::testing::Test {
protected:
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      // QuitRequestStopsReading sets this global, and sp_load stops reading while it is non-zero.
      quit = 0;
   }
   void TearDown() override {
      sp_cleanup();
      PHYSFS_deinit();
   }
   // Loads slots.xml of a folder; returns what was logged on stderr.
   static std::string loadFrom(const std::string& dir, int* ret = nullptr) {
      // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
      // returning void.
      EXPECT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0) << dir;
      ::testing::internal::CaptureStderr();
      int r = sp_load();
      if (ret != nullptr)
         *ret = r;
      return ::testing::internal::GetCapturedStderr();
   }
};

}  // namespace

TEST_F(Slots, DataPackLoadsCleanly) {
   EXPECT_EQ(loadFrom(VELK_SOURCE_DAT), "");
   int required = 0;
   // Walks ids from 1 until the first slot without a display name, so every slot in the pack needs
   // one for the loop to reach it.
   for (unsigned int id = 1; sp_display(id) != nullptr; id++) {
      EXPECT_NE(sp_description(id), nullptr) << id;
      required += sp_required(id);
   }
   // The shipped pack must mark at least one slot as required.
   EXPECT_GE(required, 1);
}

TEST_F(Slots, FixtureEntriesAndWarnings) {
   std::string err = loadFrom(VELK_TEST_DATA "/slots/good");
   for (const char* w : {"[sp_load] Node 'display' already loaded and being replaced from 'First' to 'Second'",
                         "[sp_load] 'slots.xml' has unknown node 'bogus'.",
                         "[sp_load] 'slots.xml' has a slot without a name; it is skipped.",
                         "[sp_load] Slot Property 'beta' has unknown node 'colour'."})
      EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;

   // Ids count from 1 in file order; the nameless slot takes none.
   EXPECT_EQ(sp_get("alpha"), 1u);
   EXPECT_EQ(sp_get("beta"), 2u);
   EXPECT_EQ(sp_get("gamma"), 3u);
   EXPECT_STREQ(sp_display(1), "Second");
   EXPECT_STREQ(sp_description(1), "A property");
   EXPECT_EQ(sp_required(1), 1);  // text inside "required" is ignored
   EXPECT_EQ(sp_exclusive(1), 0);
   EXPECT_EQ(sp_exclusive(2), 1);
   EXPECT_EQ(sp_required(2), 0);
   // 'beta' has no display node, so its display reads as null even though the slot exists.
   EXPECT_EQ(sp_display(2), nullptr);
   EXPECT_EQ(sp_description(3), nullptr);

   // Id 0 and ids past the table read as nothing.
   for (unsigned int id : {0u, 4u, 1000u}) {
      EXPECT_EQ(sp_display(id), nullptr) << id;
      EXPECT_EQ(sp_description(id), nullptr) << id;
      EXPECT_EQ(sp_required(id), 0) << id;
      EXPECT_EQ(sp_exclusive(id), 0) << id;
   }
}

TEST_F(Slots, LookupOfNullAndUnknownNames) {
   loadFrom(VELK_TEST_DATA "/slots/good");
   ::testing::internal::CaptureStderr();
   // A null name returns 0 without a warning, unlike an unknown name.
   EXPECT_EQ(sp_get(nullptr), 0u);
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(sp_get("Alpha"), 0u);  // names are case-sensitive
   EXPECT_EQ(::testing::internal::GetCapturedStderr(),
             "Warning: [sp_get] Slot property 'Alpha' not found in array.\n");
}

TEST_F(Slots, MissingFileLeavesAnEmptyTable) {
   int ret;
   // The parent folder holds no slots.xml, so sp_load returns -1 and the error names the file.
   std::string err = loadFrom(VELK_TEST_DATA "/slots", &ret);
   EXPECT_EQ(ret, -1);
   EXPECT_NE(err.find("slots.xml"), std::string::npos) << err;
   EXPECT_EQ(sp_display(1), nullptr);
}

TEST_F(Slots, QuitRequestStopsReading) {
   quit = 1;
   // With quit set, sp_load reads no slot, so slot 1 keeps the default of 0 for required.
   loadFrom(VELK_TEST_DATA "/slots/good");
   // Reset before the check so that a failed expectation cannot leave quit set for later tests.
   quit = 0;
   EXPECT_EQ(sp_required(1), 0);
}

TEST_F(Slots, MalformedFilesAreFatal) {
   struct Case {
      const char* dir;
      const char* error;
   };
   const Case cases[] = {
      {"badroot", "Malformed 'slots.xml' file: missing root element 'Slots'"},
      {"empty", "Malformed 'slots.xml' file: does not contain elements"},
   };
   for (const Case& c : cases) {
      std::string dir = std::string(VELK_TEST_DATA "/slots/") + c.dir;
      // The mount happens inside the death statement, so only the child process changes its search
      // path.
      EXPECT_DEATH(
         {
            PHYSFS_mount(dir.c_str(), nullptr, 1);
            sp_load();
         },
         c.error)
         << c.dir;
   }
}
