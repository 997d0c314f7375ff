// Loading outfits: the file walk, the type texts, every kind's reader with its
// derived values, summaries and checks, the second pass over launchers and fighter
// bays, collision polygons of projectile sheets, modification scripts and the map
// step. Textures need the GL context, so this runs under X.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <physfs.h>

#include "array.hpp"
#include "collision.hpp"
#include "damagetype.hpp"
#include "gl_fixture.hpp"
#include "opengl.hpp"
#include "opengl_tex.hpp"
#include "outfit.hpp"
#include "scratch.hpp"
#include "shaders.hpp"
#include "shipstats.hpp"
#include "slots.hpp"
#include "spfx.hpp"
#include "threadpool.hpp"
#include "vlua.hpp"

namespace fs = std::filesystem;

namespace {

// Fixture pack directory. It is mounted at the search path's root once the default pack is gone,
// so every outfit the suite loads comes from here.
const char* const PACK = VELK_TEST_DATA "/outfit/pack";

// Holds all stderr output of the one outfit_load run in SetUpTestSuite. Tests search it with find,
// so a warning from any outfit in the pack can satisfy any test.
std::string load_err;  // what outfit_load warned about the fixture pack
// Holds the stderr output of outfit_mapParse, which runs after outfit_load over the same loaded
// outfits.
std::string map_err;   // what the map step warned about
// Directory where parseCase writes its inline files; outfit_parse reads them back through PhysFS
// as "cases/<name>".
fs::path case_dir;     // scratch folder of inline cases, mounted as "cases/"
// Owns the scratch directory for the whole suite. TearDownTestSuite resets it only after
// unmounting the directory.
std::unique_ptr<ScratchDir> case_scratch;
// Grows with each parseCase call, so each inline case gets its own file name: case0.xml, then
// case1.xml, and so on.
int case_count = 0;

// Loads everything once per suite. Every test then reads the same outfit store and captured
// warnings, so a test must not change shared outfits.
class OutfitLoad : public GLTest {
protected:
   // The order matters. The GL context comes first for textures. The catalogues are read while the
   // default pack is still mounted. Only then is that pack swapped for the fixture pack, and
   // outfit_load and the map step run.
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // As in the game, the loaders decode the images they name on the thread pool.
      if (!threadpool_running())
         threadpool_init();
      // A Lua state is created only if none exists yet, so one left by another suite is reused.
      if (velkL == nullptr)
         vlua_init();
      // The catalogues outfits name come from the default pack; the outfits
      // themselves from the fixture pack alone.
      ::testing::internal::CaptureStderr();
      // These three catalogues come from the default pack. Their output is captured only to be
      // thrown away, so it never reaches load_err.
      sp_load();
      dtype_load();
      spfx_load();
      ::testing::internal::GetCapturedStderr();
      // With the default pack unmounted, outfit_load's file walk sees only the fixture pack.
      // TearDownTestSuite mounts it again.
      PHYSFS_unmount(VELK_SOURCE_DAT);
      // A zero third argument puts the fixture pack at the front of PhysFS's search path.
      ASSERT_NE(PHYSFS_mount(PACK, nullptr, 0), 0);

      // The scratch directory is mounted as "cases" before any test runs, so parseCase only has to
      // write a file.
      case_scratch = std::make_unique<ScratchDir>("outfit");
      case_dir = case_scratch->path();
      ASSERT_NE(PHYSFS_mount(case_dir.c_str(), "cases", 0), 0);

