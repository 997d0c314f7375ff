// Lua state and environments: the one Lua state, the environments scripts run
// in, library registration and the read-write check of bindings.
#pragma once
#include <cstddef>

#include <lua.hpp>

// Registry reference of an environment table; -2 means none.
typedef int vlua_env;

extern lua_State* velkL;
// The environment whose Lua code is running; -2 while no script runs.
extern vlua_env __VLUA_CURENV;

void vlua_init(void);
void vlua_exit(void);
vlua_env vlua_newEnv(int rw);
void vlua_freeEnv(vlua_env env);
// Registers one library (a name/function list ended by an empty pair) in env;
// an object type's table is also its values' __index.
void vlua_register(vlua_env env, const char* libname, const luaL_Reg* methods, int object);
// Pushes env[name] (an ordinary read, so it reads through to the globals).
void vlua_getenv(vlua_env env, const char* name);
// Runs a buffer as a chunk in env; 0 with its results on the stack, or -1 with the message.
int vlua_dobufenv(vlua_env env, const char* buf, size_t len, const char* name);
// Raises "Cannot call %s in read-only environment." unless the running
// environment is read-write; bindings that change game state call it first.
void vlua_checkrw(lua_State* L, const char* funcname);
