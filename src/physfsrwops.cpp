// SDL streams over PhysicsFS (read side).
#include "physfsrwops.hpp"

#include <physfs.h>
#include <SDL2/SDL_error.h>

// Wraps a PhysicsFS file opened for reading in an SDL_RWops, so SDL loaders can read from the
// virtual file system. PHYSFSRWOPS_openRead opens the file, stores its handle in the stream's
// data1 slot and installs the callbacks; each callback gets the handle back through
// physfsrwops_file. Writes always fail, and closing releases both the PhysicsFS file and the
// stream. Failures are reported through SDL_SetError, mostly with PhysicsFS's last error text.
static const char* physfsrwops_err(void) {
   return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

static PHYSFS_File* physfsrwops_file(SDL_RWops* rw) {
   return static_cast<PHYSFS_File*>(rw->hidden.unknown.data1);
}

static Sint64 physfsrwops_size(SDL_RWops* rw) {
   return PHYSFS_fileLength(physfsrwops_file(rw));
}

static Sint64 physfsrwops_seek(SDL_RWops* rw, Sint64 offset, int whence) {
   PHYSFS_File* f = physfsrwops_file(rw);
   Sint64 target;
   if (whence == RW_SEEK_SET)
      target = offset;
   else if (whence == RW_SEEK_CUR) {
      Sint64 pos = PHYSFS_tell(f);
      if (pos == -1) {
         SDL_SetError("Can't find position in file: %s", physfsrwops_err());
         return -1;
      }
      // A zero offset from the current position reports the position without seeking.
      if (offset == 0)
         return pos;
      target = pos + offset;
   } else if (whence == RW_SEEK_END) {
      Sint64 len = PHYSFS_fileLength(f);
      if (len == -1) {
         SDL_SetError("Can't find end of file: %s", physfsrwops_err());
         return -1;
      }
      target = len + offset;
   } else {
      SDL_SetError("Invalid 'whence' parameter.");
      return -1;
   }
   // Only a negative target is refused here; a target past the end is left to PHYSFS_seek.
   if (target < 0) {
      SDL_SetError("Attempt to seek past start of file.");
      return -1;
   }
   if (!PHYSFS_seek(f, static_cast<PHYSFS_uint64>(target))) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return -1;
   }
   return target;
}

static size_t physfsrwops_read(SDL_RWops* rw, void* ptr, size_t size, size_t maxnum) {
   PHYSFS_File* f = physfsrwops_file(rw);
   // A zero byte count returns at once, which also keeps the division below from running with size
   // zero.
   PHYSFS_uint64 want = static_cast<PHYSFS_uint64>(size) * maxnum;
   if (want == 0)
      return 0;
   PHYSFS_sint64 got = PHYSFS_readBytes(f, ptr, want);
   if (got != static_cast<PHYSFS_sint64>(want)) {
      // A short read at end of file is not an error: the whole elements read are returned, e.g.
      // size 4 and 22 bytes got give 5.
      if (!PHYSFS_eof(f) || got < 0) {
         SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
         return 0;
      }
   }
   return static_cast<size_t>(got) / size;
}

static size_t physfsrwops_write(SDL_RWops*, const void*, size_t, size_t) {
   SDL_SetError("PhysicsFS error: %s", "stream is read-only");
   return 0;
}

static int physfsrwops_close(SDL_RWops* rw) {
   if (!PHYSFS_close(physfsrwops_file(rw))) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return -1;
   }
   // The stream is freed only when the file closed; a failed close returns -1 and frees nothing.
   SDL_FreeRW(rw);
   return 0;
}

SDL_RWops* PHYSFSRWOPS_openRead(const char* path) {
   PHYSFS_File* f = PHYSFS_openRead(path);
   if (f == nullptr) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return nullptr;
   }
   SDL_RWops* rw = SDL_AllocRW();
   if (rw == nullptr) {
      // Without a stream, the opened file is closed again so it does not stay open.
      PHYSFS_close(f);
      return nullptr;
   }
   rw->size = physfsrwops_size;
   rw->seek = physfsrwops_seek;
   rw->read = physfsrwops_read;
   rw->write = physfsrwops_write;
   rw->close = physfsrwops_close;
   rw->hidden.unknown.data1 = f;
   return rw;
}
