// The Lua type "file". Reading goes through the search path, so a file written
// into the write directory shadows the data pack's copy of the same path.
#include "vlua_file.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include <physfs.h>

#include "log.hpp"
#include "physfsrwops.hpp"

// Forward declarations let the method table below come before the definitions.
static int fileL_gc(lua_State* L);
static int fileL_eq(lua_State* L);
static int fileL_new(lua_State* L);
static int fileL_open(lua_State* L);
static int fileL_close(lua_State* L);
static int fileL_read(lua_State* L);
static int fileL_write(lua_State* L);
static int fileL_seek(lua_State* L);
static int fileL_name(lua_State* L);
static int fileL_mode(lua_State* L);
static int fileL_size(lua_State* L);
static int fileL_isopen(lua_State* L);
static int fileL_filetype(lua_State* L);
static int fileL_mkdir(lua_State* L);

// Holds "__gc" and "__eq" alongside the methods, so it serves as the metatable of file values.
const luaL_Reg fileL_methods[] = {
   {"__gc", fileL_gc},
   {"__eq", fileL_eq},
   {"new", fileL_new},
   {"open", fileL_open},
   {"close", fileL_close},
   {"read", fileL_read},
   {"write", fileL_write},
   {"seek", fileL_seek},
   {"getFilename", fileL_name},
   {"getMode", fileL_mode},
   {"getSize", fileL_size},
   {"isOpen", fileL_isopen},
   {"filetype", fileL_filetype},
   {"mkdir", fileL_mkdir},
   {nullptr, nullptr},
};

int lua_isfile(lua_State* L, int ind) {
   return vlua_isudata(L, ind, FILE_METATABLE);
}

LuaFileHandle* lua_tofile(lua_State* L, int ind) {
   // A plain cast with no metatable check; use luaL_checkfile when the type is not yet known.
   return (LuaFileHandle*)lua_touserdata(L, ind);
}

LuaFileHandle* luaL_checkfile(lua_State* L, int ind) {
   return vlua_checkudata<LuaFileHandle>(L, ind, FILE_METATABLE);
}

LuaFileHandle* lua_pushfile(lua_State* L, const LuaFileHandle& lf) {
   return vlua_pushudata(L, lf, FILE_METATABLE);
}

static void file_closeStream(LuaFileHandle* f) {
   // Setting stream to null after closing makes a second call harmless, for example __gc after an
   // explicit close.
   if (f->stream != nullptr)
      SDL_RWclose(f->stream);
   f->stream = nullptr;
}

static int fileL_gc(lua_State* L) {
   // A file the script never closed is closed when its value is collected.
   file_closeStream(luaL_checkfile(L, 1));
   return 0;
}

static int fileL_eq(lua_State* L) {
   LuaFileHandle* a = luaL_checkfile(L, 1);
   LuaFileHandle* b = luaL_checkfile(L, 2);
   // Two closed handles with the same path, mode and size compare equal, since both streams are
   // null.
   lua_pushboolean(L, strcmp(a->path, b->path) == 0 && a->mode == b->mode && a->size == b->size &&
                         a->stream == b->stream);
   return 1;
}

static int fileL_new(lua_State* L) {
   size_t len;
   const char* path = luaL_checklstring(L, 1, &len);
   LuaFileHandle lf;
   // Zeroing first leaves stream null, size 0 and the path terminated, because strncpy below never
   // writes the last byte.
   memset(&lf, 0, sizeof(lf));
   strncpy(lf.path, path, sizeof(lf.path) - 1);
   lf.mode = 'c';
   // A path cut short at a zero byte or at the array's end names another file.
   lf.badpath = strlen(path) != len || len >= sizeof(lf.path);
   lua_pushfile(L, lf);
   return 1;
}

