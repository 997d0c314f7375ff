// The default pack carries every sound that the engine and the pack name, and
// every track its music script plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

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

// Runs snd/music.lua in a bare Lua state whose music, system and rnd libraries are
// stand-ins: choose() is called for every situation, in a system of every faction
// of the pack, in a nebula, in an unclaimed system and outside any system, with the
// draws going round every choice. Returns the tracks it loaded, or the Lua error.
static std::string runMusicScript(const std::vector<std::string>& factions, std::set<std::string>* tracks) {
   lua_State* L = luaL_newstate();
   luaL_openlibs(L);
   static const char* const driver = R"(
      local script, factions = ...
      local loaded, last = {}, nil
      music = {
         current = function() return last end,
         isPlaying = function() return false end, -- so each choice loads its track
         load = function(name) loaded[#loaded + 1] = name; last = name end,
         play = function() end, stop = function() end, delay = function() end,
      }
      local draws = 0
      rnd = { rnd = function(lo, hi) draws = draws + 1; return lo + draws % (hi - lo + 1) end }
      local here = nil
      system = { cur = function() return here end }
      local function sys(nebula, fct)
         return { nebula = function() return nebula end,
                  faction = function() return fct and { nameRaw = function() return fct end } end }
      end
      assert(loadfile(script))()
      local situations = { "load", "ambient", "combat", "land", "credits", "idle" }
      local places = { false, sys(0.5, nil), sys(0, nil) }
      for _, f in ipairs(factions) do places[#places + 1] = sys(0, f) end
      local out = {}
      for _, p in ipairs(places) do
         here = p or nil
         for round = 1, 4 do
            for _, s in ipairs(situations) do
               local before = #loaded
               choose(s)
               if s ~= "idle" and #loaded == before then
                  error("choose('" .. s .. "') played nothing")
               end
            end
         end
      end
      return loaded
   )";
   std::string err;
   if (luaL_loadstring(L, driver) != 0) {
      err = lua_tostring(L, -1);
   } else {
      lua_pushstring(L, (fs::path(VELK_SOURCE_DAT) / "snd" / "music.lua").c_str());
      lua_newtable(L);
      for (size_t i = 0; i < factions.size(); i++) {
         lua_pushstring(L, factions[i].c_str());
         lua_rawseti(L, -2, (int)i + 1);
      }
      if (lua_pcall(L, 2, 1, 0) != 0) {
         err = lua_tostring(L, -1);
      } else {
         for (int i = 1;; i++) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1))
               break;
            tracks->insert(lua_tostring(L, -1));
            lua_pop(L, 1);
         }
      }
   }
   lua_close(L);
   return err;
}

TEST(SoundPack, EveryTrackTheScriptPlaysExists) {
   std::vector<std::string> factions;
   std::string xml = slurp(fs::path(VELK_SOURCE_DAT) / "faction.xml");
   const std::regex name("<name>([^<]*)</name>");
   for (std::sregex_iterator it(xml.begin(), xml.end(), name), end; it != end; ++it)
      factions.push_back((*it)[1]);
   ASSERT_FALSE(factions.empty());

   std::set<std::string> tracks;
   ASSERT_EQ(runMusicScript(factions, &tracks), "");
   ASSERT_FALSE(tracks.empty());
   for (const std::string& t : tracks)
      EXPECT_TRUE(fs::exists(fs::path(VELK_SOURCE_DAT) / "snd" / "music" / (t + ".ogg"))) << t;
}
