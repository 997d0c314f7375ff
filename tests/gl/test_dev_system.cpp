// The star-system writer and the round trip of both writers: a fixture universe
// written whole and loaded again gives the same model; the written elements follow
// the rules for optional values; refused names and failed writes leave existing
// files as they were and never stop the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <libxml/parser.h>
#include <physfs.h>
#include <unistd.h>

#include "array.hpp"
#include "commodity.hpp"
#include "conf.hpp"
#include "dev_planet.hpp"
#include "dev_system.hpp"
#include "dev_xml.hpp"
#include "faction.hpp"
#include "gl_fixture.hpp"
#include "log.hpp"
#include "scratch.hpp"
#include "space.hpp"
#include "tech.hpp"
#include "uniedit.hpp"
#include "universe_dump.hpp"
#include "vlua.hpp"

namespace fs = std::filesystem;

namespace {

const std::string FIXTURE = VELK_TEST_DATA "/dev_system";

std::string readFile(const fs::path& p) {
   std::ifstream in(p);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

void loadUniverse(const std::string& dir) {
   ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 0), 0) << dir;
   commodity_load();
   factions_load();
   tech_load();
   planets_load();
   ASSERT_EQ(asteroidTypes_load(), 0);
   systems_load();
   space_load();
}

void unloadUniverse(const std::string& dir) {
   space_exit();
   tech_freeAll();
   factions_free();
   commodity_free();
   PHYSFS_unmount(dir.c_str());
}

}  // namespace

class DevSystemTest : public GLTest {
 public:
   static std::string mounted;

   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      PHYSFS_unmount(VELK_SOURCE_DAT);
      if (velkL == nullptr)
         vlua_init();
      log_copy(1);
      mounted = FIXTURE;
      loadUniverse(mounted);
   }
   static void TearDownTestSuite() {
      unloadUniverse(mounted);
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
      log_copy(0);
   }

 protected:
   ScratchDir scratch{"dev_system"};
   std::string saved_sys, saved_asset;
   size_t seen = 0;

   void SetUp() override {
      GLTest::SetUp();
      saved_sys = conf.dev_save_sys;
      saved_asset = conf.dev_save_asset;
      fs::create_directories(scratch / "ssys");
      fs::create_directories(scratch / "assets");
      conf.dev_save_sys = (scratch / "ssys").string();
      conf.dev_save_asset = (scratch / "assets").string();
      warnings();
   }
   void TearDown() override {
      dxml_failHook = nullptr;
      conf.dev_save_sys = saved_sys;
      conf.dev_save_asset = saved_asset;
      GLTest::TearDown();
   }
   std::string warnings() {
      std::string all = log_copyText(stderr);
      std::string fresh = all.substr(seen < all.size() ? seen : all.size());
      seen = all.size();
      return fresh;
   }
   // The file the writer made for a system.
   std::string writeSys(const char* name) {
      StarSystem* sys = system_get(name);
      EXPECT_NE(sys, nullptr) << name;
      if (sys == nullptr)
         return "";
      EXPECT_EQ(dsys_saveSystem(sys), 0) << name;
      return readFile(scratch / "ssys" / (uniedit_nameFilter(name) + ".xml"));
   }
};
std::string DevSystemTest::mounted;

TEST_F(DevSystemTest, EverySystemAndPlanetWrittenLoadsBackToTheSameModel) {
   std::string before = dump_universe();
   ASSERT_EQ(dsys_saveAll(), 0);
   ASSERT_EQ(dpl_saveAll(), 0);
   EXPECT_EQ(warnings(), "");

   // A pack of the fixture's other files and only the written universe files.
   fs::path pack = scratch / "pack";
   fs::copy(FIXTURE, pack, fs::copy_options::recursive);
   fs::remove_all(pack / "ssys");
   fs::remove_all(pack / "assets");
   fs::copy(scratch / "ssys", pack / "ssys", fs::copy_options::recursive);
   fs::copy(scratch / "assets", pack / "assets", fs::copy_options::recursive);
   for (const auto& e : fs::directory_iterator(pack / "ssys"))
      EXPECT_EQ(e.path().extension(), ".xml") << "no temporary file is left: " << e.path();

   unloadUniverse(mounted);
   mounted = pack.string();
   loadUniverse(mounted);
   // The fixture's commodities have no pictures: only the universe's files count.
   std::string universe;
   std::istringstream lines(warnings());
   for (std::string line; std::getline(lines, line);)
      if (line.find("[commodity_parse]") == std::string::npos && line.find("[gl_loadNewImage]") == std::string::npos)
         universe += line + "\n";
   EXPECT_EQ(universe, "");
   EXPECT_EQ(dump_universe(), before);

   // Back on the fixture for the other tests (the scratch pack goes with the test).
   unloadUniverse(mounted);
   mounted = FIXTURE;
   loadUniverse(mounted);
}

