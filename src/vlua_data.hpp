// The Lua type "data": a flat, fixed-size array of 32-bit floats owned by a
// script, for images and numeric fields computed outside Lua tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <lua.hpp>

#include "vlua.hpp"

#define DATA_METATABLE "data"

enum LuaDataType {
   LUADATA_NUMBER = 0, // 32-bit float
   LUADATA_RELEASED = -1, // after __gc: no elements, every use is an error
};

struct LuaDataBuffer {
   uint64_t size; // bytes
   uint64_t elem; // bytes per element, always 4
   char* data;    // owned by the userdata, freed by its __gc
   int type;      // LuaDataType
};

extern const luaL_Reg dataL_methods[];
int vlua_loadData(vlua_env env);
// Registers the library in the state's registry and pushes its table.
int luaopen_data(lua_State* L);

int lua_isdata(lua_State* L, int ind);
LuaDataBuffer* luaL_checkdata(lua_State* L, int ind);
LuaDataBuffer* lua_todata(lua_State* L, int ind);
// The new userdata takes over the buffer's elements.
LuaDataBuffer* lua_pushdata(lua_State* L, LuaDataBuffer data);
