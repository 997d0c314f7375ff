// Real files outside the data pack (stand-in: the least the configuration code
// needs, until the real-file module lands).
#include "vfile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "conf.hpp"
#include "log.hpp"

const char* vfile_configPath(void) {
   static std::string path;
   if (path.empty()) {
      if (!conf.datapath.empty())
         path = conf.datapath + "/";
      else if (const char* a = getenv("APPDATA"))
         path = std::string(a) + "/corvane/";
      else if (const char* x = getenv("XDG_CONFIG_HOME"))
         path = std::string(x) + "/corvane/";
      else if (const char* h = getenv("HOME"))
         path = std::string(h) + "/.config/corvane/";
      else
         path = "./corvane/";
   }
   return path.c_str();
}

int vfile_dirMakeExist(const char* path) {
   if (path == nullptr)
      return -1;
   std::string p = path;
   for (size_t i = 1; i <= p.size(); i++) {
      if (i == p.size() || p[i] == '/') {
         std::string sub = p.substr(0, i);
         struct stat st;
         if (stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
         if (mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) {
            WARN(_("Dir '%s' does not exist and unable to create: %s"), path, strerror(errno));
            return -1;
         }
      }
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
   size_t len = static_cast<size_t>(st.st_size);
   char* buf = static_cast<char*>(malloc(len + 1));
   if (buf == nullptr || fread(buf, 1, len, f) != len) {
      WARN(_("Error occurred while reading '%s': %s"), path, strerror(errno));
      free(buf);
      fclose(f);
      return nullptr;
   }
   fclose(f);
   buf[len] = '\0';
   *size = len;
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
   if (fwrite(data, 1, length, f) != length) {
      WARN(_("Error occurred while writing '%s': %s"), path, strerror(errno));
      fclose(f);
      return -1;
   }
   if (fclose(f) != 0) {
      WARN(_("Error occurred while closing '%s': %s"), path, strerror(errno));
      return -1;
   }
   return 0;
}

int vfile_copyIfExists(const char* from, const char* to) {
   struct stat st;
   if (stat(from, &st) != 0)
      return 0;
   size_t len;
   char* buf = vfile_readFile(&len, from);
   int ret = (buf == nullptr) ? -1 : vfile_writeFile(buf, len, to);
   free(buf);
   if (ret != 0)
      WARN(_("Failure to copy '%s' to '%s': %s"), from, to, strerror(errno));
   return ret;
}

void vfile_touch(const char* path) {
   FILE* f = fopen(path, "ab");
   if (f == nullptr) {
      WARN(_("Unable to touch file '%s': %s"), path, strerror(errno));
      return;
   }
   fclose(f);
}
