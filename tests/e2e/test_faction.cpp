// The default data pack's factions in the real program: scripts see every one of
// them with its relations, as faction.xml lists them, and its standing text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "harness.hpp"
#include "vxml.hpp"

namespace {

::testing::Environment* const harness_env = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment());

// One faction as read from the XML; allies and enemies are sets, so a name listed twice counts
// once and iteration order is sorted.
struct Listed {
   std::string name;
   std::set<std::string> allies, enemies;
   bool logo = false;
   bool is_static = false;
};

// The factions as dat/faction.xml lists them, relations made two-sided.
std::vector<Listed> readPack() {
   std::vector<Listed> out;
   std::string path = std::string(VELK_SOURCE_DAT) + "/faction.xml";
   // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while parsing.
   xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
   EXPECT_NE(doc, nullptr);
   // An unreadable file yields an empty list, which the test's size check then rejects.
   if (doc == nullptr)
      return out;
   for (xmlNodePtr f = xmlDocGetRootElement(doc)->children; f != nullptr; f = f->next) {
      // Skips the text and comment nodes between entries as well as any other element.
      if (!xml_isNode(f, "faction"))
         continue;
      Listed l;
      for (xmlNodePtr c = f->children; c != nullptr; c = c->next) {
         // Tags other than these are ignored, so a faction without a name entry keeps an empty
         // name.
         if (xml_isNode(c, "name"))
            l.name = xml_get(c);
         else if (xml_isNode(c, "logo"))
            l.logo = true;
         else if (xml_isNode(c, "static"))
            l.is_static = true;
         else if (xml_isNode(c, "allies") || xml_isNode(c, "enemies")) {
            // Only ally and enemy children count, and either kind may appear under either wrapper.
            for (xmlNodePtr r = c->children; r != nullptr; r = r->next) {
               if (xml_isNode(r, "ally"))
                  l.allies.insert(xml_get(r));
               else if (xml_isNode(r, "enemy"))
                  l.enemies.insert(xml_get(r));
            }
         }
      }
      out.push_back(l);
   }
   // Safe to free here: every name has already been copied into std::string.
   xmlFreeDoc(doc);
   // Makes relations two-sided. For example, if A lists B as an enemy and B lists nothing, B still
   // gains A as an enemy. One pass is enough because only direct listings are mirrored.
   for (Listed& a : out)
      for (const Listed& b : out) {
         if (b.allies.count(a.name))
            a.allies.insert(b.name);
         if (b.enemies.count(a.name))
            a.enemies.insert(b.name);
      }
   return out;
}

// Runs a chunk and returns its first result as text; a failed chunk is recorded as a test failure,
// and the test goes on with whatever text came back.
std::string lua(const std::string& code) {
   std::string res;
   EXPECT_TRUE(harness_lua(code, &res)) << code << "\n" << res;
   return res;
}

}  // namespace

TEST(FactionPack, ScriptsSeeEveryFactionWithRelationsAndStanding) {
   std::vector<Listed> pack = readPack();
   ASSERT_GE(pack.size(), 5u);
   for (const Listed& l : pack) {
      std::string f = "faction.get('" + l.name + "')";
      EXPECT_EQ(lua("return " + f + ":nameRaw()"), l.name);
      // Both sides are sorted, so the order in which relations are listed does not matter.
      std::string rel = lua("local f = " + f + "\n"
                            "local t = {}\n"
                            "for _, a in ipairs(f:allies()) do t[#t + 1] = 'A:' .. a:nameRaw() end\n"
                            "for _, e in ipairs(f:enemies()) do t[#t + 1] = 'E:' .. e:nameRaw() end\n"
                            "table.sort(t)\n"
                            "return table.concat(t, ' ')");
      std::string want;
      std::set<std::string> all;
      for (const std::string& a : l.allies)
         all.insert("A:" + a);
      for (const std::string& e : l.enemies)
         all.insert("E:" + e);
      // Joined with single spaces; a faction with no relations gives the empty string.
      for (const std::string& s : all)
         want += (want.empty() ? "" : " ") + s;
      EXPECT_EQ(rel, want) << l.name;
      for (const std::string& e : l.enemies)
         EXPECT_EQ(lua("return faction.areEnemies('" + l.name + "', '" + e + "')"), "true");

      // The second result of playerStanding is its text.
      std::string text = lua("return select(2, " + f + ":playerStanding())");
      EXPECT_FALSE(text.empty()) << l.name;
      EXPECT_NE(text, "???") << l.name;
      EXPECT_EQ(lua("return getmetatable(" + f + ":colour()) ~= nil"), "true");
      // select('#') counts the values each logo call returns, giving "11" when a logo is listed
      // and "00" otherwise.
      EXPECT_EQ(lua("return select('#', " + f + ":logoSmall()) .. select('#', " + f + ":logoTiny())"),
                l.logo ? "11" : "00")
         << l.name;
   }
   // Standings move through the pack's scripts, within range.
   EXPECT_EQ(lua("faction.setPlayerStanding('" + pack[0].name + "', 500) return faction.playerStanding('" +
                 pack[0].name + "')"),
             "100");
   // A dynamic faction split from the first one must also have standing text.
   EXPECT_EQ(lua("local d = faction.dynAdd('" + pack[0].name + "', 'Test Splinter') return select(2, d:playerStanding())")
                .empty(),
             false);
}
