// Factions and the player's standing: loading faction.xml in its three passes,
// lookups, relations, standing changes through the standing scripts (spread,
// clamp, the "standing" hook), dynamic factions and the saved-game section.
#include "xml_section.hpp"
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <libxml/parser.h>

#include "array.hpp"
#include "faction_test.hpp"
#include "velk.hpp"
#include "vxml.hpp"

namespace {

struct Faction_ : FactionFixture {
   void SetUp() override {
      FactionFixture::SetUp();
      ASSERT_EQ(load("basic"), 0);
   }
   std::string list(const int* l) {
      std::string s;
      for (int i = 0; i < array_size(l); i++) {
         const char* n = faction_isFaction(l[i]) ? faction_name(l[i]) : nullptr;
         s += (n ? n : std::to_string(l[i])) + " ";
      }
      return s;
   }
};

// Saves the "factions" section into a document and returns its XML.
std::string saveSection() {
   return xml_writeSection("player", [](xmlTextWriterPtr w) { pfaction_save(w); });
}

void loadSection(const std::string& xml) {
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr n) { pfaction_load(n); }));
}

} // namespace

TEST_F(Faction_, LoadsRecordsNamesAndScripts) {
   std::string w = warnings();
   // The nameless entry is dropped after its warning; the broken script leaves
   // its faction without one.
   EXPECT_NE(w.find("[faction_parse] Unable to read data from 'faction.xml'"), std::string::npos) << w;
   EXPECT_NE(w.find("Failed to run standing script: factions/standing/broken.lua"), std::string::npos) << w;
   EXPECT_NE(w.find("Faction 'Theta' has no Lua and isn't static!"), std::string::npos) << w;
   EXPECT_EQ(w.find("Nameless"), std::string::npos);
   EXPECT_EQ(array_size(faction_stack), 8); // player + 7 named

   EXPECT_EQ(faction_get("Escort"), FACTION_PLAYER);
   EXPECT_EQ(faction_get("Player"), FACTION_PLAYER);
   EXPECT_EQ(warnings(), "");
   EXPECT_EQ(faction_get("Nobody"), 0);
   EXPECT_NE(warnings().find("[faction_get] Faction 'Nobody' not found in stack."), std::string::npos);
   EXPECT_EQ(faction_get("alpha"), 0); // names are case-sensitive
   warnings();

   EXPECT_STREQ(faction_name(1), "Escort");
   EXPECT_STREQ(faction_shortname(1), "Escort");
   EXPECT_STREQ(faction_longname(1), "Player");
   EXPECT_STREQ(faction_getStandingText(1), "Subordinate");
   int a = id("Alpha");
   EXPECT_GT(a, FACTION_PLAYER);
   EXPECT_STREQ(faction_name(a), "Alpha");
   EXPECT_STREQ(faction_shortname(a), "Alphas");
   EXPECT_STREQ(faction_longname(a), "Alpha League");
   EXPECT_STREQ(faction_longname(id("Beta")), "Beta");
   EXPECT_EQ(faction_name(9999), nullptr);
   EXPECT_NE(warnings().find("[faction_name] Faction id '9999' is invalid."), std::string::npos);

   // Colours: sRGB attributes decoded to linear light, or a named colour.
   const Faction* fa = faction_stack[1];
   EXPECT_FLOAT_EQ(fa->colour.r, 1.f);
   EXPECT_NEAR(fa->colour.g, 0.21404, 1e-4);
   EXPECT_FLOAT_EQ(fa->colour.b, 0.f);
   EXPECT_FLOAT_EQ(fa->colour.a, 1.f);
   EXPECT_EQ(faction_stack[3]->colour.r, col_fromName("Red")->r);

   // Standings start at 0 until the first reset, which also restores the flags.
   EXPECT_EQ(faction_getPlayer(a), 0.);
   faction_setKnown(a, 0);
   factions_reset();
   EXPECT_EQ(faction_getPlayer(a), 10.);
   EXPECT_EQ(faction_getPlayer(id("Gamma")), -20.);
   EXPECT_TRUE(faction_isKnown(a));
   EXPECT_TRUE(faction_isStatic(id("Delta")));
   EXPECT_TRUE(faction_isInvisible(id("Delta")));
   EXPECT_EQ(faction_getPlayer(4242), -100.);
}

