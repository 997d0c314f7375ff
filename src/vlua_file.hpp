// The Lua type "file": scripts read files of the data search path and write
// files into the write directory through SDL streams over PhysicsFS.
#pragma once
#include <SDL_rwops.h>
#include <cstdint>

#include "vlua.hpp"

#define FILE_METATABLE "file"
#define LUAFILE_PATH_MAX 260

struct LuaFileHandle {
   char path[LUAFILE_PATH_MAX]; // up to 259 characters, always terminated
   char mode;                   // 'c' while closed, else the first character of the open mode
   int64_t size;                // the stream's size when it was opened
   SDL_RWops* stream;           // owned; null while closed
   bool badpath;                // the path given to new did not fit whole (a zero byte
                                // or more than 259 characters): open refuses it
};

extern const luaL_Reg fileL_methods[];

LuaFileHandle* lua_tofile(lua_State* L, int ind);
LuaFileHandle* luaL_checkfile(lua_State* L, int ind);
int lua_isfile(lua_State* L, int ind);
LuaFileHandle* lua_pushfile(lua_State* L, const LuaFileHandle& lf);