      ::testing::internal::CaptureStderr();
      // Parses every outfit file in the fixture pack, including the second pass that links
      // launchers and bays to outfits by name.
      outfit_load();
      load_err = ::testing::internal::GetCapturedStderr();
      ::testing::internal::CaptureStderr();
      // Runs after outfit_load because it works on map outfits already in the store.
      outfit_mapParse();
      map_err = ::testing::internal::GetCapturedStderr();
   }
   // Teardown runs roughly in reverse. Outfits are freed before the catalogues they name. The case
   // directory is unmounted before its owner goes. The default pack is mounted again with append
   // set, for later suites.
   static void TearDownTestSuite() {
      outfit_free();
      spfx_free();
      dtype_free();
      sp_cleanup();
      PHYSFS_unmount(case_dir.c_str());
      case_scratch.reset();
      PHYSFS_unmount(PACK);
      PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1);
   }

   // Parses one outfit file written from `xml` into `o`; returns the warnings.
   static std::string parseCase(Outfit* o, const std::string& xml) {
      // The unique number keeps a file from an earlier case from being read in place of a new one.
      std::string name = "case" + std::to_string(case_count++) + ".xml";
      // The ofstream is a temporary, so it closes and flushes at the end of this statement, before
      // outfit_parse reads the file. The XML declaration is prepended to the given text.
      std::ofstream(case_dir / name) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml;
      ::testing::internal::CaptureStderr();
      // A nonzero return is reported but does not stop the call. The captured warnings are still
      // returned, and the caller must still free the outfit with outfit_freeOne.
      EXPECT_EQ(outfit_parse(o, ("cases/" + name).c_str()), 0);
      // Everything outfit_parse wrote to stderr, for substring checks by the caller.
      return ::testing::internal::GetCapturedStderr();
   }

   // A missing name is reported with the name, but null is still returned. Callers either assert
   // on it or skip it.
   static const Outfit* get(const char* name) {
      const Outfit* o = outfit_getW(name);
      EXPECT_NE(o, nullptr) << name;
      return o;
   }

   // Gives the stats text the way summaries end with it. The buffer starts empty, so an outfit
   // whose stats add nothing yields "".
   static std::string statsText(const Outfit* o) {
      char buf[OUTFIT_SHORTDESC_MAX];
      buf[0] = '\0';
      ss_statsListDesc(o->stats, buf, sizeof(buf), 1);
      return buf;
   }
};

// A minimal outfit file around a "specific" of the given type and body.
std::string outfitXml(const char* name, const char* type, const std::string& general, const std::string& body) {
   // Slot, store image and description are fixed; `general` is appended inside general and `body`
   // inside specific. For example, outfitXml("C", "bolt", "<mass>4</mass>", "<speed>1</speed>")
   // gives an outfit named C whose general ends with <mass>4</mass> and whose specific of type
   // "bolt" holds <speed>1</speed>.
   return std::string("<outfit name=\"") + name + "\"><general><slot>weapon</slot><gfx_store>box.png</gfx_store>"
          "<description>Case.</description>" + general + "</general><specific type=\"" + type + "\">" + body +
          "</specific></outfit>";
}

}  // namespace

TEST_F(OutfitLoad, TypeTextsAndFileRules) {
   struct Case {
      const char* name;
      OutfitType type;
   };
   // The expected type for each outfit in the fixture pack. "Odd Thing" has a type text the reader
   // does not know, and "Deep Outfit" shows the walk goes into nested folders.
   const Case cases[] = {
      {"Test Bolt", OUTFIT_TYPE_BOLT},
      {"Test Beam", OUTFIT_TYPE_BEAM},
      {"Test Turret", OUTFIT_TYPE_TURRET_BOLT},
      {"Test Turret Beam", OUTFIT_TYPE_TURRET_BEAM},
      {"Test Launcher", OUTFIT_TYPE_LAUNCHER},
      {"Test Turret Launcher", OUTFIT_TYPE_TURRET_LAUNCHER},
      {"Test Missile", OUTFIT_TYPE_AMMO},
      {"Test Bay", OUTFIT_TYPE_FIGHTER_BAY},
      {"Test Fighter", OUTFIT_TYPE_FIGHTER},
      {"Test Afterburner", OUTFIT_TYPE_AFTERBURNER},
      {"Test Mod", OUTFIT_TYPE_MODIFICATION},
      {"Test Map", OUTFIT_TYPE_MAP},
      {"Test Local Map", OUTFIT_TYPE_LOCALMAP},
      {"Test License", OUTFIT_TYPE_LICENSE},
      {"Odd Thing", OUTFIT_TYPE_NULL},
      {"Deep Outfit", OUTFIT_TYPE_LICENSE},  // three folders down
   };
   // A missing outfit has already been reported by get, so here it is only skipped.
   for (const Case& c : cases) {
      const Outfit* o = get(c.name);
      if (o != nullptr) {
         EXPECT_EQ(o->type, c.type) << c.name;
      }
   }
   // Only files ending exactly in ".xml" are outfit files.
   EXPECT_EQ(outfit_getW("Upper Case File"), nullptr);
   // Like the upper-case file, this file does not end exactly in ".xml", so nothing named "Readme"
   // is loaded.
   EXPECT_EQ(outfit_getW("Readme"), nullptr);

   // An unknown type text keeps the outfit, with three warnings.
   for (const char* w : {"Invalid outfit type: 'gizmo'", "Outfit 'Odd Thing' is of type NONE",
                         "Outfit 'Odd Thing' missing/invalid 'type' element"})
      EXPECT_NE(load_err.find(w), std::string::npos) << w << "\n" << load_err;
   // The store is in path order.
   EXPECT_EQ(outfit_stack[0].name, "Deep Outfit");
   // One outfit gives two texts: the exact kind from outfit_getType, and the wider family from
   // outfit_getTypeBroad.
   EXPECT_STREQ(outfit_getType(get("Test Turret")), "Bolt Turret");
   EXPECT_STREQ(outfit_getTypeBroad(get("Test Turret")), "Bolt Weapon");
}

