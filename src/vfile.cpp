// Real files, directories and paths outside the virtual file system.
#include "vfile.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "conf.hpp"
#include "log.hpp"
#include "platform.hpp"

static const char vfile_product[] = "corvane";

// The two per-user directories, computed once each.
static struct {
   char configPath[VFILE_PATH_MAX];
   char cachePath[VFILE_PATH_MAX];
   bool configDone;
   bool cacheDone;
} vfile_dirs;

enum VfileDirResult { VFILE_DIR_OK, VFILE_DIR_NOBASE, VFILE_DIR_TOOLONG };

// Forms one per-user directory into buf. NOBASE: the environment names no base
// directory and "./corvane/" was used; TOOLONG: nothing fits, buf is empty.
static VfileDirResult vfile_userDir(char* buf, PlatformDir kind) {
   std::string path;
   VfileDirResult res = VFILE_DIR_OK;
   if (!conf.datapath.empty())
      path = conf.datapath + "/";
   else {
      std::string base = platform_userDir(kind);
      if (base.empty())
         res = VFILE_DIR_NOBASE;
      path = (base.empty() ? std::string(".") : base) + "/" + vfile_product + "/";
   }
   // A longer path is refused: cutting it would name some other directory.
   if (path.size() >= VFILE_PATH_MAX) {
      buf[0] = '\0';
      return VFILE_DIR_TOOLONG;
   }
   memcpy(buf, path.c_str(), path.size() + 1);
   return res;
}

const char* vfile_configPath(void) {
   if (!vfile_dirs.configDone) {
      vfile_dirs.configDone = true;
      VfileDirResult r = vfile_userDir(vfile_dirs.configPath, PLATFORM_DIR_CONFIG);
      if (r == VFILE_DIR_NOBASE)
         WARN(_("%%APPDATA%% isn't set, using current directory."));
      else if (r == VFILE_DIR_TOOLONG)
         WARN(_("Configuration directory path is longer than %d characters, refusing it."), VFILE_PATH_MAX - 1);
   }
   return vfile_dirs.configPath[0] != '\0' ? vfile_dirs.configPath : nullptr;
}

const char* vfile_cachePath(void) {
   if (!vfile_dirs.cacheDone) {
      vfile_dirs.cacheDone = true;
      VfileDirResult r = vfile_userDir(vfile_dirs.cachePath, PLATFORM_DIR_CACHE);
      if (r == VFILE_DIR_NOBASE)
         WARN(_("%%APPDATA%% isn't set, using current directory."));
      else if (r == VFILE_DIR_TOOLONG)
         WARN(_("Cache directory path is longer than %d characters, refusing it."), VFILE_PATH_MAX - 1);
   }
   return vfile_dirs.cachePath[0] != '\0' ? vfile_dirs.cachePath : nullptr;
}

void _vfile_resetPaths(void) {
   vfile_dirs.configPath[0] = '\0';
   vfile_dirs.cachePath[0] = '\0';
   vfile_dirs.configDone = false;
   vfile_dirs.cacheDone = false;
}

int _vfile_concatPaths(char* buffer, int size, const char* path, ...) {
   if (buffer == nullptr || size <= 0)
      return -1;
   size_t cap = static_cast<size_t>(size);
   size_t len = 0;
   buffer[0] = '\0';
   va_list ap;
   va_start(ap, path);
   for (const char* part = path; part != nullptr; part = va_arg(ap, const char*)) {
      if (len > 0) {
         if (buffer[len - 1] != '/') {
            if (len + 1 >= cap)
               goto toolong;
            buffer[len++] = '/';
            buffer[len] = '\0';
         }
         // Joining onto something: a leading "/" of the part is the separator again.
         // (A first part keeps its "/", so absolute paths stay absolute.)
         if (part[0] == '/')
            part++;
      }
      size_t pl = strlen(part);
      if (len + pl >= cap)
         goto toolong;
      memcpy(buffer + len, part, pl + 1);
      len += pl;
   }
   va_end(ap);
   return static_cast<int>(len);

toolong:
   va_end(ap);
   buffer[0] = '\0';
   return -1;
}

