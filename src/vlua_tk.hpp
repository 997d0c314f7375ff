// The Lua module "tk": the modal dialogues for scripts, the outfitter on a
// script's own list, and custom full-frame dialogues drawn and driven in Lua.
#pragma once
#include "vlua.hpp"

// Registers "tk" (with "colour") in an environment; returns 0.
int vlua_loadTk(vlua_env env);

// Depth of running custom dialogues (each has a record of its own).
int tk_customDepth(void);
