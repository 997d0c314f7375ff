// Pilot hooks: own then global, the pilot first, a list changed by its hook, no
// runs without a player pilot, and the claims rebuilt when anything matched.
#include <gtest/gtest.h>

#include "hook.hpp"
#include "pilot_hook.hpp"
#include "pilot_test.hpp"
#include "player.hpp"

namespace {

// Fixture whose SetUp rebuilds the hook stack with three hooks and installs an observer that
// records each run's hook id and parameters; when hook 1 runs and clearer is set, it frees that
// pilot's hook list in the middle of the walk.
struct HookTest : PilotFixture {
   // Static, because the observer lambda captures nothing and can reach only statics.
   static std::vector<std::pair<unsigned int, std::vector<HookParam>>> runs;
   static Pilot* clearer; // a pilot whose own hooks hook 1 clears
   void SetUp() override {
      PilotFixture::SetUp();
      // Three native hooks with the ids 1, 2 and 3.
      hook_cleanup();
      hook_id = 0;
      for (int i = 0; i < 3; i++)
         hook_new(HOOK_TYPE_FUNC, "p_test");
      runs.clear();
      clearer = nullptr;
      // Reset so each test sees only the claim rebuilds its own runs cause.
      claim_rebuilds = 0;
      hook_runObserver = [](unsigned int id, const HookParam* param) {
         std::vector<HookParam> v;
         // Copies up to the sentinel but not the sentinel itself, so a death run with one extra
         // parameter records two: the pilot and that parameter.
         for (int i = 0; param[i].type != HOOK_PARAM_SENTINEL; i++)
            v.push_back(param[i]);
         runs.emplace_back(id, v);
         if (id == 1 && clearer != nullptr) {
            array_free(clearer->hooks);
            clearer->hooks = nullptr;
         }
      };
   }
   void TearDown() override {
      hook_runObserver = nullptr;
      hook_cleanup();
      // Clears the global player so a player pilot made by one test does not carry into the next.
      player = Player{};
      PilotFixture::TearDown();
   }
   // Creates the list on first use and appends, so own hooks keep their binding order.
   static void bind(PilotHook** list, int type, unsigned int hid) {
      if (*list == nullptr)
         *list = array_create<PilotHook>();
      array_push_back(list, PilotHook{type, hid});
   }
};
std::vector<std::pair<unsigned int, std::vector<HookParam>>> HookTest::runs;
Pilot* HookTest::clearer = nullptr;

TEST_F(HookTest, OwnThenGlobalWithThePilotFirst) {
   Ship* s = ship("Hull");
   make(s, FACTION_PLAYER, 0., 0., 1);
   Pilot* p = make(s, id("Beta"));
   bind(&p->hooks, PILOT_HOOK_DEATH, 2);
   bind(&p->hooks, PILOT_HOOK_KILL, 3);
   bind(&p->hooks, PILOT_HOOK_DEATH, 1);
   bind(&pilot_globalHooks, PILOT_HOOK_DEATH, 3);
   HookParam killer;
   killer.type = HOOK_PARAM_PILOT;
   killer.u.lp = 77;
   // Own death hooks run in list order (2, then 1; the kill hook 3 is skipped), then the global
   // hook 3.
   pilot_runHookParam(p, PILOT_HOOK_DEATH, &killer, 1);
   ASSERT_EQ(runs.size(), 3u);
   EXPECT_EQ(runs[0].first, 2u);
   EXPECT_EQ(runs[1].first, 1u);
   EXPECT_EQ(runs[2].first, 3u);
   for (auto& r : runs) {
      ASSERT_EQ(r.second.size(), 2u);
      EXPECT_EQ(r.second[0].u.lp, p->id);
      EXPECT_EQ(r.second[1].u.lp, 77u);
   }
   EXPECT_EQ(claim_rebuilds, 1);

   // No matching entry: nothing runs, the claims stay.
   runs.clear();
   pilot_runHook(p, PILOT_HOOK_LOCKON);
   EXPECT_TRUE(runs.empty());
   EXPECT_EQ(claim_rebuilds, 1);
}

TEST_F(HookTest, ClearedListEndsItsWalk) {
   Ship* s = ship("Hull");
   make(s, FACTION_PLAYER, 0., 0., 1);
   Pilot* p = make(s, id("Beta"));
   bind(&p->hooks, PILOT_HOOK_IDLE, 1);
   bind(&p->hooks, PILOT_HOOK_IDLE, 2);
   bind(&pilot_globalHooks, PILOT_HOOK_IDLE, 3);
   clearer = p;
   // Hook 1 frees the list, so own hook 2 never runs, yet the global hook 3 still does.
   pilot_runHook(p, PILOT_HOOK_IDLE);
   ASSERT_EQ(runs.size(), 2u);
   EXPECT_EQ(runs[0].first, 1u);
   EXPECT_EQ(runs[1].first, 3u);
}

TEST_F(HookTest, NoPlayerRunsNothingButRebuildsClaims) {
   Ship* s = ship("Hull");
   Pilot* p = make(s, id("Beta"));
   bind(&p->hooks, PILOT_HOOK_DEATH, 1);
   // With no player pilot nothing runs, but the claims are still rebuilt once.
   pilot_runHook(p, PILOT_HOOK_DEATH);
   EXPECT_TRUE(runs.empty());
   EXPECT_EQ(claim_rebuilds, 1);
}

TEST_F(HookTest, MissingHookIsSkipped) {
   Ship* s = ship("Hull");
   make(s, FACTION_PLAYER, 0., 0., 1);
   Pilot* p = make(s, id("Beta"));
   bind(&p->hooks, PILOT_HOOK_DEATH, 9);
   bind(&p->hooks, PILOT_HOOK_DEATH, 2);
   ::testing::internal::CaptureStderr();
   // Id 9 is not on the stack: an error is logged and the walk goes on to hook 2.
   pilot_runHook(p, PILOT_HOOK_DEATH);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Attempting to run hook of id '9' which is not in the stack"), std::string::npos) << err;
   EXPECT_NE(err.find("Pilot 'Hull' failed to run hook type 1"), std::string::npos) << err;
   ASSERT_EQ(runs.size(), 1u);
   EXPECT_EQ(runs[0].first, 2u);
}

} // namespace
