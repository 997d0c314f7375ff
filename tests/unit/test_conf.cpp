// Configuration: reading conf.lua, writing it back (round trip, user text kept,
// failures that must not cost the user the file), "datapath.lua" and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <physfs.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "conf.hpp"
#include "input.hpp"
#include "velk.hpp"
#include "vfile.hpp"
#include "vlua.hpp"
#include "scratch.hpp"

namespace {

// Reads the whole file in binary mode, so CR LF pairs, 0xff and NUL bytes come back unchanged,
// which the byte-for-byte comparisons below depend on.
std::string readFile(const std::string& path) {
   std::ifstream f(path, std::ios::binary);
   std::stringstream ss;
   ss << f.rdbuf();
   return ss.str();
}

// Truncates and writes in binary mode; the text's size, not a terminating NUL, sets how much is
// written, so embedded NUL bytes reach the file.
void writeFile(const std::string& path, const std::string& text) {
   std::ofstream f(path, std::ios::binary);
   f << text;
}

// access() follows symbolic links, so a link whose target is missing counts as not existing.
bool exists(const std::string& path) {
   return access(path.c_str(), F_OK) == 0;
}

// The three fields of a keybinding that matter for comparison; the defaulted operator== compares
// type, key and mod, so whole tables can be compared with one EXPECT_EQ.
struct Binding {
   KeybindType type;
   int key;
   unsigned int mod;
   bool operator==(const Binding&) const = default;
};

// Snapshots every entry of input_keybinds in table order; BindingEntries reads index 0 as the
// "accel" binding.
std::vector<Binding> bindings() {
   std::vector<Binding> v;
   for (int i = 0; i < input_numbinds; i++)
      v.push_back({input_keybinds[i].type, input_keybinds[i].key, input_keybinds[i].mod});
   return v;
}

// X-macro list of the Config fields that expectSameConfig compares; a field left out here is
// silently never checked by the round-trip tests.
#define CONF_FIELDS(X)                                                                                            \
   X(data) X(datapath) X(language) X(mouse_doubleclick) X(zoom_manual) X(doubletap_afterburn) X(rightclick_follow) \
   X(save_compress) X(compression_velocity) X(compression_mult) X(dt_mod) X(autonav_abort)                         \
   X(autonav_ignore_passive) X(width) X(height) X(explicit_size) X(resizable) X(borderless) X(fullscreen)          \
   X(modesetting) X(fsaa) X(vsync) X(minimize) X(colorblind) X(colorblind_mode) X(maxfps) X(showfps) X(showpause) \
   X(scalefactor) X(nebu_scale) X(gamma_correction) X(bg_brightness) X(map_overlay_opacity) X(zoom_far)           \
   X(zoom_near) X(nosound) X(al_efx) X(volume) X(sound) X(music) X(joystick_index) X(joystick_name)                \
   X(repeat_delay) X(repeat_freq) X(zoom_speed) X(zoom_stars) X(font_size_console) X(font_size_intro)             \
   X(font_size_def) X(font_size_small) X(conf_nosave) X(devmode) X(devautosave) X(redirect_file) X(fpu_except)    \
   X(dev_save_sys) X(dev_save_asset) X(dev_save_map)

// SAME expands to one EXPECT_EQ per listed field and streams the stringized field name, so a
// failure reports which setting differs rather than just two values.
void expectSameConfig(const Config& a, const Config& b) {
#define SAME(f) EXPECT_EQ(a.f, b.f) << #f;
   CONF_FIELDS(SAME)
#undef SAME
}

// The defaults of this run (the default size depends on the display).
Config def;

// Each test gets its own scratch folder and a fresh SDL, PhysFS, Lua and input set-up, which
// TearDown takes down in reverse order.
class Conf : public ::testing::Test {
protected:
   ScratchDir scratch{"conf"};
   std::string dir, path;

   void SetUp() override {
      // Key names need SDL's keyboard map, which the video subsystem sets up.
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      // With the dummy driver set above, the video subsystem starts without a real display.
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      vlua_init();
      input_init();
      // The defaults are set before copying so def holds this run's values, including the
      // display-dependent default size that ReadingRules and CommandLine compare against.
      conf_setDefaults();
      def = conf;
      dir = scratch.str();
      // conf.lua sits directly in the scratch folder; its ".backup" and ".tmp" siblings are
      // checked beside it.
      path = dir + "/conf.lua";
   }
   void TearDown() override {
      // Reverse of SetUp's order, so each subsystem goes down after the ones built on it.
      conf_cleanup();
      input_exit();
      vlua_exit();
      PHYSFS_deinit();
      SDL_Quit();
   }

