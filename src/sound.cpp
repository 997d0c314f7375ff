// Sound: the OpenAL device and context, the EFX probe, the source pool, the
// sounds of "snd/sounds/", voices, groups, the sound level, game-speed pitch and
// the nebula environment. Every OpenAL call of the program runs under sound_lock.
#include "sound.hpp"

#include <AL/efx.h>
#include <SDL_audio.h>
#include <SDL_timer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <physfs.h>

#include "array.hpp"
#include "camera.hpp"
#include "conf.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "music.hpp"
#include "physfsrwops.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "player_autonav.hpp"
#include "space.hpp"
#include "vlua_audio.hpp"

// Upper bound of the source pool; sound_al_init stops earlier when OpenAL refuses a source or
// sound_sourceLimit is reached.
#define SOUND_MAX_SOURCES 128
// Distance up to which the inverse-distance-clamped model leaves gain unchanged; beyond
// SOUND_MAX_DISTANCE it stops falling further.
#define SOUND_REFERENCE_DISTANCE 500.f
#define SOUND_MAX_DISTANCE 25000.f
#define SOUND_SPEED 3433.f         // speed of sound in units per second
#define SOUND_CUT_DISTANCE 1000.   // same-named voices this near the listener cut each other
// Length of a group fade-out; sound_al_update lowers gain by 1% per tick, so it reaches 0 at 100.
#define GROUP_FADE_MS 100u

// Off until sound_init has set sound up.
int sound_disabled = 1;
// Set at the end of sound_init, cleared again by sound_exit.
int sound_initialized = 0;
alSound* sound_list = nullptr;
alCapabilities al_info{};
ALCdevice* al_device = nullptr;
ALCcontext* al_context = nullptr;

// Free sources, used as a stack: voices and groups pop from the end, and sound_update pushes
// stopped voice sources back.
ALuint* source_stack = nullptr;
int source_nstack = 0;
// Sources not owned by a group: the ones voices use, and the ones global gain, pitch, pause and
// nebula changes walk.
ALuint* source_total = nullptr;
int source_ntotal = 0;
// Every source ever created, group sources included, so sound_exit can delete them all.
ALuint* source_all = nullptr;
int source_nall = 0;

SDL_mutex* sound_lock = nullptr;
SDL_mutex* voice_mutex = nullptr;

// svolume_lin is the level as set, svolume the gain derived from it, and svolume_speed the extra
// factor game speed applies (1 at normal speed).
float svolume_lin = 1.f, svolume = 1.f, svolume_speed = 1.f;
// Index of the "compression" sound, -1 when absent. snd_compressionG is its one-source group, and
// snd_compression_gain is the fraction last set by sound_setSpeed.
int snd_compression = -1;
int snd_compressionG = 0;
double snd_compression_gain = 0.;

// Doubly linked playing voices, guarded by voice_mutex; voice_pool keeps finished records for
// reuse, so plays do not allocate each time.
alVoice* voice_active = nullptr;
static alVoice* voice_pool = nullptr;
static int voice_genid = 0;

alGroup* al_groups = nullptr;
int al_ngroups = 0;
static int al_groupidgen = 0;

// While recording is on, each group play is appended as (group, sound index) and each voice start
// as the sound's name.
std::vector<std::pair<int, int>> sound_groupPlays;
int sound_groupRecording = 0;
std::vector<std::string> sound_voiceStarts;
int sound_voiceRecording = 0;

static uint32_t sound_sdlTicks(void) {
   return SDL_GetTicks();
}
// Time and the OpenAL version string are read only through these pointers, so whatever they point
// to decides fade timing and the EFX version check.
uint32_t (*sound_ticks)(void) = sound_sdlTicks;
static const char* sound_realVersion(void) {
   return alGetString(AL_VERSION);
}
const char* (*sound_alVersion)(void) = sound_realVersion;
// Caps the pool size when 0 or more; -1 leaves only SOUND_MAX_SOURCES as the bound.
int sound_sourceLimit = -1;

// EFX entry points, fetched at run time.
static ALuint efx_directSlot = 0;
// efx_directSlot is the auxiliary slot every pool source sends to; sound_env loads efx_reverb into
// it inside a nebula.
static ALuint efx_reverb = 0;
static ALuint efx_echo = 0;
LPALGENAUXILIARYEFFECTSLOTS nalGenAuxiliaryEffectSlots = nullptr;
LPALDELETEAUXILIARYEFFECTSLOTS nalDeleteAuxiliaryEffectSlots = nullptr;
LPALISAUXILIARYEFFECTSLOT nalIsAuxiliaryEffectSlot = nullptr;
LPALAUXILIARYEFFECTSLOTI nalAuxiliaryEffectSloti = nullptr;
LPALAUXILIARYEFFECTSLOTIV nalAuxiliaryEffectSlotiv = nullptr;
LPALAUXILIARYEFFECTSLOTF nalAuxiliaryEffectSlotf = nullptr;
LPALAUXILIARYEFFECTSLOTFV nalAuxiliaryEffectSlotfv = nullptr;
LPALGETAUXILIARYEFFECTSLOTI nalGetAuxiliaryEffectSloti = nullptr;
LPALGETAUXILIARYEFFECTSLOTIV nalGetAuxiliaryEffectSlotiv = nullptr;
LPALGETAUXILIARYEFFECTSLOTF nalGetAuxiliaryEffectSlotf = nullptr;
LPALGETAUXILIARYEFFECTSLOTFV nalGetAuxiliaryEffectSlotfv = nullptr;
LPALGENFILTERS nalGenFilters = nullptr;
LPALDELETEFILTERS nalDeleteFilters = nullptr;
LPALFILTERI nalFilteri = nullptr;
LPALFILTERIV nalFilteriv = nullptr;
LPALFILTERF nalFilterf = nullptr;
LPALFILTERFV nalFilterfv = nullptr;
LPALGENEFFECTS nalGenEffects = nullptr;
LPALDELETEEFFECTS nalDeleteEffects = nullptr;
LPALEFFECTI nalEffecti = nullptr;
LPALEFFECTIV nalEffectiv = nullptr;
LPALEFFECTF nalEffectf = nullptr;
LPALEFFECTFV nalEffectfv = nullptr;

/*
 * Ogg Vorbis callbacks over an SDL stream.
 */
