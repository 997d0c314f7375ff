// The one Lua state and its script environments: every script of the data pack
// runs in an environment table of its own that reads through to the globals,
// carries the engine's libraries and its own `require` over the data pack.
#pragma once
#include <cstddef>

#include <lua.hpp>

// Handle of an environment: a registry reference to its table. -2 means none.
typedef int vlua_env;
#define VLUA_NOENV (-2)

extern lua_State* velkL;
// The environment whose Lua code is running now; -2 while no script runs.
extern vlua_env __VLUA_CURENV;
// Registry reference of the table handed out by corv.cache (-2 until the first
// standard set is registered).
extern int cache_table;

// Creates a raw Lua state; fatal when none can be made.
lua_State* vlua_newState(void);
// Start-up: creates velkL and prepares its global table (safe library set,
// translation functions, print). Fatal on failure.
void vlua_init(void);
// Shutdown: closes velkL.
void vlua_exit(void);

// A new environment (read-write when rw is set); VLUA_NOENV if Lua kept failing.
// Making environments and registering libraries run protected: an error (of a
// finalizer the allocations ran) is logged, never a panic.
vlua_env vlua_newEnv(int rw);
void vlua_freeEnv(vlua_env env);

// Registers one library in an environment: one registry table per name shared by
// every environment, filled from `methods` when first created. With `object` the
// table is its own __index, so values carrying it as metatable find their methods.
// The table becomes env[name] and env.corv[name].
int vlua_register(vlua_env env, const char* name, const luaL_Reg* methods, int object = 0);
// The standard library set (corv first); returns 0.
int vlua_loadStandard(vlua_env env);
// The graphics library set; returns 0.
int vlua_loadGFX(vlua_env env);

// Pushes env[name]: the environment's own field, else the global of that name
// (what the environment's own metatable gives); no metamethod runs. Pushes nil
// when env is not a live environment.
void vlua_getenv(vlua_env env, const char* name);
// Pops the top of the stack into env[name] (a raw write).
void vlua_setenv(vlua_env env, const char* name);

// Shared tables (the global table, the standard libraries, every registered
// library) reach scripts as read-only views: writes raise "Cannot set %s.%s:
// the table is shared and read-only.", and their metatables are protected.
// Replaces a view at idx by the real table it shows (anything else stays), for
// engine code that walks or fills a shared table.
void vlua_rawcontent(lua_State* L, int idx);

// Loads a text chunk. Precompiled chunks (anything starting with "\27") are refused
// with an error, like a syntax error. Every chunk the engine loads goes through here.
int vlua_loadbuffer(lua_State* L, const char* buf, size_t len, const char* name);
// Loads and runs a chunk in env under the call convention, all results kept.
// 0 with the results on the stack, -1 with the error message on the stack.
int vlua_dobufenv(vlua_env env, const char* buf, size_t len, const char* name);
// Calls the function below its nargs arguments with __VLUA_CURENV = env for the call.
// Returns 0 or the Lua error code with the message on the stack.
int vlua_pcall(vlua_env env, int nargs, int nresults);

// True when the running environment is read-write.
/*
 * Object types: a value is a userdata carrying the registry metatable of its
 * type's name, and its type is tested by comparing metatables.
 */
// 1 when the value at ind carries the registry metatable `tname`.
int vlua_isudata(lua_State* L, int ind, const char* tname);
// The value at ind as a T, or the standard argument error naming `tname`.
template <typename T>
T* vlua_checkudata(lua_State* L, int ind, const char* tname) {
   if (!vlua_isudata(L, ind, tname))
      luaL_typerror(L, ind, tname);
   return static_cast<T*>(lua_touserdata(L, ind));
}
// Raises the standard argument error for an object whose __gc has already run
// (a script may call it itself): "<tname> has been released". Never returns.
inline int vlua_releasederror(lua_State* L, int ind, const char* tname) {
   return luaL_argerror(L, ind, lua_pushfstring(L, "%s has been released", tname));
}
// Pushes a copy of v as a userdata with the registry metatable `tname`.
template <typename T>
T* vlua_pushudata(lua_State* L, const T& v, const char* tname) {
   T* p = static_cast<T*>(lua_newuserdata(L, sizeof(T)));
   *p = v;
   luaL_getmetatable(L, tname);
   lua_setmetatable(L, -2);
   return p;
}

int vlua_isrw(lua_State* L);
// Raises "Cannot call %s in read-only environment." unless the running
// environment is read-write. Bindings that change game state call VLUA_CHECKRW(L).
void vlua_checkrw(lua_State* L, const char* func);
#define VLUA_CHECKRW(L) vlua_checkrw((L), __func__)

// Reads argument ind as an id: a whole number from lo to hi, else a Lua error
// "%s id %g is not a whole number from %lld to %lld." naming what (a cast
// would wrap 2^32 + k onto k and cut 1.5 to 1).
long long vlua_checkId(lua_State* L, int ind, long long lo, long long hi, const char* what);
// What vlua_checkName takes besides a name of visible characters (or'ed flags).
enum {
   // The empty string, where it names something a saved game keeps as it is (a
   // variable, a claim); a ship, cargo or hook needs a name.
   VLUA_NAME_EMPTY = 1,
   // Tabs, line breaks and the other bytes XML text holds: a script's own text
   // or key (a variable's value) that the writer keeps whole.
   VLUA_NAME_TEXT = 2,
};
// Reads the value at ind as a string the game keeps in saved games (a ship's
// name, a claim, a hook's function, a script variable): a string (or number)
// without a zero byte that vxml_canWriteName accepts (with VLUA_NAME_TEXT:
// vxml_canWriteString), not empty unless flags allow it. Anything else is the
// standard argument error naming argument arg (0: ind itself; a value inside a
// table argument names the table). Taken, such a string would make every later
// save fail, or be left out of it.
const char* vlua_checkName(lua_State* L, int ind, int arg = 0, int flags = 0);
// The rule of vlua_checkId for a function that answers quietly: 1 when v is a
// whole number from lo to hi, else 0 (NaN included).
int vlua_isId(lua_Number v, long long lo, long long hi);
// Reads argument ind as a whole number from lo to hi (an index, a quantity),
// else a Lua error "%s %g is not a whole number from %lld to %lld." naming
// what: the rule of vlua_checkId for numbers that are not ids.
long long vlua_checkWhole(lua_State* L, int ind, long long lo, long long hi, const char* what);
// Reads argument ind as Lua reads an integer argument, truncated toward zero,
// and refuses a number outside the int's range (NaN included) with the standard
// argument error "value out of range", where a cast would wrap 2^32 + k onto k.
int vlua_checkInt(lua_State* L, int ind);
// v truncated toward zero and kept within the int's range instead of wrapping:
// for limits, sizes and orders, where a number past the range means the most
// (or least) there is. NaN raises "Invalid parameter for %s." naming func.
int vlua_toIntClamp(lua_State* L, lua_Number v, const char* func);
// vlua_toIntClamp of argument ind (a number), or def when it is none or nil.
int vlua_checkIntClamp(lua_State* L, int ind, const char* func);
int vlua_optIntClamp(lua_State* L, int ind, int def, const char* func);