TEST_F(Faction_, RelationsAreMadeTwoSided) {
   int a = id("Alpha"), b = id("Beta"), g = id("Gamma"), d = id("Delta"), e = id("Epsilon");
   EXPECT_EQ(list(faction_getAllies(a)), "Beta Delta ");
   EXPECT_EQ(list(faction_getEnemies(a)), "Gamma ");
   // Listed only by Alpha, recorded on both sides by the third pass.
   EXPECT_EQ(list(faction_getAllies(b)), "Alpha ");
   EXPECT_EQ(list(faction_getAllies(d)), "Alpha ");
   EXPECT_EQ(list(faction_getEnemies(g)), "Alpha ");
   EXPECT_TRUE(areAllies(b, a));
   EXPECT_TRUE(areEnemies(g, a));
   EXPECT_FALSE(areEnemies(a, b));

   // An ally naming an unknown faction is kept as 0; the third pass warns.
   EXPECT_EQ(list(faction_getAllies(e)), "0 ");
   warnings();
   factions_load();
   std::string w = warnings();
   EXPECT_NE(w.find("[faction_get] Faction 'Nowhere' not found in stack."), std::string::npos) << w;
   EXPECT_NE(w.find("[factions_load] Faction id '0' is invalid."), std::string::npos) << w;

   // A faction is its own ally and never its own enemy, valid or not, silently.
   for (int x : {a, 0, 9999}) {
      EXPECT_TRUE(areAllies(x, x));
      EXPECT_FALSE(areEnemies(x, x));
   }
   EXPECT_EQ(warnings(), "");
   EXPECT_FALSE(areAllies(id("Alpha"), 9999));
   EXPECT_NE(warnings().find("[areAllies] Faction id '9999' is invalid."), std::string::npos);

   // The player's faction takes no listed relations.
   a = id("Alpha");
   faction_addEnemy(a, FACTION_PLAYER);
   EXPECT_NE(warnings().find("[faction_addEnemy] 1 is the player faction"), std::string::npos);
   EXPECT_EQ(list(faction_getEnemies(a)), "Gamma ");
   // One side only: rmAlly leaves the other side's list alone.
   faction_rmAlly(a, id("Beta"));
   EXPECT_EQ(list(faction_getAllies(a)), "Delta ");
   EXPECT_EQ(list(faction_getAllies(id("Beta"))), "Alpha ");
   faction_clearAlly(a);
   EXPECT_EQ(list(faction_getAllies(id("Delta"))), "");
}

TEST_F(Faction_, PlayerRelationsFollowTheStandingScripts) {
   factions_reset();
   int a = id("Alpha"), g = id("Gamma"), e = id("Epsilon");
   faction_setPlayer(a, 60);
   // Enemies of the player: exactly those whose script says so now.
   EXPECT_EQ(list(faction_getEnemies(FACTION_PLAYER)), "Gamma ");
   EXPECT_EQ(list(faction_getAllies(FACTION_PLAYER)), "Escort Alpha ");
   EXPECT_TRUE(areAllies(FACTION_PLAYER, a));
   EXPECT_TRUE(areEnemies(g, FACTION_PLAYER));
   EXPECT_STREQ(faction_getStandingText(a), "Pal");
   EXPECT_STREQ(faction_getStandingText(g), "Foe");

   // Colour, colour letter and map prefix: friendship first for the colour,
   // enmity first for the letter; unknown factions are inert.
   EXPECT_EQ(faction_getColour(a), &cFriend);
   EXPECT_EQ(faction_getColour(g), &cInert); // not known
   faction_setKnown(g, 1);
   EXPECT_EQ(faction_getColour(g), &cHostile);
   EXPECT_EQ(faction_getColourChar(g), 'H');
   EXPECT_STREQ(faction_getSymbol(g), "!! ");
   EXPECT_EQ(faction_getColourChar(a), 'F');
   EXPECT_STREQ(faction_getSymbol(a), "+ ");
   EXPECT_EQ(faction_getColourChar(FACTION_PLAYER), 'I'); // the player's faction is not known
   EXPECT_STREQ(faction_getSymbol(0), "");
   EXPECT_STREQ(faction_getSymbol(id("Beta")), "~ ");
   warnings();

   // A script that answers with the wrong kinds: false, "???" and warnings.
   EXPECT_FALSE(faction_isPlayerFriend(e));
   EXPECT_FALSE(faction_isPlayerEnemy(e));
   EXPECT_STREQ(faction_getStandingText(e), "???");
   std::string w = warnings();
   EXPECT_NE(w.find("did not return a boolean from 'faction_player_friend(...)'"), std::string::npos) << w;
   EXPECT_NE(w.find("[faction_isPlayerEnemy] Faction 'Epsilon':"), std::string::npos) << w;
   EXPECT_NE(w.find("did not return a string from 'faction_standing_text(...)'"), std::string::npos) << w;
   EXPECT_STREQ(faction_getStandingText(id("Theta")), "???");
}

