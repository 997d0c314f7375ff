// The spaceport's rules that need no window: the population text of the main
// tab, the landing window's size per screen, and the bar's character store
// (order, ids, refusal in space, removal by type and parent).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "array.hpp"
#include "land.hpp"
#include "npc.hpp"

namespace {

// The cases trace the format: 999 stays whole, 1234 becomes mantissa 1.2 with exponent 3 written
// as a superscript, and even the largest uint64_t comes out as 1.8×10¹⁹.
TEST(LandPopulation, WholeUpTo999ThenScientificWithSuperscripts) {
   const struct {
      uint64_t pop;
      const char* text;
   } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.0×10³"},
      {1234, "1.2×10³"},
      {180000, "1.8×10⁵"},
      {25000000000ull, "2.5×10¹⁰"},
      {18446744073709551615ull, "1.8×10¹⁹"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(land_populationText(c.pop), c.text) << c.pop;
}

// A 1920x1080 screen exceeds 1280x720 by 640x360, and half of that added gives 1600x900. For
// 1281x721 the half of 1 truncates to 0. Screens narrower than 1280 or lower than 720 get -1 in
// both outputs.
TEST(LandWindowSize, HalfTheExtraSpaceAboveTheSmallestScreen) {
   const struct {
      int sw, sh, w, h;
   } cases[] = {
      {1024, 768, -1, -1},  // narrower than 1280: full screen
      {1280, 700, -1, -1},  // lower than 720: full screen
      {1280, 720, 1280, 720},
      {1920, 1080, 1600, 900},
      {1281, 721, 1280, 720}, // halves are truncated
   };
   // Both outputs start at 0, so every case checks what the call writes into them.
   for (const auto& c : cases) {
      int w = 0, h = 0;
      land_windowSize(c.sw, c.sh, &w, &h);
      EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh;
      EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh;
   }
}

// The store while "landed" without a window: the bar list is never rebuilt.
struct NpcStore : ::testing::Test {
   // The store is emptied before each test, and landed is set because adds are refused while in
   // space.
   void SetUp() override {
      npc_clear();
      landed = 1;
   }
   void TearDown() override {
      npc_clear();
      landed = 0;
   }
   // Lists the store as name/priority in its current order, so whole sequences can be compared at
   // once.
   static std::vector<std::string> order(void) {
      std::vector<std::string> v;
      for (int i = 0; i < array_size(npc_array); i++)
         v.push_back(npc_array[i].name + "/" + std::to_string(npc_array[i].priority));
      return v;
   }
};

// Priority decides first (Zora at 40 leads despite her name), then name, then id; the assertion
// confirms a was issued before b, so the two Vell entries must end as a, b.
TEST_F(NpcStore, SortedByPriorityThenNameThenId) {
   unsigned int a = npc_add_mission(7, "f", "Vell", 60, nullptr, "d", nullptr);
   unsigned int b = npc_add_event(3, "f", "Vell", 60, nullptr, "d", nullptr);
   npc_add_mission(7, "f", "Ansel", 60, nullptr, "d", nullptr);
   npc_add_event(3, "f", "Zora", 40, nullptr, "d", nullptr);
   ASSERT_LT(a, b);
   npc_sort();
   EXPECT_EQ(order(), (std::vector<std::string>{"Zora/40", "Ansel/60", "Vell/60", "Vell/60"}));
   EXPECT_EQ(npc_array[2].id, a);
   EXPECT_EQ(npc_array[3].id, b);
}

// Clearing the store keeps the id counter running; with landed at 0 both adds return 0 and only B
// remains.
TEST_F(NpcStore, IdsCountOnAndSpaceRefuses) {
   unsigned int first = npc_add_mission(1, "f", "A", 50, nullptr, "d", nullptr);
   npc_clear();
   unsigned int second = npc_add_mission(1, "f", "B", 50, nullptr, "d", nullptr);
   EXPECT_EQ(second, first + 1) << "ids are never reused in a run";
   landed = 0;
   EXPECT_EQ(npc_add_mission(1, "f", "C", 50, nullptr, "d", nullptr), 0u);
   EXPECT_EQ(npc_add_event(1, "f", "C", 50, nullptr, "d", nullptr), 0u);
   EXPECT_EQ(array_size(npc_array), 1);
}

// Removal must match id, type and parent together, and each refused call leaves both characters in
// place. The parent removals take only their own type: mission characters of parent 5 go first,
// then the event one.
TEST_F(NpcStore, RemovalNeedsTheRightTypeAndParent) {
   unsigned int m = npc_add_mission(5, "f", "Mission", 50, nullptr, "d", nullptr);
   unsigned int e = npc_add_event(5, "f", "Event", 50, nullptr, "d", nullptr);
   EXPECT_EQ(npc_rm_mission(m, 6), -1) << "another mission's character";
   EXPECT_EQ(npc_rm_event(m, 5), -1) << "a mission character through the event call";
   EXPECT_EQ(npc_rm_mission(9999, 5), -1);
   EXPECT_EQ(array_size(npc_array), 2);
   EXPECT_EQ(npc_rm_mission(m, 5), 0);
   EXPECT_EQ(array_size(npc_array), 1);
   EXPECT_EQ(npc_array[0].id, e);

   npc_add_mission(5, "f", "M1", 50, nullptr, "d", nullptr);
   npc_add_mission(5, "f", "M2", 50, nullptr, "d", nullptr);
   npc_add_mission(8, "f", "Other", 50, nullptr, "d", nullptr);
   npc_rm_parentMission(5);
   EXPECT_EQ(order(), (std::vector<std::string>{"Event/50", "Other/50"}));
   npc_rm_parentEvent(5);
   EXPECT_EQ(order(), (std::vector<std::string>{"Other/50"}));
}

} // namespace
