// End-to-end tests that continue the story of the earlier tests of their suite
// (what they stored, where a flight left the player). The tests of such a
// program share one start-up and run in file order, so the story holds only
// when every test above the running one in its file ran before it here.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

struct StoryGap {
   std::string missing; // the earlier tests that did not run before this one, comma separated
   bool sharded = false; // one of them is in another shard of a sharded run
};

// A test gtest leaves out of every run unless asked (--gtest_also_run_disabled_tests).
inline bool story_disabled(const ::testing::TestInfo* t) {
   return std::strncmp(t->name(), "DISABLED_", 9) == 0 || std::strstr(t->name(), "/DISABLED_") != nullptr;
}

// The tests above the running one in its file that did not run before it in this
// process: left out by a filter, run in another shard, or coming after it in a
// shuffled order. A disabled test that does not run is no gap: it is out of every
// run of the program, the whole one too.
inline StoryGap story_gap() {
   const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
   const ::testing::TestInfo* me = unit->current_test_info();
   const ::testing::TestSuite* suite = unit->current_test_suite();
   StoryGap gap;
   bool before = true; // GetTestInfo goes in the order the tests run
   for (int i = 0; i < suite->total_test_count(); i++) {
      const ::testing::TestInfo* t = suite->GetTestInfo(i);
      if (t == me) {
         before = false;
         continue;
      }
      if (std::strcmp(t->file(), me->file()) != 0 || t->line() >= me->line())
         continue;
      if (before && t->should_run())
         continue;
      if (!t->should_run() && story_disabled(t))
         continue;
      gap.missing += (gap.missing.empty() ? "" : ", ") + std::string(t->name());
      gap.sharded = gap.sharded || t->is_in_another_shard();
   }
   return gap;
}

// First in such a test. A run that leaves part of the story out on purpose (a
// filter, the test alone) skips it, naming what is missing. A sharded run fails
// it instead: shards split what the program's one start-up holds together, and
// a skip there would hide the check from every sharded run of the whole program.
#define STORY_NEEDS_EARLIER_TESTS(story)                                                                         \
   do {                                                                                                          \
      const StoryGap story_gap_ = story_gap();                                                                   \
      if (story_gap_.sharded)                                                                                    \
         FAIL() << "continues " << (story) << ", but this sharded run put " << story_gap_.missing                \
                << " in another shard: run this program unsharded";                                             \
      if (!story_gap_.missing.empty())                                                                           \
         GTEST_SKIP() << "continues " << (story) << ": " << story_gap_.missing << " did not run before it";     \
   } while (0)