TEST_F(Faction_, ModPlayerSpreadsToAlliesAndEnemies) {
   factions_reset();
   int a = id("Alpha"), b = id("Beta"), g = id("Gamma"), d = id("Delta");
   faction_modPlayer(a, 5, "kill");
   EXPECT_EQ(faction_getPlayer(a), 15.);
   EXPECT_EQ(faction_getPlayer(b), 5.);
   EXPECT_EQ(faction_getPlayer(d), 0.);  // static ally: unchanged
   EXPECT_EQ(faction_getPlayer(g), -25.);
   ASSERT_EQ(hook_runs.size(), 3u);
   struct Want {
      int f;
      double delta;
      int secondary;
   } want[] = {{a, 5, 0}, {b, 5, 1}, {g, -5, 1}};
   for (size_t i = 0; i < 3; i++) {
      const HookRun& r = hook_runs[i];
      EXPECT_EQ(r.stack, "standing");
      ASSERT_EQ(r.params.size(), 3u);
      EXPECT_EQ(r.params[0].type, HOOK_PARAM_FACTION);
      EXPECT_EQ(r.params[0].u.lf, want[i].f);
      EXPECT_EQ(r.params[1].type, HOOK_PARAM_NUMBER);
      EXPECT_DOUBLE_EQ(r.params[1].u.num, want[i].delta);
      EXPECT_EQ(r.params[2].type, HOOK_PARAM_BOOL);
      EXPECT_EQ(r.params[2].u.b, want[i].secondary);
   }
   EXPECT_EQ(space_fchg, 1);
   // The script saw the source.
   vlua_getenv(faction_stack[1]->standing_env, "last_source");
   EXPECT_STREQ(lua_tostring(velkL, -1), "kill");
   lua_pop(velkL, 1);
}

TEST_F(Faction_, StandingIsClampedAndHookSeesTheRealChange) {
   factions_reset();
   int a = id("Alpha");
   faction_modPlayerLua(a, 140, "script", 0); // the script answers 150
   EXPECT_EQ(faction_getPlayer(a), 100.);
   ASSERT_EQ(hook_runs.size(), 1u);
   EXPECT_DOUBLE_EQ(hook_runs[0].params[1].u.num, 90.);

   // No move, no hook and no flag.
   hook_runs.clear();
   space_fchg = 0;
   faction_modPlayerLua(a, 0, "script", 0);
   EXPECT_TRUE(hook_runs.empty());
   EXPECT_EQ(space_fchg, 0);

   // NaN and infinity are not numbers: warned, standing unchanged.
   int e = id("Epsilon");
   for (double delta : {1., -1.}) {
      faction_modPlayerLua(e, delta, "kill", 0);
      EXPECT_EQ(faction_getPlayer(e), 0.);
      EXPECT_NE(warnings().find("Lua script for faction 'Epsilon' did not return a number from 'faction_hit(...)'."),
                std::string::npos);
   }
   EXPECT_TRUE(hook_runs.empty());

   // Without a script the change is added as it is.
   faction_modPlayerLua(id("Theta"), -300, "kill", 0);
   EXPECT_EQ(faction_getPlayer(id("Theta")), -100.);
}

