// The Lua type "audio". Every argument is checked before sound_lock is taken, so
// a Lua error never leaves the lock held; named effects live until shutdown.
#include "vlua_audio.hpp"

#include <AL/efx.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gettext.hpp"
#include "log.hpp"
#include "physfsrwops.hpp"
#include "sound.hpp"
#include "vlua_file.hpp"
#include "vlua_vec2.hpp"

// Entry points of the EFX extension. In this file they are called only after al_info.efx has been
// tested, and only under sound_lock.
extern LPALGENAUXILIARYEFFECTSLOTS nalGenAuxiliaryEffectSlots;
extern LPALDELETEAUXILIARYEFFECTSLOTS nalDeleteAuxiliaryEffectSlots;
extern LPALAUXILIARYEFFECTSLOTI nalAuxiliaryEffectSloti;
extern LPALAUXILIARYEFFECTSLOTF nalAuxiliaryEffectSlotf;
extern LPALGENEFFECTS nalGenEffects;
extern LPALDELETEEFFECTS nalDeleteEffects;
extern LPALEFFECTI nalEffecti;
extern LPALEFFECTF nalEffectf;

// A named effect scripts defined.
struct LuaAudioEfx {
   // Matched against the name given to setEffect by exact string comparison.
   std::string name;
   // The OpenAL effect object, which holds the type and field values.
   ALuint effect;
   // The auxiliary slot that carries the effect. Sources send to the slot, never to the effect
   // directly.
   ALuint slot;
};
// Searched linearly by name. A redefinition overwrites an entry's handles in place, so each name
// has one entry. Only audio_freeEffects empties it.
static std::vector<LuaAudioEfx> lua_efx;
// Set once the device refused a source: the warning is given once a run.
static int audio_outOfSources = 0;

// Declared ahead so the method table below can list every binding.
static int audioL_gc(lua_State* L);
static int audioL_eq(lua_State* L);
static int audioL_new(lua_State* L);
static int audioL_clone(lua_State* L);
static int audioL_play(lua_State* L);
static int audioL_pause(lua_State* L);
static int audioL_isPaused(lua_State* L);
static int audioL_stop(lua_State* L);
static int audioL_isStopped(lua_State* L);
static int audioL_rewind(lua_State* L);
static int audioL_seek(lua_State* L);
static int audioL_tell(lua_State* L);
static int audioL_setVolume(lua_State* L);
static int audioL_getVolume(lua_State* L);
static int audioL_setRelative(lua_State* L);
static int audioL_setPosition(lua_State* L);
static int audioL_getPosition(lua_State* L);
static int audioL_setVelocity(lua_State* L);
static int audioL_getVelocity(lua_State* L);
static int audioL_setLooping(lua_State* L);
static int audioL_isLooping(lua_State* L);
static int audioL_setPitch(lua_State* L);
static int audioL_getPitch(lua_State* L);
static int audioL_setEffect(lua_State* L);
static int audioL_soundPlay(lua_State* L);

// Registered with object set, so the table is its own __index: scripts can call audio.new(...) and
// a:play() alike, and __gc and __eq act as metamethods of every audio value.
const luaL_Reg audioL_methods[] = {
   {"__gc", audioL_gc},
   {"__eq", audioL_eq},
   {"new", audioL_new},
   {"clone", audioL_clone},
   {"play", audioL_play},
   {"pause", audioL_pause},
   {"isPaused", audioL_isPaused},
   {"stop", audioL_stop},
   {"isStopped", audioL_isStopped},
   {"rewind", audioL_rewind},
   {"seek", audioL_seek},
   {"tell", audioL_tell},
   {"setVolume", audioL_setVolume},
   {"getVolume", audioL_getVolume},
   {"setRelative", audioL_setRelative},
   {"setPosition", audioL_setPosition},
   {"getPosition", audioL_getPosition},
   {"setVelocity", audioL_setVelocity},
   {"getVelocity", audioL_getVelocity},
   {"setLooping", audioL_setLooping},
   {"isLooping", audioL_isLooping},
   {"setPitch", audioL_setPitch},
   {"getPitch", audioL_getPitch},
   {"setEffect", audioL_setEffect},
   {"soundPlay", audioL_soundPlay},
   {nullptr, nullptr},
};