static bool vfile_isDir(const char* path) {
   struct stat st;
   return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static inline bool vfile_isSep(char c) {
#ifdef _WIN32
   return c == '/' || c == '\\';
#else
   // Here "\" is an ordinary file-name byte, not a separator.
   return c == '/';
#endif
}

int mkpath(const char* path) {
   if (path == nullptr)
      return 0;
   char work[VFILE_PATH_MAX];
   size_t len = strlen(path);
   if (len >= sizeof(work)) {
      // Creating a cut path would make a directory nobody asked for.
      errno = ENAMETOOLONG;
      return -1;
   }
   memcpy(work, path, len + 1);
   if (len > 1 && vfile_isSep(work[len - 1]))
      work[--len] = '\0';

   // The deepest existing ancestor: creation starts right after it.
   size_t start = 0;
   for (size_t i = len; i-- > 0;) {
      if (!vfile_isSep(work[i]))
         continue;
      work[i] = '\0';
      bool exists = (i == 0) || vfile_isDir(work);
      work[i] = '/';
      if (exists) {
         start = i + 1;
         break;
      }
   }
   for (size_t i = start; i < len; i++) {
      if (!vfile_isSep(work[i]) || i == 0)
         continue;
      work[i] = '\0';
      if (!vfile_isDir(work) && mkdir(work, 0755) != 0 && errno != EEXIST) {
         work[i] = '/';
         return -1;
      }
      work[i] = '/';
   }
   if (vfile_isDir(work))
      return 0;
   if (mkdir(work, 0755) != 0)
      return -1;
   return 0;
}

int vfile_dirMakeExist(const char* path) {
   if (path == nullptr)
      return -1;
   if (vfile_isDir(path))
      return 0;
   if (mkpath(path) != 0) {
      WARN(_("Dir '%s' does not exist and unable to create: %s"), path, strerror(errno));
      return -1;
   }
   return 0;
}

char* vfile_readFile(size_t* size, const char* path) {
   *size = 0;
   if (path == nullptr)
      return nullptr;
   struct stat st;
   if (stat(path, &st) != 0) {
      WARN(_("Error occurred while opening '%s': %s"), path, strerror(errno));
      return nullptr;
   }
   if (!S_ISREG(st.st_mode)) {
      WARN(_("Error occurred while opening '%s': It is not a regular file"), path);
      return nullptr;
   }
   FILE* f = fopen(path, "rb");
   if (f == nullptr) {
      WARN(_("Error occurred while opening '%s': %s"), path, strerror(errno));
      return nullptr;
   }
   long len = -1;
   if (fseek(f, 0, SEEK_END) != 0 || (len = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) {
      WARN(_("Error occurred while seeking '%s': %s"), path, strerror(errno));
      fclose(f);
      return nullptr;
   }
   char* buf = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
   if (buf == nullptr) {
      WARN(_("Out of Memory"));
      fclose(f);
      return nullptr;
   }
   size_t got = 0;
   while (got < static_cast<size_t>(len)) {
      size_t n = fread(buf + got, 1, static_cast<size_t>(len) - got, f);
      if (n == 0) {
         WARN(_("Error occurred while reading '%s': %s"), path, strerror(errno));
         free(buf);
         fclose(f);
         return nullptr;
      }
      got += n;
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
   size_t done = 0;
   while (done < length) {
      size_t n = fwrite(data + done, 1, length - done, f);
      if (n == 0) {
         WARN(_("Error occurred while writing '%s': %s"), path, strerror(errno));
         fclose(f);
         return -1;
      }
      done += n;
   }
   if (fclose(f) != 0) {
      WARN(_("Error occurred while closing '%s': %s"), path, strerror(errno));
      return -1;
   }
   return 0;
}

int vfile_copyIfExists(const char* from, const char* to) {
   struct stat st;
   if (from == nullptr || stat(from, &st) != 0)
      return 0;
   FILE* in = fopen(from, "rb");
   FILE* out = (in != nullptr && to != nullptr) ? fopen(to, "wb") : nullptr;
   int ret = (in != nullptr && out != nullptr) ? 0 : -1;
   char buf[8192];
   while (ret == 0) {
      size_t n = fread(buf, 1, sizeof(buf), in);
      if (ferror(in)) {
         ret = -1;
         break;
      }
      if (n == 0)
         break;  // end of file
      if (fwrite(buf, 1, n, out) < n || ferror(out))
         ret = -1;
   }
   // Closing the copy flushes it: a failure there is a failed copy too.
   if (out != nullptr && fclose(out) != 0 && ret == 0)
      ret = -1;
   if (ret != 0)
      WARN(_("Failure to copy '%s' to '%s': %s"), from, to ? to : "(null)", strerror(errno));
   if (in != nullptr)
      fclose(in);
   return ret;
}

int vfile_touch(const char* path) {
   FILE* f = (path != nullptr) ? fopen(path, "ab") : nullptr;
   if (f == nullptr) {
      WARN(_("Unable to touch file '%s': %s"), path ? path : "(null)", strerror(errno));
      return -1;
   }
   fclose(f);
   return 0;
}