static size_t ovpack_read(void* ptr, size_t size, size_t nmemb, void* datasource) {
   return SDL_RWread(static_cast<SDL_RWops*>(datasource), ptr, size, nmemb);
}
static int ovpack_seek(void* datasource, ogg_int64_t offset, int whence) {
   return (int)SDL_RWseek(static_cast<SDL_RWops*>(datasource), offset, whence);
}
static int ovpack_close(void* datasource) {
   return SDL_RWclose(static_cast<SDL_RWops*>(datasource));
}
// Leaves the stream open: files are tested with these callbacks so a non-Vorbis file can still be
// rewound and read as WAV, and the caller closes it.
static int ovpack_closeFake(void* datasource) {
   (void)datasource;
   return 0;
}
static long ovpack_tell(void* datasource) {
   return (long)SDL_RWseek(static_cast<SDL_RWops*>(datasource), 0, RW_SEEK_CUR);
}
extern const ov_callbacks sound_al_ovcall;
extern const ov_callbacks sound_al_ovcall_noclose;
const ov_callbacks sound_al_ovcall = {ovpack_read, ovpack_seek, ovpack_close, ovpack_tell};
const ov_callbacks sound_al_ovcall_noclose = {ovpack_read, ovpack_seek, ovpack_closeFake, ovpack_tell};

// Maps libvorbisfile error codes to translated messages; any other code gets the generic message.
const char* sound_vorbisError(int code) {
   switch (code) {
      case OV_EREAD: return _("A read from media returned an error.");
      case OV_EFAULT: return _("Internal logic fault; indicates a bug or heap/stack corruption.");
      case OV_EIMPL: return _("Feature not implemented.");
      case OV_EINVAL:
         return _("Either an invalid argument, or incompletely initialized argument passed to libvorbisfile call");
      case OV_ENOTVORBIS: return _("Bitstream is not Vorbis data.");
      case OV_EBADHEADER: return _("Invalid Vorbis bitstream header.");
      case OV_EVERSION: return _("Vorbis version mismatch.");
      case OV_EBADLINK:
         return _("The given link exists in the Vorbis data stream, but is not decipherable due to garbage or "
                  "corruption.");
      case OV_ENOSEEK: return _("The given stream is not seekable.");
      default: return _("Unknown vorbisfile error.");
   }
}

/*
 * Set-up.
 */
static int sound_al_init(void);

int sound_init(void) {
   // 1.
   if (conf.nosound) {
      // With sound off in the configuration, music is off too and no device is opened.
      sound_disabled = 1;
      music_disabled = 1;
      return 0;
   }
   sound_disabled = 0;
   music_disabled = 0;
   // 2.
   int ret = sound_al_init();
   if (ret != 0) {
      // 9.
      al_device = nullptr;
      // sound_al_init returns with sound_lock still held (it locks at its start), so the lock is
      // released before it is destroyed.
      if (sound_lock != nullptr) {
         SDL_UnlockMutex(sound_lock);
         SDL_DestroyMutex(sound_lock);
         sound_lock = nullptr;
      }
      sound_disabled = 1;
      music_disabled = 1;
      WARN(_("Sound disabled."));
      return ret;
   }
   sound_disabled = 0;
   // 3.
   voice_mutex = SDL_CreateMutex();
   // Without this mutex voice code runs unguarded; every user checks it for null.
   if (voice_mutex == nullptr)
      WARN(_("Unable to create voice mutex."));
   // 4.
   ret = sound_makeList();
   // sound_list must be filled before the compression sound is looked up and before any voice or
   // group plays.
   if (ret != 0)
      return ret;
   // 5.
   if (!music_disabled)
      music_init();
   // 6.
   if (conf.sound < 0. || conf.sound > 1.) {
      // Out-of-range values are clamped, e.g. 1.5 becomes 1. The applied level is this times the
      // master volume, e.g. 0.8 × 0.5 = 0.4.
      WARN(_("Sound has invalid value, clamping to [0:1]."));
      conf.sound = std::clamp(conf.sound, 0., 1.);
   }
   if (!sound_disabled)
      sound_volume(conf.sound * conf.volume);
   // 7.
   sound_initialized = 1;
   // 8.
   snd_compression = sound_get("compression");
   // When the sound is missing, sound_get warns and returns -1; no group is made, and speed
   // changes then only lower other sounds.
   snd_compressionG = 0;
   snd_compression_gain = 0.;
   svolume_speed = 1.f;
   if (snd_compression < 0)
      return 0;
   if (!sound_disabled) {
      // One source, with speed 0 so game-speed pitch and svolume_speed leave the compression sound
      // itself alone.
      snd_compressionG = sound_al_createGroup(1);
      sound_speedGroup(snd_compressionG, 0);
   }
   return 0;
}

// Fetches one EFX entry point; 0 when the library lacks it.
template <typename F>
static int sound_efxProc(F* out, const char* name) {
   *out = reinterpret_cast<F>(alGetProcAddress(name));
   return *out != nullptr;
}