TEST_F(OutfitLoad, SummariesAreExact) {
   const Outfit* bolt = get("Test Bolt");
   ASSERT_NE(bolt, nullptr);
   ASSERT_NE(bolt->stats, nullptr);
   // "desc_extra" read before "specific" ends the summary; one read after is dropped.
   EXPECT_EQ(std::string(bolt->summary),
             "Bolt Cannon\n3 TFLOPS CPU Usage\n20% Penetration\n20.00 GW Shield Damage [10.0 GJ/shot]\n"
             "20.00 GW Armor Damage [10.0 GJ/shot]\n10% Knockback\n4.0 GW Energy Usage [2 GJ/shot]\n"
             "2.0 RPS Fire Rate\n1000 mAU Range [600 mAU Optimal Range]\n800 mAU/s Speed\n10 s Heat Up\n"
             "500 mAU Radar Optimal Range\n900 mAU Radar Maximum Range\n30° Swivel" +
                statsText(bolt) + "\nMade for testing.");
   // The second desc_extra replaces the first in the outfit, but the summary was already built
   // with the first. The warning quotes both texts.
   EXPECT_NE(load_err.find("Node 'desc_extra' already loaded and being replaced from 'Made for testing.' to "
                           "'Too late.'"),
             std::string::npos);

   struct Case {
      const char* name;
      const char* summary;
   };
   // Each expected summary is checked whole, newlines included. Colour markers such as "#G" and
   // "#0" are part of the text.
   const Case cases[] = {
      {"Test Beam", "Beam\n5 TFLOPS CPU Usage\n8.00 GW Shield Damage [5 GW avg.]\n8.00 GW Armor Damage [5 GW avg.]\n"
                    "10% Knockback\n10 GW Energy Usage [6 GW avg.]\n3 s Duration\n2 s Cooldown\n500 mAU Range\n"
                    "4 s Heat Up"},
      {"Test Launcher",
       "Launcher (Seeker)\n4 TFLOPS CPU Usage\n1.5 s Lock-on\nHolds 20 Test Missile:\n"
       "12.50 GW Shield Damage [25.0 GJ/shot]\n12.50 GW Armor Damage [25.0 GJ/shot]\n10% Knockback\n"
       "0.5 RPS Fire Rate\n3.0 s/round Reload Time\n1500 mAU Range [5 duration]\n300 mAU/s Maximum Speed\n"
       "800 mAU Radar Optimal Range\n1200 mAU Radar Maximum Range"},
      // Its ammunition names no outfit: only the lines about the launcher itself.
      {"Empty Launcher", "Launcher\n4 TFLOPS CPU Usage\n0.5 RPS Fire Rate\n3.0 s/round Reload Time"},
      {"Test Afterburner", "Afterburner\nActivated Outfit\n2 TFLOPS CPU Usage\nafterburner (limit 1 per ship)\n"
                           "200 kt Mass Limit\n#G+50% Acceleration#0\n#G+1% Maximum Speed#0\n"
                           "#B* +3 GW Energy Usage#0\n5 s Heat Up"},
      {"Test Bay", "Fighter Bay\n6 TFLOPS CPU Usage\n0.50 LPS Launch Rate\n10.0 s/fighter Rebuild Time\n"
                   "Holds 4 Test Fighter"},
      {"Test Fighter", "Fighter"},
      {"Test Map", "Shows the fixture region."},
      {"Bare Map", "Star Map"},
      {"Test License", "License"},
   };
   // ASSERT_NE stops the test at the first outfit without a summary, instead of dereferencing
   // null.
   for (const Case& c : cases) {
      const Outfit* o = get(c.name);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(o->summary, nullptr) << c.name;
      EXPECT_EQ(std::string(o->summary), c.summary) << c.name;
   }
   // For the turret launcher only the first line is checked, which shows it reads as unguided.
   EXPECT_NE(std::string(get("Test Turret Launcher")->summary).find("Turret Launcher (Unguided)\n"),
             std::string::npos);
}

