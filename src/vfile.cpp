// Real files outside the data pack (cache directory and whole-file I/O).
#include "vfile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "log.hpp"

// Computed on the first call only: a non-empty result stays in the static buffer and is returned
// from then on. APPDATA wins whenever it is set, even if empty; XDG_CACHE_HOME must also be
// non-empty; snprintf cuts anything past 259 characters.
const char* vfile_cachePath(void) {
   static char path[260];
   if (path[0] != '\0')
      return path;
   const char* base = getenv("APPDATA");
   if (base != nullptr)
      snprintf(path, sizeof(path), "%s/corvane/", base);
   else if ((base = getenv("XDG_CACHE_HOME")) != nullptr && base[0] != '\0')
      snprintf(path, sizeof(path), "%s/corvane/", base);
   else if ((base = getenv("HOME")) != nullptr)
      snprintf(path, sizeof(path), "%s/.cache/corvane/", base);
   else
      snprintf(path, sizeof(path), "./corvane/");
   return path;
}

int vfile_dirMakeExist(const char* path) {
   if (path == nullptr)
      return -1;
   char buf[260];
   snprintf(buf, sizeof(buf), "%s", path);
   size_t n = strlen(buf);
   // Each '/' and the final NUL mark a prefix to create, so "a/b" makes "a" and then "a/b".
   // Starting at 1 skips an empty prefix for a leading '/'.
   for (size_t i = 1; i <= n; i++) {
      if (buf[i] != '/' && buf[i] != '\0')
         continue;
      char c = buf[i];
      buf[i] = '\0';
      // EEXIST is not a failure, so directories that already exist pass.
      if (mkdir(buf, 0755) != 0 && errno != EEXIST) {
         WARN(_("Dir '%s' does not exist and unable to create: %s"), path, strerror(errno));
         return -1;
      }
      // Puts the separator back so the next prefix is longer.
      buf[i] = c;
   }
   return 0;
}

char* vfile_readFile(size_t* size, const char* path) {
   *size = 0;
   if (path == nullptr)
      return nullptr;
   FILE* f = fopen(path, "rb");
   if (f == nullptr) {
      WARN(_("Error occurred while opening '%s': %s"), path, strerror(errno));
      return nullptr;
   }
   long len = -1;
   if (fseek(f, 0, SEEK_END) == 0)
      len = ftell(f);
   if (len < 0 || fseek(f, 0, SEEK_SET) != 0) {
      WARN(_("Error occurred while seeking '%s': %s"), path, strerror(errno));
      fclose(f);
      return nullptr;
   }
   // One byte more than the file for the NUL, so an empty file still gives a one-byte buffer and
   // *size 0, not null.
   char* buf = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
   if (buf == nullptr || fread(buf, 1, static_cast<size_t>(len), f) != static_cast<size_t>(len)) {
      WARN(_("Error occurred while reading '%s': %s"), path, strerror(errno));
      free(buf);
      fclose(f);
      return nullptr;
   }
   buf[len] = '\0';
   fclose(f);
   *size = static_cast<size_t>(len);
   return buf;
}

int vfile_writeFile(const char* data, size_t length, const char* path) {
   if (path == nullptr)
      return -1;
   FILE* f = fopen(path, "wb");
   if (f == nullptr) {
      WARN(_("Error occurred while opening '%s': %s"), path, strerror(errno));
      return -1;
   }
   // With length 0 nothing is written and the file is just created or truncated.
   if (length > 0 && fwrite(data, 1, length, f) != length) {
      WARN(_("Error occurred while writing '%s': %s"), path, strerror(errno));
      fclose(f);
      return -1;
   }
   // Buffered data is flushed only here, so a write error can first show up on close.
   if (fclose(f) != 0) {
      WARN(_("Error occurred while closing '%s': %s"), path, strerror(errno));
      return -1;
   }
   return 0;
}
