// Real files and paths: the configuration-directory rule (APPDATA, then XDG),
// path joining, directory creation, whole-file read/write, copy and touch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "conf.hpp"
#include "log.hpp"
#include "platform.hpp"
#include "vfile.hpp"
#include "scratch.hpp"

namespace fs = std::filesystem;

namespace {

// A fixture that gives each test its own scratch directory and turns log copying on, so that
// warnings() can read back what was logged to stderr. Teardown clears conf.datapath and resets the
// cached paths, so a directory rule computed in one test does not carry into the next.
class Vfile : public ::testing::Test {
protected:
   ScratchDir scratch{"vfile"};
   fs::path tmp;
   void SetUp() override {
      tmp = scratch.path();
      log_copy(1);
   }
   void TearDown() override {
      log_copy(0);
      conf.datapath.clear();
      _vfile_resetPaths();
   }
   // Joins a relative name onto the scratch directory; for example, p("a/b") gives "<tmp>/a/b".
   std::string p(const std::string& rel) const { return (tmp / rel).string(); }
   static std::string warnings() { return log_copyText(stderr); }
};

// A null value unsets the variable, so a table row can tell "not set" apart from "" (which the
// rule also treats as unset).
void setenv_or_unset(const char* name, const char* value) {
   if (value)
      setenv(name, value, 1);
   else
      unsetenv(name);
}

}  // namespace

TEST_F(Vfile, ConfigAndCacheDirectoryRule) {
   struct Case {
      const char *appdata, *xdgConfig, *xdgCache, *home, *datapath;
      const char *config, *cache;
   };
   // The rows trace the order of precedence. APPDATA serves both config and cache. Without it,
   // absolute XDG variables are used, then HOME/.config and HOME/.cache, then ./corvane/. A
   // non-empty datapath overrides all of these. Every result ends in '/'.
   const Case cases[] = {
      {"/w/AppData", "/x/cfg", "/x/cache", "/h", nullptr, "/w/AppData/corvane/", "/w/AppData/corvane/"},
      {nullptr, "/x/cfg", "/x/cache", "/h", nullptr, "/x/cfg/corvane/", "/x/cache/corvane/"},
      {nullptr, nullptr, nullptr, "/h", nullptr, "/h/.config/corvane/", "/h/.cache/corvane/"},
      {"", "", "", "/h", nullptr, "/h/.config/corvane/", "/h/.cache/corvane/"},  // empty is unset
      {nullptr, "rel/cfg", nullptr, "/h", nullptr, "/h/.config/corvane/", "/h/.cache/corvane/"},  // relative XDG ignored
      {nullptr, nullptr, nullptr, nullptr, nullptr, "./corvane/", "./corvane/"},
      {"/w/AppData", nullptr, nullptr, "/h", "/e/mine", "/e/mine/", "/e/mine/"},  // the override wins
   };
   for (const Case& c : cases) {
      setenv_or_unset("APPDATA", c.appdata);
      setenv_or_unset("XDG_CONFIG_HOME", c.xdgConfig);
      setenv_or_unset("XDG_CACHE_HOME", c.xdgCache);
      setenv_or_unset("HOME", c.home);
      conf.datapath = c.datapath ? c.datapath : "";
      // The paths are computed once and kept, so they must be reset after the environment changes
      // or the old values would be returned.
      _vfile_resetPaths();
      ASSERT_NE(vfile_configPath(), nullptr);
      EXPECT_STREQ(vfile_configPath(), c.config) << c.config;
      ASSERT_NE(vfile_cachePath(), nullptr);
      EXPECT_STREQ(vfile_cachePath(), c.cache) << c.cache;
   }
}

TEST_F(Vfile, NoBaseDirectoryWarnsOnceAndIsKept) {
   unsetenv("APPDATA");
   unsetenv("XDG_CONFIG_HOME");
   unsetenv("HOME");
   _vfile_resetPaths();
   EXPECT_STREQ(vfile_configPath(), "./corvane/");
   // Because the path is not recomputed without a reset, it stays "./corvane/" here.
   setenv("APPDATA", "/later", 1);  // computed once: later changes do not count
   EXPECT_STREQ(vfile_configPath(), "./corvane/");
   std::string w = warnings();
   const std::string msg = "Warning: [vfile_configPath] %APPDATA% isn't set, using current directory.";
   size_t at = w.find(msg);
   ASSERT_NE(at, std::string::npos) << w;
   // Searching again from at + 1 shows the warning was logged only once across both calls.
   EXPECT_EQ(w.find(msg, at + 1), std::string::npos) << "warned twice";
   unsetenv("APPDATA");
}

