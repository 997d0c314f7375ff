// The Lua file library: modes, shadowing by the write directory, reading after a
// seek, the read-only refusal, equality, mkdir's result and reopening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <physfs.h>

#include "lua_test.hpp"

namespace fs = std::filesystem;

namespace {

struct File : ::testing::Test {
   fs::path root;
   LuaTestState lua;
   void SetUp() override {
      root = fs::temp_directory_path() / ("velk_file_" + std::to_string(::getpid()));
      fs::create_directories(root / "write");
      fs::create_directories(root / "pack");
      std::ofstream(root / "pack" / "data.txt") << "0123456789";
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_setWriteDir((root / "write").c_str()), 0);
      ASSERT_NE(PHYSFS_mount((root / "write").c_str(), nullptr, 0), 0);
      ASSERT_NE(PHYSFS_mount((root / "pack").c_str(), nullptr, 1), 0);
      vlua_loadStandard(lua.env);
   }
   void TearDown() override {
      vlua_exit(); // collects every file object while PhysicsFS still runs
      PHYSFS_deinit();
      fs::remove_all(root);
   }
};

} // namespace

TEST_F(File, NewObject) {
   ASSERT_EQ(lua.run("f = file.new('data.txt')"), "");
   EXPECT_EQ(lua.eval("f:isOpen()"), "false");
   EXPECT_EQ(lua.eval("f:getMode()"), "c");
   EXPECT_EQ(lua.eval("f:getSize()"), "0");
   EXPECT_EQ(lua.eval("f:getFilename()"), "data.txt");
   EXPECT_EQ(lua.eval("#file.new(string.rep('a', 400)):getFilename()"), "259");
   EXPECT_NE(lua.run("file.getMode(1)").find("file expected"), std::string::npos);
}

TEST_F(File, OpenModesAndRead) {
   ASSERT_EQ(lua.run("f = file.new('missing.txt'); ok, err = f:open('r')"), "");
   EXPECT_EQ(lua.eval("ok"), "false");
   EXPECT_EQ(lua.eval("err:sub(1, 16)"), "PhysicsFS error:");
   EXPECT_EQ(lua.eval("f:isOpen()"), "false");

   ASSERT_EQ(lua.run("f = file.new('data.txt'); assert(f:open('a'))"), "");
   EXPECT_EQ(lua.eval("f:getMode() .. f:getSize()"), "a10");
   ASSERT_EQ(lua.run("assert(f:seek(6)); s, n = f:read()"), "");
   EXPECT_EQ(lua.eval("s .. '/' .. n"), "6789/4");
   ASSERT_EQ(lua.run("f:seek(0); s, n = f:read(3)"), "");
   EXPECT_EQ(lua.eval("s .. '/' .. n"), "012/3");
   ASSERT_EQ(lua.run("f:seek(10); s, n = f:read(5)"), "");
   EXPECT_EQ(lua.eval("#s .. '/' .. n"), "0/0");
   EXPECT_NE(lua.run("f:read(-1)").find("Invalid parameter"), std::string::npos);
   EXPECT_EQ(lua.eval("f:close()"), "true");
   EXPECT_EQ(lua.eval("f:getMode()"), "c");
   EXPECT_EQ(lua.eval("f:seek(3)"), "true");
   EXPECT_NE(lua.run("f:read()").find("file not open!"), std::string::npos);
   EXPECT_NE(lua.run("f:write('x')").find("file not open!"), std::string::npos);
}

TEST_F(File, WriteShadowsPack) {
   ASSERT_EQ(lua.run("f = file.new('data.txt'); assert(f:open('w'))"), "");
   EXPECT_EQ(lua.eval("f:getSize()"), "0");
   EXPECT_EQ(lua.eval("f:write('hello')"), "true");
   EXPECT_EQ(lua.eval("f:write('abcdef', 2)"), "true");
   EXPECT_EQ(lua.eval("f:write('xy', 100)"), "true"); // never past the string
   ASSERT_EQ(lua.run("f:close(); g = file.new('data.txt'); assert(g:open('r'))"), "");
   EXPECT_EQ(lua.eval("(g:read())"), "helloabxy");
   EXPECT_EQ(lua.eval("file.filetype('data.txt')"), "file");
}

TEST_F(File, ReadOnlyRefusesWrite) {
   LuaTestState ro(false);
   vlua_loadStandard(ro.env);
   EXPECT_NE(ro.run("f = file.new('x.txt'); f:write('a')").find("Cannot call fileL_write in read-only environment."),
             std::string::npos);
}

TEST_F(File, Equality) {
   ASSERT_EQ(lua.run("a = file.new('data.txt'); b = file.new('data.txt')"), "");
   EXPECT_EQ(lua.eval("a == b"), "true");
   EXPECT_EQ(lua.eval("a == file.new('other')"), "false");
   ASSERT_EQ(lua.run("a:open('r')"), "");
   EXPECT_EQ(lua.eval("a == b"), "false");
}

TEST_F(File, MkdirFiletypeReopen) {
   EXPECT_EQ(lua.eval("file.mkdir('dir/sub')"), "true");
   EXPECT_EQ(lua.eval("file.filetype('dir/sub')"), "directory");
   EXPECT_EQ(lua.eval("file.filetype('nothing')"), "nil");
   EXPECT_TRUE(fs::is_directory(root / "write" / "dir" / "sub"));

   // Reopening closes the first stream: the write reaches the file.
   ASSERT_EQ(lua.run("f = file.new('re.txt'); f:open('w'); f:write('abc'); f:open('r')"), "");
   EXPECT_EQ(lua.eval("(f:read())"), "abc");
}

// Paths that name no regular file, or that new could not keep whole, are
// refused in every mode: a directory and "" (the root) once opened as 4096-byte
// files, and a path was cut short at a zero byte or at 259 characters, naming
// another file.
TEST_F(File, OpenRefusesDirectoriesEmptyAndCutPaths) {
   fs::create_directories(root / "pack" / "sub");
   std::ofstream(root / "pack" / "data") << "other file";
   // A 259-character path (two components: no file name may pass 255 bytes).
   fs::create_directories(root / "pack" / std::string(200, 'd'));
   std::ofstream(root / "pack" / std::string(200, 'd') / std::string(58, 'e')) << "cut";
   const struct {
      const char* path;
      const char* text;
   } cases[] = {
      {"'sub'", "PhysicsFS error: not a file"},
      {"''", "PhysicsFS error: filename is illegal or insecure"},
      {"'data\\0.txt'", "PhysicsFS error: filename is illegal or insecure"},
      {"'data\\0'", "PhysicsFS error: filename is illegal or insecure"},
      {"string.rep('d', 200) .. '/' .. string.rep('e', 99)", "PhysicsFS error: filename is illegal or insecure"},
   };
   for (const auto& c : cases)
      for (const char* mode : {"r", "w", "a"}) {
         const std::string code = std::string("f = file.new(") + c.path + "); ok, err = f:open('" + mode + "')";
         ASSERT_EQ(lua.run(code), "") << code;
         EXPECT_EQ(lua.eval("ok"), "false") << code;
         EXPECT_EQ(lua.eval("err"), c.text) << code;
         EXPECT_EQ(lua.eval("f:isOpen() or f:getMode()"), "c") << code;
      }
   EXPECT_FALSE(fs::exists(root / "write" / "data"));
   // What the cut paths would have named still opens by its own name.
   EXPECT_EQ(lua.eval("file.new('data'):open('r')"), "true");
   EXPECT_EQ(lua.eval("file.new(string.rep('d', 200) .. '/' .. string.rep('e', 58)):open('r')"), "true");
}