TEST_F(Faction_, StaticFactionsAndNoPlayerPilotChangeNothing) {
   factions_reset();
   int a = id("Alpha"), d = id("Delta");
   faction_modPlayer(d, 10, "kill");
   EXPECT_EQ(faction_getPlayer(d), 0.);
   EXPECT_EQ(faction_getPlayer(a), 20.); // the change still spreads to its ally
   EXPECT_EQ(hook_runs.size(), 1u);
   hook_runs.clear();
   player.p = nullptr;
   faction_modPlayer(a, 10, "kill");
   EXPECT_EQ(faction_getPlayer(a), 20.);
   EXPECT_TRUE(hook_runs.empty());

   // The raw changes ignore both, tell the hook the unclamped change with no
   // secondary flag; non-finite values are refused.
   faction_modPlayerRaw(d, 30);
   EXPECT_EQ(faction_getPlayer(d), 30.);
   faction_setPlayer(d, 150);
   EXPECT_EQ(faction_getPlayer(d), 100.);
   ASSERT_EQ(hook_runs.size(), 2u);
   EXPECT_EQ(hook_runs[1].params.size(), 2u);
   EXPECT_DOUBLE_EQ(hook_runs[1].params[1].u.num, 120.);
   faction_setPlayer(d, NAN);
   faction_modPlayerRaw(d, INFINITY);
   EXPECT_EQ(faction_getPlayer(d), 100.);
   EXPECT_EQ(hook_runs.size(), 2u);
}

TEST_F(Faction_, DynamicFactionsComeAndGo) {
   int a = id("Alpha"), b = id("Beta"), g = id("Gamma");
   int n = faction_dynAdd(a, "Splinter", nullptr, "guard", 0, 0);
   EXPECT_GT(n, id("1234"));
   EXPECT_TRUE(faction_isDynamic(n));
   EXPECT_TRUE(faction_isStatic(n));
   EXPECT_TRUE(faction_isKnown(n));
   EXPECT_STREQ(faction_shortname(n), "Splinter");
   EXPECT_STREQ(faction_default_ai(n), "guard");
   EXPECT_STREQ(faction_getStandingText(n), "Fixed"); // the "static" script
   EXPECT_EQ(list(faction_getAllies(n)), "Beta Delta ");
   EXPECT_EQ(list(faction_getAllies(b)), "Alpha Splinter ");
   EXPECT_EQ(list(faction_getEnemies(g)), "Alpha Splinter ");
   EXPECT_EQ(faction_getEquipper(n), faction_getEquipper(a));

   int m = faction_dynAdd(a, "Loner", "The Loners", nullptr, 1, 1);
   EXPECT_EQ(list(faction_getAllies(m)), "");
   EXPECT_EQ(list(faction_getEnemies(m)), "");
   EXPECT_EQ(list(faction_getAllies(b)), "Alpha Splinter ");
   warnings();

   factions_clearDynamic();
   std::string w = warnings();
   EXPECT_EQ(w.find("Failed to remove"), std::string::npos) << w;
   EXPECT_EQ(w.find("with faction: Alpha"), std::string::npos) << w;
   EXPECT_EQ(w.find("with faction: Beta"), std::string::npos) << w;
   // Epsilon's ally that never existed is still reported.
   EXPECT_NE(w.find("Faction '0' is not a valid faction, but still allies with faction: Epsilon"), std::string::npos) << w;
   EXPECT_FALSE(faction_isFaction(n));
   EXPECT_FALSE(faction_isFaction(m));
   EXPECT_EQ(list(faction_getAllies(b)), "Alpha ");
   EXPECT_EQ(list(faction_getEnemies(g)), "Alpha ");
   // Ids are never reused.
   EXPECT_GT(faction_dynAdd(0, "Again", nullptr, nullptr, 0, 0), m);
}

TEST_F(Faction_, FriendAndEnemyAnswersKeptForOneStep) {
   int a = id("Alpha"), g = id("Gamma");
   factions_reset();
   faction_standingCacheClear();
   unsigned long long before = faction_standingStats.calls;
   for (int i = 0; i < 5; i++) {
      EXPECT_FALSE(faction_isPlayerFriend(a));
      EXPECT_TRUE(faction_isPlayerEnemy(g));
   }
   EXPECT_EQ(faction_standingStats.calls - before, 2u);
   // A standing change is seen at once.
   faction_setPlayer(a, 60.);
   EXPECT_TRUE(faction_isPlayerFriend(a));
   faction_setPlayer(g, 5.);
   EXPECT_FALSE(faction_isPlayerEnemy(g));
   // A new step asks again; without the cache every question asks.
   before = faction_standingStats.calls;
   faction_standingCacheClear();
   EXPECT_TRUE(faction_isPlayerFriend(a));
   EXPECT_EQ(faction_standingStats.calls - before, 1u);
   faction_standingCacheOn = 0;
   before = faction_standingStats.calls;
   EXPECT_TRUE(faction_isPlayerFriend(a));
   EXPECT_TRUE(faction_isPlayerFriend(a));
   EXPECT_EQ(faction_standingStats.calls - before, 2u);
   faction_standingCacheOn = 1;
}

