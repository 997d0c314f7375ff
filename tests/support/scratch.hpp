// Scratch folders for tests: made under $TMPDIR (/tmp when it is unset) and removed,
// with everything in them, when their holder is destroyed, whether the test passed
// or failed. `./velk.sh test` points TMPDIR at an empty folder of the build tree and
// fails when a test leaves anything there.
#pragma once
#include <filesystem>
#include <string>

// The folder scratch folders go in: $TMPDIR, or /tmp when it is unset or empty.
std::filesystem::path scratch_tmpdir(void);

// Makes SIGTERM and SIGINT remove this process's folders and then end it by that
// signal. The first folder made sets this up; a test program whose code under test
// took the two signals over (the engine's start-up does) calls it again after.
void scratch_catchSignals(void);

// A fresh folder "velk-<tag>-XXXXXX" below scratch_tmpdir(); removed on destruction.
// Keep one as a test's or fixture's member (removed at its end), or as a function-local
// static for a folder a whole test program shares (removed when the program exits).
// A test fails at once when the folder cannot be made.
class ScratchDir {
public:
   explicit ScratchDir(const char* tag);
   ~ScratchDir();
   ScratchDir(const ScratchDir&) = delete;
   ScratchDir& operator=(const ScratchDir&) = delete;

   const std::filesystem::path& path() const { return path_; }
   std::string str() const { return path_.string(); }
   const char* c_str() const { return path_.c_str(); }
   std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

private:
   std::filesystem::path path_;
   int owner_ = 0;  // the process that made it, the only one that removes it
};