   // Loads text as conf.lua over the defaults.
   void load(const std::string& text) {
      // Resetting before every load makes each case start from the defaults instead of from what
      // the previous case read.
      conf_setDefaults();
      writeFile(path, text);
      conf_loadConfig(path.c_str());
   }
};

// An existing empty file is rewritten with the generated section only, and reading it back must
// reproduce every default, including the WASD bindings.
TEST_F(Conf, DefaultsRoundTripThroughAnEmptyFile) {
   Config defaults = conf;
   // The default bindings, with "accel" on W and any modifier.
   std::vector<Binding> wasd = bindings();
   writeFile(path, "");
   conf_saveConfig(path.c_str());
   std::string text = readFile(path);
   // An existing empty file gets no header: the section is the whole file.
   EXPECT_EQ(text.rfind("-- START GENERATED SECTION\n", 0), 0u);
   // 25 is the length of "-- END GENERATED SECTION\n" (24 characters plus the newline), so the
   // file must end exactly with the end marker.
   EXPECT_EQ(text.substr(text.size() - 25), "-- END GENERATED SECTION\n");
   EXPECT_NE(text.find("\ndt_mod = 1.000000\n"), std::string::npos);
   // Defaults have explicit_size 0, and a size that was not chosen is written as 0 by 0; reading 0
   // back keeps the display's default.
   EXPECT_NE(text.find("\nwidth = 0\nheight = 0\n"), std::string::npos);
   // With no joystick index or name chosen the entry is written as nil.
   EXPECT_NE(text.find("\njoystick = nil\n"), std::string::npos);
   EXPECT_NE(text.find("\n-- Makes your ship accelerate forward.\naccel = { type = \"keyboard\", mod = \"any\", key = \"W\" }\n"),
             std::string::npos);
   // An unbound action is written as the string "none".
   EXPECT_NE(text.find("\ntarget_nearest = \"none\"\n"), std::string::npos);
   EXPECT_NE(text.find("\n-- Colorblind simulation mode (0\xE2\x80\x93" "7)\ncolorblind_mode = 0\n"), std::string::npos);
   EXPECT_NE(text.find("\n-- Console default: 10\nfont_size_console = 10\n-- Intro default: 18\n"), std::string::npos);

   // Reset both settings and bindings before loading, so the comparison proves the load leaves
   // defaults in place.
   conf_setDefaults();
   input_setDefault(0);
   conf_loadConfig(path.c_str());
   expectSameConfig(conf, defaults);
   EXPECT_EQ(bindings(), wasd);
}

// Non-default values chosen to stress quoting and number formatting must survive save, load and a
// second save unchanged.
TEST_F(Conf, ChangedSettingsAndAll66BindingsRoundTrip) {
   // A quote, a backslash, a newline and a "#" inside a string each need escaping for the Lua text
   // to read back the same.
   conf.data = "/games/pack \"one\"\\two\nthree #4";
   conf.language = "fr:de";
   // A tab, control bytes and a UTF-8 sequence; see QuoteLuaString for how each is written.
   conf.joystick_name = "Pad\t\x01\x7f\xc3\xa9";
   conf.dev_save_sys = "it's";
   conf.width = 1600;
   conf.height = 900;
   conf.explicit_size = 1;
   // 1/3, 1e-7, 1e300 and 0.1 + 0.2 (0.30000000000000004) only compare equal after reading back if
   // enough digits are written; with six decimals 1e-7 would come back as 0.
   conf.scalefactor = 1.0 / 3.0;
   conf.nebu_scale = 0.1;
   conf.zoom_far = 1e-7;
   conf.zoom_near = 123456.789012345;
   conf.dt_mod = 0.25;
   conf.map_overlay_opacity = 0.3;
   conf.volume = 0.0;
   // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero is not checked.
   conf.sound = -0.0;
   conf.music = 2.0 / 7.0;
   conf.compression_velocity = 1e300;
   conf.gamma_correction = 0.1 + 0.2;
   conf.vsync = 1;
   conf.resizable = 0;
   conf.autonav_ignore_passive = 0;
   conf.fsaa = 4;
   conf.maxfps = 0;
   conf.font_size_def = 20;
   conf.conf_nosave = 0;
   conf.colorblind_mode = 7;
   // Switches to another default layout before the single overrides below, so the whole table
   // differs from the WASD defaults.
   input_setDefault(3);
   input_setKeybind("accel", KEYBIND_JBUTTON, 3, MOD_CTRL);
   input_setKeybind("left", KEYBIND_JAXISNEG, 1, MOD_NONE);
   input_setKeybind("right", KEYBIND_JHAT_RIGHT, 0, MOD_NONE);
   input_setKeybind("face", KEYBIND_KEYBOARD, SDLK_F5, MOD_SHIFT);
   input_setKeybind("board", KEYBIND_KEYBOARD, SDLK_KP_ENTER, MOD_META);
   input_setKeybind("hail", KEYBIND_KEYBOARD, 0x40000400, MOD_NONE); // a code SDL has no name for
   input_setKeybind("menu", KEYBIND_KEYBOARD, SDLK_QUOTE, MOD_ANY);
   input_setKeybind("info", KEYBIND_KEYBOARD, SDLK_BACKSLASH, MOD_ALT);
   // An unbound action must round trip as KEYBIND_NULL.
   input_setKeybind("console", KEYBIND_NULL, 0, MOD_NONE);
   Config saved = conf;
   std::vector<Binding> keys = bindings();

   conf_saveConfig(path.c_str());
   std::string first = readFile(path);
   // This file did not exist yet, so it gets the header comment and a blank line before the
   // section, unlike the empty existing file above.
   EXPECT_EQ(first.rfind("-- Corvane configuration file\n\n-- START GENERATED SECTION\n", 0), 0u);
   EXPECT_NE(first.find("\ndt_mod = 0.250000\n"), std::string::npos);

   conf_setDefaults();
   // datapath is not expected back from conf.lua: after loading it must still hold the default
   // value.
   saved.datapath = conf.datapath;
   conf_loadConfig(path.c_str());
   expectSameConfig(conf, saved);
   EXPECT_EQ(bindings(), keys);

   // Saving what was read gives the same file again.
   conf_saveConfig(path.c_str());
   // Saving what was read must reproduce the first file byte for byte, and the backup holds the
   // text the second save replaced, which was the same.
   EXPECT_EQ(readFile(path), first);
   EXPECT_EQ(readFile(path + ".backup"), first);
}

// The head contains CR LF and a start marker preceded by other text on its line; that marker must
// not count, since the whole head is expected to survive.
TEST_F(Conf, UserTextOutsideTheSectionIsKeptByteForByte) {
   const std::string head = "-- my own settings\r\nlocal x = 1 -- START GENERATED SECTION\n\n";
   const char raw_tail[] = "\n-- tail\nfsaa = 2\n\xff\0 raw bytes\n";
   // Built with an explicit length because the tail holds a NUL byte, where a C-string constructor
   // would stop.
   const std::string tail2(raw_tail, sizeof(raw_tail) - 1);
   const std::string old = head + "-- START GENERATED SECTION\nold = 1\n-- END GENERATED SECTION\n" + tail2;
   writeFile(path, old);
   conf_saveConfig(path.c_str());
   std::string text = readFile(path);
   EXPECT_EQ(text.substr(0, head.size()), head);
   EXPECT_EQ(text.substr(text.size() - tail2.size()), tail2);
   EXPECT_EQ(text.find("old = 1"), std::string::npos);
   // The backup is the file exactly as it was before the save.
   EXPECT_EQ(readFile(path + ".backup"), old);
}

// Without a usable end marker the old text's fate differs: text without markers follows the new
// section, text after a lone start marker is dropped, and markers ending in CR LF are still found.
TEST_F(Conf, FilesWithoutMarkersKeepTheirText) {
   struct Case {
      const char* name;
      std::string old;
      std::string kept; // expected right after the new section
   };
   const Case cases[] = {
      {"no markers", "fsaa = 8\n", "fsaa = 8\n"},
      {"start without end", "-- mine\n-- START GENERATED SECTION\nfsaa = 8\n-- note\n", ""},
      {"windows line ends", "-- START GENERATED SECTION\r\nx = 1\r\n-- END GENERATED SECTION\r\nkeep = 2\r\n",
       "keep = 2\r\n"},
   };
   for (const Case& c : cases) {
      writeFile(path, c.old);
      conf_saveConfig(path.c_str());
      std::string text = readFile(path);
      size_t end = text.find("-- END GENERATED SECTION\n");
      ASSERT_NE(end, std::string::npos) << c.name;
      // end + 25 is the first byte after the end marker line, where the kept text must begin.
      EXPECT_EQ(text.substr(end + 25), c.kept) << c.name;
      // Searching again from just past the first start marker checks the result holds exactly one
      // generated section.
      EXPECT_EQ(text.find("-- START GENERATED SECTION", text.find("-- START GENERATED SECTION") + 1), std::string::npos)
         << c.name;
   }
}

TEST_F(Conf, NothingIsWrittenWhenSavingIsOffOrTheFileDidNotLoad) {
   // conf_nosave: neither the file nor a backup is touched.
   writeFile(path, "conf_nosave = true\n");
   // conf_nosave read from the file is what turns saving off.
   conf_loadConfig(path.c_str());
   EXPECT_EQ(conf.conf_nosave, 1);
   conf.fsaa = 8;
   // The change to fsaa must not reach the file, since saving is off.
   conf_saveConfig(path.c_str());
   EXPECT_EQ(readFile(path), "conf_nosave = true\n");
   EXPECT_FALSE(exists(path + ".backup"));

   // A conf.lua with a syntax error keeps every default and survives the exit.
   const std::string broken = "fsaa = 4\nwidth = = 3\n";
   // A syntax error means no statement runs, so even the "fsaa = 4" before the bad line is not
   // applied and fsaa keeps the default 1.
   conf_setDefaults();
   writeFile(path, broken);
   ::testing::internal::CaptureStderr();
   conf_loadConfig(path.c_str());
   conf_saveConfig(path.c_str());
   std::string err = ::testing::internal::GetCapturedStderr();
   // The default fsaa is 1, as ReadingRules' empty-file case also expects.
   EXPECT_EQ(conf.fsaa, 1);
   EXPECT_NE(err.find("has invalid syntax:"), std::string::npos);
   EXPECT_NE(err.find("Not saving configuration"), std::string::npos);
   EXPECT_EQ(readFile(path), broken);
   EXPECT_FALSE(exists(path + ".backup"));
   // A refused save leaves neither a backup nor a temporary file behind.
   EXPECT_FALSE(exists(path + ".tmp"));

   // A run-time error counts the same.
   writeFile(path, "error('stop')\n");
   // An error raised while running counts like a syntax error: the later save leaves the file as
   // it was.
   conf_loadConfig(path.c_str());
   conf_saveConfig(path.c_str());
   EXPECT_EQ(readFile(path), "error('stop')\n");
}

// A start marker with no end: everything from the marker on is dropped, the warning names the
// backup holding the old text, and a reload yields defaults, not the old width and fsaa.
TEST_F(Conf, StartMarkerWithoutEndDropsTheRestAndNamesTheBackup) {
   // The text after a lone start marker is an old section: kept below the new
   // one, its settings would win over the new ones on every later read.
   const std::string old = "-- mine\n-- START GENERATED SECTION\nfsaa = 8\nwidth = 1600\n";
   writeFile(path, old);
   ::testing::internal::CaptureStderr();
   conf_saveConfig(path.c_str());
   std::string err = ::testing::internal::GetCapturedStderr();
   std::string text = readFile(path);
   EXPECT_EQ(text.rfind("-- mine\n-- START GENERATED SECTION\n", 0), 0u);
   EXPECT_EQ(text.substr(text.size() - 25), "-- END GENERATED SECTION\n");
   EXPECT_EQ(text.find("fsaa = 8"), std::string::npos);
   EXPECT_EQ(readFile(path + ".backup"), old);
   EXPECT_NE(err.find("no end of the generated section"), std::string::npos) << err;
   // The warning includes the backup's full path, so the user can find the dropped settings.
   EXPECT_NE(err.find(path + ".backup"), std::string::npos) << err;
   conf_setDefaults();
   conf_loadConfig(path.c_str());
   EXPECT_EQ(conf.fsaa, def.fsaa);
   // explicit_size 0 shows "width = 1600" from the dropped part was not read.
   EXPECT_EQ(conf.explicit_size, 0);
}

// Writing must go through symbolic links to the final file, keep conf.lua itself a link, and keep
// the file's permission bits, also on the backup.
TEST_F(Conf, WritingKeepsLinksAndPermissions) {
   struct Case {
      const char* name;
      const char* link;  // what conf.lua points to, relative to its folder
      bool exists;       // the file at the end of the links exists
      mode_t mode;
   };
   const Case cases[] = {
      {"link to a private file", "real/conf.lua", true, 0600},
      {"link to a link", "real/hop.lua", true, 0640},
      {"link to a file not made yet", "real/new.lua", false, 0},
      {"plain private file", nullptr, true, 0600},
   };
   for (const Case& c : cases) {
      // Each case starts from an empty scratch folder containing only "real".
      ASSERT_EQ(system(("rm -rf '" + dir + "'/* && mkdir -p '" + dir + "/real'").c_str()), 0);
      std::string real = dir + "/real/conf.lua";
      if (c.link != nullptr) {
         ASSERT_EQ(symlink(c.link, path.c_str()), 0) << c.name;
         // Two hops: conf.lua points to real/hop.lua, which points (relative to real) to
         // real/conf.lua, so the final file stays real/conf.lua.
         if (std::string(c.link) == "real/hop.lua")
            ASSERT_EQ(symlink("conf.lua", (dir + "/real/hop.lua").c_str()), 0);
         else
            real = dir + "/" + c.link;
      } else {
         real = path;
      }
      if (c.exists) {
         writeFile(real, "fsaa = 4\n");
         ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
      }
      conf_setDefaults();
      // A missing target is not loaded; the save alone must still create the file at the end of
      // the link.
      if (c.exists)
         conf_loadConfig(path.c_str());
      conf_saveConfig(path.c_str());

      struct stat st;
      // lstat does not follow links: conf.lua must still be a link, not replaced by a regular
      // file.
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.name;
      EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr) << c.name;
      // stat follows the links to the file actually written.
      ASSERT_EQ(stat(real.c_str(), &st), 0) << c.name;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
      std::string text = readFile(real);
      EXPECT_NE(text.find("-- END GENERATED SECTION\n"), std::string::npos) << c.name;
      if (c.exists) {
         // 07777 keeps only permission, setuid, setgid and sticky bits, ignoring the file-type
         // bits.
         EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
         EXPECT_NE(text.find("\nfsaa = 4\n"), std::string::npos) << c.name;
         // The backup holds the old text and is no easier to read than the file.
         ASSERT_EQ(stat((path + ".backup").c_str(), &st), 0) << c.name;
         EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
         EXPECT_EQ(readFile(path + ".backup"), "fsaa = 4\n") << c.name;
      }
      // No temporary file may remain, either beside the final file or beside the link.
      EXPECT_FALSE(exists(real + ".tmp")) << c.name;
      EXPECT_FALSE(exists(path + ".tmp")) << c.name;
   }
}