TEST_F(OutfitLoad, SecondPassResolvesByName) {
   const Outfit* launcher = get("Test Launcher");
   const Outfit* missile = get("Test Missile");
   EXPECT_EQ(launcher->u.lau.ammo, missile);
   EXPECT_EQ(get("Test Bay")->u.bay.ammo, get("Test Fighter"));
   // Names of no outfit leave launcher and bay empty, after the lookup's warning.
   EXPECT_EQ(get("Empty Launcher")->u.lau.ammo, nullptr);
   // Both lookups fail during the load, so their warnings are in load_err, not in the output of
   // this test.
   EXPECT_EQ(get("Empty Bay")->u.bay.ammo, nullptr);
   EXPECT_NE(load_err.find("Outfit 'No Such Ammo' not found in stack."), std::string::npos);
   EXPECT_NE(load_err.find("Outfit 'No Such Fighter' not found in stack."), std::string::npos);

   // Ammunition without "ai" is guided, so its launcher is a seeker.
   EXPECT_EQ(missile->u.amm.ai, AMMO_AI_UNSET);
   EXPECT_TRUE(outfit_isSeeker(missile));
   EXPECT_TRUE(outfit_isSeeker(launcher));
   EXPECT_FALSE(outfit_isSeeker(get("Test Rocket")));
   EXPECT_NE(missile->u.amm.trail_spec, nullptr);
   EXPECT_DOUBLE_EQ(missile->u.amm.trail_x, -4.);

   // -1 marks an outfit with no range or duration, and INFINITY one that is unbounded.
   struct Range {
      const char* name;
      double range;
      double duration;
   };
   // The bolt's duration, 1000 / 800 = 1.25 s, is its summary range divided by its summary speed.
   const Range ranges[] = {
      {"Test Bolt", 800., 1000. / 800.},
      {"Test Beam", 500., 3.},
      {"Test Launcher", 1500., 5.},
      {"Empty Launcher", -1., -1.},
      {"Test Missile", 1500., 5.},
      {"Test Bay", INFINITY, INFINITY},
      {"Test Afterburner", -1., INFINITY},
      {"Test License", -1., -1.},
   };
   // Exact equality is used for ranges, so INFINITY and -1 compare as they are. Durations use
   // DOUBLE_EQ because the bolt's is computed.
   for (const Range& r : ranges) {
      EXPECT_EQ(outfit_range(get(r.name)), r.range) << r.name;
      EXPECT_DOUBLE_EQ(outfit_duration(get(r.name)), r.duration) << r.name;
   }
   // The bolt's 2 matches the "[2 GJ/shot]" in its summary. The bay, which uses no energy, gives
   // -1.
   EXPECT_EQ(outfit_energy(get("Test Bolt")), 2.);
   EXPECT_EQ(outfit_energy(get("Test Beam")), 10.);
   EXPECT_EQ(outfit_energy(get("Test Bay")), -1.);
}

TEST_F(OutfitLoad, ProjectileSheetsAndPolygons) {
   const Outfit* bolt = get("Test Bolt");
   ASSERT_NE(bolt->u.blt.gfx_space, nullptr);
   EXPECT_EQ(bolt->u.blt.gfx_space->sx, 6.);
   EXPECT_FALSE(bolt->u.blt.gfx_space->collision.empty());
   // One polygon per sheet cell is kept.
   EXPECT_EQ(array_size(bolt->u.blt.polygon), 36);

   // The count is checked against the sheet's real grid, here 2 x 1.
   const Outfit* turret = get("Test Turret");
   ASSERT_NE(turret->u.blt.gfx_space, nullptr);
   EXPECT_EQ(turret->u.blt.gfx_space->sx, 2.);
   EXPECT_EQ(array_size(turret->u.blt.polygon), 2);

   // A file one polygon short keeps none: the collision bitmap is used instead.
   const Outfit* rocket = get("Test Rocket");
   EXPECT_EQ(rocket->u.amm.polygon, nullptr);
   EXPECT_NE(load_err.find("Outfit 'Test Rocket': the number of collision polygons is wrong.\n"
                           "                     npolygon = 35 and sx*sy = 36"),
             std::string::npos)
      << load_err;
   // A spin value in the file sets the spin property as well as storing the rate.
   EXPECT_TRUE(rocket->properties & OUTFIT_PROP_WEAP_SPIN);
   EXPECT_DOUBLE_EQ(rocket->u.amm.spin, 3.);
   EXPECT_NE(bolt->gfx_store, nullptr);
}

