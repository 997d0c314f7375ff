// The planet writer on the writers' fixture universe: which elements a real
// planet, a virtual asset and planets with and without landing write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <physfs.h>

#include "commodity.hpp"
#include "conf.hpp"
#include "dev_planet.hpp"
#include "faction.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "scratch.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "uniedit.hpp"
#include "vlua.hpp"

namespace fs = std::filesystem;

class DevPlanetTest : public GLTest {
 public:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      PHYSFS_unmount(VELK_SOURCE_DAT);
      // With the source data unmounted, only the fixture folder supplies the universe the loaders
      // below read.
      ASSERT_NE(PHYSFS_mount(VELK_TEST_DATA "/dev_system", nullptr, 0), 0);
      // The Lua state is made only when no earlier suite has made it.
      if (velkL == nullptr)
         vlua_init();
      commodity_load();
      factions_load();
      tech_load();
      planets_load();
      // Asteroid types must load without error before systems and space are loaded.
      ASSERT_EQ(asteroidTypes_load(), 0);
      systems_load();
      space_load();
   }
   static void TearDownTestSuite() {
      // Frees the loaded universe, then mounts the source data again at the end of the search path
      // for later suites.
      space_exit();
      tech_freeAll();
      factions_free();
      commodity_free();
      PHYSFS_unmount(VELK_TEST_DATA "/dev_system");
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
   }

 protected:
   ScratchDir scratch{"dev_planet"};
   std::string saved;

   void SetUp() override {
      GLTest::SetUp();
      // Saves go to the scratch folder for each test, and TearDown restores the configured path.
      saved = conf.dev_save_asset;
      conf.dev_save_asset = scratch.str();
   }
   void TearDown() override {
      conf.dev_save_asset = saved;
      GLTest::TearDown();
   }
   // Saves the named planet and returns its file as text; the file name comes from the name
   // filter, so "Aster" is read from aster.xml. The result is empty when the planet is missing or
   // no file was written.
   std::string write(const char* name) {
      const Planet* p = planet_get(name);
      EXPECT_NE(p, nullptr) << name;
      if (p == nullptr)
         return "";
      EXPECT_EQ(dpl_savePlanet(p), 0) << name;
      std::ifstream in(scratch / (uniedit_nameFilter(name) + ".xml"));
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
   }
};

TEST_F(DevPlanetTest, ElementsFollowThePlanetsShape) {
   std::string aster = write("Aster"), tavern = write("Tavern"), wreck = write("Wreck"), ghost = write("Ghostpost"),
               shade = write("Shade");
   // Aster without its landing: the wares and tech it keeps are not written, its
   // description is.
   Planet* p = planet_get("Aster");
   // Landing is cleared only for this one write and set back at once, so the other cases and later
   // tests see Aster unchanged.
   p->services &= ~(unsigned int)PLANET_SERVICE_LAND;
   std::string grounded = write("Aster");
   p->services |= PLANET_SERVICE_LAND;

   // Each case names a written file and a piece of text that must be present or absent in it.
   const struct {
      const std::string* file;
      const char* text;
      bool present;
   } cases[] = {
      {&aster, "<asset name=\"Aster\">\n <pos>\n  <x>500.000000</x>\n  <y>-250.500000</y>\n </pos>\n <GFX>\n"
               "  <space>world.png</space>\n  <exterior>world.png</exterior>\n </GFX>\n <presence>\n"
               "  <faction>Red</faction>\n  <value>100.000000</value>\n  <range>1</range>\n </presence>\n <general>\n"
               "  <class>M</class>\n  <population>1000</population>\n  <rdr_range_mod>-20.000000</rdr_range_mod>\n"
               "  <services>\n   <land/>\n   <refuel/>\n   <commodity/>\n   <outfits/>\n  </services>\n"
               "  <commodities>\n   <commodity>Gems</commodity>\n  </commodities>\n"
               "  <description>A market world.</description>\n </general>\n <tech>\n  <item>Shop</item>\n"
               "  <item>Gems</item>\n </tech>\n</asset>",
       true},
      {&aster, "<virtual/>", false},
      // Refuel and bar at population 0: uninhabited; the land function kept.
      {&tavern, "<land>dock</land>\n   <refuel/>\n   <bar/>\n   <nomissionspawn/>\n   <uninhabited/>", true},
      {&tavern, "<bar>Dust on the counter.</bar>", true},
      // Land and black market alone at population 0: not marked; no faction: no wares.
      {&wreck, "<services>\n   <land/>\n   <blackmarket/>\n  </services>\n"
               "  <description>A hulk with a trader in it.</description>", true},
      {&wreck, "<uninhabited/>", false},
      {&wreck, "<commodities", false},
      {&wreck, "<presence>", false},
      // A virtual asset: presence and nothing of a place.
      {&ghost, "<asset name=\"Ghostpost\">\n <virtual/>\n <presence>\n  <faction>Red</faction>\n"
               "  <value>40.000000</value>\n  <range>0</range>\n </presence>\n</asset>", true},
      {&shade, "<asset name=\"Shade\">\n <virtual/>\n</asset>", true},
      {&grounded, "<commodities", false},
      {&grounded, "<description>A market world.</description>\n </general>", true},
      {&grounded, "<tech>", false},
      {&grounded, "<general>", true},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.file->find(c.text) != std::string::npos, c.present) << c.text << "\nin\n" << *c.file;
}

TEST_F(DevPlanetTest, NamesWithoutAFileOfTheirOwnAreRefused) {
   Planet* p = planet_get("Stone");
   std::string old = p->name;
   const char* refused[] = {"", "???", "A.S.T.E.R"};
   for (const char* name : refused) {
      p->name = name;
      EXPECT_EQ(dpl_savePlanet(p), -1) << name;
   }
   p->name = old;
   // Neither ".xml" nor "aster.xml" may appear, so a refused name writes nothing.
   EXPECT_FALSE(fs::exists(scratch / ".xml"));
   EXPECT_FALSE(fs::exists(scratch / "aster.xml"));
   // With its name restored, Stone saves to stone.xml.
   EXPECT_EQ(dpl_savePlanet(p), 0);
   EXPECT_TRUE(fs::exists(scratch / "stone.xml"));
}
