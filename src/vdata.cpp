// Data search path and reading from the data pack.
#include "vdata.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "conf.hpp"
#include "log.hpp"
#include "platform.hpp"
#include "semver.hpp"
#include "vfile.hpp"
#include "vstring.hpp"

#include "buildinfo.hpp"

// The text of PhysicsFS's last error code, for the warnings below.
static const char* vdata_err(void) {
   return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

// Game data is recognised by these two files at the root of the search path.
static bool vdata_hasGameData(void) {
   return PHYSFS_exists("VERSION") && PHYSFS_exists("start.xml");
}

// Test support: whether set-up may fall back on the default data directories.
static bool vdata_defaultsEnabled = true;

// Any nonzero value turns the default directories back on.
void _vdata_useDefaultDirs(int enable) {
   vdata_defaultsEnabled = enable != 0;
}

std::vector<std::string> vdata_defaultDirs(void) {
   std::vector<std::string> dirs;
   // One buffer serves every entry: each emplace_back copies its current contents into a new
   // string.
   char buf[VFILE_PATH_MAX];
   // A packaged image's own copy, the source tree's dat/ (development), the
   // installed one, then dat/ beside the program. A path that does not fit is skipped.
   if (const char* appdir = platform_appImageDir())
      if (vfile_concatPaths(buf, sizeof(buf), appdir, VELK_INSTALL_DAT) >= 0)
         dirs.emplace_back(buf);
   if (vfile_concatPaths(buf, sizeof(buf), VELK_SOURCE_DAT) >= 0)
      dirs.emplace_back(buf);
   if (vfile_concatPaths(buf, sizeof(buf), VELK_INSTALL_DAT) >= 0)
      dirs.emplace_back(buf);
   if (const char* base = PHYSFS_getBaseDir())
      if (vfile_concatPaths(buf, sizeof(buf), base, "dat") >= 0)
         dirs.emplace_back(buf);
   return dirs;
}

// Stops the program when the search path lacks the marker files; otherwise reads VERSION and
// compares it with the program's own version.
static void vdata_testVersion(void) {
   if (!vdata_hasGameData())
      ERR(_("Unable to find game data. You may need to install, specify a datapath, or run using velk.sh (if developing)."));
   LOG(_("Found game data successfully."));

   size_t size;
   char* buf = vdata_read("VERSION", &size);
   char version[VFILE_PATH_MAX];
   // At most sizeof(version) - 1 bytes are copied so the terminator fits; a failed read gives an
   // empty version. For example, "0.9.1\n" (size 6) is copied whole and trimmed to "0.9.1".
   size_t n = (buf != nullptr) ? (size < sizeof(version) - 1 ? size : sizeof(version) - 1) : 0;
   if (n > 0)
      memcpy(version, buf, n);
   // Only trailing white space (the line break) goes: a file without one keeps
   // its last character.
   while (n > 0 && isspace(static_cast<unsigned char>(version[n - 1])))
      n--;
   version[n] = '\0';
   free(buf);

   // The size of diff sets the response: 1 gives the two warnings, 2 adds the crash warning, and 3
   // or more stops with ERR.
   int diff = velk_versionCompare(version);
   if (diff == 0)
      return;
   WARN(_("vdata version inconsistency with this version of Velk!"));
   WARN(_("Expected vdata version %s got %s."), VELK_VERSION, version);
   if (abs(diff) > 2)
      ERR(_("Please get a compatible vdata version!"));
   if (abs(diff) > 1)
      WARN(_("Corvane will probably crash now as the versions are probably not compatible."));
}

// Mounts use append 1, so conf.data and each default land after whatever is already mounted, such
// as -d directories.
void vdata_setupReadDirs(void) {
   if (!conf.data.empty() && PHYSFS_mount(conf.data.c_str(), nullptr, 1))
      LOG(_("Added datapath from conf.lua file: %s"), conf.data.c_str());

   if (vdata_defaultsEnabled) {
      for (const std::string& dir : vdata_defaultDirs()) {
         // Tested before each mount, so no default is added once earlier mounts already supply
         // VERSION and start.xml.
         if (vdata_hasGameData())
            break;
         LOG(_("Trying default datapath: %s"), dir.c_str());
         PHYSFS_mount(dir.c_str(), nullptr, 1);
      }
   }

   // Append 0 puts the write directory first in the search path, so files saved there shadow those
   // of the data pack.
   if (const char* wd = PHYSFS_getWriteDir())
      PHYSFS_mount(wd, nullptr, 0);

   vdata_testVersion();
}

// Makes dir the write directory, creating it when missing; 0 on success.
static int vdata_useWriteDir(const char* dir) {
   if (vfile_dirMakeExist(dir) != 0)
      return -1;
   return PHYSFS_setWriteDir(dir) ? 0 : -1;
}

// A conf.datapath that cannot be used warns and falls back to "./corvane/"; a preference directory
// that fails falls back without its own warning.
void vdata_setupWriteDir(void) {
   if (!conf.datapath.empty()) {
      if (vdata_useWriteDir(conf.datapath.c_str()) == 0)
         return;
      WARN(_("Cannot set write directory '%s': %s"), conf.datapath.c_str(), vdata_err());
   } else {
      const char* pref = PHYSFS_getPrefDir(".", "corvane");
      if (pref != nullptr && PHYSFS_setWriteDir(pref))
         return;
   }
   WARN(_("Cannot determine data path, using current directory."));
   if (vdata_useWriteDir("./corvane/") != 0)
      WARN(_("Cannot set write directory '%s': %s"), "./corvane/", vdata_err());
}

// Zeroed first, so every failure return leaves *size at 0.
char* vdata_read(const char* path, size_t* size) {
   *size = 0;
   PHYSFS_Stat st;
   if (!PHYSFS_stat(path, &st)) {
      WARN(_("Error occurred while opening '%s': %s"), path, vdata_err());
      return nullptr;
   }
   if (st.filetype != PHYSFS_FILETYPE_REGULAR) {
      WARN(_("Error occurred while opening '%s': It is not a regular file"), path);
      return nullptr;
   }
   PHYSFS_File* f = PHYSFS_openRead(path);
   if (f == nullptr) {
      WARN(_("Error occurred while opening '%s': %s"), path, vdata_err());
      return nullptr;
   }
   PHYSFS_sint64 len = PHYSFS_fileLength(f);
   if (len < 0) {
      WARN(_("Error occurred while seeking '%s': %s"), path, vdata_err());
      PHYSFS_close(f);
      return nullptr;
   }
   // One extra byte holds the terminator written after the read.
   char* buf = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
   if (buf == nullptr) {
      WARN(_("Out of Memory"));
      PHYSFS_close(f);
      return nullptr;
   }
   PHYSFS_sint64 got = 0;
   // readBytes may return fewer bytes than asked, so reading repeats until len bytes arrive; a
   // return of 0 or less before that counts as a read error.
   while (got < len) {
      PHYSFS_sint64 n = PHYSFS_readBytes(f, buf + got, static_cast<PHYSFS_uint64>(len - got));
      if (n <= 0) {
         WARN(_("Error occurred while reading '%s': %s"), path, vdata_err());
         free(buf);
         PHYSFS_close(f);
         return nullptr;
      }
      got += n;
   }
   buf[len] = '\0';
   PHYSFS_close(f);
   *size = static_cast<size_t>(len);
   return buf;
}

// n covers both names, a separator and the NUL. For example, "dat/ssys" and "sol.xml" join to
// "dat/ssys/sol.xml" with n = 8 + 7 + 2 = 17. The slash is left out when origdir already ends in
// one.
PHYSFS_EnumerateCallbackResult vdata_enumerateCallback(void* data, const char* origdir, const char* fname) {
   char*** list = static_cast<char***>(data);
   size_t dl = strlen(origdir);
   size_t n = dl + strlen(fname) + 2;
   char* path = static_cast<char*>(malloc(n));
   if (path == nullptr) {
      WARN(_("Out of Memory"));
      // Returning OK skips this entry but lets enumeration go on.
      return PHYSFS_ENUM_OK;
   }
   snprintf(path, n, (dl > 0 && origdir[dl - 1] == '/') ? "%s%s" : "%s/%s", origdir, fname);
   PHYSFS_Stat st;
   if (!PHYSFS_stat(path, &st)) {
      WARN(_("PhysicsFS: Cannot stat %s: %s"), path, vdata_err());
      free(path);
   } else if (st.filetype == PHYSFS_FILETYPE_REGULAR) {
      array_push_back(list, path);
   } else {
      if (st.filetype == PHYSFS_FILETYPE_DIRECTORY)
         PHYSFS_enumerate(path, vdata_enumerateCallback, list);
      free(path);
   }
   return PHYSFS_ENUM_OK;
}

char** vdata_listRecursive(const char* dir) {
   char** list = array_create<char*>();
   PHYSFS_enumerate(dir, vdata_enumerateCallback, &list);
   qsort(list, array_size(list), sizeof(char*), strsort);
   // Sorted, so a file present in several search-path entries sits next to itself.
   for (int i = 0; i + 1 < array_size(list);) {
      if (strcmp(list[i], list[i + 1]) == 0) {
         free(list[i]);
         array_erase(&list, &list[i], &list[i + 1]);
      } else
         i++;
   }
   return list;
}

void vdata_freeList(char** list) {
   for (int i = 0; i < array_size(list); i++)
      free(list[i]);
   array_free(list);
}

// Returns -1 when either file cannot be opened or any read, write or close fails.
int vdata_copyIfExists(const char* from, const char* to) {
   if (!PHYSFS_exists(from))
      return 0;
   PHYSFS_File* in = PHYSFS_openRead(from);
   // The destination is opened only when the source opened, so a missing source never creates an
   // empty copy.
   PHYSFS_File* out = in ? PHYSFS_openWrite(to) : nullptr;
   int ret = 0;
   if (in == nullptr || out == nullptr)
      ret = -1;
   char buf[8192];
   while (ret == 0) {
      PHYSFS_sint64 n = PHYSFS_readBytes(in, buf, sizeof(buf));
      // A short read counts as an error unless PhysicsFS reports end of file.
      if (n < 0 || (n < (PHYSFS_sint64)sizeof(buf) && !PHYSFS_eof(in)))
         ret = -1;
      else if (n > 0 && PHYSFS_writeBytes(out, buf, n) < n)
         ret = -1;
      // A short read means end of file. A file whose size is an exact multiple of the buffer ends
      // after a further read of 0 bytes.
      if (n < (PHYSFS_sint64)sizeof(buf))
         break;
   }
   // Closing the copy flushes it: a failure there is a failed copy too.
   if (out != nullptr && !PHYSFS_close(out) && ret == 0)
      ret = -1;
   if (ret != 0)
      WARN(_("Failure to copy '%s' to '%s': %s"), from, to, vdata_err());
   if (in)
      PHYSFS_close(in);
   return ret;
}