// The beam colour is stored in linear light, while alpha is kept as written.
TEST_F(OutfitLoad, BeamColourAndShader) {
   const Outfit* beam = get("Test Beam");
   const OutfitBeamData& b = beam->u.bem;
   EXPECT_NEAR(b.colour[0], 0.2140, 1e-4);  // sRGB 0.5 in linear light
   EXPECT_NEAR(b.colour[1], 1., 1e-6);
   EXPECT_FLOAT_EQ(b.colour[3], 0.8f);
   EXPECT_FLOAT_EQ(b.width, 5.f);
   // The beam's turn rate is stored in radians.
   EXPECT_NEAR(b.turn, M_PI / 2., 1e-12);
   // The wave shader index is checked only where the screen supports shader subroutines.
   if (gl_screen.flags & SCREEN_SUBROUTINES) {
      EXPECT_EQ(b.shader, (int)shaders.beam.beam_wave);
   }
}

TEST_F(OutfitLoad, ModificationScripts) {
   const Outfit* mod = get("Test Mod");
   const OutfitModData& m = mod->u.mod;
   // A defined script function gets a registry reference of 0 or more. An undefined one keeps
   // VLUA_NOENV, which here also means no reference.
   EXPECT_NE(m.lua_env, VLUA_NOENV);
   EXPECT_GE(m.lua_init, 0);
   EXPECT_GE(m.lua_update, 0);
   EXPECT_GE(m.lua_ontoggle, 0);
   // "cleanup" is a number, the rest are not defined.
   for (int ref : {m.lua_cleanup, m.lua_onhit, m.lua_outofenergy, m.lua_cooldown})
      EXPECT_EQ(ref, VLUA_NOENV);
   // The kept reference is the script's function.
   lua_rawgeti(velkL, LUA_REGISTRYINDEX, m.lua_ontoggle);
   EXPECT_TRUE(lua_isfunction(velkL, -1));
   lua_pop(velkL, 1);
   // It defines "ontoggle", so it is an activated outfit.
   EXPECT_EQ(std::string(mod->summary), "Ship Modification\nActivated Outfit\n1 TFLOPS CPU Usage" + statsText(mod));

   struct Case {
      const char* body;
      std::function<void(const Outfit&, const std::string&)> check;
   };
   // A script that fails to run, or a file that cannot be read, leaves the environment and every
   // reference at VLUA_NOENV, with the error in the warnings.
   const Case cases[] = {
      {"<lua>scripts/mod_broken.lua</lua>",
       [](const Outfit& o, const std::string& err) {
          const OutfitModData& d = o.u.mod;
          EXPECT_EQ(d.lua_env, VLUA_NOENV);
          for (int ref : {d.lua_init, d.lua_cleanup, d.lua_update, d.lua_ontoggle, d.lua_onhit,
                          d.lua_outofenergy, d.lua_cooldown})
             EXPECT_EQ(ref, VLUA_NOENV);
          EXPECT_NE(err.find("Lua error:\n"), std::string::npos) << err;
          EXPECT_NE(err.find("broken on purpose"), std::string::npos) << err;
       }},
      {"<lua>scripts/absent.lua</lua>",
       [](const Outfit& o, const std::string& err) {
          EXPECT_EQ(o.u.mod.lua_env, VLUA_NOENV);
          EXPECT_NE(err.find("failed to read Lua 'scripts/absent.lua'!"), std::string::npos) << err;
       }},
      {"<active/>",
       [](const Outfit& o, const std::string&) {
          // A bare active element means activated with no time limit, so outfit_duration reports
          // INFINITY as well.
          EXPECT_EQ(o.u.mod.active, 1);
          EXPECT_EQ(o.u.mod.duration, INFINITY);
          EXPECT_EQ(outfit_duration(&o), INFINITY);
       }},
      {"<active cooldown=\"5\">10</active>",
       [](const Outfit& o, const std::string&) {
          EXPECT_EQ(o.u.mod.duration, 10.);
          EXPECT_EQ(o.u.mod.cooldown, 5.);
          // Only the active element makes this an activated outfit here, since no script is given.
          EXPECT_EQ(std::string(o.summary), "Ship Modification\nActivated Outfit\n2 TFLOPS CPU Usage");
       }},
   };
   // Each case parses into a fresh local Outfit and frees it with outfit_freeOne, so cases do not
   // share state.
   for (const Case& c : cases) {
      Outfit o;
      std::string err = parseCase(&o, outfitXml("Case Mod", "modification", "<mass>1</mass><cpu>2</cpu><size>small</size>", c.body));
      c.check(o, err);
      outfit_freeOne(&o);
   }
}

