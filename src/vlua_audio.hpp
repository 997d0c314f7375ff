// The Lua type "audio": scripts play sound files of their own, each object one
// OpenAL source over a shared decoded buffer, define named EFX effects and route
// objects through them, and play the engine's loaded sounds as voices.
#pragma once
#include <AL/al.h>

#include "vlua.hpp"

#define AUDIO_METATABLE "audio"

// The decoded buffer that clones share; freed with its last object.
struct LuaAudioBuffer {
   ALuint buffer;
   int refcount;
};
struct LuaAudio {
   ALuint source;       // 0 in a dummy object (sound off, or no source was free)
   LuaAudioBuffer* buf; // none in a dummy object
};

extern const luaL_Reg audioL_methods[];
// Registers `audio` in an environment; 0.
int vlua_loadAudio(vlua_env env);
// Frees the named effects and forgets that the device ran out of sources (at
// sound shutdown).
void audio_freeEffects(void);