TEST_F(DevSystemTest, OptionalElementsFollowTheirRules) {
   std::string alpha = writeSys("Alpha"), beta = writeSys("Beta"), gamma = writeSys("Gamma"),
               delta = writeSys("Delta");
   const struct {
      const std::string* file;
      const char* text;
      bool present;
   } cases[] = {
      // The radar range as a percentage change, only when not 1.
      {&beta, "<rdr_range_mod>25.000000</rdr_range_mod>", true},
      {&alpha, "<rdr_range_mod>", false},
      // The hue only when it is not the loader's 260 degrees; the nebula always.
      {&alpha, "<nebula volatility=\"0.000000\">0.000000</nebula>", true},
      {&beta, "<nebula volatility=\"0.100000\" hue=\"180.000000\">0.500000</nebula>", true},
      // Automatic jumps hold only "autopos"; placed ones their place and radius.
      {&alpha, "<jump target=\"Beta\">\n   <autopos/>\n  </jump>", true},
      {&alpha,
       "<jump target=\"Gamma\">\n   <pos x=\"100.000000\" y=\"-50.000000\"/>\n   <radius>150.000000</radius>\n"
       "   <hidden/>\n  </jump>",
       true},
      {&beta, "<autopos/>\n   <express/>\n   <longrange/>\n  </jump>", true},
      {&beta, "<exitonly/>\n   <rdr_range_mod>-10.000000</rdr_range_mod>", true},
      // Planets and jumps in byte order of their names.
      {&alpha, "<asset>Aster</asset>\n  <asset>Ghostpost</asset>\n  <asset>Stone</asset>", true},
      {&alpha, "<jump target=\"Beta\">", true},
      {&alpha, "<general>\n  <background>default</background>\n  <features>Trade hub</features>\n"
               "  <radius>5000.000000</radius>\n  <stars>100</stars>", true},
      {&alpha, "<pos>\n  <x>0.000000</x>\n  <y>0.000000</y>\n </pos>", true},
      {&beta, "<assets/>", true},
      {&alpha, "<asteroids", false},
      // A field of the first kind alone names no kind; others name each.
      {&gamma, "<asteroid>\n   <radius>1000.000000</radius>\n   <pos x=\"0.000000\" y=\"0.000000\"/>\n"
               "   <density>1.000000</density>\n  </asteroid>", true},
      {&gamma, "<type>ice</type>\n   <type>rock</type>", true},
      {&gamma, "<exclusion>\n   <radius>200.000000</radius>\n   <pos x=\"2000.000000\" y=\"-100.000000\"/>", true},
      // Exclusion zones alone still make the "asteroids" element.
      {&delta, "<asteroids>\n  <exclusion>\n   <radius>300.000000</radius>\n   <pos x=\"10.000000\" "
               "y=\"20.000000\"/>\n  </exclusion>\n  <exclusion>", true},
      {&delta, "<asteroid>", false},
   };
   for (const auto& c : cases)
      EXPECT_EQ(c.file->find(c.text) != std::string::npos, c.present) << c.text << "\nin\n" << *c.file;
   EXPECT_EQ(alpha.find("<jump target=\"Beta\">") < alpha.find("<jump target=\"Gamma\">"), true);
   EXPECT_EQ(alpha.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ssys name=\"Alpha\">", 0), 0u);
}

