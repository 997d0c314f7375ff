// The small platform layer: what this OS offers in place of the original
// platform's per-user folders (%APPDATA%) and packaged-image environment.
#pragma once
#include <string>

enum PlatformDir {
   PLATFORM_DIR_CONFIG,  // configuration files (conf.lua)
   PLATFORM_DIR_CACHE,   // caches that can be rebuilt (collision bitmaps)
};

// Base directory under which the program keeps its per-user folder of the given
// kind: "APPDATA" when it is set, else the XDG base directory ($XDG_CONFIG_HOME or
// ~/.config, $XDG_CACHE_HOME or ~/.cache). Empty when the environment names none.
std::string platform_userDir(PlatformDir kind);

// The image directory ("APPDIR") when running from a packaged image ("APPIMAGE"
// set), else null.
const char* platform_appImageDir(void);