TEST_F(Vfile, OverlongDirectoryIsRefusedNotCut) {
   // "/" plus 255 'a' is 256 characters. With "/corvane/" (9) that makes 265, over the limit, so
   // both paths come back null instead of cut.
   setenv("APPDATA", ("/" + std::string(255, 'a')).c_str(), 1);
   _vfile_resetPaths();
   EXPECT_EQ(vfile_configPath(), nullptr);
   EXPECT_EQ(vfile_cachePath(), nullptr);
   EXPECT_NE(warnings().find("[vfile_configPath]"), std::string::npos);
   EXPECT_NE(warnings().find("[vfile_cachePath]"), std::string::npos);
   // Exactly 259 characters still fit.
   setenv("APPDATA", ("/" + std::string(258 - 9, 'a')).c_str(), 1);
   _vfile_resetPaths();
   ASSERT_NE(vfile_configPath(), nullptr);
   // 1 + 249 + 9 = 259 characters, the longest directory still accepted.
   EXPECT_EQ(strlen(vfile_configPath()), 259u);
   unsetenv("APPDATA");
}

TEST(VfileConcat, JoinsParts) {
   struct Case {
      std::vector<const char*> parts;
      int size;
      const char* want;  // null: does not fit
   };
   // size counts the terminator. "abc/d" is 5 characters plus NUL = 6 and fits; "abc/de" and
   // "abcdef" would need 7. "abcde" plus separator plus NUL is also 7. An empty first part adds no
   // separator, and slashes on either side of a join collapse to one.
   const Case cases[] = {
      {{"a", "b"}, 260, "a/b"},
      {{"a/", "/b"}, 260, "a/b"},
      {{"", "b"}, 260, "b"},
      {{"/usr/share", "dat"}, 260, "/usr/share/dat"},  // an absolute first part stays absolute
      {{"/app", "/usr/share/corvane/dat"}, 260, "/app/usr/share/corvane/dat"},
      {{"a", "b", "c"}, 260, "a/b/c"},
      {{"abc", "d"}, 6, "abc/d"},  // exactly fills the buffer
      {{"abc", "de"}, 6, nullptr},
      {{"abcdef"}, 6, nullptr},
      {{"abcde", ""}, 6, nullptr},  // the separator no longer fits
   };
   for (const Case& c : cases) {
      char buf[260];
      // Filling with 'z' makes a refused join visible: the buffer must come back as an empty
      // string, not leftover bytes.
      memset(buf, 'z', sizeof(buf));
      int r;
      // vfile_concatPaths takes each part as its own argument, so the call is chosen by part
      // count.
      switch (c.parts.size()) {
         case 1: r = vfile_concatPaths(buf, c.size, c.parts[0]); break;
         case 2: r = vfile_concatPaths(buf, c.size, c.parts[0], c.parts[1]); break;
         default: r = vfile_concatPaths(buf, c.size, c.parts[0], c.parts[1], c.parts[2]); break;
      }
      if (c.want == nullptr) {
         EXPECT_EQ(r, -1) << c.parts[0];
         EXPECT_STREQ(buf, "") << "a refused join leaves no partial path";
      } else {
         // On success the result is the joined length without the terminator; on refusal it is -1.
         EXPECT_EQ(r, (int)strlen(c.want)) << c.want;
         EXPECT_STREQ(buf, c.want);
      }
   }
}

