// Lua library "faction" over the fixture factions: validation of faction
// arguments, the standing methods and their hook, dynamic factions, and the
// read-only refusals of every state-changing method.
#include <gtest/gtest.h>

#include <string>

#include "faction_test.hpp"
#include "lua_test.hpp"

namespace {

struct VluaFaction : FactionFixture {
   LuaTestState* lua = nullptr;
   void SetUp() override {
      FactionFixture::SetUp();
      ASSERT_EQ(load("basic"), 0);
      factions_reset();
      lua = new LuaTestState(true);
      vlua_loadStandard(lua->env);
      vlua_loadGFX(lua->env); // colour and tex values
      warnings();
   }
   void TearDown() override {
      delete lua;
      FactionFixture::TearDown();
   }
   std::string eval(const std::string& e) { return lua->eval(e); }
   std::string run(const std::string& c) { return lua->run(c); }
};

} // namespace

TEST_F(VluaFaction, ArgumentsAndQueries) {
   struct Case {
      const char* expr;
      const char* want; // result, or the start of "ERROR: ..." text to find
   } cases[] = {
      {"faction.get('Escort'):nameRaw()", "Escort"},
      {"faction.get('Alpha'):name()", "Alphas"},
      {"faction.get('Alpha')", "Alphas"}, // __tostring
      {"faction.longname('Alpha')", "Alpha League"},
      {"faction.get('Nobody')", "Faction 'Nobody' not found in stack."},
      {"faction.name('Nobody')", "Faction 'Nobody' not found in stack. (FID returned: 0)"},
      {"faction.name({})", "bad argument #1 to 'name' (faction expected, got table)"},
      // A number is a name, never an id.
      {"faction.name(1)", "Faction '1' not found in stack. (FID returned: 0)"},
      {"faction.name(1234)", "1234"},
      {"faction.get('Alpha') == faction.get('Alpha')", "true"},
      {"faction.get('Alpha') == faction.get('Beta')", "false"},
      {"faction.areAllies('Alpha', 'Beta')", "true"},
      {"faction.areEnemies(faction.get('Gamma'), 'Alpha')", "true"},
      {"select('#', faction.playerStanding('Alpha'))", "2"},
      {"select(2, faction.playerStanding('Gamma'))", "Foe"},
      {"faction.playerStanding('Alpha')", "10"},
      {"#faction.allies('Alpha') .. faction.allies('Alpha')[1]:nameRaw()", "2Beta"},
      {"#faction.enemies('Beta')", "0"},
      {"#faction.enemies(faction.get('Escort'))", "1"}, // Gamma, at -20
      // No logo: no value at all, not nil.
      {"select('#', faction.logoSmall('Alpha'))", "0"},
      {"select('#', faction.logoTiny('Alpha'))", "0"},
      {"faction.getPrefix('Alpha')", "#N~ "},
      {"faction.getPrefix('Gamma')", "#I? "},
      {"faction.known('Gamma')", "false"},
      {"getmetatable(faction.colour('Alpha')) ~= nil", "true"},
   };
   for (const Case& c : cases) {
      std::string got = eval(c.expr);
      std::string want = c.want;
      if (want.find("Faction '") != std::string::npos ||
          want.find("bad argument") != std::string::npos)
         EXPECT_NE(got.find(want), std::string::npos) << c.expr << " -> " << got;
      else
         EXPECT_EQ(got, want) << c.expr;
   }
   std::string w = warnings();
   EXPECT_NE(w.find("[faction_get] Faction 'Nobody' not found in stack."), std::string::npos) << w;
}

TEST_F(VluaFaction, StandingMethods) {
   int a = id("Alpha"), b = id("Beta"), d = id("Delta");
   // setPlayerStanding: the hook sees the unclamped difference; the standing is clamped.
   EXPECT_EQ(run("faction.setPlayerStanding('Alpha', 150)"), "");
   EXPECT_EQ(faction_getPlayer(a), 100.);
   ASSERT_EQ(hook_runs.size(), 1u);
   EXPECT_EQ(hook_runs[0].stack, "standing");
   EXPECT_EQ(hook_runs[0].params[0].u.lf, a);
   EXPECT_DOUBLE_EQ(hook_runs[0].params[1].u.num, 140.);

   // A static faction moves only through the raw change.
   EXPECT_EQ(run("faction.modPlayer('Delta', 5) faction.modPlayerSingle('Delta', 5)"), "");
   EXPECT_EQ(faction_getPlayer(d), 0.);
   EXPECT_EQ(run("faction.modPlayerRaw('Delta', 5)"), "");
   EXPECT_EQ(faction_getPlayer(d), 5.);

   // modPlayer spreads, modPlayerSingle does not; the script sees "script".
   faction_setPlayer(a, 0);
   EXPECT_EQ(run("faction.modPlayerSingle('Alpha', 3)"), "");
   EXPECT_EQ(faction_getPlayer(b), 0.);
   EXPECT_EQ(run("faction.modPlayer('Alpha', 3)"), "");
   EXPECT_EQ(faction_getPlayer(a), 6.);
   EXPECT_EQ(faction_getPlayer(b), 3.);
   vlua_getenv(faction_stack[1]->standing_env, "last_source");
   EXPECT_STREQ(lua_tostring(velkL, -1), "script");
   lua_pop(velkL, 1);
   vlua_getenv(faction_stack[1]->standing_env, "last_faction");
   EXPECT_EQ(*(int*)lua_touserdata(velkL, -1), a);
   lua_pop(velkL, 1);

   // setKnown: no argument sets, false and nil clear.
   EXPECT_EQ(eval("(function() faction.setKnown('Gamma') return faction.known('Gamma') end)()"), "true");
   EXPECT_EQ(eval("(function() faction.setKnown('Gamma', nil) return faction.known('Gamma') end)()"), "false");
}

