// Sound: the OpenAL device and context, the pool of sources that voices and
// groups share, the sounds of "snd/sounds/", positional voices, sound groups,
// the sound level, game-speed pitch and the nebula environment.
#pragma once
#include <SDL_mutex.h>
#include <SDL_rwops.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

// 1 while sound is off (nosound, or a failed set-up): every public operation then
// does nothing and returns 0 where it returns a value.
extern int sound_disabled;
// 1 from the end of a successful sound_init until sound_exit.
extern int sound_initialized;

// Sets up sound and music: 0 (also when sound is off), -1 no device, -2 no
// context, -4 the context cannot be made current (sound and music then off).
int sound_init(void);
// Releases everything sound_init made (only while sound_initialized).
void sound_exit(void);

// A loaded sound; its id is its index in sound_list (an Array, null while none is
// loaded), stable until sound_exit.
struct alSound {
   std::string name; // the file name without its extension
   double length = 0.; // seconds
   int channels = 0;
   ALuint buf = 0;
};
extern alSound* sound_list;
// The id of a sound by name (case-sensitive, lowest id first); 0 while sound is
// off; -1 with a warning when there is none.
int sound_get(const char* name);
// Decodes a whole WAV (8 or 16 bits, little-endian) or Ogg Vorbis stream into a
// new buffer; 0 or -1 (with warnings). The caller closes the stream.
int sound_al_buffer(ALuint* buf, SDL_RWops* rw, const char* name);
// Fills sound_list from "snd/sounds/"; 0.
int sound_makeList(void);

// What sound_al_init found out about the device.
struct alCapabilities {
   int efx;          // EFX present
   int efx_major;
   int efx_minor;
   int efx_auxSends; // auxiliary sends per source
   int efx_reverb;   // reverb usable
   int efx_echo;     // echo usable
};
extern alCapabilities al_info;
extern ALCdevice* al_device;
extern ALCcontext* al_context;

// The source pool: free sources (a stack), the general-use sources (all but those
// handed to groups) and every source made.
extern ALuint* source_stack;
extern int source_nstack;
extern ALuint* source_total;
extern int source_ntotal;
extern ALuint* source_all;
extern int source_nall;

// The re-entrant lock of every OpenAL call of the program, and the lock of the
// voice lists (taken before sound_lock, never while holding it).
extern SDL_mutex* sound_lock;
extern SDL_mutex* voice_mutex;
#define soundLock() SDL_LockMutex(sound_lock)
#define soundUnlock() SDL_UnlockMutex(sound_lock)

// Sound levels. The linear level L (0 to 1) and its gain, 2^(8 (L − 1)) above 0
// and 0 at L ≤ 0: full level is gain 1, a level just above 0 is -48 dB.
extern float svolume_lin, svolume;
// Extra gain factor on general-use sources and speed-following groups, lowered
// while the time-compression sound plays.
extern float svolume_speed;
// Sets the sound-effect level and re-applies it.
void sound_volume(double level);
// Re-applies the gain to every general-use source and every group source.
void sound_al_volumeUpdate(void);

// The time-compression sound and the one-source group that plays it.
extern int snd_compression;
extern int snd_compressionG;
extern double snd_compression_gain;

/*
 * Voices: one-shot sounds at a place in space.
 */
enum VoiceState {
   VOICE_STOPPED = 0,
   VOICE_PLAYING = 1,
   VOICE_FADEOUT = 2, // groups only
   VOICE_DESTROY = 3,
};
struct alVoice {
   alVoice* prev = nullptr;
   alVoice* next = nullptr;
   int id = 0;
   char* name = nullptr;
   VoiceState state = VOICE_STOPPED;
   float pos[3] = {0.f, 0.f, 0.f};
   float vel[3] = {0.f, 0.f, 0.f};
   ALuint source = 0;
   ALuint buffer = 0;
};
// Live voices, newest first (null when none).
extern alVoice* voice_active;
// Plays a sound once at (px, py) moving at (vx, vy): the voice id; 0 while sound
// is off or out of hearing range; -1 for an unknown sound or no free source.
int sound_playPos(int sound, double px, double py, double vx, double vy);
// Plays a sound once at the listener at full level, after stopping every voice of
// the same name (scripts' audio.soundPlay): the voice id, or -1.
int sound_playListener(int sound);
int al_playVoice(alVoice* v, const alSound* s, double px, double py, double vx, double vy, int relative);
// The per-frame voice step: releases ended voices, refreshes the others.
void sound_update(double dt);
void sound_updatePos(int voice, double px, double py, double vx, double vy);
void sound_stop(int voice);
void sound_stopAll(void);
// Pause and resume every general-use source (and the time-compression group).
void sound_pause(void);
void sound_resume(void);
// Moves the OpenAL listener (the camera); 0.
int sound_updateListener(double x, double y, double vx, double vy);
// Game speed: pitch of speed-following sound and the time-compression sound.
void sound_setSpeed(double s);
// The acoustics of a system with this nebula density (0 for none).
void sound_env(double density);

/*
 * Groups: sources reserved for one use, playing at the listener.
 */
struct alGroup {
   int id = 0;
   ALuint* sources = nullptr;
   int nsources = 0;
   VoiceState state = VOICE_PLAYING;
   uint32_t fade_timer = 0; // ms of sound_ticks when the fade-out began
   int speed = 1;           // pitch and gain follow the game speed
   double volume = 1.;
};
extern alGroup* al_groups;
extern int al_ngroups;
// A group of size sources: its id (from 1), or 0 when the pool is too small.
int sound_al_createGroup(int size);
alGroup* sound_al_getGroup(int group);
void sound_al_playGroup(int group, const alSound* s, int once);
// Plays sound id on a group, looping unless once; nothing for a bad id.
int sound_playGroup(int group, int sound, int once);
// Fades the group out over 100 ms.
void sound_stopGroup(int group);
void sound_al_pauseGroup(int group);
void sound_al_resumeGroup(int group);
// Whether the group's pitch and gain follow the game speed.
void sound_speedGroup(int group, int enable);
// The group's own gain factor.
void sound_volumeGroup(int group, double volume);
// The per-frame group step (fades).
void sound_al_update(void);

// Older names the flight code calls.
inline int sound_createGroup(int size) {
   return sound_al_createGroup(size);
}
inline void sound_pauseGroup(int group) {
   sound_al_pauseGroup(group);
}
inline void sound_resumeGroup(int group) {
   sound_al_resumeGroup(group);
}
enum SoundEnv {
   SOUND_ENV_NORMAL = 0,
   SOUND_ENV_NEBULA = 1,
};
inline int sound_setEnvironment(SoundEnv env, double param) {
   sound_env(env == SOUND_ENV_NEBULA ? param : 0.);
   return 0;
}

/*
 * Test seams.
 */
// While sound_groupRecording is set (never in the game), every sound_playGroup
// call as {group, sound}, oldest first (also while sound is off): what tests read
// to know what the game asked to play.
extern std::vector<std::pair<int, int>> sound_groupPlays;
extern int sound_groupRecording;
// While sound_voiceRecording is set (never in the game), the sound name of every
// voice that got a source and started playing, oldest first: a voice may end
// before a test looks at voice_active, this list keeps it.
extern std::vector<std::string> sound_voiceStarts;
extern int sound_voiceRecording;
// The clock of group fades (SDL ticks unless a test steps it).
extern uint32_t (*sound_ticks)(void);
// The OpenAL version string as the EFX probe reads it (alGetString unless a test
// gives another).
extern const char* (*sound_alVersion)(void);
// When 0 or more: the device refuses every source past this many.
extern int sound_sourceLimit;
