// Escorts: orders reach only live escorts; none are sent without escorts; an
// escort is named in the current language.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "array.hpp"
#include "escort.hpp"
#include "gettext.hpp"
#include "pilot_test.hpp"
#include "vlua.hpp"

namespace {

struct EscortTest : PilotFixture {};

// Counts the entries of the Lua table that the pilot's messages field refers to in the registry;
// -2 and LUA_NOREF both mean no table and count as 0, and the table is popped again so the Lua
// stack stays balanced.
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
   // e2 is deleted while still listed, so the next order must skip it and reach only e1.
   pilot_delete(e2);
   EXPECT_EQ(escort_command(leader, "e_hold", 0), 0);
   EXPECT_EQ(messages(e1), 1);
   EXPECT_EQ(messages(e2), 0);
   pilot_delete(e1);
   EXPECT_EQ(escort_command(leader, "e_clear", 0), 0); // only departed: nothing sent
   // Orders skip departed escorts without pruning them, so both entries stay in the list.
   EXPECT_EQ(array_size(leader->escorts), 2);
}

TEST_F(EscortTest, UnknownClassCreatesNothing) {
   Pilot* leader = make(ship("Hull"), id("Alpha"));
   vec2 pos{}, vel{};
   warnings();
   // A failed create returns id 0 and leaves the escort list unallocated rather than empty.
   EXPECT_EQ(escort_create(leader, "No Such Class", &pos, &vel, 0., ESCORT_TYPE_BAY, 1, -1), 0u);
   EXPECT_EQ(leader->escorts, nullptr);
   EXPECT_FALSE(warnings().empty());
}

// "Escort %s" and the class name both come from the current language.
TEST_F(EscortTest, NamedInTheCurrentLanguage) {
   // The fixture may leave ship_stack null; a minimal Wasp class is added here, and the stack is
   // freed and nulled at the end so later tests start without it.
   if (ship_stack == nullptr)
      ship_stack = array_create<Ship>();
   Ship& wasp = array_grow(&ship_stack);
   wasp.name = "Wasp";
   wasp.mass = 10.;
   wasp.armour = 10.;
   wasp.time_mod = 1.;
   ss_statsReset(&wasp.stats_record);
   Pilot* leader = make(ship("Hull"), id("Alpha"));
   ASSERT_NE(PHYSFS_mount(VELK_TEST_CATALOGS, nullptr, 1), 0);
   vec2 pos{}, vel{};
   struct {
      const char* lang;
      const char* want;
   } cases[] = {{"eo", "Eskorto Vespo"}, {"", "Escort Wasp"}};
   for (const auto& c : cases) {
      gettext_setLanguage(c.lang);
      Pilot* e = pilot_get(escort_create(leader, "Wasp", &pos, &vel, 0., ESCORT_TYPE_BAY, 1, -1));
      ASSERT_NE(e, nullptr) << c.lang;
      EXPECT_EQ(e->name, c.want) << c.lang;
   }
   // The language is reset before unmounting the catalogs so that later tests get untranslated
   // names.
   gettext_setLanguage("");
   PHYSFS_unmount(VELK_TEST_CATALOGS);
   array_free(ship_stack);
   ship_stack = nullptr;
}

} // namespace