TEST_F(VluaFaction, DynamicFactions) {
   EXPECT_EQ(run("s = faction.dynAdd('Alpha', 'Splinter', 'Splinters', {ai='guard'})"), "");
   int s = id("Splinter");
   ASSERT_NE(s, 0);
   EXPECT_EQ(eval("s:name() .. ' ' .. tostring(s:known())"), "Splinters true");
   EXPECT_STREQ(faction_default_ai(s), "guard");
   EXPECT_EQ(eval("faction.areAllies(s, 'Beta') and faction.areAllies('Beta', s)"), "true");
   EXPECT_EQ(eval("#faction.allies('Beta')"), "2");
   EXPECT_EQ(eval("#faction.enemies('Gamma')"), "2");

   // The same name again gives the same faction, other arguments ignored.
   EXPECT_EQ(eval("faction.dynAdd(nil, 'Splinter', 'Other', {clear_allies=true}) == s"), "true");
   EXPECT_EQ(eval("#s:allies()"), "2");
   EXPECT_NE(eval("faction.dynAdd(nil, 'Alpha')").find("Faction 'Alpha' already exists!"), std::string::npos);
   EXPECT_NE(eval("faction.dynAdd(nil, 'Escort')").find("Faction 'Escort' already exists!"), std::string::npos);

   // clear_allies: no allies, and the base's allies no longer list it.
   EXPECT_EQ(run("l = faction.dynAdd('Alpha', 'Loner', nil, {clear_allies=true})"), "");
   EXPECT_EQ(eval("#l:allies() .. #l:enemies() .. #faction.allies('Beta')"), "012");
   EXPECT_EQ(eval("l:name()"), "Loner");

   // dynAlly and dynEnemy change one side only; a nil third argument removes.
   EXPECT_EQ(run("faction.dynAlly(l, 'Gamma')"), "");
   EXPECT_EQ(eval("#l:allies() .. #faction.allies('Gamma')"), "10");
   EXPECT_EQ(run("faction.dynAlly(l, 'Gamma', nil)"), "");
   EXPECT_EQ(eval("#l:allies()"), "0");
   EXPECT_EQ(run("faction.dynEnemy(l, 'Beta') faction.dynEnemy(l, l, false)"), "");
   EXPECT_EQ(eval("#l:enemies() .. #faction.enemies('Beta')"), "20"); // Gamma from the base, then Beta
   EXPECT_NE(eval("faction.dynAlly('Alpha', 'Beta')").find("Can only add allies to dynamic factions"),
             std::string::npos);

   // Removed dynamic factions fail validation later.
   factions_clearDynamic();
   EXPECT_NE(eval("s:name()").find("not found in stack. (FID returned: " + std::to_string(s) + ")"),
             std::string::npos);
}

TEST_F(VluaFaction, ReadOnlyEnvironmentsRefuseChanges) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   struct Case {
      const char* call;
      const char* name;
   } cases[] = {
      {"faction.modPlayer('Alpha', 1)", "factionL_modplayer"},
      {"faction.modPlayerSingle('Alpha', 1)", "factionL_modplayersingle"},
      {"faction.modPlayerRaw('Alpha', 1)", "factionL_modplayerraw"},
      {"faction.setPlayerStanding('Alpha', 1)", "factionL_setplayerstanding"},
      {"faction.setKnown('Alpha', false)", "factionL_setknown"},
      {"faction.dynAdd(nil, 'New')", "factionL_dynAdd"},
      {"faction.dynAlly('Alpha', 'Beta')", "factionL_dynAlly"},
      {"faction.dynEnemy('Alpha', 'Beta')", "factionL_dynEnemy"},
   };
   for (const Case& c : cases) {
      std::string err = ro.run(c.call);
      EXPECT_NE(err.find(std::string("Cannot call ") + c.name + " in read-only environment."), std::string::npos)
         << c.call << " -> " << err;
   }
   EXPECT_EQ(faction_getPlayer(id("Alpha")), 10.);
   EXPECT_TRUE(faction_isKnown(id("Alpha")));
   EXPECT_EQ(id("New"), 0);
   EXPECT_TRUE(hook_runs.empty());
   // Queries run anywhere.
   EXPECT_EQ(ro.eval("faction.get('Alpha'):nameRaw()"), "Alpha");
}