TEST_F(Vfile, MakePath) {
   // Only "a" exists beforehand, so mkpath must create b and c; the trailing slash is accepted.
   fs::create_directory(tmp / "a");
   EXPECT_EQ(mkpath(p("a/b/c/").c_str()), 0);
   EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
   EXPECT_EQ(mkpath(p("a/b/c").c_str()), 0);  // already there
   EXPECT_EQ(vfile_dirMakeExist(p("x/y/z").c_str()), 0);
   EXPECT_TRUE(fs::is_directory(tmp / "x/y/z"));
   // On null the two differ: mkpath returns 0, vfile_dirMakeExist returns -1.
   EXPECT_EQ(mkpath(nullptr), 0);
   EXPECT_EQ(vfile_dirMakeExist(nullptr), -1);

   // A regular file in the middle of the path.
   std::ofstream(tmp / "file") << "x";
   EXPECT_NE(mkpath(p("file/sub/dir").c_str()), 0);
   EXPECT_EQ(vfile_dirMakeExist(p("file/sub/dir").c_str()), -1);
   EXPECT_NE(warnings().find("does not exist and unable to create: Not a directory"), std::string::npos)
      << warnings();

   // Too long to hold: refused, nothing created under a cut name.
   std::string longp = p(std::string(300, 'q'));
   // The 300-character name is refused, and no directory appears under its first 259 characters.
   EXPECT_NE(mkpath(longp.c_str()), 0);
   EXPECT_EQ(vfile_dirMakeExist(longp.c_str()), -1);
   EXPECT_FALSE(fs::exists(longp.substr(0, 259)));
}

TEST_F(Vfile, ReadWriteCopyTouch) {
   // 10 bytes holding a NUL, CR LF and 0xff, so the round trip must be byte for byte rather than
   // text.
   const std::string data("bin\0ary\r\n\xff", 10);
   EXPECT_EQ(vfile_writeFile(data.data(), data.size(), p("f.bin").c_str()), 0);
   // n starts at 99 so the test sees readFile replace it with the real size.
   size_t n = 99;
   char* buf = vfile_readFile(&n, p("f.bin").c_str());
   ASSERT_NE(buf, nullptr);
   EXPECT_EQ(std::string(buf, n), data);
   // The returned buffer holds one NUL past the data, so it is n + 1 bytes.
   EXPECT_EQ(buf[n], '\0');
   free(buf);

   EXPECT_EQ(vfile_writeFile("", 0, p("empty").c_str()), 0);
   buf = vfile_readFile(&n, p("empty").c_str());
   ASSERT_NE(buf, nullptr);
   EXPECT_EQ(n, 0u);
   EXPECT_EQ(buf[0], '\0');
   free(buf);

   // Set to 5 so the failed read visibly resets it to 0; tmp is a directory, not a regular file.
   n = 5;
   EXPECT_EQ(vfile_readFile(&n, tmp.c_str()), nullptr);
   EXPECT_EQ(n, 0u);
   EXPECT_NE(warnings().find("It is not a regular file"), std::string::npos);
   EXPECT_EQ(vfile_readFile(&n, p("missing").c_str()), nullptr);
   EXPECT_NE(warnings().find("No such file or directory"), std::string::npos);
   // writeFile does not create missing parent directories.
   EXPECT_EQ(vfile_writeFile("x", 1, p("nodir/f").c_str()), -1);

   // Copy: missing source does nothing; a real copy is byte for byte, also past 8192 bytes.
   EXPECT_EQ(vfile_copyIfExists(p("missing").c_str(), p("dst").c_str()), 0);
   EXPECT_FALSE(fs::exists(tmp / "dst"));
   std::string big(20000, 'k');
   // The 20000 bytes span more than two 8192-byte blocks, and a NUL at the end of the first block
   // would expose a copy that stopped at a NUL.
   big[8191] = '\0';
   ASSERT_EQ(vfile_writeFile(big.data(), big.size(), p("big").c_str()), 0);
   EXPECT_EQ(vfile_copyIfExists(p("big").c_str(), p("dst").c_str()), 0);
   buf = vfile_readFile(&n, p("dst").c_str());
   ASSERT_NE(buf, nullptr);
   EXPECT_EQ(std::string(buf, n), big);
   free(buf);
   EXPECT_EQ(vfile_copyIfExists(p("big").c_str(), p("nodir/dst").c_str()), -1);
   EXPECT_NE(warnings().find("Failure to copy"), std::string::npos);

   // Touch creates an empty file and keeps an existing one's contents.
   EXPECT_EQ(vfile_touch(p("conf.lua").c_str()), 0);
   EXPECT_TRUE(fs::exists(tmp / "conf.lua"));
   EXPECT_EQ(vfile_touch(p("f.bin").c_str()), 0);
   // Touching an existing file keeps its 10 bytes.
   EXPECT_EQ(fs::file_size(tmp / "f.bin"), data.size());
   EXPECT_EQ(vfile_touch(p("nodir/conf.lua").c_str()), -1);
   EXPECT_NE(warnings().find("Unable to touch file"), std::string::npos);
}
