// Data search path: set-up order and the version test, reads, recursive listing
// across mounts, and copies inside the virtual file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <physfs.h>

#include "array.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "vdata.hpp"
#include "scratch.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch tree with a pack directory holding start.xml and a 0.12.0 VERSION, an
// extra mount directory and a write directory. PhysFS is started fresh, and log output is copied
// so it can be checked.
class Vdata : public ::testing::Test {
protected:
   ScratchDir scratch{"vdata"};
   fs::path tmp, pack, other, write;

   void SetUp() override {
      // The threadsafe style runs death tests by re-executing the test binary rather than only
      // forking.
      GTEST_FLAG_SET(death_test_style, "threadsafe");
      tmp = scratch.path();
      pack = tmp / "pack";
      other = tmp / "other";
      write = tmp / "write";
      fs::create_directories(pack);
      fs::create_directories(other);
      fs::create_directories(write);
      put(pack / "start.xml", "<Start/>");
      put(pack / "VERSION", "0.12.0\n");
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      conf.data = pack.string();
      conf.datapath = write.string();
      // Turning off the default data directories means only conf.data is tried for game data.
      // TearDown turns them back on.
      _vdata_useDefaultDirs(0);
      // Log output is copied, so out() and err() can return what was written to stdout and stderr.
      log_copy(1);
   }
   void TearDown() override {
      log_copy(0);
      // Shutting PhysFS down drops every mount and the write directory, so no search path survives
      // into the next test.
      PHYSFS_deinit();
      conf.data.clear();
      conf.datapath.clear();
      _vdata_useDefaultDirs(1);
   }
   static void put(const fs::path& f, const std::string& text) {
      fs::create_directories(f.parent_path());
      std::ofstream(f, std::ios::binary) << text;
   }
   static std::string out() { return log_copyText(stdout); }
   static std::string err() { return log_copyText(stderr); }
   static std::string read(const char* path) {
      size_t n;
      char* b = vdata_read(path, &n);
      if (b == nullptr)
         return "<none>";
      std::string s(b, n);
      free(b);
      return s;
   }
   void setup() {
      // The write directory is set up before the read directories, since the read set-up mounts it
      // first in the search path.
      vdata_setupWriteDir();
      vdata_setupReadDirs();
   }
};

}  // namespace

TEST_F(Vdata, SearchOrderWriteDirectoryFirst) {
   put(pack / "gfx/a.txt", "pack");
   put(write / "gfx/a.txt", "write");
   put(other / "gfx/a.txt", "other");
   put(other / "only-other.txt", "o");
   // A -d directory, mounted by the command line before set-up.
   ASSERT_NE(PHYSFS_mount(other.c_str(), nullptr, 1), 0);
   setup();
   EXPECT_EQ(read("gfx/a.txt"), "write");
   EXPECT_EQ(read("only-other.txt"), "o");
   EXPECT_EQ(read("start.xml"), "<Start/>");
   char** sp = PHYSFS_getSearchPath();
   ASSERT_NE(sp[0], nullptr);
   // Set-up puts the write directory first and appends the data pack after the existing mount. For
   // that reason the write copy of gfx/a.txt wins, and a file only in other is still found.
   EXPECT_EQ(fs::path(sp[0]), write);
   EXPECT_EQ(fs::path(sp[1]), other);
   EXPECT_EQ(fs::path(sp[2]), pack);
   EXPECT_EQ(sp[3], nullptr);
   PHYSFS_freeList(sp);
   EXPECT_NE(out().find("Added datapath from conf.lua file: " + pack.string()), std::string::npos);
   EXPECT_NE(out().find("Found game data successfully."), std::string::npos);
   EXPECT_EQ(err(), "");  // 0.12.0 with a line break passes silently
}

