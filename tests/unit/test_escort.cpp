// Escorts: orders reach only live escorts; none are sent without escorts.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "array.hpp"
#include "escort.hpp"
#include "pilot_test.hpp"
#include "vlua.hpp"

namespace {

struct EscortTest : PilotFixture {};

int messages(const Pilot* p) {
   if (p->messages == -2 || p->messages == LUA_NOREF)
      return 0;
   lua_rawgeti(velkL, LUA_REGISTRYINDEX, p->messages);
   int n = (int)lua_objlen(velkL, -1);
   lua_pop(velkL, 1);
   return n;
}

TEST_F(EscortTest, CommandReachesOnlyLiveEscorts) {
   Ship* s = ship("Hull");
   Pilot* leader = make(s, id("Alpha"));
   EXPECT_EQ(escort_command(leader, "e_hold", 0), 1); // no escorts at all
   Pilot* e1 = make(s, id("Alpha"));
   Pilot* e2 = make(s, id("Alpha"));
   leader->escorts = array_create<Escort>();
   for (Pilot* e : {e1, e2}) {
      Escort& en = array_grow(&leader->escorts);
      en.ship = "Hull";
      en.type = ESCORT_TYPE_BAY;
      en.id = e->id;
   }
   pilot_delete(e2);
   EXPECT_EQ(escort_command(leader, "e_hold", 0), 0);
   EXPECT_EQ(messages(e1), 1);
   EXPECT_EQ(messages(e2), 0);
   pilot_delete(e1);
   EXPECT_EQ(escort_command(leader, "e_clear", 0), 0); // only departed: nothing sent
   EXPECT_EQ(array_size(leader->escorts), 2);
}

TEST_F(EscortTest, UnknownClassCreatesNothing) {
   Pilot* leader = make(ship("Hull"), id("Alpha"));
   vec2 pos{}, vel{};
   warnings();
   EXPECT_EQ(escort_create(leader, "No Such Class", &pos, &vel, 0., ESCORT_TYPE_BAY, 1, -1), 0u);
   EXPECT_EQ(leader->escorts, nullptr);
   EXPECT_FALSE(warnings().empty());
}

} // namespace