// The registry table is shared by name, so every environment that loads audio gets the same method
// table.
int vlua_loadAudio(vlua_env env) {
   vlua_register(env, AUDIO_METATABLE, audioL_methods, 1);
   return 0;
}

// OpenAL objects are deleted only when sound is on and EFX exists, since otherwise none were made.
// The list and the out-of-sources flag are reset in every case, so the next run warns again.
void audio_freeEffects(void) {
   if (!sound_disabled && al_info.efx) {
      soundLock();
      for (const LuaAudioEfx& e : lua_efx) {
         nalDeleteAuxiliaryEffectSlots(1, &e.slot);
         nalDeleteEffects(1, &e.effect);
      }
      soundUnlock();
   }
   lua_efx.clear();
   audio_outOfSources = 0;
}

// Raises the standard argument error for anything that is not an audio value, a file included.
static LuaAudio* luaL_checkaudio(lua_State* L, int ind) {
   return vlua_checkudata<LuaAudio>(L, ind, AUDIO_METATABLE);
}

// The userdata holds a copy of the source name and the buffer pointer. Any other holder of the
// same buffer must raise its refcount first, as clone does.
static LuaAudio* lua_pushaudio(lua_State* L, const LuaAudio& a) {
   return vlua_pushudata(L, a, AUDIO_METATABLE);
}

// A source over buf, relative to the listener at the origin, at the sound level;
// 0 when the device has no source left (the object then stays silent, as a
// dummy does). Under sound_lock.
static ALuint audio_newSource(LuaAudioBuffer* buf) {
   ALuint s = 0;
   // Clears any stale error so that the check below sees only what alGenSources reported.
   alGetError();
   alGenSources(1, &s);
   // Either an error or a zero name counts as failure. Source 0 is the silent marker that
   // audio_live and the other methods test.
   if (alGetError() != AL_NO_ERROR || s == 0) {
      if (!audio_outOfSources)
         WARN(_("OpenAL has no more sources: this audio object and any made while none are free stay silent."));
      audio_outOfSources = 1;
      return 0;
   }
   // Gain starts at the sound level. setVolume later scales its 0..1 value by svolume, so the
   // default equals a volume of 1.
   alSourcei(s, AL_BUFFER, (ALint)buf->buffer);
   alSourcef(s, AL_GAIN, svolume);
   // A relative source at the origin plays at the listener until setRelative or setPosition
   // changes it.
   alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
   alSource3f(s, AL_POSITION, 0.f, 0.f, 0.f);
   return s;
}

// Also reachable from scripts. Stops and deletes the source, then drops one buffer reference; the
// last reference deletes the buffer. A null buffer marks a dummy or an already released object.
static int audioL_gc(lua_State* L) {
   LuaAudio* la = luaL_checkaudio(L, 1);
   if (sound_disabled || la->buf == nullptr)
      return 0;
   soundLock();
   // A clone that got no source still holds a buffer reference, so the source and the buffer are
   // released separately.
   if (la->source != 0) {
      alSourceStop(la->source);
      // The buffer is detached and the source deleted before the buffer is touched, because OpenAL
      // will not delete a buffer a source still uses.
      alSourcei(la->source, AL_BUFFER, AL_NONE);
      alDeleteSources(1, &la->source);
   }
   // Example: new then clone gives refcount 2. The first __gc lowers it to 1 and keeps the buffer;
   // the second lowers it to 0 and deletes it.
   if (--la->buf->refcount <= 0) {
      alDeleteBuffers(1, &la->buf->buffer);
      delete la->buf;
   }
   soundUnlock();
   // A second __gc (a script may call it) finds nothing left to free.
   la->source = 0;
   la->buf = nullptr;
   return 0;
}

// Both arguments must be audio values, else the argument error is raised.
static int audioL_eq(lua_State* L) {
   LuaAudio* a = luaL_checkaudio(L, 1);
   LuaAudio* b = luaL_checkaudio(L, 2);
   // Silent objects all hold source 0 (and clones of one sound its buffer): each
   // is only equal to itself.
   if (a->source == 0 || b->source == 0)
      lua_pushboolean(L, a == b);
   else
      lua_pushboolean(L, a->source == b->source && a->buf == b->buf);
   return 1;
}

