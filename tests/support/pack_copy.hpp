// A copy of the default pack that a whole test program edits: "<folder>/dat" in a
// scratch folder removed when the program exits. Editor tests write into it and
// start the program again on it, so the source tree's dat/ is never touched.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "scratch.hpp"

// The folder holding the copy, made on the first call for `tag`; `overlay` (a folder
// of test data, or null) is copied over the pack then.
inline std::filesystem::path pack_copyRoot(const char* tag, const char* overlay = nullptr) {
   namespace fs = std::filesystem;
   static std::map<std::string, std::unique_ptr<ScratchDir>> copies;
   std::unique_ptr<ScratchDir>& dir = copies[tag];
   if (dir == nullptr) {
      dir = std::make_unique<ScratchDir>(tag);
      fs::copy(VELK_SOURCE_DAT, *dir / "dat", fs::copy_options::recursive);
      if (overlay != nullptr)
         fs::copy(overlay, *dir / "dat",
                  fs::copy_options::recursive | fs::copy_options::overwrite_existing);
   }
   return dir->path();
}