static int sound_al_init(void) {
   // The lock is taken at once and held on every return: sound_init unlocks it on failure, this
   // function at its end.
   sound_lock = SDL_CreateMutex();
   soundLock();
   al_info = alCapabilities{};
   // 1.
   al_device = alcOpenDevice(nullptr);
   if (al_device == nullptr) {
      WARN(_("Unable to open default sound device"));
      return -1;
   }
   // 2.
   al_info.efx = conf.al_efx ? (alcIsExtensionPresent(al_device, "ALC_EXT_EFX") == AL_TRUE) : 0;
   // Zero-terminated attribute list. EFX is tried only when the configuration allows it and the
   // device has the extension; then 4 auxiliary sends per source are requested, otherwise the list
   // is empty.
   ALCint attribs[4] = {0, 0, 0, 0};
   if (al_info.efx) {
      attribs[0] = ALC_MAX_AUXILIARY_SENDS;
      attribs[1] = 4;
   }
   // 3.
   al_context = alcCreateContext(al_device, attribs);
   if (al_context == nullptr) {
      WARN(_("Unable to create OpenAL context"));
      alcCloseDevice(al_device);
      return -2;
   }
   // Clears any earlier error, so later checks see only errors from the calls after it.
   alGetError();
   if (alcMakeContextCurrent(al_context) != AL_TRUE) {
      WARN(_("Failure to set default context"));
      alcDestroyContext(al_context);
      al_context = nullptr;
      alcCloseDevice(al_device);
      return -4;
   }
   // 4. EFX of OpenAL Soft 1.19.1 is left alone: its mixer thread aborts the
   // whole process on a reverb (a filter gain assertion) at this program's
   // speed of sound and scale, and nothing shows that is its only abort.
   if (al_info.efx) {
      const char* v = sound_alVersion();
      if (v != nullptr && strcmp(v, "1.1 ALSOFT 1.19.1") == 0)
         al_info.efx = 0;
   }
   if (al_info.efx) {
      alcGetIntegerv(al_device, ALC_MAX_AUXILIARY_SENDS, 1, &al_info.efx_auxSends);
      alcGetIntegerv(al_device, ALC_EFX_MAJOR_VERSION, 1, &al_info.efx_major);
      alcGetIntegerv(al_device, ALC_EFX_MINOR_VERSION, 1, &al_info.efx_minor);
      // Every entry point must resolve. One missing entry point turns EFX off as a whole, since
      // the calls below use them without further checks.
      int ok = 1;
      ok &= sound_efxProc(&nalGenAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots");
      ok &= sound_efxProc(&nalDeleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots");
      ok &= sound_efxProc(&nalIsAuxiliaryEffectSlot, "alIsAuxiliaryEffectSlot");
      ok &= sound_efxProc(&nalAuxiliaryEffectSloti, "alAuxiliaryEffectSloti");
      ok &= sound_efxProc(&nalAuxiliaryEffectSlotiv, "alAuxiliaryEffectSlotiv");
      ok &= sound_efxProc(&nalAuxiliaryEffectSlotf, "alAuxiliaryEffectSlotf");
      ok &= sound_efxProc(&nalAuxiliaryEffectSlotfv, "alAuxiliaryEffectSlotfv");
      ok &= sound_efxProc(&nalGetAuxiliaryEffectSloti, "alGetAuxiliaryEffectSloti");
      ok &= sound_efxProc(&nalGetAuxiliaryEffectSlotiv, "alGetAuxiliaryEffectSlotiv");
      ok &= sound_efxProc(&nalGetAuxiliaryEffectSlotf, "alGetAuxiliaryEffectSlotf");
      ok &= sound_efxProc(&nalGetAuxiliaryEffectSlotfv, "alGetAuxiliaryEffectSlotfv");
      ok &= sound_efxProc(&nalGenFilters, "alGenFilters");
      ok &= sound_efxProc(&nalDeleteFilters, "alDeleteFilters");
      ok &= sound_efxProc(&nalFilteri, "alFilteri");
      ok &= sound_efxProc(&nalFilteriv, "alFilteriv");
      ok &= sound_efxProc(&nalFilterf, "alFilterf");
      ok &= sound_efxProc(&nalFilterfv, "alFilterfv");
      ok &= sound_efxProc(&nalGenEffects, "alGenEffects");
      ok &= sound_efxProc(&nalDeleteEffects, "alDeleteEffects");
      ok &= sound_efxProc(&nalEffecti, "alEffecti");
      ok &= sound_efxProc(&nalEffectiv, "alEffectiv");
      ok &= sound_efxProc(&nalEffectf, "alEffectf");
      ok &= sound_efxProc(&nalEffectfv, "alEffectfv");
      if (!ok)
         al_info.efx = 0;
   }
   if (al_info.efx) {
      nalGenAuxiliaryEffectSlots(1, &efx_directSlot);
      // Cleared so each following check reports only the effect-type call. A device may lack
      // reverb or echo; each is then deleted and flagged off on its own.
      alGetError();
      nalGenEffects(1, &efx_reverb);
      nalEffecti(efx_reverb, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
      if (alGetError() != AL_NO_ERROR) {
         al_info.efx_reverb = 0;
         nalDeleteEffects(1, &efx_reverb);
      } else
         al_info.efx_reverb = 1;
      nalGenEffects(1, &efx_echo);
      nalEffecti(efx_echo, AL_EFFECT_TYPE, AL_EFFECT_ECHO);
      if (alGetError() != AL_NO_ERROR) {
         al_info.efx_echo = 0;
         nalDeleteEffects(1, &efx_echo);
      } else {
         al_info.efx_echo = 1;
         nalEffectf(efx_echo, AL_ECHO_DELAY, 0.207f);
      }
      // Sets the scale that air absorption uses: one unit counts as 5 metres.
      alListenerf(AL_METERS_PER_UNIT, 5.f);
   }
   // 5. The source pool.
   source_stack = (ALuint*)calloc(SOUND_MAX_SOURCES, sizeof(ALuint));
   // Sources are created one at a time, so a device that runs out still gives as many as it
   // allows.
   int n = 0;
   alGetError();
   while (n < SOUND_MAX_SOURCES) {
      if (sound_sourceLimit >= 0 && n >= sound_sourceLimit)
         break;
      ALuint s = 0;
      alGenSources(1, &s);
      if (alGetError() != AL_NO_ERROR)
         break;
      alSourcef(s, AL_REFERENCE_DISTANCE, SOUND_REFERENCE_DISTANCE);
      alSourcef(s, AL_MAX_DISTANCE, SOUND_MAX_DISTANCE);
      alSourcef(s, AL_ROLLOFF_FACTOR, 1.f);
      if (al_info.efx)
         alSource3i(s, AL_AUXILIARY_SEND_FILTER, (ALint)efx_directSlot, 0, AL_FILTER_NULL);
      // A source whose parameters fail is deleted rather than pooled, and the pool stops growing.
      if (alGetError() != AL_NO_ERROR) {
         alDeleteSources(1, &s);
         break;
      }
      source_stack[n++] = s;
   }
   // All three arrays start identical: every source is free and none belongs to a group.
   source_nstack = source_ntotal = source_nall = n;
   if (n == 0) {
      WARN(_("OpenAL failed to initialize sources"));
      free(source_stack);
      source_stack = nullptr;
      source_total = nullptr;
      source_all = nullptr;
   } else {
      // The stack shrinks to the count obtained; total and all start as copies of it.
      source_stack = (ALuint*)realloc(source_stack, n * sizeof(ALuint));
      source_total = (ALuint*)malloc(n * sizeof(ALuint));
      source_all = (ALuint*)malloc(n * sizeof(ALuint));
      memcpy(source_total, source_stack, n * sizeof(ALuint));
      memcpy(source_all, source_stack, n * sizeof(ALuint));
   }
   // 6.
   alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
   // Gain falls between the reference and max distances; Doppler shift uses SOUND_SPEED, which
   // sound_env lowers inside a nebula.
   alDopplerFactor(1.f);
   alSpeedOfSound(SOUND_SPEED);
   if (al_info.efx) {
      // No effect in the slot and no air absorption until sound_env reports a nebula.
      nalAuxiliaryEffectSloti(efx_directSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
      for (int i = 0; i < source_ntotal; i++)
         alSourcef(source_total[i], AL_AIR_ABSORPTION_FACTOR, 0.f);
   }
   alGetError();
   soundUnlock();
   return 0;
}

/*
 * Loading.
 */
static int sound_al_loadWav(ALuint* buf, SDL_RWops* rw) {
   SDL_AudioSpec spec;
   Uint8* data = nullptr;
   Uint32 len = 0;
   // The 0 leaves the stream open; sound_makeList closes it.
   if (SDL_LoadWAV_RW(rw, 0, &spec, &data, &len) == nullptr) {
      WARN_IN("sound_al_loadWav", _("SDL_LoadWav_RW failed: %s"), SDL_GetError());
      return -1;
   }
   ALenum format;
   // 8-bit formats and little-endian 16-bit formats map to OpenAL formats. Any channel count other
   // than 1 is treated as stereo.
   switch (spec.format) {
      case AUDIO_U8:
      case AUDIO_S8: format = spec.channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8; break;
      case AUDIO_U16LSB:
      case AUDIO_S16LSB: format = spec.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; break;
      case AUDIO_U16MSB:
      case AUDIO_S16MSB:
         WARN_IN("sound_al_loadWav", _("Big endian WAVs unsupported!"));
         SDL_FreeWAV(data);
         return -1;
      default:
         WARN_IN("sound_al_loadWav", _("Invalid WAV format!"));
         SDL_FreeWAV(data);
         return -1;
   }
   soundLock();
   alGenBuffers(1, buf);
   // OpenAL copies the samples into the buffer, so the SDL copy can be freed right after.
   alBufferData(*buf, format, data, (ALsizei)len, spec.freq);
   soundUnlock();
   SDL_FreeWAV(data);
   return 0;
}

static int sound_al_loadOgg(ALuint* buf, OggVorbis_File* vf) {
   vorbis_info* info = ov_info(vf, -1);
   if (info == nullptr) {
      ov_clear(vf);
      return -1;
   }
   ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
   ogg_int64_t samples = ov_pcm_total(vf, -1);
   // Bytes of 16-bit PCM: 44100 samples in stereo give 44100 × 2 × 2 = 176400 bytes. An unknown or
   // zero length gives 0.
   size_t size = samples > 0 ? (size_t)samples * (size_t)info->channels * 2 : 0;
   // Whatever a read error leaves undecoded stays silent.
   char* data = (char*)calloc(size > 0 ? size : 1, 1);
   size_t pos = 0;
   int section = 0;
   while (pos < size) {
      int want = (int)std::min<size_t>(4096, size - pos);
      // Asks for little-endian, 2-byte, signed samples to match the 16-bit formats chosen above,
      // at most 4096 bytes per call.
      long got = ov_read(vf, data + pos, want, 0, 2, 1, &section);
      if (got == OV_HOLE || got == OV_EINVAL || got == OV_EBADLINK) {
         WARN_IN("sound_al_loadOgg", _("Error reading from OGG file!"));
         break;
      }
      // 0 marks the end of the stream; other negative codes also stop the loop and keep what was
      // decoded.
      if (got <= 0)
         break;
      pos += (size_t)got;
   }
   soundLock();
   alGenBuffers(1, buf);
   // The buffer is always given the full computed size, even when decoding stopped early.
   alBufferData(*buf, format, data, (ALsizei)size, (ALsizei)info->rate);
   soundUnlock();
   free(data);
   // The file was opened with the noclose callbacks, so clearing it leaves the stream for the
   // caller to close.
   ov_clear(vf);
   return 0;
}

int sound_al_buffer(ALuint* buf, SDL_RWops* rw, const char* name) {
   OggVorbis_File vf;
   int ret;
   // ov_test_callbacks reads only enough to recognise Vorbis; ov_test_open then finishes opening.
   if (ov_test_callbacks(rw, &vf, nullptr, 0, sound_al_ovcall_noclose) != 0) {
      // Not Vorbis: a WAV, perhaps. A failed test leaves nothing to clear.
      SDL_RWseek(rw, 0, RW_SEEK_SET);
      ret = sound_al_loadWav(buf, rw);
   } else {
      int err = ov_test_open(&vf);
      if (err != 0) {
         WARN_IN("sound_al_loadOgg", _("Failed to finish loading Ogg file: %s"), sound_vorbisError(err));
         ov_clear(&vf);
         ret = -1;
      } else
         ret = sound_al_loadOgg(buf, &vf);
   }
   if (ret != 0) {
      WARN(_("Failed to load sound file '%s'."), name);
      return -1;
   }
   return 0;
}

int sound_makeList(void) {
   // With sound disabled nothing is loaded and sound_list stays null.
   if (sound_disabled)
      return 0;
   sound_list = array_create<alSound>();
   char** files = PHYSFS_enumerateFiles("snd/sounds");
   std::vector<std::string> names;
   for (char** f = files; f != nullptr && *f != nullptr; f++)
      names.emplace_back(*f);
   PHYSFS_freeList(files);
   // Sorting fixes the order, so a sound's index is its rank by file name; duplicate names are
   // kept once.
   std::sort(names.begin(), names.end());
   names.erase(std::unique(names.begin(), names.end()), names.end());
   for (const std::string& file : names) {
      size_t len = file.size();
      // Names shorter than the 4-character extension are skipped. Only ".wav" and ".ogg" in
      // exactly that case are loaded.
      if (len < 4)
         continue;
      const char* ext = file.c_str() + len - 4;
      if (strcmp(ext, ".wav") != 0 && strcmp(ext, ".ogg") != 0)
         continue;
      std::string path = "snd/sounds/" + file;
      SDL_RWops* rw = PHYSFSRWOPS_openRead(path.c_str());
      if (rw == nullptr)
         continue;
      // The name drops the extension: "hit.ogg" becomes "hit", which is what sound_get matches.
      std::string name = file.substr(0, len - 4);
      ALuint buf = 0;
      if (sound_al_buffer(&buf, rw, name.c_str()) != 0) {
         WARN_IN("sound_al_load", _("Failed to load sound file '%s'."), name.c_str());
         // A file that fails is left out, so every later sound's index is one lower.
         SDL_RWclose(rw);
         continue;
      }
      ALint freq = 0, bits = 0, channels = 0, size = 0;
      soundLock();
      alGetBufferi(buf, AL_FREQUENCY, &freq);
      alGetBufferi(buf, AL_BITS, &bits);
      alGetBufferi(buf, AL_CHANNELS, &channels);
      alGetBufferi(buf, AL_SIZE, &size);
      soundUnlock();
      alSound& s = array_grow(&sound_list);
      s.name = name;
      s.channels = channels;
      s.buf = buf;
      // Length in seconds from the byte size: 88200 bytes of 16-bit mono at 22050 Hz give 88200 /
      // (22050 × 2 × 1) = 2.
      if (freq != 0 && bits != 0 && channels != 0 && bits / 8 != 0)
         s.length = (double)size / ((double)freq * (double)(bits / 8) * (double)channels);
      else {
         WARN_IN("sound_al_load", _("Something went wrong when loading sound file '%s'."), name.c_str());
         s.length = 0.;
      }
      SDL_RWclose(rw);
   }
   return 0;
}

int sound_get(const char* name) {
   // While disabled every name gives 0; the play functions return early in that state, so the
   // index is never used.
   if (sound_disabled)
      return 0;
   // First exact match wins; when none matches, -1 is returned after a warning.
   for (int i = 0; i < array_size(sound_list); i++)
      if (name != nullptr && sound_list[i].name == name)
         return i;
   WARN(_("Sound '%s' not found in sound list"), name != nullptr ? name : "(null)");
   return -1;
}

/*
 * Shutdown.
 */
void sound_exit(void) {
   // 1. A music thread that would not end still uses sound_lock and the context:
   // those are then left alone rather than destroyed under it.
   int music_alive = 0;
   // A non-zero result from music_exit counts as the music thread still running.
   if (!music_disabled)
      music_alive = music_exit() != 0;
   // 2.
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   // Frees the records of both the playing and the pooled list under voice_mutex. Their sources
   // are released below through source_all.
   for (alVoice* lists : {voice_active, voice_pool}) {
      alVoice* v = lists;
      while (v != nullptr) {
         alVoice* next = v->next;
         free(v->name);
         delete v;
         v = next;
      }
   }
   voice_active = voice_pool = nullptr;
   if (voice_mutex != nullptr) {
      SDL_UnlockMutex(voice_mutex);
      SDL_DestroyMutex(voice_mutex);
      voice_mutex = nullptr;
   }
   // 3.
   if (sound_lock != nullptr)
      soundLock();
   for (int i = 0; i < al_ngroups; i++)
      free(al_groups[i].sources);
   free(al_groups);
   al_groups = nullptr;
   al_ngroups = 0;
   // source_all covers group sources too. Each source is stopped and detached from its buffer
   // before deletion, so the buffers can be deleted next.
   for (int i = 0; i < source_nall; i++) {
      alSourceStop(source_all[i]);
      alSourcei(source_all[i], AL_BUFFER, AL_NONE);
      alDeleteSources(1, &source_all[i]);
   }
   free(source_stack);
   free(source_total);
   free(source_all);
   source_stack = source_total = source_all = nullptr;
   source_nstack = source_ntotal = source_nall = 0;
   for (int i = 0; i < array_size(sound_list); i++) {
      soundLock();
      alDeleteBuffers(1, &sound_list[i].buf);
      soundUnlock();
   }
   array_free(sound_list);
   sound_list = nullptr;
   audio_freeEffects();
   if (al_info.efx) {
      nalDeleteAuxiliaryEffectSlots(1, &efx_directSlot);
      if (al_info.efx_reverb)
         nalDeleteEffects(1, &efx_reverb);
      if (al_info.efx_echo)
         nalDeleteEffects(1, &efx_echo);
   }
   efx_directSlot = efx_reverb = efx_echo = 0;
   // With the music thread still alive, the context and device stay open and their pointers kept.
   if (!music_alive) {
      alcMakeContextCurrent(nullptr);
      if (al_context != nullptr)
         alcDestroyContext(al_context);
      if (al_device != nullptr)
         alcCloseDevice(al_device);
      al_context = nullptr;
      al_device = nullptr;
   }
   // 4.
   if (sound_lock != nullptr) {
      soundUnlock();
      if (!music_alive) {
         SDL_DestroyMutex(sound_lock);
         sound_lock = nullptr;
      }
   }
   // Everything resets, so a later sound_init starts group and voice ids at 1 again.
   al_info = alCapabilities{};
   al_groupidgen = 0;
   voice_genid = 0;
   snd_compression = -1;
   snd_compressionG = 0;
   snd_compression_gain = 0.;
   svolume_speed = 1.f;
   sound_initialized = 0;
}

/*
 * The sound level.
 */
void sound_volume(double level) {
   if (sound_disabled) {
      // Keep the level for when sound comes back; nothing to apply it to.
      svolume_lin = (float)level;
      // An exponential curve over 8 doublings: level 1 gives 1, level 0.5 gives 2^-4 = 0.0625, and
      // 0 or below gives silence.
      svolume = level > 0. ? (float)std::exp2(8. * (level - 1.)) : 0.f;
      return;
   }
   svolume_lin = (float)level;
   svolume = level > 0. ? (float)std::exp2(8. * (level - 1.)) : 0.f;
   sound_al_volumeUpdate();
}

// The sound level times the group's own volume, and for speed groups also times svolume_speed,
// e.g. 0.0625 × 0.5 × 0.5.
static float group_gain(const alGroup* g) {
   float v = svolume * (float)g->volume;
   if (g->speed)
      v *= svolume_speed;
   return v;
}

// Ungrouped sources share one gain; each group's sources get that group's gain.
void sound_al_volumeUpdate(void) {
   if (sound_disabled)
      return;
   soundLock();
   for (int i = 0; i < source_ntotal; i++)
      alSourcef(source_total[i], AL_GAIN, svolume * svolume_speed);
   for (int i = 0; i < al_ngroups; i++) {
      float v = group_gain(&al_groups[i]);
      for (int j = 0; j < al_groups[i].nsources; j++)
         alSourcef(al_groups[i].sources[j], AL_GAIN, v);
   }
   soundUnlock();
}

/*
 * Voices.
 */
static int sound_startVoice(const alSound* s, double px, double py, double vx, double vy, int relative);

// Whether a sound at (px, py) is beyond hearing: the detection range of whom the
// camera follows (the player's ship when it follows nothing).
static int sound_outOfRange(double px, double py) {
   // The system's radar modifier scales the hearing range; outside a system it is 1.
   double mod = cur_system != nullptr ? cur_system->rdr_range_mod : 1.;
   unsigned int follow = cam_getTarget();
   // 0 means the camera follows nobody: distance is measured from the camera position against the
   // player's range. Without a live player nothing counts as out of range.
   if (follow == 0) {
      Pilot* pp = player.p;
      if (pp == nullptr || player_isFlag(PF_DESTROYED) || player_isFlag(PF_CREATING) ||
          pilot_isFlag(pp, PILOT_DEAD))
         return 0;
      double cx, cy;
      cam_getPos(&cx, &cy);
      return std::hypot(px - cx, py - cy) > pp->rdr_range * mod;
   }
   Pilot* p = (follow == PLAYER_ID) ? player.p : pilot_get(follow);
   // A followed pilot that is gone or marked for deletion never silences sounds.
   if (p == nullptr || pilot_isFlag(p, PILOT_DELETE))
      return 0;
   return std::hypot(px - p->solid.pos.x, py - p->solid.pos.y) >= p->rdr_range * mod;
}

int sound_playPos(int sound, double px, double py, double vx, double vy) {
   // 1.
   if (sound_disabled)
      return 0;
   // An index outside sound_list gives -1; an unheard sound gives 0, not a voice id.
   if (sound < 0 || sound >= array_size(sound_list))
      return -1;
   // 2.
   if (sound_outOfRange(px, py))
      return 0;
   const alSound* s = &sound_list[sound];
   // 3. Same-named voices: the newer one cuts those near the listener or farther off.
   if (!s->name.empty()) {
      ALfloat lx = 0.f, ly = 0.f, lz = 0.f;
      soundLock();
      alGetListener3f(AL_POSITION, &lx, &ly, &lz);
      soundUnlock();
      // With SOUND_CUT_DISTANCE 1000, a new voice 800 from the listener cuts every same-named
      // voice. A new voice at 3000 cuts an old one at 5000 but keeps one at 2000.
      double dnew = std::hypot(px - lx, py - ly);
      std::vector<int> cut;
      if (voice_mutex != nullptr)
         SDL_LockMutex(voice_mutex);
      for (alVoice* v = voice_active; v != nullptr; v = v->next) {
         if (v->name == nullptr || s->name != v->name)
            continue;
         double dold = std::hypot(v->pos[0] - lx, v->pos[1] - ly);
         if (dnew <= SOUND_CUT_DISTANCE || dold > dnew)
            cut.push_back(v->id);
      }
      if (voice_mutex != nullptr)
         SDL_UnlockMutex(voice_mutex);
      // Stopped only after voice_mutex is released, since sound_stop takes it itself.
      for (int id : cut)
         sound_stop(id);
   }
   return sound_startVoice(s, px, py, vx, vy, 0);
}

// Steps 4 to 6 of playing a voice: a record from the pool, a source, and the
// record at the head of voice_active. The voice id or -1.
static int sound_startVoice(const alSound* s, double px, double py, double vx, double vy, int relative) {
   // 4.
   alVoice* v = voice_pool;
   // A new record becomes the pool head, so on failure it stays pooled; on success it is unlinked
   // from the head below.
   if (v == nullptr) {
      v = new alVoice();
      voice_pool = v;
   }
   // Frees the name left from the record's last sound; al_playVoice stores a new copy.
   free(v->name);
   v->name = nullptr;
   // 5.
   if (al_playVoice(v, s, px, py, vx, vy, relative) != 0)
      return -1;
   // 6.
   v->state = VOICE_PLAYING;
   // Ids count up from 1 until sound_exit resets them, so a finished voice's id finds nothing
   // later.
   v->id = ++voice_genid;
   voice_pool = v->next;
   if (voice_pool != nullptr)
      voice_pool->prev = nullptr;
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   v->prev = nullptr;
   // Pushed at the head, so voice_active runs newest first.
   v->next = voice_active;
   if (voice_active != nullptr)
      voice_active->prev = v;
   voice_active = v;
   if (voice_mutex != nullptr)
      SDL_UnlockMutex(voice_mutex);
   if (sound_voiceRecording)
      sound_voiceStarts.push_back(s->name);
   return v->id;
}

int al_playVoice(alVoice* v, const alSound* s, double px, double py, double vx, double vy, int relative) {
   // With every source in use, nothing plays and -1 is returned.
   if (source_nstack <= 0) {
      v->source = 0;
      return -1;
   }
   // Pops the last free source; it stays off the stack until sound_update sees it stopped.
   v->source = source_stack[--source_nstack];
   if (v->source == 0)
      return -1;
   v->buffer = s->buf;
   // The voice owns a copy of the name; it is freed when the record is reused or at sound_exit.
   v->name = strdup(s->name.c_str());
   v->pos[0] = (float)px;
   v->pos[1] = (float)py;
   v->pos[2] = 0.f;
   v->vel[0] = (float)vx;
   v->vel[1] = (float)vy;
   v->vel[2] = 0.f;
   soundLock();
   alSourcei(v->source, AL_BUFFER, (ALint)v->buffer);
   // A relative source stays at the listener, as with sound_playListener's origin position.
   alSourcei(v->source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
   alSourcefv(v->source, AL_POSITION, v->pos);
   alSourcefv(v->source, AL_VELOCITY, v->vel);
   // The same gain sound_al_volumeUpdate gives every ungrouped source.
   alSourcef(v->source, AL_GAIN, svolume * svolume_speed);
   alSourcei(v->source, AL_LOOPING, AL_FALSE);
   alSourcePlay(v->source);
   soundUnlock();
   return 0;
}

void sound_update(double dt) {
   (void)dt;
   if (sound_disabled)
      return;
   // voice_mutex is held for the whole walk, and sound_lock is taken inside it for each voice.
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   alVoice* v = voice_active;
   while (v != nullptr) {
      // Saved first, because the voice may be moved to the pool below.
      alVoice* next = v->next;
      if (v->source != 0) {
         soundLock();
         ALint state = AL_STOPPED;
         alGetSourcei(v->source, AL_SOURCE_STATE, &state);
         // A finished or stopped source is detached and pushed back onto source_stack. sound_stop
         // only stops the source, and the source is reclaimed here.
         if (state == AL_STOPPED) {
            alSourcei(v->source, AL_BUFFER, AL_NONE);
            source_stack[source_nstack++] = v->source;
            v->source = 0;
            v->state = VOICE_STOPPED;
         } else {
            // Still playing: the current gain and the position and velocity stored by
            // sound_updatePos are sent to OpenAL once per update.
            alSourcef(v->source, AL_GAIN, svolume * svolume_speed);
            alSourcefv(v->source, AL_POSITION, v->pos);
            alSourcefv(v->source, AL_VELOCITY, v->vel);
         }
         soundUnlock();
      } else
         v->state = VOICE_DESTROY;
      if (v->state == VOICE_STOPPED || v->state == VOICE_DESTROY) {
         if (v->prev != nullptr)
            v->prev->next = v->next;
         else
            voice_active = v->next;
         if (v->next != nullptr)
            v->next->prev = v->prev;
         v->prev = nullptr;
         v->next = voice_pool;
         if (voice_pool != nullptr)
            voice_pool->prev = v;
         voice_pool = v;
      }
      v = next;
   }
   if (voice_mutex != nullptr)
      SDL_UnlockMutex(voice_mutex);
}

int sound_playListener(int sound) {
   if (sound_disabled)
      return 0;
   if (sound < 0 || sound >= array_size(sound_list))
      return -1;
   const alSound* s = &sound_list[sound];
   // Every same-named voice is cut, wherever it is, before the sound plays at the listener.
   std::vector<int> cut;
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   for (alVoice* v = voice_active; v != nullptr; v = v->next)
      if (v->name != nullptr && s->name == v->name)
         cut.push_back(v->id);
   if (voice_mutex != nullptr)
      SDL_UnlockMutex(voice_mutex);
   for (int id : cut)
      sound_stop(id);
   return sound_startVoice(s, 0., 0., 0., 0., 1);
}

// Linear search of the active voices; returns null for an id that finished or never existed.
static alVoice* voice_get(int id) {
   for (alVoice* v = voice_active; v != nullptr; v = v->next)
      if (v->id == id)
         return v;
   return nullptr;
}

void sound_updatePos(int voice, double px, double py, double vx, double vy) {
   if (sound_disabled)
      return;
   alVoice* v = voice_get(voice);
   if (v == nullptr)
      return;
   // Only the record changes; sound_update passes the values to the source.
   v->pos[0] = (float)px;
   v->pos[1] = (float)py;
   v->vel[0] = (float)vx;
   v->vel[1] = (float)vy;
}

void sound_stop(int voice) {
   if (sound_disabled)
      return;
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   alVoice* v = voice_get(voice);
   if (voice_mutex != nullptr)
      SDL_UnlockMutex(voice_mutex);
   if (v == nullptr)
      return;
   if (v->source != 0) {
      soundLock();
      alSourceStop(v->source);
      soundUnlock();
   }
   // The record stays in voice_active until sound_update moves it to the pool.
   v->state = VOICE_STOPPED;
}

void sound_stopAll(void) {
   if (sound_disabled)
      return;
   if (voice_mutex != nullptr)
      SDL_LockMutex(voice_mutex);
   // Does what sound_stop does, for every active voice.
   for (alVoice* v = voice_active; v != nullptr; v = v->next) {
      if (v->source != 0) {
         soundLock();
         alSourceStop(v->source);
         soundUnlock();
      }
      v->state = VOICE_STOPPED;
   }
   if (voice_mutex != nullptr)
      SDL_UnlockMutex(voice_mutex);
}

// Pauses the sources that play, or plays again those paused: the game's pause
// and its end walk every source alike, then the compression group.
static void sound_walkSources(ALint from, void (*act)(ALuint)) {
   soundLock();
   // Walks only source_total, so group sources are untouched; sound_pause and sound_resume handle
   // the compression group separately.
   for (int i = 0; i < source_ntotal; i++) {
      ALint state = 0;
      alGetSourcei(source_total[i], AL_SOURCE_STATE, &state);
      if (state == from)
         act(source_total[i]);
   }
   soundUnlock();
}

void sound_pause(void) {
   if (sound_disabled)
      return;
   // The lambdas capture nothing, so they convert to the plain function pointer the walker takes.
   sound_walkSources(AL_PLAYING, [](ALuint src) { alSourcePause(src); });
   if (snd_compression >= 0)
      sound_al_pauseGroup(snd_compressionG);
}

void sound_resume(void) {
   if (sound_disabled)
      return;
   sound_walkSources(AL_PAUSED, [](ALuint src) { alSourcePlay(src); });
   if (snd_compression >= 0)
      sound_al_resumeGroup(snd_compressionG);
}

int sound_updateListener(double x, double y, double vx, double vy) {
   if (sound_disabled)
      return 0;
   soundLock();
   // The listener stays on z 0, like every voice.
   alListener3f(AL_POSITION, (ALfloat)x, (ALfloat)y, 0.f);
   alListener3f(AL_VELOCITY, (ALfloat)vx, (ALfloat)vy, 0.f);
   soundUnlock();
   return 0;
}

void sound_setSpeed(double s) {
   if (sound_disabled)
      return;
   // 1.
   double b = player_baseSpeed(0);
   // b is the base speed and r the span above it over which compression fades in: the larger of
   // 0.95 × the maximum minus b and 4.5 × b.
   double r = std::max(0.95 * player_dt_max() - b, 4.5 * b);
   // 2.
   double g = r > 0. ? (s - b) / r : 0.;
   // Example: with b = 1 and r = 4.5, speed 3.25 gives g = 2.25 / 4.5 = 0.5, so compression plays
   // at half volume and other sounds at half gain. Speeds at or below b give 0.
   g = std::clamp(g, 0., 1.);
   // 3.-4.
   if (g > 0.) {
      if (snd_compression >= 0) {
         // Started only on the rise from 0, so the looping sound is not restarted on each call.
         if (snd_compression_gain <= 0.)
            sound_playGroup(snd_compressionG, snd_compression, 0);
         sound_volumeGroup(snd_compressionG, g);
      }
      svolume_speed = (float)(1. - g);
      sound_al_volumeUpdate();
   } else if (snd_compression_gain > 0.) {
      if (snd_compression >= 0)
         sound_stopGroup(snd_compressionG);
      svolume_speed = 1.f;
      sound_al_volumeUpdate();
   }
   // 5.
   snd_compression_gain = g;
   soundLock();
   // Pitch follows game speed on every ungrouped source and on speed groups; the compression group
   // keeps its own pitch.
   for (int i = 0; i < source_ntotal; i++)
      alSourcef(source_total[i], AL_PITCH, (ALfloat)s);
   for (int i = 0; i < al_ngroups; i++) {
      if (!al_groups[i].speed)
         continue;
      for (int j = 0; j < al_groups[i].nsources; j++)
         alSourcef(al_groups[i].sources[j], AL_PITCH, (ALfloat)s);
   }
   soundUnlock();
}

void sound_env(double density) {
   if (sound_disabled)
      return;
   soundLock();
   if (density > 0.) {
      // Example: density 500 gives f = 0.5, a speed of sound of 3433 / 2 = 1716.5, and air
      // absorption 1.5.
      float f = (float)(density * 0.001);
      alSpeedOfSound(SOUND_SPEED / (1.f + 2.f * f));
      if (al_info.efx) {
         if (al_info.efx_reverb) {
            // A long reverb tail with damped highs, set only when the reverb effect was created.
            nalEffectf(efx_reverb, AL_REVERB_DECAY_TIME, 10.f);
            nalEffectf(efx_reverb, AL_REVERB_DECAY_HFRATIO, 0.5f);
            nalAuxiliaryEffectSloti(efx_directSlot, AL_EFFECTSLOT_EFFECT, (ALint)efx_reverb);
         }
         for (int i = 0; i < source_ntotal; i++)
            alSourcef(source_total[i], AL_AIR_ABSORPTION_FACTOR, 3.f * f);
      }
   } else {
      // Outside a nebula: normal speed of sound, no effect in the slot and no absorption.
      alSpeedOfSound(SOUND_SPEED);
      if (al_info.efx) {
         nalAuxiliaryEffectSloti(efx_directSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
         for (int i = 0; i < source_ntotal; i++)
            alSourcef(source_total[i], AL_AIR_ABSORPTION_FACTOR, 0.f);
      }
   }
   soundUnlock();
}

/*
 * Groups.
 */
int sound_al_createGroup(int size) {
   // 0 means no group; real ids start at 1.
   if (sound_disabled || size <= 0)
      return 0;
   // 1.
   int id = ++al_groupidgen;
   // The array grows on every call, but al_ngroups rises only on success. Pointers from
   // sound_al_getGroup may move after this realloc.
   al_groups = (alGroup*)realloc(al_groups, (al_ngroups + 1) * sizeof(alGroup));
   alGroup* g = &al_groups[al_ngroups];
   *g = alGroup{};
   g->id = id;
   g->sources = (ALuint*)calloc(size, sizeof(ALuint));
   // 2.
   int taken = 0;
   soundLock();
   for (; taken < size; taken++) {
      if (source_nstack <= 0)
         break;
      ALuint s = source_stack[--source_nstack];
      g->sources[taken] = s;
      // Group sources drop the nebula send and absorption, so groups sound the same inside and
      // outside nebulae.
      if (al_info.efx_reverb) {
         alSourcef(s, AL_AIR_ABSORPTION_FACTOR, 0.f);
         alSource3i(s, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
      }
      // The source leaves source_total, so volume, pitch, pause and nebula walks no longer touch
      // it.
      for (int i = 0; i < source_ntotal; i++) {
         if (source_total[i] != s)
            continue;
         memmove(&source_total[i], &source_total[i + 1], (source_ntotal - i - 1) * sizeof(ALuint));
         source_ntotal--;
         break;
      }
   }
   soundUnlock();
   // 3.
   if (taken < size) {
      // All or nothing: with too few free sources, those taken go back onto both stacks and 0 is
      // returned.
      for (int i = taken - 1; i >= 0; i--) {
         source_stack[source_nstack++] = g->sources[i];
         source_total[source_ntotal++] = g->sources[i];
      }
      free(g->sources);
      return 0;
   }
   g->nsources = size;
   al_ngroups++;
   return id;
}

// Warns when the id is unknown; sound_al_findGroup does the same search silently.
alGroup* sound_al_getGroup(int group) {
   for (int i = 0; i < al_ngroups; i++)
      if (al_groups[i].id == group)
         return &al_groups[i];
   WARN(_("Group '%d' not found."), group);
   return nullptr;
}

static alGroup* sound_al_findGroup(int group) {
   for (int i = 0; i < al_ngroups; i++)
      if (al_groups[i].id == group)
         return &al_groups[i];
   return nullptr;
}

void sound_al_playGroup(int group, const alSound* s, int once) {
   // Recorded before any check, even while disabled, as the sound's index within sound_list.
   if (sound_groupRecording)
      sound_groupPlays.emplace_back(group, (int)(s - sound_list));
   if (sound_disabled)
      return;
   alGroup* g = sound_al_findGroup(group);
   if (g == nullptr) {
      WARN(_("Group '%d' not found."), group);
      return;
   }
   // Set before the source check; this also cancels a pending fade-out.
   g->state = VOICE_PLAYING;
   if (g->nsources <= 0) {
      WARN(_("Group '%d' has no free sounds."), group);
      return;
   }
   soundLock();
   ALuint src = 0;
   // The first source neither playing nor paused is used; when all are busy, the last one is
   // stopped and reused.
   for (int j = 0; j < g->nsources; j++) {
      ALint state = 0;
      alGetSourcei(g->sources[j], AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING && state != AL_PAUSED) {
         src = g->sources[j];
         break;
      }
      // Every source busy: the last one's sound is cut.
      if (j == g->nsources - 1) {
         src = g->sources[j];
         if (state != AL_STOPPED)
            alSourceStop(src);
      }
   }
   alSourcei(src, AL_BUFFER, (ALint)s->buf);
   // Relative at the origin, the sound plays at the listener without distance attenuation.
   alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
   alSource3f(src, AL_POSITION, 0.f, 0.f, 0.f);
   // With once 0 the sound loops until the group is stopped.
   alSourcei(src, AL_LOOPING, once ? AL_FALSE : AL_TRUE);
   alSourcef(src, AL_GAIN, group_gain(g));
   alSourcePlay(src);
   soundUnlock();
}

int sound_playGroup(int group, int sound, int once) {
   // A disabled state or an invalid index is still recorded, then ignored.
   if (sound_disabled || sound < 0 || sound >= array_size(sound_list)) {
      if (sound_groupRecording)
         sound_groupPlays.emplace_back(group, sound);
      return 0;
   }
   sound_al_playGroup(group, &sound_list[sound], once);
   return 0;
}

void sound_stopGroup(int group) {
   if (sound_disabled)
      return;
   alGroup* g = sound_al_getGroup(group);
   if (g == nullptr)
      return;
   // Not stopped at once: sound_al_update fades and stops the group over GROUP_FADE_MS from this
   // time.
   g->state = VOICE_FADEOUT;
   g->fade_timer = sound_ticks();
}

static void sound_al_setGroupState(int group, int pause) {
   if (sound_disabled)
      return;
   alGroup* g = sound_al_getGroup(group);
   if (g == nullptr)
      return;
   soundLock();
   for (int j = 0; j < g->nsources; j++) {
      ALint state = 0;
      alGetSourcei(g->sources[j], AL_SOURCE_STATE, &state);
      // Only playing sources are paused and only paused ones resumed; stopped sources stay
      // stopped.
      if (pause && state == AL_PLAYING)
         alSourcePause(g->sources[j]);
      else if (!pause && state == AL_PAUSED)
         alSourcePlay(g->sources[j]);
   }
   soundUnlock();
}

void sound_al_pauseGroup(int group) {
   sound_al_setGroupState(group, 1);
}

void sound_al_resumeGroup(int group) {
   sound_al_setGroupState(group, 0);
}

void sound_speedGroup(int group, int enable) {
   if (sound_disabled)
      return;
   alGroup* g = sound_al_getGroup(group);
   // Takes effect at the next gain or pitch update, not immediately.
   if (g != nullptr)
      g->speed = enable;
}

void sound_volumeGroup(int group, double volume) {
   if (sound_disabled)
      return;
   alGroup* g = sound_al_getGroup(group);
   if (g == nullptr)
      return;
   // Kept for later plays and applied at once to every source of the group.
   g->volume = volume;
   soundLock();
   for (int j = 0; j < g->nsources; j++)
      alSourcef(g->sources[j], AL_GAIN, group_gain(g));
   soundUnlock();
}

void sound_al_update(void) {
   if (sound_disabled)
      return;
   uint32_t now = sound_ticks();
   for (int i = 0; i < al_ngroups; i++) {
      alGroup* g = &al_groups[i];
      if (g->state != VOICE_FADEOUT)
         continue;
      // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
      uint32_t t = now - g->fade_timer;
      soundLock();
      if (t < GROUP_FADE_MS) {
         // Linear fade: at t = 40 ms the gain is 0.6 × the group gain; from 100 ms on, the sources
         // are stopped instead.
         float v = (1.f - 0.01f * (float)t) * group_gain(g);
         for (int j = 0; j < g->nsources; j++)
            alSourcef(g->sources[j], AL_GAIN, v);
      } else {
         for (int j = 0; j < g->nsources; j++) {
            alSourceStop(g->sources[j]);
            alSourcei(g->sources[j], AL_BUFFER, AL_NONE);
            // Gain is restored for the next play, and the state returns to playing to mark the
            // fade as over.
            alSourcef(g->sources[j], AL_GAIN, group_gain(g));
         }
         g->state = VOICE_PLAYING;
      }
      soundUnlock();
   }
}