// When the file cannot be replaced by renaming, the save must write over conf.lua in place,
// keeping its inode and still leaving a backup.
TEST_F(Conf, WritingInPlaceWhereNoRenameIsPossible) {
   // No file can be made beside conf.lua (its temporary name is taken by a folder).
   writeFile(path, "-- mine\nfsaa = 4\n");
   // The folder under the temporary name holds an entry, so POSIX rmdir cannot remove it and a
   // rename onto it fails.
   ASSERT_EQ(system(("mkdir -p '" + path + ".tmp/x'").c_str()), 0);
   struct stat before, after;
   ASSERT_EQ(stat(path.c_str(), &before), 0);
   conf_setDefaults();
   conf_loadConfig(path.c_str());
   conf_saveConfig(path.c_str());
   std::string text = readFile(path);
   // The old file had no markers, so the new section goes first and the old text follows it.
   EXPECT_EQ(text.rfind("-- START GENERATED SECTION\n", 0), 0u) << text;
   EXPECT_NE(text.find("\nfsaa = 4\n"), std::string::npos);
   // 17 is the length of "-- mine\nfsaa = 4\n" (7 + 1 + 8 + 1).
   EXPECT_EQ(text.substr(text.size() - 17), "-- mine\nfsaa = 4\n");
   EXPECT_EQ(readFile(path + ".backup"), "-- mine\nfsaa = 4\n");
   ASSERT_EQ(stat(path.c_str(), &after), 0);
   EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written over
   ASSERT_EQ(system(("rm -rf '" + path + ".tmp'").c_str()), 0);

   // conf.lua bind-mounted over from elsewhere: nothing can be renamed over a
   // mount point. The mount lives in a child's own mount namespace, so nothing
   // is left mounted whatever happens; it needs the right to mount.
   const std::string outside = dir + "/outside.lua";
   writeFile(outside, "fsaa = 2\n");
   writeFile(path, "");
   // The bind mount is done only in the child, inside its own mount namespace.
   pid_t pid = fork();
   ASSERT_GE(pid, 0);
   if (pid == 0) {
      // Making "/" recursively private after unshare keeps the bind mount from propagating back
      // into the parent's namespace.
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(outside.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
         _exit(77);
      conf_setDefaults();
      conf_loadConfig(path.c_str());
      conf_saveConfig(path.c_str());
      // _exit skips gtest's and the C library's exit handlers in the forked copy.
      _exit(0);
   }
   int status = 0;
   ASSERT_EQ(waitpid(pid, &status, 0), pid);
   ASSERT_TRUE(WIFEXITED(status));
   if (WEXITSTATUS(status) == 77)
      GTEST_SKIP() << "no right to bind-mount here";
   EXPECT_EQ(WEXITSTATUS(status), 0);
   // The save went to the mounted file: it read fsaa = 2 from there and wrote the section there.
   text = readFile(outside);
   EXPECT_NE(text.find("\nfsaa = 2\n"), std::string::npos) << text;
   EXPECT_NE(text.find("-- END GENERATED SECTION\n"), std::string::npos);
   EXPECT_EQ(readFile(path), "");  // the file under the mount point was never touched
   EXPECT_FALSE(exists(path + ".tmp"));
}

// An empty language string and nil differ: the empty string yields an empty list, while nil leaves
// the choice to the system language; both must be written and read back as such.
TEST_F(Conf, EmptyLanguageMeansNoTranslation) {
   struct Case {
      const char* file;
      const char* list;  // what the translation is made from (null: the system language)
      const char* written;
   };
   const Case cases[] = {
      {"language = \"\"\n", "", "\nlanguage = \"\"\n"},
      {"", nullptr, "\nlanguage = nil\n"},
      {"language = nil\n", nullptr, "\nlanguage = nil\n"},
      {"language = \"de:fr\"\n", "de:fr", "\nlanguage = \"de:fr\"\n"},
   };
   for (const Case& c : cases) {
      load(c.file);
      // A null result means the system language is used.
      const char* list = conf_language();
      EXPECT_EQ(list == nullptr, c.list == nullptr) << c.file;
      if (list != nullptr && c.list != nullptr) {
         EXPECT_STREQ(list, c.list) << c.file;
      }
      conf_saveConfig(path.c_str());
      EXPECT_NE(readFile(path).find(c.written), std::string::npos) << c.file;
      // And it reads back the same.
      conf_setDefaults();
      conf_loadConfig(path.c_str());
      list = conf_language();
      EXPECT_EQ(list == nullptr, c.list == nullptr) << c.file;
      if (list != nullptr && c.list != nullptr) {
         EXPECT_STREQ(list, c.list) << c.file;
      }
   }
}

TEST_F(Conf, ReadingRules) {
   struct Case {
      const char* text;
      std::function<bool()> check;
   };
   // Reading rules by example: out-of-range dt_mod 5 stays 1 while 0.1 becomes 0.25, and NaN is
   // ignored; non-numeric or non-boolean values keep the default; fsaa 3.9 and -3.9 truncate
   // toward zero; maxfps 1e30 saturates at 2147483647; width alone sets explicit_size; any error
   // discards all assignments; zero, negative or infinite scale factors keep the previous value.
   const Case cases[] = {
      {"", [] { return conf.fsaa == 1 && conf.width == def.width && conf.explicit_size == 0; }},
      {"dt_mod = 5", [] { return conf.dt_mod == 1.; }},
      {"dt_mod = 0.1", [] { return conf.dt_mod == 0.25; }},
      {"dt_mod = 0/0", [] { return conf.dt_mod == 1.; }},
      {"map_overlay_opacity = -1", [] { return conf.map_overlay_opacity == 0.; }},
      {"vsync = 'no'", [] { return conf.vsync == 1; }},
      {"vsync = 0", [] { return conf.vsync == 0; }},
      {"vsync = false", [] { return conf.vsync == 0; }},
      {"fullscreen = 2", [] { return conf.fullscreen == 1; }},
      {"fsaa = 'x'", [] { return conf.fsaa == 1; }},
      {"fsaa = 3.9", [] { return conf.fsaa == 3; }},
      {"fsaa = -3.9", [] { return conf.fsaa == -3; }},
      {"maxfps = 1e30", [] { return conf.maxfps == 2147483647; }},
      {"width = 1920", [] { return conf.width == 1920 && conf.height == def.height && conf.explicit_size == 1; }},
      {"width = 0 height = 0", [] { return conf.width == def.width && conf.explicit_size == 0; }},
      {"joystick = 2", [] { return conf.joystick_index == 2 && conf.joystick_name.empty(); }},
      {"joystick = 'Pad'", [] { return conf.joystick_index == -1 && conf.joystick_name == "Pad"; }},
      {"data = 12", [] { return conf.data == "12"; }},
      {"data = {}", [] { return conf.data.empty(); }},
      {"autonav_ignore_passive = false", [] { return conf.autonav_ignore_passive == 0; }},
      {"fsaa = 4 error('late')", [] { return conf.fsaa == 1; }},
      {"fsaa = 4 x = ", [] { return conf.fsaa == 1; }},
      // Settings that divide or scale: a bad value keeps the previous one.
      {"scalefactor = 0", [] { return conf.scalefactor == 1.; }},
      {"scalefactor = -2", [] { return conf.scalefactor == 1.; }},
      {"scalefactor = 1/0", [] { return conf.scalefactor == 1.; }},
      {"scalefactor = 2.5", [] { return conf.scalefactor == 2.5; }},
      {"nebu_scale = 0", [] { return conf.nebu_scale == 4.; }},
      {"zoom_far = 0 zoom_near = -1", [] { return conf.zoom_far == 0.5 && conf.zoom_near == 1.; }},
      {"font_size_def = 0 font_size_small = 0.5", [] { return conf.font_size_def == 14 && conf.font_size_small == 11; }},
      {"font_size_console = 12", [] { return conf.font_size_console == 12; }},
      {"width = -5", [] { return conf.width == def.width && conf.explicit_size == 0; }},
      // conf.lua sees the globals but no engine library.
      {"fsaa = (vec2 == nil and var == nil and next(corv) == nil) and 5 or 6", [] { return conf.fsaa == 5; }},
      {"fsaa = type(print) == 'function' and 5 or 6", [] { return conf.fsaa == 5; }},
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      load(c.text);
      ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(c.check()) << c.text;
   }
}

TEST_F(Conf, BindingEntries) {
   struct Case {
      const char* text;
      Binding accel;
      const char* warning; // expected in the log, or null
   };
   // The default binding for "accel", which invalid entries leave in place.
   const Binding wasd = {KEYBIND_KEYBOARD, SDLK_w, MOD_ANY};
   // Binding entries: joystick buttons ignore the mod and get MOD_ANY; a keyboard entry without
   // mod gets MOD_NONE, as does an unknown mod, with a warning; a bad or missing key keeps the
   // default; a missing or bad type gives KEYBIND_NULL but keeps key and mod; plain strings other
   // than "none" and numbers are ignored silently. The NoSuchKey entry appears twice to check two
   // warnings.
   const Case cases[] = {
      {"accel = { type = 'jbutton', mod = 'ctrl', key = 3 }", {KEYBIND_JBUTTON, 3, MOD_ANY}, nullptr},
      {"accel = { type = 'keyboard', mod = 'ctrl', key = 'Up' }", {KEYBIND_KEYBOARD, SDLK_UP, MOD_CTRL}, nullptr},
      {"accel = { type = 'keyboard', key = 120 }", {KEYBIND_KEYBOARD, 120, MOD_NONE}, nullptr},
      {"accel = { type = 'keyboard', mod = 'hyper', key = 'x' }", {KEYBIND_KEYBOARD, SDLK_x, MOD_NONE},
       "Unknown keybinding mod of type hyper"},
      {"accel = { type = 'keyboard', mod = 'any', key = 'NoSuchKey' }", wasd, "Keybind for 'accel' is invalid"},
      {"accel = { type = 'keyboard', mod = 'any', key = 'NoSuchKey' }", wasd,
       "Keyname 'NoSuchKey' doesn't match any key."},
      {"accel = { type = 'keyboard', mod = 'any' }", wasd, "Found keybind with no key field!"},
      {"accel = { type = 'keyboard', key = true }", wasd, "Found keybind with invalid key field!"},
      {"accel = { mod = 'any', key = 3 }", {KEYBIND_NULL, 3, MOD_ANY}, "Found keybind with no type field!"},
      {"accel = { type = 5, key = 3 }", {KEYBIND_NULL, 3, MOD_ANY}, "Found keybind with invalid type field!"},
      {"accel = { type = 'mouse', key = 3 }", wasd, "Unknown keybinding of type mouse"},
      {"accel = 'none'", {KEYBIND_NULL, 0, MOD_ANY}, nullptr},
      {"accel = 'W'", wasd, nullptr},
      {"accel = 7", wasd, nullptr},
   };
   for (const Case& c : cases) {
      ::testing::internal::CaptureStderr();
      load(c.text);
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(bindings()[0], c.accel) << c.text;
      if (c.warning != nullptr)
         EXPECT_NE(err.find(c.warning), std::string::npos) << c.text << "\n" << err;
      else
         EXPECT_EQ(err, "") << c.text;
      // Bad entries are reported as conf_loadConfig's (an unknown key name by input_keyConv).
      for (size_t p = err.find("Warning: ["); p != std::string::npos; p = err.find("Warning: [", p + 1)) {
         // p + 10 skips "Warning: [" (10 characters), leaving the reporting function's name up to
         // the closing bracket.
         std::string fn = err.substr(p + 10, err.find(']', p) - p - 10);
         EXPECT_TRUE(fn == "conf_loadConfig" || fn == "input_keyConv") << c.text << "\n" << err;
      }
   }
}

// Finding conf.lua through APPDATA: a missing file is created empty and the defaults stand; a
// folder that cannot be made gives two warnings.
TEST_F(Conf, UserConfigFileIsCreatedEmptyOrWarned) {
   // A missing conf.lua is created empty and not read: the defaults stand.
   setenv("APPDATA", dir.c_str(), 1);
   // The paths are recomputed so the new APPDATA value takes effect.
   _vfile_resetPaths();
   conf_loadUserConfig();
   std::string file = conf_configFile();
   EXPECT_TRUE(exists(file)) << file;
   EXPECT_EQ(readFile(file), "");
   expectSameConfig(conf, def);

   // A configuration directory that cannot be made warns in start-up's name; the
   // file then cannot be touched either.
   writeFile(dir + "/plainfile", "x");
   setenv("APPDATA", (dir + "/plainfile").c_str(), 1);
   _vfile_resetPaths();
   ::testing::internal::CaptureStderr();
   conf_loadUserConfig();
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Warning: [SDL_main] Unable to create config directory '" + dir + "/plainfile/"),
             std::string::npos)
      << err;
   EXPECT_NE(err.find("Warning: [vfile_touch] Unable to touch file '" + dir + "/plainfile/"), std::string::npos)
      << err;
   // Restores the environment and paths so later tests do not use the scratch folder.
   unsetenv("APPDATA");
   _vfile_resetPaths();
}

