// The spawn scheduler of the current system and the hand-back of presence, with
// fixture spawn scripts that answer with timers only (or go wrong), and the
// presence table of systems built by hand.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>
#include <physfs.h>

#include "array.hpp"
#include "faction.hpp"
#include "log.hpp"
#include "space.hpp"
#include "vlua.hpp"

namespace {

class SpaceScheduler : public ::testing::Test {
 protected:
   StarSystem sys;
   size_t seen = 0;

   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/space/spawn", nullptr, 1), 0);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      factions_load();
      sys.presences = array_create<SystemPresence>();
      cur_system = &sys;
      warnings();
   }
   void TearDown() override {
      cur_system = nullptr;
      array_free(sys.presences);
      factions_free();
      log_copy(0);
      PHYSFS_deinit();
   }
   int id(const char* name) { return faction_exists(name); }
   SystemPresence& entry(const char* name) {
      int i = getPresenceIndex(&sys, id(name));
      return sys.presences[i];
   }
   // Warnings logged since the last call.
   std::string warnings() {
      std::string all = log_copyText(stderr);
      std::string fresh = all.substr(seen < all.size() ? seen : all.size());
      seen = all.size();
      return fresh;
   }
   // The calls the timers script recorded, in order.
   std::vector<std::string> calls() {
      std::vector<std::string> out;
      const Faction* red = nullptr;
      for (int i = 0; i < array_size(faction_stack); i++)
         if (faction_stack[i]->id == id("Red"))
            red = faction_stack[i];
      lua_State* L = velkL;
      vlua_getenv(red->spawn_env, "calls");
      for (int i = 1; lua_istable(L, -1); i++) {
         lua_rawgeti(L, -1, i);
         if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
         }
         out.push_back(lua_tostring(L, -1));
         lua_pop(L, 1);
      }
      lua_pop(L, 1);
      return out;
   }
};

TEST_F(SpaceScheduler, CreateOnEntryThenSpawnWhenTheTimerRunsOut) {
   entry("Red").value = 30.;
   entry("Blue").value = 10.;   // no spawn script: skipped silently
   entry("Green").value = 20.;  // no create
   entry("Yellow").value = 5.;  // raises errors
   SystemPresence& bad = array_grow(&sys.presences);
   bad.faction = 999;
   bad.value = 1.;

   system_scheduler(0., 1);
   EXPECT_EQ(calls(), (std::vector<std::string>{"create 30"}));
   EXPECT_EQ(entry("Red").timer, 5.);
   std::string w = warnings();
   EXPECT_NE(w.find("Lua Spawn script for faction 'Green' missing obligatory entry point 'create'."),
             std::string::npos)
      << w;
   EXPECT_NE(w.find("Lua Spawn script for faction 'Yellow' : "), std::string::npos) << w;
   EXPECT_NE(w.find("cannot create"), std::string::npos) << w;
   EXPECT_NE(w.find("Warning: [faction_getScheduler] Faction id '999' is invalid."), std::string::npos) << w;

   // The timer has not run out yet.
   system_scheduler(3., 0);
   EXPECT_EQ(calls().size(), 1u);
   EXPECT_EQ(entry("Red").timer, 2.);
   // A timer that is not a number leaves the timer where the step put it.
   w = warnings();
   EXPECT_NE(w.find("Lua spawn script for faction 'Green' failed to return timer value."), std::string::npos)
      << w;
   EXPECT_EQ(entry("Green").timer, -3.);
   EXPECT_NE(w.find("cannot spawn"), std::string::npos) << w;

   entry("Red").used = 4.;
   system_scheduler(3., 0);
   EXPECT_EQ(calls(), (std::vector<std::string>{"create 30", "spawn 4 30"}));
   // The answer is added to what is left of the timer.
   EXPECT_EQ(entry("Red").timer, 6.);
   EXPECT_EQ(entry("Green").timer, -6.);

   // Disabled or without presence: not called.
   entry("Red").disabled = 1;
   system_scheduler(10., 0);
   entry("Red").disabled = 0;
   entry("Red").value = 0.;
   system_scheduler(10., 1);
   EXPECT_EQ(calls().size(), 2u);
}

