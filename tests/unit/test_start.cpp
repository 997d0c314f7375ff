// Start data: the data pack's own start.xml and malformed variants.
#include <gtest/gtest.h>

#include <string>

#include <physfs.h>

#include "start.hpp"

namespace {

// Each test gets its own PhysicsFS instance and a fresh start state, so mounts and loaded values
// never carry from one test into the next.
class Start : public ::testing::Test {
protected:
   // PHYSFS_init must succeed before any mount; an ASSERT here stops the test body from running on
   // a dead file system.
   void SetUp() override { ASSERT_NE(PHYSFS_init(nullptr), 0); }
   // start_cleanup drops what start_load kept before PHYSFS_deinit removes every mount made during
   // the test.
   void TearDown() override {
      start_cleanup();
      PHYSFS_deinit();
   }
   // Loads start.xml of a fixture directory; returns what was logged on stderr.
   static std::string loadFrom(const std::string& dir, int* ret) {
      // Append mode puts dir at the end of the search path, so a directory mounted earlier in the
      // same test is still searched first.
      EXPECT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0) << dir;
      ::testing::internal::CaptureStderr();
      *ret = start_load();
      // Capture spans only start_load, so the string holds the loader's own messages and nothing
      // logged by mounting.
      return ::testing::internal::GetCapturedStderr();
   }
};

// Expected dates below are built from these units, e.g. CYCLE + 2 * PERIOD + 3000 in
// UnknownNodesWarnAndTheRestIsRead.
constexpr int64_t PERIOD = 100000000;
constexpr int64_t CYCLE = 360 * PERIOD;

TEST_F(Start, DataPackDefaultLoadsCleanly) {
   int ret;
   std::string err = loadFrom(VELK_SOURCE_DAT, &ret);
   EXPECT_EQ(ret, 0);
   // An empty capture means the shipped file raised not even a warning.
   EXPECT_EQ(err, "");
   EXPECT_STREQ(start_name(), "Corvane");
   EXPECT_NE(start_ship(), nullptr);
   EXPECT_NE(start_shipname(), nullptr);
   EXPECT_NE(start_system(), nullptr);
   EXPECT_GT(start_credits(), 0u);
   EXPECT_GT(start_date(), 0);
   EXPECT_STREQ(start_mission(), "Lantern Intro");
   EXPECT_EQ(start_event(), nullptr);
}

TEST_F(Start, SecondNameReplacesTheFirst) {
   int ret;
   // The twonames fixture gives 'name' twice; the later value wins with a warning, and the rest of
   // the file still loads.
   std::string err = loadFrom(VELK_TEST_DATA "/start/twonames", &ret);
   EXPECT_EQ(ret, 0);
   EXPECT_STREQ(start_name(), "Second");
   EXPECT_NE(err.find("[start_load] Node 'name' already loaded and being replaced from 'First' to 'Second'"),
             std::string::npos)
      << err;
   EXPECT_EQ(start_date(), 603 * CYCLE + 3726 * PERIOD);
   EXPECT_STREQ(start_ship(), "B");
   EXPECT_STREQ(start_shipname(), "A");
   double x, y;
   start_position(&x, &y);
   EXPECT_EQ(x, 1.);
   EXPECT_EQ(y, 2.);
}

TEST_F(Start, UnknownNodesWarnAndTheRestIsRead) {
   int ret;
   std::string err = loadFrom(VELK_TEST_DATA "/start/unknownsys", &ret);
   // Unknown nodes and a missing credits element only warn, so the load still succeeds.
   EXPECT_EQ(ret, 0);
   // Every warning is start_load's, also those about nested nodes.
   for (const char* w : {"[start_load] 'start.xml' has unknown system node 'z'.",
                         "[start_load] 'start.xml' has unknown player node 'cargo'.",
                         "[start_load] 'start.xml' has unknown node 'weather'.",
                         "[start_load] 'start.xml' has unknown date node 'hours'.",
                         "[start_load] Module start data missing/invalid 'credits' element"})
      EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;
   // A missing credits element reads as zero and an absent ship name stays null.
   EXPECT_EQ(start_credits(), 0u);
   EXPECT_EQ(start_shipname(), nullptr);
   EXPECT_STREQ(start_system(), "S");
   EXPECT_STREQ(start_mission(), "Intro");
   EXPECT_STREQ(start_event(), "Welcome");
   double x, y;
   start_position(&x, &y);
   EXPECT_EQ(x, -3.5);
   EXPECT_EQ(y, 4.25);
   EXPECT_EQ(start_date(), CYCLE + 2 * PERIOD + 3000);
}

TEST_F(Start, MissingDatePartsCountZero) {
   int ret;
   std::string err = loadFrom(VELK_TEST_DATA "/start/nodate", &ret);
   EXPECT_EQ(ret, 0);
   EXPECT_NE(err.find("missing/invalid 'years' element"), std::string::npos) << err;
   EXPECT_NE(err.find("missing/invalid 'seconds' element"), std::string::npos) << err;
   // Periods is present, so no message names it; the two missing parts count as zero, leaving 7 *
   // PERIOD.
   EXPECT_EQ(err.find("'periods'"), std::string::npos) << err;
   EXPECT_EQ(start_date(), 7 * PERIOD);
}

TEST_F(Start, HugeDateSaturates) {
   int ret;
   loadFrom(VELK_TEST_DATA "/start/hugedate", &ret);
   EXPECT_EQ(ret, 0);
   // A date too large for int64 clamps to INT64_MAX rather than wrapping.
   EXPECT_EQ(start_date(), INT64_MAX);
}

// A file that does not parse and a file that is absent both return -1 instead of aborting.
TEST_F(Start, UnreadableFilesFail) {
   int ret;
   std::string err = loadFrom(VELK_TEST_DATA "/start/malformed", &ret);
   EXPECT_EQ(ret, -1);
   EXPECT_NE(err.find("Unable to parse document 'start.xml'"), std::string::npos) << err;
   // Without this unmount the malformed start.xml, mounted first, would be found again ahead of
   // the parent directory.
   PHYSFS_unmount(VELK_TEST_DATA "/start/malformed");
   err = loadFrom(VELK_TEST_DATA "/start", &ret); // no start.xml at its root
   EXPECT_EQ(ret, -1);
}

TEST_F(Start, MalformedRootIsFatal) {
   // In threadsafe style each death statement runs in a freshly started copy of the test binary,
   // which runs SetUp again before the statement.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // A wrongly named root aborts the process with this message instead of returning -1; the mount
   // is inside the statement so only the dying child sees it.
   EXPECT_DEATH(
      {
         PHYSFS_mount(VELK_TEST_DATA "/start/lowerroot", nullptr, 1);
         start_load();
      },
      "Malformed 'start.xml' file: missing root element 'Start'");
   // A root without child elements is fatal in the same way.
   EXPECT_DEATH(
      {
         PHYSFS_mount(VELK_TEST_DATA "/start/emptyroot", nullptr, 1);
         start_load();
      },
      "Malformed 'start.xml' file: does not contain elements");
}

} // namespace