TEST_F(Vdata, VersionTestWarnings) {
   struct Case {
      const char* version;
      // 0 means no mismatch warning. 2 means a mismatch warning without the crash line, and 3
      // means one with it.
      int warnings;  // 0, 2 or 3
      const char* got;
   };
   const Case cases[] = {
      {"0.12.0\n", 0, nullptr},
      {"0.12.0", 0, nullptr},
      {"0.12.0\r\n", 0, nullptr},
      {"0.12.1", 2, "0.12.1"},  // no line break: the last character stays
      {"0.12.0-rc.1\n", 2, "0.12.0-rc.1"},
      {"0.13.0\n", 3, "0.13.0"},
      {"0.11.0\n", 3, "0.11.0"},
      {"garbage!\n", 0, nullptr},  // does not parse: the compare warns and says equal
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.version);
      // A fresh PhysFS, scratch tree and log for each case. TearDown runs first because the
      // fixture's own SetUp has already run.
      TearDown();
      SetUp();
      put(pack / "VERSION", c.version);
      setup();
      std::string e = err();
      bool mismatch = e.find("vdata version inconsistency with this version of Velk!") != std::string::npos;
      EXPECT_EQ(mismatch, c.warnings > 0) << e;
      if (c.got) {
         EXPECT_NE(e.find(std::string("Expected vdata version 0.12.0 got ") + c.got + "."), std::string::npos) << e;
      }
      bool crash = e.find("Corvane will probably crash now") != std::string::npos;
      // Only version differences counted as 3 here, such as 0.13.0 and 0.11.0, add the crash
      // warning.
      EXPECT_EQ(crash, c.warnings == 3) << e;
   }
}

TEST_F(Vdata, MajorMismatchIsFatal) {
   put(pack / "VERSION", "1.0.0\n");
   EXPECT_DEATH(setup(), "\\[vdata_testVersion\\]: Please get a compatible vdata version!");
}

TEST_F(Vdata, MissingGameDataIsFatal) {
   fs::remove(pack / "start.xml");
   EXPECT_DEATH(setup(), "\\[vdata_testVersion\\]: Unable to find game data\\. You may need to install");
}

TEST_F(Vdata, DefaultDirectories) {
   unsetenv("APPIMAGE");
   std::vector<std::string> d = vdata_defaultDirs();
   ASSERT_EQ(d.size(), 3u);
   EXPECT_EQ(d[0], VELK_SOURCE_DAT);
   EXPECT_EQ(d[1], VELK_INSTALL_DAT);
   // The third default is a directory named dat; its parent is not checked.
   EXPECT_EQ(fs::path(d[2]).filename(), "dat");
   setenv("APPIMAGE", "/x.AppImage", 1);
   setenv("APPDIR", "/tmp/.mount_x", 1);
   d = vdata_defaultDirs();
   ASSERT_EQ(d.size(), 4u);
   // Inside an AppImage, a fourth entry comes first: the install data path under APPDIR.
   EXPECT_EQ(d[0], std::string("/tmp/.mount_x") + VELK_INSTALL_DAT);
   unsetenv("APPIMAGE");
   unsetenv("APPDIR");

   // While "start.xml" is missing, set-up tries them in order; the write directory,
   // mounted after them, supplies it here so that the version test passes.
   fs::remove(pack / "start.xml");
   put(write / "start.xml", "<Start/>");
   _vdata_useDefaultDirs(1);
   setup();
   std::string o = out();
   size_t src = o.find(std::string("Trying default datapath: ") + VELK_SOURCE_DAT);
   EXPECT_NE(src, std::string::npos) << o;
   size_t inst = o.find(std::string("Trying default datapath: ") + VELK_INSTALL_DAT);
   // The install path need not appear in the log, so the order is compared only when it does.
   if (inst != std::string::npos) {
      EXPECT_LT(src, inst);
   }
   EXPECT_NE(o.find("Found game data successfully."), std::string::npos);
}

TEST_F(Vdata, WriteDirectoryChoice) {
   // The override is created when missing.
   conf.datapath = (tmp / "mine/deeper").string();
   vdata_setupWriteDir();
   EXPECT_EQ(fs::path(PHYSFS_getWriteDir()), tmp / "mine/deeper");

   // Otherwise the preference directory (XDG_DATA_HOME here).
   conf.datapath.clear();
   const char* old = getenv("XDG_DATA_HOME");
   std::string saved = old ? old : "";
   setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
   vdata_setupWriteDir();
   // Without the override, the write directory is corvane/ under XDG_DATA_HOME.
   EXPECT_EQ(fs::path(PHYSFS_getWriteDir()), tmp / "xdg/corvane/");

   // A preference directory that cannot be made: "./corvane/" with a warning.
   put(tmp / "xdgfile", "not a directory");
   // An ordinary file in place of the XDG directory stops the preference directory from being
   // made.
   setenv("XDG_DATA_HOME", (tmp / "xdgfile").c_str(), 1);
   fs::path cwd = fs::current_path();
   // The working directory moves into the scratch tree, so the ./corvane fallback is created
   // there, and it is restored after.
   fs::current_path(tmp);
   vdata_setupWriteDir();
   EXPECT_TRUE(fs::is_directory(tmp / "corvane"));
   EXPECT_NE(err().find("[vdata_setupWriteDir] Cannot determine data path, using current directory."),
             std::string::npos);
   fs::current_path(cwd);
   // The caller's XDG_DATA_HOME is restored, or removed if it was unset.
   if (old)
      setenv("XDG_DATA_HOME", saved.c_str(), 1);
   else
      unsetenv("XDG_DATA_HOME");
}