// Takes a path string or a file value.
static int audioL_new(lua_State* L) {
   const char* path;
   // lua_isstring is also true for numbers, so the second test keeps audio.new(5) from being read
   // as the path "5".
   if (lua_isstring(L, 1) && !lua_isnumber(L, 1))
      path = lua_tostring(L, 1);
   else if (lua_isfile(L, 1))
      path = lua_tofile(L, 1)->path;
   else
      return luaL_error(L, _("Invalid parameter for %s."), "audioL_new");
   // With sound off the result is a dummy: source 0 and no buffer. Every method then does nothing,
   // and __gc frees nothing.
   if (sound_disabled) {
      lua_pushaudio(L, LuaAudio{0, nullptr});
      return 1;
   }
   // The path names a file of the data file system, never one outside it.
   SDL_RWops* rw = PHYSFSRWOPS_openRead(path);
   // A missing file is a Lua error raised before anything is allocated or locked.
   if (rw == nullptr)
      return luaL_error(L, _("Unable to open '%s'"), path);
   // The refcount starts at 1 for this object alone. The buffer name stays 0 until it is filled
   // below.
   LuaAudio la{0, new LuaAudioBuffer{0, 1}};
   soundLock();
   // A nonzero result means the data could not be made into a buffer.
   if (sound_al_buffer(&la.buf->buffer, rw, path) != 0) {
      // Nothing decodable: an empty buffer that plays nothing.
      alGenBuffers(1, &la.buf->buffer);
   }
   // May be 0 when the device has run out of sources. The object then keeps its buffer reference
   // but stays silent.
   la.source = audio_newSource(la.buf);
   soundUnlock();
   SDL_RWclose(rw);
   lua_pushaudio(L, la);
   return 1;
}

// Shares the buffer and gets a source of its own. Volume, position, pitch and looping are not
// copied: the new source starts from audio_newSource's settings.
static int audioL_clone(lua_State* L) {
   LuaAudio* src = luaL_checkaudio(L, 1);
   // Cloning a dummy, or an object whose __gc has run, gives a dummy.
   if (sound_disabled || src->buf == nullptr) {
      lua_pushaudio(L, LuaAudio{0, nullptr});
      return 1;
   }
   LuaAudio la{0, src->buf};
   soundLock();
   // Raised under the lock, as __gc lowers it under the lock.
   la.buf->refcount++;
   la.source = audio_newSource(la.buf);
   soundUnlock();
   lua_pushaudio(L, la);
   return 1;
}

// The object at 1, or null when it is a dummy or sound is off.
static LuaAudio* audio_live(lua_State* L) {
   // Still raises the type error for a non-audio first argument, even though a dummy gives null.
   LuaAudio* la = luaL_checkaudio(L, 1);
   if (sound_disabled || la->source == 0)
      return nullptr;
   return la;
}

// Returns 0 and leaves *state untouched for a dummy, so each caller decides what a dummy reports.
static int audio_sourceState(lua_State* L, ALint* state) {
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   alGetSourcei(la->source, AL_SOURCE_STATE, state);
   soundUnlock();
   return 1;
}

// Returns true even for a dummy, so a script cannot tell a silent object from its result.
static int audioL_play(lua_State* L) {
   LuaAudio* la = audio_live(L);
   if (la != nullptr) {
      soundLock();
      alSourcePlay(la->source);
      soundUnlock();
   }
   lua_pushboolean(L, 1);
   return 1;
}

static int audioL_pause(lua_State* L) {
   LuaAudio* la = audio_live(L);
   if (la != nullptr) {
      soundLock();
      alSourcePause(la->source);
      soundUnlock();
   }
   return 0;
}

static int audioL_isPaused(lua_State* L) {
   ALint state = 0;
   int live = audio_sourceState(L, &state);
   // A dummy never counts as paused.
   lua_pushboolean(L, live && state == AL_PAUSED);
   return 1;
}

static int audioL_stop(lua_State* L) {
   LuaAudio* la = audio_live(L);
   if (la != nullptr) {
      soundLock();
      alSourceStop(la->source);
      soundUnlock();
   }
   return 0;
}

