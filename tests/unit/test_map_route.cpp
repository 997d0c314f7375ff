// The route search's budget on a generated chain of systems: a goal 1000 jumps
// away is still found, one 1001 jumps away is not.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "map.hpp"
#include "space.hpp"

namespace {

// A chain C0 - C1 - ... of known systems, each jumping to its neighbours.
struct Chain : ::testing::Test {
   static constexpr int N = 1003;
   void SetUp() override {
      systems_stack = array_create_size<StarSystem>(N);
      for (int i = 0; i < N; i++) {
         StarSystem& s = array_grow(&systems_stack);
         s.id = i;
         s.name = "C" + std::to_string(i);
         sys_setFlag(&s, SYSTEM_KNOWN);
      }
      for (int i = 0; i < N; i++) {
         StarSystem* s = &systems_stack[i];
         s->jumps = array_create<JumpPoint>();
         for (int t : {i - 1, i + 1}) {
            if (t < 0 || t >= N)
               continue;
            JumpPoint& jp = array_grow(&s->jumps);
            jp.from = s;
            jp.target_id = t;
            jp.target = &systems_stack[t];
            jp.flags = JP_KNOWN;
         }
      }
   }
   void TearDown() override {
      for (int i = 0; i < N; i++)
         array_free(systems_stack[i].jumps);
      array_free(systems_stack);
      systems_stack = nullptr;
   }
};

} // namespace

TEST_F(Chain, BudgetOfAThousandExpansions) {
   StarSystem** r = map_getJumpPath("C0", "C1000", 0, 1, nullptr);
   ASSERT_NE(r, nullptr);
   EXPECT_EQ(array_size(r), 1000);
   EXPECT_EQ(r[0]->name, "C1");
   EXPECT_EQ(r[999]->name, "C1000");
   array_free(r);
   EXPECT_EQ(map_getJumpPath("C0", "C1001", 0, 1, nullptr), nullptr);
   EXPECT_EQ(map_getJumpPath("C0", "C1001", 1, 1, nullptr), nullptr);
   // Extending a route counts only the new search: from the old route's end
   // (C0 here) a goal 1000 jumps on is appended.
   StarSystem** old = array_create<StarSystem*>();
   array_push_back(&old, &systems_stack[0]);
   r = map_getJumpPath("C5", "C1000", 0, 1, old);
   ASSERT_NE(r, nullptr);
   EXPECT_EQ(array_size(r), 1001);
   EXPECT_EQ(r[0]->name, "C0");
   EXPECT_EQ(r[1]->name, "C1");
   EXPECT_EQ(r[1000]->name, "C1000");
   array_free(r);
}