// Escaping by example: quotes and backslash get a backslash, the seven C control escapes keep
// their letters, other control bytes become three decimal digits (0x01 then "1" gives \0011, so
// the digit that follows is not taken as part of the escape; 0x1b gives \027), and bytes from 0x80
// pass unchanged.
TEST(QuoteLuaString, Escapes) {
   const char* cases[][2] = {
      {"plain", "\"plain\""},
      {"a\"b'c\\d", "\"a\\\"b\\'c\\\\d\""},
      {"\a\b\t\n\v\f\r", "\"\\a\\b\\t\\n\\v\\f\\r\""},
      {"\x01" "1\x1b", "\"\\0011\\027\""},
      {"#hash", "\"#hash\""},
      {"\xc3\xa9\xff", "\"\xc3\xa9\xff\""},
      {"", "\"\""},
   };
   for (auto& c : cases)
      EXPECT_EQ(quoteLuaString(c[0]), c[1]) << c[0];
   // A null pointer becomes the Lua literal nil rather than a string.
   EXPECT_EQ(quoteLuaString(nullptr), "nil");
}

// datapath.lua: a number is converted to its string, a table gives an empty path, any error
// discards even an earlier assignment, engine libraries are not visible, and nothing is logged in
// any of these cases.
TEST_F(Conf, DatapathFile) {
   struct Case {
      const char* text;
      const char* datapath;
   };
   const Case cases[] = {
      {"datapath = '/home/me/corvane'", "/home/me/corvane"},
      {"datapath = 42", "42"},
      {"datapath = {}", ""},
      {"datapath = 'x' error('no')", ""},
      {"datapath = ", ""},
      {"datapath = (var or vec2 or next(corv)) and 'lib' or 'nolib'", "nolib"},
   };
   std::string file = dir + "/datapath.lua";
   for (const Case& c : cases) {
      // Cleared before each case so an empty result cannot come from the previous case.
      conf.datapath.clear();
      writeFile(file, c.text);
      ::testing::internal::CaptureStderr();
      conf_loadDatapath(file.c_str());
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.text;
      EXPECT_EQ(conf.datapath, c.datapath) << c.text;
   }
   conf.datapath.clear();
   // A missing file leaves datapath untouched and empty.
   conf_loadDatapath((dir + "/missing.lua").c_str());
   EXPECT_EQ(conf.datapath, "");
}

