// SDL streams over PhysicsFS: partial reads, seeking and its errors, writing,
// appending, and the SDL error texts of failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>
#include <physfs.h>

#include "physfsrwops.hpp"
#include "scratch.hpp"

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch directory holding ten.bin with the ten bytes "0123456789". The
// directory is both the PhysicsFS write directory and mounted for reading, so a file a test writes
// can be read back by the same name. The SDL error is cleared so tests can compare its text
// afterwards.
class Physfsrwops : public ::testing::Test {
protected:
   ScratchDir scratch{"rwops"};
   fs::path tmp;
   void SetUp() override {
      tmp = scratch.path();
      std::ofstream(tmp / "ten.bin", std::ios::binary) << "0123456789";
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      ASSERT_NE(PHYSFS_setWriteDir(tmp.c_str()), 0);
      ASSERT_NE(PHYSFS_mount(tmp.c_str(), nullptr, 1), 0);
      SDL_ClearError();
   }
   void TearDown() override {
      PHYSFS_deinit();
   }
   // Builds the SDL error text expected when PhysicsFS fails with the given code.
   static std::string pfsErr(PHYSFS_ErrorCode code) {
      return std::string("PhysicsFS error: ") + PHYSFS_getErrorByCode(code);
   }
};

}  // namespace

TEST_F(Physfsrwops, PartialReadsAtTheEnd) {
   SDL_RWops* rw = PHYSFSRWOPS_openRead("ten.bin");
   ASSERT_NE(rw, nullptr);
   EXPECT_EQ(SDL_RWsize(rw), 10);
   char buf[16] = {};
   EXPECT_EQ(SDL_RWread(rw, buf, 1, 3), 3u);
   EXPECT_EQ(std::string(buf, 3), "012");
   // 4 objects of 3 bytes with 7 left: 2 whole objects, and the stream is at the end.
   EXPECT_EQ(SDL_RWread(rw, buf, 3, 4), 2u);
   // The second read fills buf from its start, so its first seven bytes now hold the rest of the
   // file.
   EXPECT_EQ(std::string(buf, 7), "3456789");
   EXPECT_EQ(SDL_RWtell(rw), 10);
   // At the end, and for zero-sized objects, a read returns 0.
   EXPECT_EQ(SDL_RWread(rw, buf, 1, 1), 0u);
   EXPECT_EQ(SDL_RWread(rw, buf, 0, 5), 0u);
   EXPECT_STREQ(SDL_GetError(), "");  // reaching the end is no error
   EXPECT_EQ(SDL_RWclose(rw), 0);
}

TEST_F(Physfsrwops, Seek) {
   SDL_RWops* rw = PHYSFSRWOPS_openRead("ten.bin");
   ASSERT_NE(rw, nullptr);
   struct Case {
      Sint64 offset;
      int whence;
      Sint64 result;     // -1: error
      Sint64 position;   // where the stream is afterwards
      const char* error;
   };
   // Cases run in order on one stream, each from where the previous one left it: 4, still 4, then
   // 7, then 8 from the end of 10. Failed seeks leave the position at 8; -9 from there, like -10
   // from the start or -11 from the end, would fall before 0. The last case shows that seeking
   // exactly to the end is allowed.
   const Case cases[] = {
      {4, RW_SEEK_SET, 4, 4, nullptr},
      {0, RW_SEEK_CUR, 4, 4, nullptr},
      {3, RW_SEEK_CUR, 7, 7, nullptr},
      {-2, RW_SEEK_END, 8, 8, nullptr},
      {-10, RW_SEEK_SET, -1, 8, "Attempt to seek past start of file."},
      {-9, RW_SEEK_CUR, -1, 8, "Attempt to seek past start of file."},
      {-11, RW_SEEK_END, -1, 8, "Attempt to seek past start of file."},
      {0, 42, -1, 8, "Invalid 'whence' parameter."},
      {10, RW_SEEK_SET, 10, 10, nullptr},
   };
   for (const Case& c : cases) {
      SDL_ClearError();
      // A successful seek returns the new absolute position, which tell then repeats.
      EXPECT_EQ(SDL_RWseek(rw, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
      EXPECT_EQ(SDL_RWtell(rw), c.position) << c.offset << " " << c.whence;
      if (c.error) {
         EXPECT_STREQ(SDL_GetError(), c.error);
      }
   }
   SDL_RWclose(rw);
}

TEST_F(Physfsrwops, WriteAppendAndReadBack) {
   SDL_RWops* w = PHYSFSRWOPS_openWrite("out.bin");
   ASSERT_NE(w, nullptr);
   // Two objects of three bytes are written. With "gh" appended below, the file reads back as the
   // eight bytes checked later.
   EXPECT_EQ(SDL_RWwrite(w, "abcdef", 3, 2), 2u);
   // Reading a stream opened for writing fails with PhysicsFS's text for it.
   char buf[8];
   SDL_ClearError();
   EXPECT_EQ(SDL_RWread(w, buf, 1, 4), 0u);
   EXPECT_EQ(std::string(SDL_GetError()), pfsErr(PHYSFS_ERR_OPEN_FOR_WRITING));
   EXPECT_EQ(SDL_RWclose(w), 0);

   SDL_RWops* a = PHYSFSRWOPS_openAppend("out.bin");
   ASSERT_NE(a, nullptr);
   EXPECT_EQ(SDL_RWwrite(a, "gh", 1, 2), 2u);
   EXPECT_EQ(SDL_RWclose(a), 0);
   a = PHYSFSRWOPS_openAppend("new.bin");  // created when missing
   ASSERT_NE(a, nullptr);
   SDL_RWclose(a);
   EXPECT_TRUE(fs::exists(tmp / "new.bin"));

   SDL_RWops* r = PHYSFSRWOPS_openRead("out.bin");
   ASSERT_NE(r, nullptr);
   EXPECT_EQ(SDL_RWread(r, buf, 1, 8), 8u);
   EXPECT_EQ(std::string(buf, 8), "abcdefgh");
   // Writing a stream opened for reading writes nothing.
   SDL_ClearError();
   EXPECT_EQ(SDL_RWwrite(r, "x", 1, 1), 0u);
   EXPECT_EQ(std::string(SDL_GetError()), pfsErr(PHYSFS_ERR_OPEN_FOR_READING));
   SDL_RWclose(r);
}

TEST_F(Physfsrwops, OpenFailures) {
   EXPECT_EQ(PHYSFSRWOPS_openRead("missing.bin"), nullptr);
   EXPECT_EQ(std::string(SDL_GetError()), pfsErr(PHYSFS_ERR_NOT_FOUND));
   EXPECT_EQ(PHYSFSRWOPS_openWrite("nodir/x.bin"), nullptr);
   // Only the prefix is compared, not which PhysicsFS error the missing directory gives.
   EXPECT_EQ(std::string(SDL_GetError()).rfind("PhysicsFS error: ", 0), 0u);
   EXPECT_EQ(PHYSFSRWOPS_makeRWops(nullptr), nullptr);
   EXPECT_STREQ(SDL_GetError(), "NULL pointer passed to PHYSFSRWOPS_makeRWops().");

   // A file the caller opened becomes the stream's own.
   PHYSFS_File* f = PHYSFS_openRead("ten.bin");
   ASSERT_NE(f, nullptr);
   SDL_RWops* rw = PHYSFSRWOPS_makeRWops(f);
   ASSERT_NE(rw, nullptr);
   EXPECT_EQ(SDL_RWsize(rw), 10);
   EXPECT_EQ(SDL_RWclose(rw), 0);
}