TEST_F(OutfitLoad, DerivedValues) {
   // The fewest elements a bolt needs in these cases. Each case appends only what it tests.
   const char* boltBody =
      "<delay>1</delay><speed>100</speed><energy>1</energy><damage><physical>1</physical></damage>";
   struct Case {
      const char* what;
      std::string xml;
      std::function<void(const Outfit&)> check;
      // Matched as a substring of everything outfit_parse wrote.
      const char* warning;  // expected in the warnings, or null for none about it
   };
   // The mass cases trace the size boundaries: 10 is still small, 10.5 and 30 are medium, and
   // 30.01 is large.
   const Case cases[] = {
      {"falloff defaults to the range",
       outfitXml("C", "bolt", "<mass>4</mass><size>small</size>", std::string(boltBody) + "<range>1000</range>"),
       [](const Outfit& o) { EXPECT_EQ(o.u.blt.falloff, 1000.); }, nullptr},
      {"falloff beyond the range is kept with a warning",
       outfitXml("C", "bolt", "<mass>4</mass><size>small</size>",
                 std::string(boltBody) + "<range>1000</range><falloff>1200</falloff>"),
       [](const Outfit& o) { EXPECT_EQ(o.u.blt.falloff, 1200.); }, "Outfit 'C' missing/invalid 'falloff' element"},
      {"a turret swivels all round",
       outfitXml("C", "turret bolt", "<mass>4</mass><size>small</size>", std::string(boltBody) + "<swivel>30</swivel>"),
       [](const Outfit& o) { EXPECT_EQ(o.u.blt.swivel, M_PI); }, nullptr},
      {"a cannon's swivel in radians, shown in degrees",
       outfitXml("C", "bolt", "<mass>4</mass><size>small</size>", std::string(boltBody) + "<swivel>30</swivel>"),
       [](const Outfit& o) {
          EXPECT_NEAR(o.u.blt.swivel, M_PI / 6., 1e-12);
          std::string s = o.summary, end = "\n30° Swivel";
          ASSERT_GE(s.size(), end.size());
          EXPECT_EQ(s.substr(s.size() - end.size()), end);
       },
       "Outfit 'C' missing/invalid 'rdr_range' element"},
      {"heat of a massless bolt",
       outfitXml("C", "bolt", "<size>small</size>", std::string(boltBody) + "<heatup>10</heatup>"),
       [](const Outfit& o) { EXPECT_NEAR(o.u.blt.heat, 26.95, 1e-9); }, "Outfit 'C' missing/invalid 'mass' element"},
      {"mass 10 is small", outfitXml("C", "bolt", "<mass>10</mass>", boltBody),
       [](const Outfit& o) { EXPECT_EQ(o.slot.size, OUTFIT_SLOT_SIZE_SMALL); },
       "Outfit 'C' has implicit slot size, setting to 'Small'."},
      {"mass 10.5 is medium", outfitXml("C", "bolt", "<mass>10.5</mass>", boltBody),
       [](const Outfit& o) { EXPECT_EQ(o.slot.size, OUTFIT_SLOT_SIZE_MEDIUM); },
       "Outfit 'C' has implicit slot size, setting to 'Medium'."},
      {"mass 30 is medium", outfitXml("C", "bolt", "<mass>30</mass>", boltBody),
       [](const Outfit& o) { EXPECT_EQ(o.slot.size, OUTFIT_SLOT_SIZE_MEDIUM); },
       "Outfit 'C' has implicit slot size, setting to 'Medium'."},
      {"mass 30.01 is large", outfitXml("C", "bolt", "<mass>30.01</mass>", boltBody),
       [](const Outfit& o) { EXPECT_EQ(o.slot.size, OUTFIT_SLOT_SIZE_LARGE); },
       "Outfit 'C' has implicit slot size, setting to 'Large'."},
      {"group above 9",
       "<outfit name=\"C\"><specific type=\"license\" group=\"12\" secondary=\"1\"/></outfit>",
       [](const Outfit& o) {
          // A group of 12 is clamped to 9 with a warning; the next case shows -1 is raised to 0
          // without one. A license takes no slot.
          EXPECT_EQ(o.group, 9);
          EXPECT_TRUE(o.properties & OUTFIT_PROP_WEAP_SECONDARY);
          EXPECT_EQ(o.slot.type, OUTFIT_SLOT_NA);
       },
       "Outfit 'C' has group '12', should be in the 0–9 range"},
      {"negative group", "<outfit name=\"C\"><specific type=\"license\" group=\"-1\"/></outfit>",
       [](const Outfit& o) { EXPECT_EQ(o.group, 0); }, nullptr},
      {"launcher arc stored as half, in radians",
       outfitXml("C", "launcher", "<mass>4</mass><cpu>1</cpu><size>small</size>",
                 "<arc>60</arc><ammo>X</ammo><delay>1</delay><amount>1</amount><reload_time>1</reload_time>"),
       [](const Outfit& o) {
          // The 60 degrees written in the file are halved to 30, and 30 × π / 180 =
          // 0.5235987755982988 radians.
          EXPECT_NEAR(o.u.lau.arc, 0.5235987755982988, 1e-12);
          EXPECT_EQ(o.summary, nullptr);  // built once its ammunition is known
       },
       nullptr},
      {"turret launchers take no arc",
       outfitXml("C", "turret launcher", "<mass>4</mass><cpu>1</cpu><size>small</size>",
                 "<arc>60</arc><ammo>X</ammo><delay>1</delay><amount>1</amount><reload_time>1</reload_time>"),
       [](const Outfit& o) { EXPECT_EQ(o.u.lau.arc, 0.); }, "Outfit 'C' has unknown node 'arc'"},
      {"fighter bay delay in whole seconds",
       outfitXml("C", "fighter bay", "<mass>4</mass><cpu>1</cpu><size>small</size>",
                 "<delay>2.5</delay><ammo>F</ammo><amount>1</amount><reload_time>1</reload_time>"),
       [](const Outfit& o) { EXPECT_EQ(o.u.bay.delay, 2.); }, nullptr},
      {"afterburner defaults of 1 %",
       outfitXml("C", "afterburner", "<mass>4</mass><cpu>1</cpu><size>small</size>",
                 "<energy>1</energy><mass_limit>9</mass_limit><heatup>1</heatup>"),
       [](const Outfit& o) {
          // When the file gives neither thrust nor speed, each defaults to 1 %, stored as 0.01.
          EXPECT_DOUBLE_EQ(o.u.afb.thrust, 0.01);
          EXPECT_DOUBLE_EQ(o.u.afb.speed, 0.01);
       },
       nullptr},
      {"ammunition without ai is guided",
       outfitXml("C", "ammo", "<mass>1</mass>", "<speed>1</speed><duration>1</duration>"),
       [](const Outfit& o) {
          EXPECT_TRUE(outfit_isSeeker(&o));
          EXPECT_EQ(o.slot.type, OUTFIT_SLOT_NA);
       },
       "Outfit 'C' missing/invalid 'thrust' element"},
      {"a second description replaces the first",
       "<outfit name=\"C\"><general><description>One</description><description>Two</description></general>"
       "<specific type=\"license\"/></outfit>",
       [](const Outfit& o) { EXPECT_EQ(o.description, "Two"); },
       "Node 'description' already loaded and being replaced from 'One' to 'Two'"},
      {"statistics inside a bolt's specific",
       outfitXml("C", "bolt", "<mass>4</mass><size>small</size>", std::string(boltBody) + "<fwd_damage>5</fwd_damage>"),
       [](const Outfit& o) {
          ASSERT_NE(o.stats, nullptr);
          EXPECT_EQ(o.stats->type, ss_typeFromName("fwd_damage"));
       },
       nullptr},
      {"two stats elements make one list, in document order",
       "<outfit name=\"C\"><stats><fwd_damage>5</fwd_damage></stats><stats><fwd_heat>-3</fwd_heat></stats>"
       "<specific type=\"license\"/></outfit>",
       [](const Outfit& o) {
          ASSERT_NE(o.stats, nullptr);
          EXPECT_EQ(o.stats->type, ss_typeFromName("fwd_damage"));
          ASSERT_NE(o.stats->next, nullptr);
          EXPECT_EQ(o.stats->next->type, ss_typeFromName("fwd_heat"));
          EXPECT_EQ(o.stats->next->next, nullptr);
       },
       nullptr},
      {"stats elements read after specific replace its list and then add to theirs",
       "<outfit name=\"C\"><specific type=\"modification\"><fwd_damage>5</fwd_damage></specific>"
       "<stats><fwd_heat>-3</fwd_heat></stats><stats><fwd_damage>2</fwd_damage></stats></outfit>",
       [](const Outfit& o) {
          ASSERT_NE(o.stats, nullptr);
          EXPECT_EQ(o.stats->type, ss_typeFromName("fwd_heat"));
          ASSERT_NE(o.stats->next, nullptr);
          EXPECT_EQ(o.stats->next->type, ss_typeFromName("fwd_damage"));
          EXPECT_EQ(o.stats->next->next, nullptr);
       },
       nullptr},
      {"a polygon file with uneven lists keeps no polygons",
       outfitXml("C", "bolt", "<mass>4</mass><size>small</size>",
                 std::string(boltBody) + "<gfx sx=\"2\" sy=\"1\">uneven.png</gfx>"),
       [](const Outfit& o) {
          EXPECT_NE(o.u.blt.gfx_space, nullptr);
          EXPECT_EQ(o.u.blt.polygon, nullptr);
       },
       "[outfit_loadPLG]"},
      {"a second specific replaces the first",
       "<outfit name=\"C\"><specific type=\"fighter\"><ship>A</ship></specific>"
       "<specific type=\"license\"/></outfit>",
       [](const Outfit& o) {
          // The second specific replaces both the type and the summary, which is rebuilt as a
          // license's.
          EXPECT_EQ(o.type, OUTFIT_TYPE_LICENSE);
          EXPECT_STREQ(o.summary, "License");
       },
       nullptr},
      {"an unknown slot text",
       "<outfit name=\"C\"><general><slot prop=\"core_reactor\">hull</slot></general>"
       "<specific type=\"bolt\"/></outfit>",
       [](const Outfit& o) {
          // The slot text is unknown, but the prop attribute is still resolved to its slot
          // property.
          EXPECT_EQ(o.slot.type, OUTFIT_SLOT_NULL);
          EXPECT_EQ(o.slot.spid, sp_get("core_reactor"));  // read all the same
       },
       "Outfit 'C' has unknown slot type 'hull'."},
      {"no slot and no size are both reported",
       "<outfit name=\"C\"><general><description>d</description></general><specific type=\"gizmo\"/></outfit>",
       [](const Outfit& o) {
          // With neither element given, both warnings appear in this order, the second on its own
          // line with the reader's prefix.
          EXPECT_EQ(o.slot.type, OUTFIT_SLOT_NULL);
          EXPECT_EQ(o.slot.size, OUTFIT_SLOT_SIZE_NA);
       },
       "Outfit 'C' missing/invalid 'slot' element\nWarning: [outfit_parse] Outfit 'C' missing/invalid 'size' element"},
   };
   // The warning is checked after the check function runs, and every case frees its outfit even if
   // a check inside the lambda fails.
   for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Outfit o;
      std::string err = parseCase(&o, c.xml);
      c.check(o);
      if (c.warning != nullptr) {
         EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      }
      outfit_freeOne(&o);
   }
}

TEST_F(OutfitLoad, MapStep) {
   const Outfit* map = get("Test Map");
   // The map covers every system, so its list of named systems stays empty.
   EXPECT_EQ(map->u.map.all, 1);
   EXPECT_EQ(array_size(map->u.map.systems), 0);
   // An unknown system skips its planets and jumps: no warning about them.
   EXPECT_NE(map_err.find("Map 'Test Map' has invalid system 'Nowhere'"), std::string::npos) << map_err;
   EXPECT_EQ(map_err.find("invalid asset"), std::string::npos) << map_err;
   EXPECT_EQ(map_err.find("invalid jump point"), std::string::npos) << map_err;
   // A map file that does not set "all" leaves it at 0.
   EXPECT_EQ(get("Bare Map")->u.map.all, 0);
   // Map outfits end up with the NA slot type.
   EXPECT_EQ(get("Test Map")->slot.type, OUTFIT_SLOT_NA);
}