static int audioL_isStopped(lua_State* L) {
   ALint state = 0;
   int live = audio_sourceState(L, &state);
   // A dummy always counts as stopped, since it never plays.
   lua_pushboolean(L, !live || state == AL_STOPPED);
   return 1;
}

static int audioL_rewind(lua_State* L) {
   LuaAudio* la = audio_live(L);
   if (la != nullptr) {
      soundLock();
      alSourceRewind(la->source);
      soundUnlock();
   }
   return 0;
}

// The seek unit at ind: 1 seconds, 0 samples; raises the unit error otherwise.
static int audio_checkUnit(lua_State* L, int ind) {
   // The unit defaults to seconds when the argument is absent or nil.
   const char* unit = luaL_optstring(L, ind, "seconds");
   if (strcmp(unit, "seconds") == 0)
      return 1;
   if (strcmp(unit, "samples") == 0)
      return 0;
   return luaL_error(L, _("Unknown seek source '%s'! Should be either 'seconds' or 'samples'!"), unit);
}

// The offset and unit are checked before the dummy test, so a bad unit raises the same error with
// sound on or off.
static int audioL_seek(lua_State* L) {
   luaL_checkaudio(L, 1);
   double offset = luaL_checknumber(L, 2);
   int seconds = audio_checkUnit(L, 3);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   // The offset is narrowed to float for OpenAL. With 'samples' it is read as a sample index.
   alSourcef(la->source, seconds ? AL_SEC_OFFSET : AL_SAMPLE_OFFSET, (ALfloat)offset);
   soundUnlock();
   return 0;
}

// A dummy reports -1, which no real offset can be.
static int audioL_tell(lua_State* L) {
   luaL_checkaudio(L, 1);
   int seconds = audio_checkUnit(L, 2);
   LuaAudio* la = audio_live(L);
   if (la == nullptr) {
      lua_pushnumber(L, -1.);
      return 1;
   }
   ALfloat v = 0.f;
   soundLock();
   alGetSourcef(la->source, seconds ? AL_SEC_OFFSET : AL_SAMPLE_OFFSET, &v);
   soundUnlock();
   lua_pushnumber(L, v);
   return 1;
}

static int audioL_setVolume(lua_State* L) {
   luaL_checkaudio(L, 1);
   double vol = luaL_checknumber(L, 2);
   // Clamped to 0..1, for example 1.5 becomes 1 and -2 becomes 0.
   vol = vol < 0. ? 0. : (vol > 1. ? 1. : vol);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   // The stored gain is the scaled value: 0.5 at svolume 0.8 gives 0.4. getVolume divides svolume
   // back out.
   alSourcef(la->source, AL_GAIN, (ALfloat)(vol * svolume));
   soundUnlock();
   return 0;
}

// With sound off the answer is 0. With no argument it is the linear global volume svolume_lin, not
// a source's volume.
static int audioL_getVolume(lua_State* L) {
   if (sound_disabled) {
      lua_pushnumber(L, 0.);
      return 1;
   }
   if (lua_isnoneornil(L, 1)) {
      lua_pushnumber(L, svolume_lin);
      return 1;
   }
   LuaAudio* la = luaL_checkaudio(L, 1);
   ALfloat gain = 0.f;
   // A source of 0 leaves the gain at 0, so a dummy reports 0.
   if (la->source != 0) {
      soundLock();
      alGetSourcef(la->source, AL_GAIN, &gain);
      soundUnlock();
   }
   // At sound level 0 the gain cannot be divided back out.
   lua_pushnumber(L, svolume > 0.f ? gain / svolume : 0.);
   return 1;
}

static int audioL_setRelative(lua_State* L) {
   luaL_checkaudio(L, 1);
   int rel = lua_toboolean(L, 2);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   alSourcei(la->source, AL_SOURCE_RELATIVE, rel ? AL_TRUE : AL_FALSE);
   soundUnlock();
   return 0;
}

// Shared by setPosition and setVelocity. Missing coordinates default to 0, so setPosition(a, 3)
// sets (3, 0, 0).
static int audio_set3(lua_State* L, ALenum param) {
   luaL_checkaudio(L, 1);
   ALfloat x = (ALfloat)luaL_optnumber(L, 2, 0.);
   ALfloat y = (ALfloat)luaL_optnumber(L, 3, 0.);
   ALfloat z = (ALfloat)luaL_optnumber(L, 4, 0.);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   alSource3f(la->source, param, x, y, z);
   soundUnlock();
   return 0;
}