TEST_F(Faction_, SavedSectionRoundTrip) {
   factions_reset();
   int a = id("Alpha"), b = id("Beta"), g = id("Gamma");
   faction_setPlayer(a, 42.5);
   faction_setKnown(b, 0);
   faction_setKnown(g, 1);
   faction_dynAdd(a, "Splinter", nullptr, nullptr, 0, 0);
   std::string xml = saveSection();
   EXPECT_NE(xml.find("<faction name=\"Alpha\"><standing>42.500000</standing><known/></faction>"),
             std::string::npos) << xml;
   EXPECT_NE(xml.find("<faction name=\"Beta\"><standing>0.000000</standing></faction>"), std::string::npos);
   EXPECT_NE(xml.find("<faction name=\"Gamma\"><standing>-20.000000</standing><known/></faction>"), std::string::npos);
   for (const char* absent : {"Player", "Escort", "Delta", "Splinter"})
      EXPECT_EQ(xml.find(std::string("\"") + absent + "\""), std::string::npos) << absent;

   factions_clearDynamic();
   factions_reset();
   loadSection(xml);
   EXPECT_EQ(faction_getPlayer(a), 42.5);
   EXPECT_TRUE(faction_isKnown(g));
   EXPECT_TRUE(faction_isKnown(b)); // "known" only sets: Beta keeps what the reset gave
   EXPECT_EQ(faction_getPlayer(g), -20.);
   warnings();
   faction_setKnown(g, 0);

   // Outside input: a saved standing must stay a number within range; unknown
   // names are skipped; a static faction keeps its standing but takes "known".
   loadSection("<player><factions>"
               "<faction name=\"Alpha\"><standing>nan</standing></faction>"
               "<faction name=\"Beta\"><standing>1e9</standing></faction>"
               "<faction name=\"Gamma\"><standing></standing><known/></faction>"
               "<faction name=\"Gone\"><standing>5</standing></faction>"
               "<faction name=\"Delta\"><standing>50</standing><known/></faction>"
               "</factions></player>");
   std::string w = warnings();
   EXPECT_EQ(faction_getPlayer(a), 42.5);
   EXPECT_NE(w.find("[pfaction_load] Faction 'Alpha': saved standing 'nan' is not a number"), std::string::npos) << w;
   EXPECT_EQ(faction_getPlayer(b), 100.);
   EXPECT_EQ(faction_getPlayer(g), 0.);
   EXPECT_TRUE(faction_isKnown(g));
   EXPECT_NE(w.find("Faction 'Gone' not found in stack."), std::string::npos);
   EXPECT_EQ(faction_getPlayer(id("Delta")), 0.);
   EXPECT_TRUE(faction_isKnown(id("Delta")));
}

TEST(FactionLoad, UnreadableFileOrQuitKeepsOnlyThePlayersFaction) {
   // An unreadable file, and a quit request before the first entry (the loader
   // stops reading at once).
   struct Case {
      const char* dir;
      int quit;
      int ret;
   } cases[] = {{"unreadable", 0, -1}, {"basic", 1, 0}};
   for (const Case& c : cases) {
      struct Fx : FactionFixture {
         void TestBody() override {}
      } fx;
      fx.SetUp();
      quit = c.quit;
      EXPECT_EQ(fx.load(c.dir), c.ret) << c.dir;
      quit = 0;
      EXPECT_EQ(array_size(faction_stack), 1) << c.dir;
      EXPECT_EQ(faction_get("Escort"), FACTION_PLAYER);
      EXPECT_STREQ(faction_longname(FACTION_PLAYER), "Player");
      EXPECT_TRUE(faction_isStatic(FACTION_PLAYER));
      EXPECT_TRUE(faction_isInvisible(FACTION_PLAYER));
      fx.TearDown();
   }
}

TEST(FactionLoadDeathTest, MalformedRootIsFatal) {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   struct Case {
      const char* dir;
      const char* message;
   } cases[] = {
      {"badroot", "Malformed faction.xml file: missing root element 'Factions'"},
      {"emptyroot", "Malformed faction.xml file: does not contain elements"},
   };
   for (const Case& c : cases) {
      EXPECT_DEATH(
         {
            struct Fx : FactionFixture {
               void TestBody() override {}
            } fx;
            fx.SetUp();
            fx.load(c.dir);
         },
         c.message);
   }
}