/*
 * Command line.
 */

void parse(std::vector<std::string> args) {
   // argv[0] is the program name, as in a real start-up.
   args.insert(args.begin(), "corvane");
   std::vector<char*> argv;
   for (std::string& a : args)
      argv.push_back(a.data());
   // A null entry after the last argument, as in a real argv.
   argv.push_back(nullptr);
   conf_parseCLI((int)args.size(), argv.data());
}

TEST_F(Conf, CommandLine) {
   struct Case {
      std::vector<std::string> args;
      std::function<bool()> check;
   };
   // Command-line rules: sizes must be whole positive numbers (12px, abc and -1 are rejected) and
   // set explicit_size; between -M and -S the later wins; a positional data argument wins over -N
   // in either order, and only the first positional counts; bad -F or -m values keep the defaults
   // 60 and 0.8; -X rejects 0 and nan, and the later -X wins; -q does not stop -f.
   const Case cases[] = {
      {{"-W", "1600", "-H", "900"}, [] { return conf.width == 1600 && conf.height == 900 && conf.explicit_size; }},
      {{"--width", "1024"}, [] { return conf.width == 1024 && conf.explicit_size; }},
      {{"-W", "abc"}, [] { return conf.width == def.width && !conf.explicit_size; }},
      {{"-W", "12px"}, [] { return conf.width == def.width && !conf.explicit_size; }},
      {{"-H", "-1"}, [] { return conf.height == def.height && !conf.explicit_size; }},
      {{"-M", "-S"}, [] { return conf.nosound == 0; }},
      {{"-S", "-M"}, [] { return conf.nosound == 1; }},
      {{"-N", "mydata"}, [] { return conf.data == "mydata"; }},
      {{"mydata", "-N"}, [] { return conf.data == "mydata"; }},
      {{"-N"}, [] { return conf.data.empty(); }},
      {{"first", "second"}, [] { return conf.data == "first"; }},
      {{"-f", "-V", "-F", "30"}, [] { return conf.fullscreen && conf.vsync && conf.maxfps == 30; }},
      {{"-F", "x"}, [] { return conf.maxfps == 60; }},
      {{"-j", "2"}, [] { return conf.joystick_index == 2; }},
      {{"-J", "Pad"}, [] { return conf.joystick_name == "Pad"; }},
      {{"-m", "0.5", "--svol", "0.25"}, [] { return conf.music == 0.5 && conf.sound == 0.25; }},
      {{"-m", "loud"}, [] { return conf.music == 0.8; }},
      {{"-X", "2"}, [] { return conf.scalefactor == 2.; }},
      {{"-X", "0"}, [] { return conf.scalefactor == 1.; }},
      {{"--scale", "nan"}, [] { return conf.scalefactor == 1.; }},
      {{"-X", "2", "-X", "3"}, [] { return conf.scalefactor == 3.; }},
      {{"-q", "-f"}, [] { return conf.fullscreen == 1; }},
   };
   for (const Case& c : cases) {
      conf_setDefaults();
      // A preset data value, so clearing by -N and replacing by a positional argument are both
      // visible.
      conf.data = "from_conf";
      ::testing::internal::CaptureStderr();
      parse(c.args);
      ::testing::internal::GetCapturedStderr();
      std::string joined;
      for (auto& a : c.args)
         joined += a + " ";
      EXPECT_TRUE(c.check()) << joined;
   }
}

