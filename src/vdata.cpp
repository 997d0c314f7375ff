// Data search path and reading from the data pack.
#include "vdata.hpp"

#include <cstdlib>
#include <cstring>

#include <physfs.h>

#include "array.hpp"
#include "log.hpp"

static const char* vdata_err(void) {
   return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

void vdata_setupReadDirs(void) {}
void vdata_setupWriteDir(void) {}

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
   char* buf = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
   if (buf == nullptr) {
      WARN(_("Out of Memory"));
      PHYSFS_close(f);
      return nullptr;
   }
   PHYSFS_sint64 got = 0;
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

static PHYSFS_EnumerateCallbackResult vdata_enumerateCallback(void* data, const char* dir, const char* name) {
   char*** list = static_cast<char***>(data);
   size_t dl = strlen(dir);
   size_t n = dl + strlen(name) + 2;
   char* path = static_cast<char*>(malloc(n));
   snprintf(path, n, (dl > 0 && dir[dl - 1] == '/') ? "%s%s" : "%s/%s", dir, name);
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
   qsort(list, array_size(list), sizeof(char*),
         [](const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); });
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

int vdata_copyIfExists(const char* from, const char* to) {
   if (!PHYSFS_exists(from))
      return 0;
   PHYSFS_File* in = PHYSFS_openRead(from);
   PHYSFS_File* out = in ? PHYSFS_openWrite(to) : nullptr;
   int ret = 0;
   if (in == nullptr || out == nullptr)
      ret = -1;
   char buf[8192];
   while (ret == 0) {
      PHYSFS_sint64 n = PHYSFS_readBytes(in, buf, sizeof(buf));
      if (n < 0 || (n < (PHYSFS_sint64)sizeof(buf) && !PHYSFS_eof(in)))
         ret = -1;
      else if (n > 0 && PHYSFS_writeBytes(out, buf, n) < n)
         ret = -1;
      if (n < (PHYSFS_sint64)sizeof(buf))
         break;
   }
   if (ret != 0)
      WARN(_("Failure to copy '%s' to '%s': %s"), from, to, vdata_err());
   if (in)
      PHYSFS_close(in);
   if (out)
      PHYSFS_close(out);
   return ret;
}