TEST_F(Vdata, ReadFailures) {
   put(pack / "dir/x", "x");
   setup();
   EXPECT_EQ(read("missing.txt"), "<none>");
   EXPECT_NE(err().find("[vdata_read] Error occurred while opening 'missing.txt': "), std::string::npos);
   EXPECT_EQ(read("dir"), "<none>");
   EXPECT_NE(err().find("Error occurred while opening 'dir': It is not a regular file"), std::string::npos);
   // n starts at 7 to show that a failed read sets it to 0.
   size_t n = 7;
   EXPECT_EQ(vdata_read("dir", &n), nullptr);
   EXPECT_EQ(n, 0u);
   put(pack / "empty", "");
   n = 7;
   char* b = vdata_read("empty", &n);
   ASSERT_NE(b, nullptr);
   EXPECT_EQ(n, 0u);
   // An empty file still gives a non-null buffer holding a terminating zero byte, with size 0.
   EXPECT_EQ(b[0], '\0');
   free(b);
}

TEST_F(Vdata, ListRecursiveMergesSortsAndDeduplicates) {
   put(pack / "ai/core.lua", "");
   put(pack / "ai/tpl/b.lua", "");
   put(pack / "ai/Zeta.lua", "");
   put(other / "ai/core.lua", "");
   put(other / "ai/tpl/a.lua", "");
   put(other / "ai/alpha.lua", "");
   put(other / "notai/x.lua", "");
   ASSERT_NE(PHYSFS_mount(other.c_str(), nullptr, 1), 0);
   setup();
   for (const char* dir : {"ai", "ai/"}) {
      char** l = vdata_listRecursive(dir);
      // array_size gives the entry count of the returned list.
      std::vector<std::string> got(l, l + array_size(l));
      vdata_freeList(l);
      // Files from both mounts are merged, and core.lua, present in each, appears once. The result
      // is sorted bytewise, so Zeta comes before alpha. notai is left out, and the trailing slash
      // gives the same list.
      const std::vector<std::string> want = {"ai/Zeta.lua", "ai/alpha.lua", "ai/core.lua", "ai/tpl/a.lua",
                                             "ai/tpl/b.lua"};
      EXPECT_EQ(got, want) << dir;
   }
   char** none = vdata_listRecursive("nothing-here");
   // A missing directory gives an empty list, not null.
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(array_size(none), 0);
   vdata_freeList(none);
}

TEST_F(Vdata, CopyIfExists) {
   std::string big(20000, 'c');
   put(pack / "saves/game.xml", big);
   setup();
   // A missing source returns 0 and creates nothing.
   EXPECT_EQ(vdata_copyIfExists("saves/nothing.xml", "saves/nothing.bak"), 0);
   EXPECT_FALSE(fs::exists(write / "saves/nothing.bak"));
   // The destination directory has to exist in the write directory before the copy.
   ASSERT_NE(PHYSFS_mkdir("saves"), 0);
   EXPECT_EQ(vdata_copyIfExists("saves/game.xml", "saves/game.bak"), 0);
   std::ifstream f(write / "saves/game.bak", std::ios::binary);
   std::string copied((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
   // The 20000-byte file is copied in full.
   EXPECT_EQ(copied, big);
   // A destination directory that does not exist makes the copy fail with -1 and an error in the
   // log.
   EXPECT_EQ(vdata_copyIfExists("saves/game.xml", "nodir/game.bak"), -1);
   EXPECT_NE(err().find("[vdata_copyIfExists] Failure to copy 'saves/game.xml' to 'nodir/game.bak'"),
             std::string::npos);
}
