// Platform layer: per-user base directories and the packaged-image environment.
#include "platform.hpp"

#include <cstdlib>

// An environment variable that is set and not empty, else null.
static const char* platform_env(const char* name) {
   const char* v = getenv(name);
   return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

std::string platform_userDir(PlatformDir kind) {
   // APPDATA wins where it is set (Wine, or a user who wants one folder for both).
   if (const char* appdata = platform_env("APPDATA"))
      return appdata;
   // The XDG base directories; relative values are invalid there and ignored.
   const char* xdg = platform_env(kind == PLATFORM_DIR_CONFIG ? "XDG_CONFIG_HOME" : "XDG_CACHE_HOME");
   if (xdg != nullptr && xdg[0] == '/')
      return xdg;
   if (const char* home = platform_env("HOME"))
      return std::string(home) + (kind == PLATFORM_DIR_CONFIG ? "/.config" : "/.cache");
   return std::string();
}

const char* platform_appImageDir(void) {
   if (getenv("APPIMAGE") == nullptr)
      return nullptr;
   return getenv("APPDIR");
}
