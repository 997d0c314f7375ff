// SDL stream adapter over PhysicsFS. Errors are reported the SDL way: SDL_SetError
// and the failure value of the SDL contract; nothing is logged here.
#include "physfsrwops.hpp"

#include <SDL_error.h>

static const char* physfsrwops_err(void) {
   return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

static PHYSFS_File* physfsrwops_file(SDL_RWops* rw) {
   return static_cast<PHYSFS_File*>(rw->hidden.unknown.data1);
}

static Sint64 SDLCALL physfsrwops_size(SDL_RWops* rw) {
   PHYSFS_sint64 len = PHYSFS_fileLength(physfsrwops_file(rw));
   return (len < 0) ? -1 : len;
}

static Sint64 SDLCALL physfsrwops_seek(SDL_RWops* rw, Sint64 offset, int whence) {
   PHYSFS_File* f = physfsrwops_file(rw);
   Sint64 target;
   if (whence == RW_SEEK_SET)
      target = offset;
   else if (whence == RW_SEEK_CUR) {
      PHYSFS_sint64 pos = PHYSFS_tell(f);
      if (pos < 0) {
         SDL_SetError("Can't find position in file: %s", physfsrwops_err());
         return -1;
      }
      if (offset == 0)
         return pos;
      target = pos + offset;
   } else if (whence == RW_SEEK_END) {
      PHYSFS_sint64 len = PHYSFS_fileLength(f);
      if (len < 0) {
         SDL_SetError("Can't find end of file: %s", physfsrwops_err());
         return -1;
      }
      target = len + offset;
   } else {
      SDL_SetError("Invalid 'whence' parameter.");
      return -1;
   }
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

static size_t SDLCALL physfsrwops_read(SDL_RWops* rw, void* ptr, size_t size, size_t maxnum) {
   PHYSFS_File* f = physfsrwops_file(rw);
   if (size == 0 || maxnum == 0)
      return 0;
   // A request whose byte count overflows cannot be a real buffer.
   if (maxnum > static_cast<size_t>(INT64_MAX) / size) {
      SDL_SetError("PhysicsFS error: %s", PHYSFS_getErrorByCode(PHYSFS_ERR_INVALID_ARGUMENT));
      return 0;
   }
   PHYSFS_uint64 want = static_cast<PHYSFS_uint64>(size) * maxnum;
   PHYSFS_sint64 got = PHYSFS_readBytes(f, ptr, want);
   if (got < 0 || (static_cast<PHYSFS_uint64>(got) != want && !PHYSFS_eof(f))) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return 0;
   }
   return static_cast<size_t>(got) / size;
}

static size_t SDLCALL physfsrwops_write(SDL_RWops* rw, const void* ptr, size_t size, size_t num) {
   PHYSFS_File* f = physfsrwops_file(rw);
   if (size == 0 || num == 0)
      return 0;
   if (num > static_cast<size_t>(INT64_MAX) / size) {
      SDL_SetError("PhysicsFS error: %s", PHYSFS_getErrorByCode(PHYSFS_ERR_INVALID_ARGUMENT));
      return 0;
   }
   PHYSFS_uint64 want = static_cast<PHYSFS_uint64>(size) * num;
   PHYSFS_sint64 put = PHYSFS_writeBytes(f, ptr, want);
   if (put < 0 || static_cast<PHYSFS_uint64>(put) != want)
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
   return (put <= 0) ? 0 : static_cast<size_t>(put) / size;
}

static int SDLCALL physfsrwops_close(SDL_RWops* rw) {
   if (!PHYSFS_close(physfsrwops_file(rw))) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return -1;
   }
   SDL_FreeRW(rw);
   return 0;
}

SDL_RWops* PHYSFSRWOPS_makeRWops(PHYSFS_File* handle) {
   if (handle == nullptr) {
      SDL_SetError("NULL pointer passed to PHYSFSRWOPS_makeRWops().");
      return nullptr;
   }
   SDL_RWops* rw = SDL_AllocRW();
   if (rw == nullptr)
      return nullptr;
   rw->size = physfsrwops_size;
   rw->seek = physfsrwops_seek;
   rw->read = physfsrwops_read;
   rw->write = physfsrwops_write;
   rw->close = physfsrwops_close;
   rw->hidden.unknown.data1 = handle;
   return rw;
}

// Wraps a freshly opened file; the file is closed again when no stream can be made.
static SDL_RWops* physfsrwops_wrap(PHYSFS_File* f) {
   if (f == nullptr) {
      SDL_SetError("PhysicsFS error: %s", physfsrwops_err());
      return nullptr;
   }
   SDL_RWops* rw = PHYSFSRWOPS_makeRWops(f);
   if (rw == nullptr)
      PHYSFS_close(f);
   return rw;
}

SDL_RWops* PHYSFSRWOPS_openRead(const char* fname) {
   return physfsrwops_wrap(PHYSFS_openRead(fname));
}

SDL_RWops* PHYSFSRWOPS_openWrite(const char* fname) {
   return physfsrwops_wrap(PHYSFS_openWrite(fname));
}

SDL_RWops* PHYSFSRWOPS_openAppend(const char* fname) {
   return physfsrwops_wrap(PHYSFS_openAppend(fname));
}
