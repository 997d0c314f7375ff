// Lua library "hook" for mission and event scripts: registering and removing hooks.
#pragma once
#include "vlua.hpp"

// Registers "hook" in an environment (missions and events only).
int vlua_loadHook(vlua_env env);