// Each -d or --datapath folder is mounted in command-line order, making it the first and second
// PhysFS search path.
TEST_F(Conf, CommandLineMountsDataDirectoriesInOrder) {
   std::string a = dir + "/a", b = dir + "/b";
   ASSERT_EQ(system(("mkdir -p '" + a + "' '" + b + "'").c_str()), 0);
   parse({"-d", a, "--datapath", b});
   // PhysFS allocates the list; it must be released with PHYSFS_freeList.
   char** paths = PHYSFS_getSearchPath();
   ASSERT_NE(paths[0], nullptr);
   ASSERT_NE(paths[1], nullptr);
   EXPECT_EQ(std::string(paths[0]), a);
   EXPECT_EQ(std::string(paths[1]), b);
   PHYSFS_freeList(paths);
}

TEST_F(Conf, HelpAndVersionEndTheProgram) {
   ::testing::internal::CaptureStdout();
   conf_printUsage("corvane");
   std::string usage = ::testing::internal::GetCapturedStdout();
   // The usage text is exactly 17 lines and starts with the program name given.
   EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 17);
   EXPECT_EQ(usage.rfind("Usage: corvane [OPTIONS] [DATA]\nOptions are:\n", 0), 0u);

   // The threadsafe style runs each death test in a freshly started copy of the test binary.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // -h prints the usage and exits with status 0.
   EXPECT_EXIT(parse({"-h"}), ::testing::ExitedWithCode(0), "");
   // The usage names the program as start-up found it (ARGV0 inside a packaged image).
   EXPECT_EXIT(
      {
         env.argv0 = "/run/image/corvane-bin";
         dup2(2, 1);
         parse({"-h"});
      },
      ::testing::ExitedWithCode(0), "Usage: /run/image/corvane-bin \\[OPTIONS\\] \\[DATA\\]");
   // Help still ends the program when other options follow it.
   EXPECT_EXIT(parse({"--help", "-f"}), ::testing::ExitedWithCode(0), "");
   // -v exits with 0 even after another option has been applied.
   EXPECT_EXIT(parse({"-f", "-v"}), ::testing::ExitedWithCode(0), "");
   EXPECT_EXIT(parse({"--version"}), ::testing::ExitedWithCode(0), "");
}

} // namespace
