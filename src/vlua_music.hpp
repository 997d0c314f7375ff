// The Lua module `music`: scripts load, fade in, pause, stop and repeat tracks,
// ask what plays, and delay the next choice of the music script.
#pragma once
#include "vlua.hpp"

extern const luaL_Reg music_methods[];
// Registers `music` in an environment; 0.
int vlua_loadMusic(vlua_env env);