// Always returns three numbers; a dummy gives zeros.
static int audio_get3(lua_State* L, ALenum param) {
   LuaAudio* la = audio_live(L);
   ALfloat v[3] = {0.f, 0.f, 0.f};
   if (la != nullptr) {
      soundLock();
      alGetSource3f(la->source, param, &v[0], &v[1], &v[2]);
      soundUnlock();
   }
   for (float f : v)
      lua_pushnumber(L, f);
   return 3;
}

static int audioL_setPosition(lua_State* L) {
   return audio_set3(L, AL_POSITION);
}
static int audioL_getPosition(lua_State* L) {
   return audio_get3(L, AL_POSITION);
}
static int audioL_setVelocity(lua_State* L) {
   return audio_set3(L, AL_VELOCITY);
}
static int audioL_getVelocity(lua_State* L) {
   return audio_get3(L, AL_VELOCITY);
}

static int audioL_setLooping(lua_State* L) {
   luaL_checkaudio(L, 1);
   int loop = lua_toboolean(L, 2);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   alSourcei(la->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
   soundUnlock();
   return 0;
}

static int audioL_isLooping(lua_State* L) {
   LuaAudio* la = audio_live(L);
   ALint loop = AL_TRUE;
   if (la != nullptr) {
      soundLock();
      alGetSourcei(la->source, AL_LOOPING, &loop);
      soundUnlock();
   }
   lua_pushboolean(L, loop == AL_TRUE);
   return 1;
}

static int audioL_setPitch(lua_State* L) {
   luaL_checkaudio(L, 1);
   ALfloat pitch = (ALfloat)luaL_checknumber(L, 2);
   LuaAudio* la = audio_live(L);
   if (la == nullptr)
      return 0;
   soundLock();
   alSourcef(la->source, AL_PITCH, pitch);
   soundUnlock();
   return 0;
}

static int audioL_getPitch(lua_State* L) {
   LuaAudio* la = audio_live(L);
   // A dummy reports 1, the pitch that leaves the sound unchanged.
   ALfloat pitch = 1.f;
   if (la != nullptr) {
      soundLock();
      alGetSourcef(la->source, AL_PITCH, &pitch);
      soundUnlock();
   }
   lua_pushnumber(L, pitch);
   return 1;
}

/*
 * Effects.
 */
// One field of an effect table: its key, the OpenAL property, and how it is
// read ('f' number, 'i' integer, 'b' boolean).
struct EfxField {
   // Looked up in the params table passed to audio.setEffect.
   const char* key;
   ALenum param;
   // With 'b' any value but nil or false gives 1. With 'i' the value must be a whole number within
   // int. With 'f' any number is taken.
   char kind;
};
// Ties the type name a script gives to the OpenAL effect type and the fields that type accepts.
struct EfxType {
   const char* name;
   ALint type;
   const EfxField* fields;
};

// A null key ends every field list; audio_defineEffect walks each list until it.
static const EfxField efx_reverb[] = {
   {"density", AL_REVERB_DENSITY, 'f'},
   {"diffusion", AL_REVERB_DIFFUSION, 'f'},
   {"gain", AL_REVERB_GAIN, 'f'},
   {"highgain", AL_REVERB_GAINHF, 'f'},
   {"decaytime", AL_REVERB_DECAY_TIME, 'f'},
   {"decayhighratio", AL_REVERB_DECAY_HFRATIO, 'f'},
   {"earlygain", AL_REVERB_REFLECTIONS_GAIN, 'f'},
   {"earlydelay", AL_REVERB_REFLECTIONS_DELAY, 'f'},
   {"lategain", AL_REVERB_LATE_REVERB_GAIN, 'f'},
   {"latedelay", AL_REVERB_LATE_REVERB_DELAY, 'f'},
   {"roomrolloff", AL_REVERB_ROOM_ROLLOFF_FACTOR, 'f'},
   {"airabsorption", AL_REVERB_AIR_ABSORPTION_GAINHF, 'f'},
   {"highlimit", AL_REVERB_DECAY_HFLIMIT, 'b'},
   {nullptr, 0, 0},
};
static const EfxField efx_distortion[] = {
   {"gain", AL_DISTORTION_GAIN, 'f'},
   {"edge", AL_DISTORTION_EDGE, 'f'},
   {"lowcut", AL_DISTORTION_LOWPASS_CUTOFF, 'f'},
   {"center", AL_DISTORTION_EQCENTER, 'f'},
   {"bandwidth", AL_DISTORTION_EQBANDWIDTH, 'f'},
   {nullptr, 0, 0},
};
static const EfxField efx_chorus[] = {
   {"waveform", AL_CHORUS_WAVEFORM, 'i'}, {"phase", AL_CHORUS_PHASE, 'i'},
   {"rate", AL_CHORUS_RATE, 'f'},         {"depth", AL_CHORUS_DEPTH, 'f'},
   {"feedback", AL_CHORUS_FEEDBACK, 'f'}, {"delay", AL_CHORUS_DELAY, 'f'},
   {nullptr, 0, 0},
};
static const EfxField efx_compressor[] = {
   {"enable", AL_COMPRESSOR_ONOFF, 'b'},
   {nullptr, 0, 0},
};
static const EfxField efx_echo[] = {
   {"delay", AL_ECHO_DELAY, 'f'},       {"tapdelay", AL_ECHO_LRDELAY, 'f'}, {"damping", AL_ECHO_DAMPING, 'f'},
   {"feedback", AL_ECHO_FEEDBACK, 'f'}, {"spread", AL_ECHO_SPREAD, 'f'},    {nullptr, 0, 0},
};
static const EfxField efx_ringmod[] = {
   {"frequency", AL_RING_MODULATOR_FREQUENCY, 'f'},
   {"highcut", AL_RING_MODULATOR_HIGHPASS_CUTOFF, 'f'},
   {"waveform", AL_RING_MODULATOR_WAVEFORM, 'i'},
   {nullptr, 0, 0},
};
static const EfxField efx_equalizer[] = {
   {"lowgain", AL_EQUALIZER_LOW_GAIN, 'f'},         {"lowcut", AL_EQUALIZER_LOW_CUTOFF, 'f'},
   {"lowmidgain", AL_EQUALIZER_MID1_GAIN, 'f'},     {"lowmidfrequency", AL_EQUALIZER_MID1_CENTER, 'f'},
   {"lowmidbandwidth", AL_EQUALIZER_MID1_WIDTH, 'f'}, {"highmidgain", AL_EQUALIZER_MID2_GAIN, 'f'},
   {"highmidfrequency", AL_EQUALIZER_MID2_CENTER, 'f'}, {"highmidbandwidth", AL_EQUALIZER_MID2_WIDTH, 'f'},
   {"highgain", AL_EQUALIZER_HIGH_GAIN, 'f'},       {"highcut", AL_EQUALIZER_HIGH_CUTOFF, 'f'},
   {nullptr, 0, 0},
};
// The fine-tune key carries a trailing apostrophe: that is how scripts spell it.
static const EfxField efx_pitchshifter[] = {
   {"tunecoarse", AL_PITCH_SHIFTER_COARSE_TUNE, 'i'},
   {"tunefine'", AL_PITCH_SHIFTER_FINE_TUNE, 'i'},
   {nullptr, 0, 0},
};
static const EfxField efx_vocalmorpher[] = {
   {"phonemea", AL_VOCAL_MORPHER_PHONEMEA, 'i'},
   {"phonemeb", AL_VOCAL_MORPHER_PHONEMEB, 'i'},
   {"tunecoarsea", AL_VOCAL_MORPHER_PHONEMEA_COARSE_TUNING, 'i'},
   {"tunecoarseb", AL_VOCAL_MORPHER_PHONEMEB_COARSE_TUNING, 'i'},
   {"waveform", AL_VOCAL_MORPHER_WAVEFORM, 'i'},
   {"rate", AL_VOCAL_MORPHER_RATE, 'f'},
   {nullptr, 0, 0},
};
static const EfxField efx_flanger[] = {
   {"waveform", AL_FLANGER_WAVEFORM, 'i'}, {"phase", AL_FLANGER_PHASE, 'i'},
   {"rate", AL_FLANGER_RATE, 'f'},         {"depth", AL_FLANGER_DEPTH, 'f'},
   {"feedback", AL_FLANGER_FEEDBACK, 'f'}, {"delay", AL_FLANGER_DELAY, 'f'},
   {nullptr, 0, 0},
};
static const EfxField efx_freqshifter[] = {
   {"frequency", AL_FREQUENCY_SHIFTER_FREQUENCY, 'f'},
   {"leftdirection", AL_FREQUENCY_SHIFTER_LEFT_DIRECTION, 'i'},
   {"rightdirection", AL_FREQUENCY_SHIFTER_RIGHT_DIRECTION, 'i'},
   {nullptr, 0, 0},
};
// Searched by exact name with a range-for, so this array needs no terminator.
static const EfxType efx_types[] = {
   {"reverb", AL_EFFECT_REVERB, efx_reverb},
   {"distortion", AL_EFFECT_DISTORTION, efx_distortion},
   {"chorus", AL_EFFECT_CHORUS, efx_chorus},
   {"compressor", AL_EFFECT_COMPRESSOR, efx_compressor},
   {"echo", AL_EFFECT_ECHO, efx_echo},
   {"ringmodulator", AL_EFFECT_RING_MODULATOR, efx_ringmod},
   {"equalizer", AL_EFFECT_EQUALIZER, efx_equalizer},
   {"pitchshifter", AL_EFFECT_PITCH_SHIFTER, efx_pitchshifter},
   {"vocalmorpher", AL_EFFECT_VOCAL_MORPHER, efx_vocalmorpher},
   {"flanger", AL_EFFECT_FLANGER, efx_flanger},
   {"frequencyshifter", AL_EFFECT_FREQUENCY_SHIFTER, efx_freqshifter},
};

// One checked field value, ready to give to OpenAL.
struct EfxValue {
   // Kept as a double until the lock is taken. Integers are cast only after the range check has
   // passed.
   ALenum param;
   char kind;
   double value;
};

// audio.setEffect(name, params): defines (or redefines) a named effect. Every
// field is read and checked first; only then are OpenAL objects made.
static int audio_defineEffect(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   luaL_checktype(L, 2, LUA_TTABLE);
   lua_getfield(L, 2, "type");
   const char* type = luaL_checkstring(L, -1);
   lua_pop(L, 1);
   lua_getfield(L, 2, "volume");
   // An absent volume becomes -1. Only a positive volume is applied to the slot.
   double volume = luaL_optnumber(L, -1, -1.);
   lua_pop(L, 1);
   const EfxType* et = nullptr;
   // The names are distinct, so at most one entry matches.
   for (const EfxType& t : efx_types)
      if (strcmp(t.name, type) == 0)
         et = &t;
   if (et == nullptr)
      return luaL_error(L, _("Usupported audio effect type '%s'!"), type);
   std::vector<EfxValue> values;
   for (const EfxField* f = et->fields; f->key != nullptr; f++) {
      lua_getfield(L, 2, f->key);
      // Nil fields are skipped, leaving OpenAL's default for that property.
      if (!lua_isnil(L, -1)) {
         double v;
         if (f->kind == 'b')
            v = lua_toboolean(L, -1);
         else {
            if (!lua_isnumber(L, -1))
               return luaL_error(L, _("Effect field '%s' must be a number."), f->key);
            v = lua_tonumber(L, -1);
            // An int OpenAL takes: past its range a cast would wrap (or be
            // undefined, for inf).
            if (f->kind == 'i' && !vlua_isId(v, INT_MIN, INT_MAX))
               return luaL_error(L, _("Effect field '%s' must be an integer."), f->key);
         }
         // Values are only queued here. An error raised at a later field leaves no OpenAL object
         // made.
         values.push_back({f->param, f->kind, v});
      }
      lua_pop(L, 1);
   }
   // When sound or EFX is off, the checks still run, then true is returned without making
   // anything.
   if (sound_disabled || !al_info.efx) {
      lua_pushboolean(L, 1);
      return 1;
   }

   soundLock();
   ALuint effect = 0, slot = 0;
   // Clears stale errors so the check below covers both making the effect and setting its type.
   alGetError();
   nalGenEffects(1, &effect);
   nalEffecti(effect, AL_EFFECT_TYPE, et->type);
   if (alGetError() != AL_NO_ERROR) {
      // The library lacks this type (OpenAL Soft 1.19.1 has no vocal morpher):
      // the name is still defined, with an effect that changes nothing.
      WARN_IN("audioL_setEffect", _("OpenAL does not support the audio effect type '%s': effect '%s' does nothing."),
              type, name);
      // Dropping the queued values keeps type-specific properties off an effect whose type was
      // refused. The slot is still made.
      values.clear();
   }
   for (const EfxValue& v : values) {
      if (v.kind == 'f')
         nalEffectf(effect, v.param, (ALfloat)v.value);
      else
         nalEffecti(effect, v.param, (ALint)v.value);
   }
   nalGenAuxiliaryEffectSlots(1, &slot);
   // A volume of 0 or less leaves the slot's default gain.
   if (volume > 0.)
      nalAuxiliaryEffectSlotf(slot, AL_EFFECTSLOT_GAIN, (ALfloat)volume);
   nalAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, (ALint)effect);
   // Redefining a name points its entry at the new effect and slot. Otherwise a new entry is
   // added.
   int found = 0;
   for (LuaAudioEfx& e : lua_efx)
      if (e.name == name) {
         e.effect = effect;
         e.slot = slot;
         found = 1;
      }
   if (!found)
      lua_efx.push_back({name, effect, slot});
   soundUnlock();
   return 0;
}

