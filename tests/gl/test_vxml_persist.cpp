// Universe values in saved Lua data, on the universe of tests/data/universe:
// planets, systems, jumps and commodities are written by name and read back as
// the same objects; names that are gone are warned about and left out.
#include <gtest/gtest.h>

#include "universe_test.hpp"
#include "vxml_persist.hpp"
#include "xml_section.hpp"

using PersistUniverse = UniverseTest;

TEST_F(PersistUniverse, UniverseValuesRoundTripByName) {
   ASSERT_EQ(run("p = planet.get('Bluehold') s = system.get('Delta') j = jump.get('Delta', 'Gamma') "
                 "c = commodity.get('Gems') t = {__save = true, planet.get('Aster')}"),
             "");
   vlua_env env = lua->env;
   std::string xml = xml_writeSection("lua", [env](xmlTextWriterPtr w) { vxml_persistLua(env, w); });
   EXPECT_NE(xml.find("<data type=\"jump\" name=\"j\" dest=\"Gamma\">Delta</data>"), std::string::npos) << xml;
   EXPECT_NE(xml.find("<data type=\"planet\" name=\"p\">Bluehold</data>"), std::string::npos) << xml;

   LuaTestState dst;
   vlua_loadStandard(dst.env);
   ASSERT_TRUE(xml_readSection(xml, [&](xmlNodePtr n) { vxml_unpersistLua(dst.env, n); }));
   EXPECT_EQ(dst.eval("p == planet.get('Bluehold') and s == system.get('Delta') and "
                      "j == jump.get('Delta', 'Gamma') and c == commodity.get('Gems') and t[1]:nameRaw() == 'Aster'"),
             "true");

   LuaTestState gone;
   ASSERT_TRUE(xml_readSection("<lua><data type=\"system\" name=\"s\">Nowhere</data>"
                               "<data type=\"commodity\" name=\"c\">Nothing</data>"
                               "<data type=\"jump\" name=\"j\" dest=\"Gamma\">Alpha</data></lua>",
                               [&](xmlNodePtr n) { vxml_unpersistLua(gone.env, n); }));
   EXPECT_EQ(gone.eval("tostring(s) .. tostring(c)"), "nilnil");
   EXPECT_EQ(gone.eval("j ~= nil"), "true"); // the value names a link; using it checks it exists
   std::string w = warnings();
   EXPECT_NE(w.find("Failed to load nonexistent system 'Nowhere'"), std::string::npos) << w;
   EXPECT_NE(w.find("Failed to load nonexistent commodity 'Nothing'"), std::string::npos) << w;
}