TEST_F(SpaceScheduler, HandBackCallsDecreaseAndNeverGoesBelowZero) {
   entry("Red").value = 30.;
   entry("Red").used = 10.;
   entry("Red").timer = 6.;
   system_rmCurrentPresence(&sys, id("Red"), 4.);
   EXPECT_EQ(entry("Red").used, 6.);
   EXPECT_EQ(calls(), (std::vector<std::string>{"decrease 6 30 6"}));
   EXPECT_EQ(entry("Red").timer, 2.);

   system_rmCurrentPresence(&sys, id("Red"), 100.);
   EXPECT_EQ(entry("Red").used, 0.);

   // No spawn script: only the count changes.
   entry("Blue").used = 1.;
   system_rmCurrentPresence(&sys, id("Blue"), 3.);
   EXPECT_EQ(entry("Blue").used, 0.);
   // A decrease without a number keeps the timer, with the warning.
   entry("Yellow").timer = 4.;
   system_rmCurrentPresence(&sys, id("Yellow"), 1.);
   EXPECT_EQ(entry("Yellow").timer, 4.);
   std::string w = warnings();
   EXPECT_NE(w.find("Lua spawn script for faction 'Yellow' failed to return timer value."), std::string::npos)
      << w;
   system_rmCurrentPresence(&sys, 999, 1.);
   EXPECT_NE(warnings().find("Faction id '999' is invalid."), std::string::npos);
}

TEST_F(SpaceScheduler, PresenceOfHandBuiltSystems) {
   // A ring of three systems; presence for an unknown faction, faction 0 or
   // an amount of 0 is ignored.
   cur_system = nullptr;
   int red = id("Red");
   StarSystem a, b, c;
   StarSystem* all[] = {&a, &b, &c};
   for (StarSystem* s : all) {
      s->jumps = array_create<JumpPoint>();
      s->presences = array_create<SystemPresence>();
   }
   auto link = [](StarSystem* from, StarSystem* to) {
      JumpPoint& jp = array_grow(&from->jumps);
      jp.from = from;
      jp.target = to;
   };
   link(&a, &b);
   link(&b, &c);
   link(&c, &a);
   system_addPresence(&a, red, 60., 5);
   // Each system counted once, at its fewest usable jumps.
   EXPECT_EQ(system_getPresence(&a, red), 60.);
   EXPECT_EQ(system_getPresence(&b, red), 30.);
   EXPECT_EQ(system_getPresence(&c, red), 20.);
   for (StarSystem* s : all)
      EXPECT_EQ(s->spread_mark, 0);
   system_addPresence(&a, 0, 10., 1);
   system_addPresence(&a, 999, 10., 1);
   system_addPresence(&a, red, 0., 1);
   EXPECT_EQ(array_size(a.presences), 1);
   // Removing more than there is: the lookup reports 0, the value goes negative.
   system_addPresence(&b, red, -100., 0);
   EXPECT_EQ(system_getPresence(&b, red), 0.);
   EXPECT_EQ(b.presences[0].value, -70.);
   system_addPresence(nullptr, red, 1., 0);
   EXPECT_NE(warnings().find("Attempted to add presence to NULL system."), std::string::npos);

   SystemPresence x{1, 5., 0., 0., 0}, y{2, 5., 0., 0., 0}, z{3, 6., 0., 0., 0};
   EXPECT_GT(sys_cmpSysFaction(&x, &y), 0); // equal values: higher id first
   EXPECT_LT(sys_cmpSysFaction(&z, &y), 0); // higher value first
   for (StarSystem* s : all) {
      array_free(s->jumps);
      array_free(s->presences);
   }
}

}  // namespace