// Dispatches on the first argument. A non-audio value defines a named effect; an audio value
// attaches a named effect to that source or detaches it.
static int audioL_setEffect(lua_State* L) {
   if (!vlua_isudata(L, 1, AUDIO_METATABLE)) {
      if (sound_disabled || !al_info.efx) {
         lua_pushboolean(L, 1);
         return 1;
      }
      return audio_defineEffect(L);
   }
   LuaAudio* la = luaL_checkaudio(L, 1);
   const char* name = luaL_checkstring(L, 2);
   // Enable defaults to true when absent or nil. So setEffect(a, "x") attaches x, and setEffect(a,
   // "x", false) detaches whatever is attached.
   int enable = lua_isnoneornil(L, 3) ? 1 : lua_toboolean(L, 3);
   if (sound_disabled || !al_info.efx || la->source == 0) {
      lua_pushboolean(L, 1);
      return 1;
   }
   soundLock();
   if (!enable) {
      // Disabling clears send 0 whatever it held; the name is not looked up.
      alSource3i(la->source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
      soundUnlock();
      lua_pushboolean(L, 1);
      return 1;
   }
   for (const LuaAudioEfx& e : lua_efx) {
      if (e.name != name)
         continue;
      // Points send 0 at the effect's slot with no filter, replacing any effect attached before.
      alSource3i(la->source, AL_AUXILIARY_SEND_FILTER, (ALint)e.slot, 0, AL_FILTER_NULL);
      soundUnlock();
      lua_pushboolean(L, 1);
      return 1;
   }
   soundUnlock();
   // An unknown name is only a warning, not a Lua error, and the call returns nothing.
   WARN_IN("audioL_setEffect", _("Unknown audio effect '%s'!"), name);
   return 0;
}

/* audio.soundPlay(name, pos, vel): an engine sound as a voice; at the listener
 * when no position is given. */
static int audioL_soundPlay(lua_State* L) {
   const char* name = luaL_checkstring(L, 1);
   // With no position, or nil, the sound plays at the listener. A name sound_get does not know (id
   // below 0) plays nothing.
   if (lua_gettop(L) < 2 || lua_isnil(L, 2)) {
      if (sound_disabled)
         return 0;
      int id = sound_get(name);
      if (id >= 0)
         sound_playListener(id);
      return 0;
   }
   vec2* pos = luaL_checkvector(L, 2);
   // Velocity defaults to zero. A third argument is passed to luaL_checkvector whenever it exists,
   // even when it is nil.
   vec2 vel{};
   if (lua_gettop(L) >= 3)
      vel = *luaL_checkvector(L, 3);
   if (sound_disabled)
      return 0;
   // The vectors are checked before the sound_disabled test, so bad arguments raise an error with
   // sound off too.
   sound_playPos(sound_get(name), pos->x, pos->y, vel.x, vel.y);
   return 0;
}