static int fileL_open(lua_State* L) {
   LuaFileHandle* f = luaL_checkfile(L, 1);
   const char* mode = luaL_checkstring(L, 2);
   // Reopening closes the previous stream: it would otherwise stay open unowned.
   file_closeStream(f);
   // Any mode other than exactly "w" opens for reading: "a", "rw" and "" all read.
   const bool write = strcmp(mode, "w") == 0;
   SDL_RWops* rw = nullptr;
   // Only a whole, non-empty path naming no directory is opened: PhysicsFS
   // would open "" (the root) and directories for reading as 4096-byte files.
   PHYSFS_Stat st;
   if (f->badpath || f->path[0] == '\0')
      SDL_SetError("PhysicsFS error: %s", PHYSFS_getErrorByCode(PHYSFS_ERR_BAD_FILENAME));
   else if (PHYSFS_stat(f->path, &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
      SDL_SetError("PhysicsFS error: %s", PHYSFS_getErrorByCode(PHYSFS_ERR_NOT_A_FILE));
   else
      rw = write ? PHYSFSRWOPS_openWrite(f->path) : PHYSFSRWOPS_openRead(f->path);
   // On failure the handle stays closed (the old stream was closed above) and the script gets
   // false plus SDL's error text.
   if (rw == nullptr) {
      f->mode = 'c';
      lua_pushboolean(L, 0);
      lua_pushstring(L, SDL_GetError());
      return 2;
   }
   f->stream = rw;
   // Only the first character is kept, so "rb" is recorded as 'r'; an empty mode opened for
   // reading and is recorded as 'r'.
   f->mode = mode[0] != '\0' ? mode[0] : 'r';
   // This size stays fixed: getSize and read's default count keep using it after later writes.
   f->size = SDL_RWsize(rw);
   lua_pushboolean(L, 1);
   return 1;
}

static int fileL_close(lua_State* L) {
   LuaFileHandle* f = luaL_checkfile(L, 1);
   file_closeStream(f);
   f->mode = 'c';
   lua_pushboolean(L, 1);
   return 1;
}

static int fileL_read(lua_State* L) {
   LuaFileHandle* f = luaL_checkfile(L, 1);
   if (f->stream == nullptr)
      return luaL_error(L, "%s", _("file not open!"));
   // The default count is the size at open, so a bare read() on a fresh handle reads the whole
   // file.
   lua_Integer count = luaL_optinteger(L, 2, (lua_Integer)f->size);
   if (count < 0)
      return luaL_error(L, "Invalid parameter for %s.", "fileL_read");
   // Never allocate more than what is left to read.
   Sint64 size = SDL_RWsize(f->stream);
   Sint64 pos = SDL_RWtell(f->stream);
   // With size 100 and position 40, left is 60, so a count of 1000 allocates and reads only 60
   // bytes; an unknown (negative) size gives 0.
   Sint64 left = (size >= 0 && pos >= 0 && size > pos) ? size - pos : 0;
   size_t want = (size_t)(count < left ? count : left);
   std::string buf(want, '\0');
   // SDL_RWread can return fewer items than asked, so only the first got bytes are returned.
   size_t got = want > 0 ? SDL_RWread(f->stream, buf.data(), 1, want) : 0;
   lua_pushlstring(L, buf.data(), got);
   // Returns the data and its length in bytes.
   lua_pushinteger(L, (lua_Integer)got);
   return 2;
}

static int fileL_write(lua_State* L) {
   // Writing needs a read-write environment; reading does not.
   VLUA_CHECKRW(L);
   LuaFileHandle* f = luaL_checkfile(L, 1);
   if (f->stream == nullptr)
      return luaL_error(L, "%s", _("file not open!"));
   size_t len;
   const char* s = luaL_checklstring(L, 2, &len);
   lua_Integer count = luaL_optinteger(L, 3, (lua_Integer)len);
   if (count < 0)
      return luaL_error(L, "Invalid parameter for %s.", "fileL_write");
   // Never write past the end of the string.
   size_t n = (size_t)count < len ? (size_t)count : len;
   size_t done = n > 0 ? SDL_RWwrite(f->stream, s, 1, n) : 0;
   // A short write returns false plus SDL's error text.
   if (done != n) {
      lua_pushboolean(L, 0);
      lua_pushstring(L, SDL_GetError());
      return 2;
   }
   lua_pushboolean(L, 1);
   return 1;
}

static int fileL_seek(lua_State* L) {
   LuaFileHandle* f = luaL_checkfile(L, 1);
   lua_Integer pos = luaL_checkinteger(L, 2);
   // On a closed handle, seek reports success without doing anything.
   if (f->stream == nullptr) {
      lua_pushboolean(L, 1);
      return 1;
   }
   // The position is absolute from the start of the stream; SDL_RWseek returns a negative value on
   // failure.
   lua_pushboolean(L, SDL_RWseek(f->stream, (Sint64)pos, RW_SEEK_SET) >= 0);
   return 1;
}

static int fileL_name(lua_State* L) {
   lua_pushstring(L, luaL_checkfile(L, 1)->path);
   return 1;
}

static int fileL_mode(lua_State* L) {
   LuaFileHandle* f = luaL_checkfile(L, 1);
   // Exactly one character: 'c' when closed, otherwise the open mode's first character.
   lua_pushlstring(L, &f->mode, 1);
   return 1;
}

static int fileL_size(lua_State* L) {
   lua_pushinteger(L, (lua_Integer)luaL_checkfile(L, 1)->size);
   return 1;
}

static int fileL_isopen(lua_State* L) {
   lua_pushboolean(L, luaL_checkfile(L, 1)->stream != nullptr);
   return 1;
}

static int fileL_filetype(lua_State* L) {
   const char* path = luaL_checkstring(L, 1);
   PHYSFS_Stat st;
   // Missing paths and kinds other than regular files and directories both give nil.
   if (!PHYSFS_stat(path, &st))
      lua_pushnil(L);
   else if (st.filetype == PHYSFS_FILETYPE_REGULAR)
      lua_pushstring(L, "file");
   else if (st.filetype == PHYSFS_FILETYPE_DIRECTORY)
      lua_pushstring(L, "directory");
   else
      lua_pushnil(L);
   return 1;
}

// True when the directory exists in the write directory afterwards.
static int fileL_mkdir(lua_State* L) {
   const char* path = luaL_checkstring(L, 1);
   // PHYSFS_mkdir works in the write directory and also succeeds when the directory already
   // exists.
   lua_pushboolean(L, PHYSFS_mkdir(path) != 0);
   return 1;
}