TEST_F(DevSystemTest, FileNamesComeFromTheNameFilter) {
   const struct {
      const char* name;
      const char* file;
   } cases[] = {
      {"Alpha Centauri", "alpha_centauri"},
      {"Sol's Rest-2", "sols_rest2"},
      {"\xc3\x89\xc3\xa9\xe6\x98\x9f", ""}, // letters outside ASCII only
      {"a_b.c/d\\e", "abcde"},               // underscores and separators are punctuation
      {"  Twin  ", "__twin__"},
      {"Tab\tBell\x07", "tabbell"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(uniedit_nameFilter(c.name), c.file) << c.name;

   // A system is written under its name's form.
   StarSystem* sys = system_get("Alpha");
   std::string old = sys->name;
   system_setName(sys, "Alpha Centauri");
   EXPECT_EQ(dsys_saveSystem(sys), 0);
   EXPECT_TRUE(fs::exists(scratch / "ssys" / "alpha_centauri.xml"));

   // A name without a form, or with another system's form, is refused.
   const char* refused[] = {"\xe6\x98\x9f", "B-E-T-A", "beta"};
   for (const char* name : refused) {
      system_setName(sys, name);
      EXPECT_EQ(dsys_saveSystem(sys), -1) << name;
      EXPECT_NE(warnings(), "") << name;
   }
   EXPECT_FALSE(fs::exists(scratch / "ssys" / ".xml"));
   EXPECT_FALSE(fs::exists(scratch / "ssys" / "beta.xml"));
   system_setName(sys, old.c_str());
}

// The names the editors' tests type, and worse: each is written so that the
// loader reads it back as it was, or the file is not written at all.
TEST_F(DevSystemTest, HostileNamesReadBackOrLeaveTheOldFile) {
   const struct {
      const char* name;
      bool writable;
   } cases[] = {
      {"\x01\x02" "ctl", false},
      {"Bell\x07", false},
      {"Esc\x1b[31m", false},
      {"Broken\xff" "byte", false},
      {"Cut\xe6\x98", false},
      {"Amp & <Angle> \"Quote\" 'Apos'", true},
      {"ASH-MERE", true},
      {"\xe6\x98\x9f Star", true},
      {"Tab\tLine\nFeed\rReturn", true},
      {"Del\x7f", true},
   };
   const std::string old = "<?xml version=\"1.0\"?>\n<old/>\n";
   // The root's name as the loader reads the file; "" when it does not parse.
   auto nameIn = [](const fs::path& file, const char* root_attr) {
      std::string text = readFile(file);
      xmlDocPtr doc = xmlReadMemory(text.data(), (int)text.size(), "file", nullptr, XML_PARSE_NONET);
      if (doc == nullptr)
         return std::string();
      xmlChar* v = xmlGetProp(xmlDocGetRootElement(doc), BAD_CAST root_attr);
      std::string out = v != nullptr ? (const char*)v : "";
      xmlFree(v);
      xmlFreeDoc(doc);
      return out;
   };
   StarSystem* alpha = system_get("Alpha");
   StarSystem* beta = system_get("Beta"); // jumps to Alpha
   Planet* aster = planet_get("Aster");    // of Alpha
   ASSERT_NE(alpha, nullptr);
   ASSERT_NE(beta, nullptr);
   ASSERT_NE(aster, nullptr);
   for (const auto& c : cases) {
      const std::string form = uniedit_nameFilter(c.name);
      const fs::path sysfile = scratch / "ssys" / (form + ".xml"), betafile = scratch / "ssys" / "beta.xml",
                     planetfile = scratch / "assets" / (form + ".xml");
      for (const fs::path& f : {sysfile, betafile, planetfile})
         std::ofstream(f) << old;
      system_setName(alpha, c.name);
      planet_setName(aster, c.name);
      int rs = dsys_saveSystem(alpha), rb = dsys_saveSystem(beta), rp = dpl_savePlanet(aster);
      if (c.writable) {
         EXPECT_EQ(rs, 0) << c.name;
         EXPECT_EQ(rb, 0) << c.name;
         EXPECT_EQ(rp, 0) << c.name;
         EXPECT_EQ(nameIn(sysfile, "name"), c.name);
         EXPECT_EQ(nameIn(planetfile, "name"), c.name);
         EXPECT_NE(nameIn(betafile, "name"), "") << c.name;
         EXPECT_EQ(warnings(), "") << c.name;
      } else {
         EXPECT_EQ(rs, -1) << c.name;
         EXPECT_EQ(rb, -1) << c.name << ": its jump names the system";
         EXPECT_EQ(rp, -1) << c.name;
         for (const fs::path& f : {sysfile, betafile, planetfile})
            EXPECT_EQ(readFile(f), old) << c.name << " " << f;
         EXPECT_NE(warnings().find("XML cannot carry"), std::string::npos) << c.name;
      }
      system_setName(alpha, "Alpha");
      planet_setName(aster, "Aster");
      for (const fs::path& f : {sysfile, betafile, planetfile})
         fs::remove(f);
   }
}

TEST_F(DevSystemTest, AFailedWriteLeavesTheOldFileAndWarns) {
   const std::string old = "<?xml version=\"1.0\"?>\n<ssys name=\"Alpha\"/>\n";
   auto plant = [&](const fs::path& dir) {
      std::ofstream(dir / "alpha.xml") << old;
   };
   StarSystem* alpha = system_get("Alpha");

   // Every writer call failing in turn, from the first to the end of the document.
   static int fail_at, calls;
   for (fail_at = 1;; fail_at++) {
      plant(scratch / "ssys");
      calls = 0;
      dxml_failHook = [](const char*) { return ++calls == fail_at ? 1 : 0; };
      int rc = dsys_saveSystem(alpha);
      dxml_failHook = nullptr;
      if (calls < fail_at) {
         EXPECT_EQ(rc, 0); // past the last call: written
         break;
      }
      EXPECT_EQ(rc, -1) << "call " << fail_at;
      EXPECT_NE(warnings().find("xmlw: unable to"), std::string::npos) << "call " << fail_at;
      EXPECT_EQ(readFile(scratch / "ssys" / "alpha.xml"), old) << "call " << fail_at;
   }
   EXPECT_GT(fail_at, 30);

   // A folder where no file can be made.
   plant(scratch.path());
   conf.dev_save_sys = (scratch / "alpha.xml").string(); // a file, not a folder
   EXPECT_EQ(dsys_saveSystem(alpha), -1);
   EXPECT_NE(warnings().find("Failed writing"), std::string::npos);
   EXPECT_EQ(readFile(scratch / "alpha.xml"), old);

   // A read-only folder (root writes anywhere: nothing to see then).
   if (geteuid() != 0) {
      plant(scratch / "ssys");
      conf.dev_save_sys = (scratch / "ssys").string();
      fs::permissions(scratch / "ssys", fs::perms::owner_read | fs::perms::owner_exec);
      EXPECT_EQ(dsys_saveSystem(alpha), -1);
      fs::permissions(scratch / "ssys", fs::perms::owner_all);
      EXPECT_NE(warnings().find("Failed writing"), std::string::npos);
      EXPECT_EQ(readFile(scratch / "ssys" / "alpha.xml"), old);
   }
}
