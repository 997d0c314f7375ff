// The small platform layer: where the program keeps its per-user folders
// (%APPDATA% when set, as on Windows or under Wine; else the XDG base
// directories) and where a packaged image (AppImage) holds its own data folder.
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
