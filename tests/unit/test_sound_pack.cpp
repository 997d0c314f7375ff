// The default pack carries every sound that the engine and the pack name, and
// every track its music script plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

static std::string slurp(const fs::path& p) {
   std::ifstream in(p);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

static bool haveSound(const std::string& name) {
   fs::path dir = fs::path(VELK_SOURCE_DAT) / "snd" / "sounds";
   return fs::exists(dir / (name + ".wav")) || fs::exists(dir / (name + ".ogg"));
}

TEST(SoundPack, EverySoundNamedExists) {
   // What the engine asks for by name: the player's interface and jump drive,
   // the explosions of pilots and asteroids ("explosion%d", 0 to 2), and time
   // compression.
   std::set<std::string> names = {"target", "jump", "nav", "hail", "hyperspace_powerup", "hyperspace_engine",
                                  "hyperspace_powerdown", "hyperspace_powerupjump", "hyperspace_jump",
                                  "explosion0", "explosion1", "explosion2", "compression"};
   // What ships and outfits name.
   const std::regex tag("<(sound|sound_on|sound_off|sound_hit|sound_warmup)>([^<]*)</");
   int files = 0;
   for (const char* sub : {"ships", "outfits"})
      for (const auto& e : fs::recursive_directory_iterator(fs::path(VELK_SOURCE_DAT) / sub)) {
         if (e.path().extension() != ".xml")
            continue;
         files++;
         std::string text = slurp(e.path());
         for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it)
            names.insert((*it)[2]);
      }
   EXPECT_GT(files, 0);
   for (const std::string& n : names)
      EXPECT_TRUE(haveSound(n)) << "missing sound '" << n << "'";
}

TEST(SoundPack, EveryTrackTheScriptPlaysExists) {
   std::string script = slurp(fs::path(VELK_SOURCE_DAT) / "snd" / "music.lua");
   ASSERT_FALSE(script.empty());
   EXPECT_NE(script.find("function choose"), std::string::npos);
   // Tracks are the quoted names passed to play() and listed in the ambient tables;
   // the script plays a menu theme, three ambient tracks, combat, landing, credits.
   const std::regex quoted("\"([a-z_]+)\"");
   std::set<std::string> tracks;
   for (std::sregex_iterator it(script.begin(), script.end(), quoted), end; it != end; ++it) {
      std::string s = (*it)[1];
      // Situations named as strings; "combat" and "credits" are tracks too.
      if (s != "ambient" && s != "idle" && s != "load" && s != "land")
         tracks.insert(s);
   }
   EXPECT_GE(tracks.size(), 7u);
   for (const std::string& t : tracks)
      EXPECT_TRUE(fs::exists(fs::path(VELK_SOURCE_DAT) / "snd" / "music" / (t + ".ogg"))) << t;
}
