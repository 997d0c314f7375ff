// Music: the streaming thread with its commands, fades and ReplayGain, and the
// choice of tracks through the music script. The thread never runs Lua; it asks
// the main thread for an "idle" choice when a track ends.
#include "music.hpp"

#include <AL/al.h>
#include <SDL_thread.h>
#include <SDL_timer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "conf.hpp"
#include "gettext.hpp"
#include "log.hpp"
#include "physfsrwops.hpp"
#include "sound.hpp"
#include "vdata.hpp"
#include "vlua_music.hpp"

// 128 KiB per OpenAL buffer; at 16-bit stereo 44100 Hz that is 131072 / 176400 bytes per second,
// about 0.74 s of sound.
#define MUSIC_BUFFER_SIZE (128 * 1024)
#define MUSIC_FADEIN_MS 2000u
#define MUSIC_FADEOUT_MS 1000u
#define MUSIC_KILL_MS 3000u
#define MUSIC_LUA_PATH "snd/music.lua"

extern const ov_callbacks sound_al_ovcall;

// Starts as 1, so every public function returns early until music_disabled is set to 0 before
// music_init runs.
int music_disabled = 1;
int music_state = MUSIC_STATE_OFF;
SDL_mutex* music_state_lock = nullptr;
static SDL_cond* music_state_cond = nullptr;
// A single slot for commands: a sender writes it and waits until the thread sets it back to
// MUSIC_CMD_NONE. MUSIC_CMD_KILL is never cleared.
static int music_command = MUSIC_CMD_NONE;
// Set while the program stops the music itself, so the thread's stop does not make
// music_requestIdle ask the script for a new track.
static int music_forced = 0;
static SDL_Thread* music_thread_handle = nullptr;

// The open track, guarded by music_vorbis_lock.
struct MusicStream {
   SDL_RWops* rw = nullptr; // none when no track is open
   OggVorbis_File stream;
   vorbis_info* info = nullptr;
   ALenum format = AL_FORMAT_STEREO16;
   MusicGain gain{1.f, 1.f};
};
static MusicStream music_vorbis;
static SDL_mutex* music_vorbis_lock = nullptr;
static char* music_buf = nullptr;
// Two buffers are used in turn: one plays while the other is refilled.
static ALuint music_buffer[2] = {0, 0};
static ALuint music_source = 0;

float music_vol = 1.f;
std::string music_name;
uint32_t music_start = 0;

vlua_env music_env = VLUA_NOENV;
SDL_mutex* music_lock = nullptr;
// music_situation, music_runchoose, music_timer and the temp flags are shared between the two
// threads under music_lock. music_runchoose asks music_frame to call music_update on the main
// thread.
std::string music_situation;
int music_runchoose = 0;
double music_timer = 0.;
int music_temp_disabled = 0;
int music_temp_repeat = 0;
std::string music_temp_repeatname;

void (*music_chooseHook)(const char* situation) = nullptr;
static uint32_t music_sdlTicks(void) {
   return SDL_GetTicks();
}
// A pointer rather than a direct call, so the clock that fades and music_start read can be
// replaced.
uint32_t (*music_ticks)(void) = music_sdlTicks;
// A buffer holds about 0.7 s, and fades move in steps this short.
std::atomic<uint32_t> music_stepMs{5};

ALuint music_getSource(void) {
   return music_source;
}

/*
 * The thread's side.
 */
// The thread's own variables.
static int music_active = -1;    // the buffer to refill next; -1 when the decoder is done
static uint32_t music_fade = 0;  // when the running fade began
static int music_fadein = 0;     // the stream being started begins silent
// A play or fade-in taken that still has to start the stream: the thread starts
// it after answering the command, so the sender does not wait for the decoding.
static int music_startPending = 0;

// The states in which the thread refills buffers and moves fades on, and those in
// which it has nothing to do until a command comes.
static int music_streaming(int st) {
   return st == MUSIC_STATE_FADEIN || st == MUSIC_STATE_FADEOUT || st == MUSIC_STATE_PLAYING;
}
static int music_resting(int st) {
   return st == MUSIC_STATE_IDLE || st == MUSIC_STATE_PAUSED;
}

// Asks the main thread for an "idle" choice, unless this stop was the program's
// own or music is off. The caller holds music_state_lock.
static void music_requestIdle(void) {
   if (music_forced || music_disabled)
      return;
   SDL_LockMutex(music_lock);
   if (!music_temp_disabled) {
      music_runchoose = 1;
      music_timer = 0.;
      music_situation = "idle";
   }
   SDL_UnlockMutex(music_lock);
}

// ReplayGain applied to the decoder's float samples before they become 16-bit. Each sample is
// multiplied by scale. Only when scale exceeds max (= 1/peak) is anything past ±0.5 bent back with
// tanh, so it nears ±1 but never passes it. For example, d = 1.0 becomes 0.5 + 0.5·tanh(1) ≈ 0.88.
// A scale of 0 or below leaves the samples as they are.
void rg_filter(float** pcm, long channels, long samples, void* param) {
   const MusicGain* g = static_cast<const MusicGain*>(param);
   float s = g->scale, m = g->max;
   if (s <= 0.f)
      return;
   for (long c = 0; c < channels; c++) {
      float* x = pcm[c];
      for (long i = 0; i < samples; i++) {
         float d = x[i] * s;
         if (s > m) {
            if (d > 0.5f)
               d = 0.5f + 0.5f * std::tanh(2.f * (d - 0.5f));
            else if (d < -0.5f)
               d = -0.5f + 0.5f * std::tanh(2.f * (d + 0.5f));
         }
         x[i] = d;
      }
   }
}

// Refills one OpenAL buffer: 0 full, 1 the last one, -1 nothing more (no track or
// a corrupt link), -2 the stream had ended already.
static int stream_loadBuffer(ALuint buffer) {
   SDL_LockMutex(music_vorbis_lock);
   if (music_vorbis.rw == nullptr) {
      SDL_UnlockMutex(music_vorbis_lock);
      return -1;
   }
   int ret = 0;
   long size = 0;
   int section = 0;
   // Reads until the 128 KiB buffer is full. One read can return fewer bytes than asked, so the
   // loop appends at music_buf + size.
   while (size < MUSIC_BUFFER_SIZE) {
      // The arguments ask for little-endian (0), 16-bit (2), signed (1) samples, with rg_filter
      // run on each decoded block using the track's gain.
      long got = ov_read_filter(&music_vorbis.stream, music_buf + size, (int)(MUSIC_BUFFER_SIZE - size), 0, 2, 1,
                                &section, rg_filter, &music_vorbis.gain);
      // Zero bytes means end of stream. With data already read, that data still goes out and 1
      // marks it as the last buffer. With none read, -2 tells the caller to queue nothing.
      if (got == 0) {
         if (size == 0) {
            SDL_UnlockMutex(music_vorbis_lock);
            return -2;
         }
         ret = 1;
         break;
      }
      if (got == OV_HOLE) {
         SDL_UnlockMutex(music_vorbis_lock);
         WARN_IN("stream_loadBuffer", _("OGG: Vorbis hole detected in music!"));
         return 0;
      }
      if (got == OV_EBADLINK) {
         SDL_UnlockMutex(music_vorbis_lock);
         WARN_IN("stream_loadBuffer", _("OGG: Invalid stream section or corrupt link in music!"));
         return -1;
      }
      if (got < 0) {
         // Any other read error ends this buffer where it stands.
         ret = size > 0 ? 1 : -1;
         if (size == 0) {
            SDL_UnlockMutex(music_vorbis_lock);
            return -1;
         }
         break;
      }
      size += got;
   }
   // The format and rate are copied under the vorbis lock, so the upload below can run with only
   // the sound lock held. A missing info falls back to 44100 Hz.
   ALenum format = music_vorbis.format;
   long rate = music_vorbis.info != nullptr ? music_vorbis.info->rate : 44100;
   SDL_UnlockMutex(music_vorbis_lock);
   soundLock();
   alBufferData(buffer, format, music_buf, (ALsizei)size, (ALsizei)rate);
   soundUnlock();
   return ret;
}

// Starts the stream: both buffers queued (as far as the track reaches).
static void mal_load(void) {
   // After this function, music_active names the buffer streamStep refills next. Buffer 0 was
   // queued first, so it finishes first and is refilled first.
   music_active = 0;
   // Nothing to queue (no track open): nothing sounds, and the state stays
   // until the next command.
   int ret = stream_loadBuffer(music_buffer[0]);
   if (ret < 0)
      return;
   soundLock();
   alSourceQueueBuffers(music_source, 1, &music_buffer[0]);
   // When fading in, the source starts at gain 0 so the first samples are not heard at full
   // volume. The thread's fade step then raises the gain.
   alSourcef(music_source, AL_GAIN, music_fadein ? 0.f : music_vol);
   alSourcePlay(music_source);
   soundUnlock();
   music_active = 1;
   ret = stream_loadBuffer(music_buffer[1]);
   // The track did not reach a second buffer. -1 makes music_streamStep wait for the source to
   // stop and then report the end.
   if (ret < 0)
      music_active = -1;
   else {
      soundLock();
      alSourceQueueBuffers(music_source, 1, &music_buffer[1]);
      soundUnlock();
      music_active = 0;
   }
}

// Unqueues every processed buffer of the music source. Under sound_lock.
static void music_unqueueProcessed(void) {
   ALint n = 0;
   // OpenAL only lets a source give back buffers it has finished playing, so only the processed
   // ones are unqueued.
   alGetSourcei(music_source, AL_BUFFERS_PROCESSED, &n);
   while (n-- > 0) {
      ALuint b;
      alSourceUnqueueBuffers(music_source, 1, &b);
   }
}

static void mal_stop(void) {
   soundLock();
   // After a stop OpenAL counts every queued buffer as processed, so the loop below empties the
   // queue.
   alSourceStop(music_source);
   music_unqueueProcessed();
   music_fade = 0;
   // Gain goes back to full volume so a fade-out does not leave the source silent for the next
   // track.
   alSourcef(music_source, AL_GAIN, music_vol);
   soundUnlock();
   // Also reached from music_doCommand, which already holds this lock. SDL mutexes are recursive,
   // so taking it again here does not block.
   SDL_LockMutex(music_state_lock);
   music_state = MUSIC_STATE_IDLE;
   music_requestIdle();
   SDL_UnlockMutex(music_state_lock);
}

static void music_streamStep(void) {
   // The decoder is done. The state becomes IDLE only once the source has played out what is still
   // queued, and only then is an idle choice asked for.
   if (music_active < 0) {
      soundLock();
      ALint state = AL_STOPPED;
      alGetSourcei(music_source, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING)
         music_unqueueProcessed();
      soundUnlock();
      if (state != AL_PLAYING) {
         SDL_LockMutex(music_state_lock);
         music_state = MUSIC_STATE_IDLE;
         music_requestIdle();
         SDL_UnlockMutex(music_state_lock);
      }
      return;
   }
   soundLock();
   ALint processed = 0;
   alGetSourcei(music_source, AL_BUFFERS_PROCESSED, &processed);
   // At most one buffer is taken per step. It is the older of the two, the one music_active names.
   if (processed > 0) {
      ALuint b;
      alSourceUnqueueBuffers(music_source, 1, &b);
   }
   soundUnlock();
   if (processed <= 0)
      return;
   int ret = stream_loadBuffer(music_buffer[music_active]);
   if (ret < 0) {
      music_active = -1;
      return;
   }
   soundLock();
   alSourceQueueBuffers(music_source, 1, &music_buffer[music_active]);
   // A source that ran dry while the thread was late starts again.
   ALint state = AL_STOPPED;
   alGetSourcei(music_source, AL_SOURCE_STATE, &state);
   if (state == AL_STOPPED)
      alSourcePlay(music_source);
   soundUnlock();
   // Flips between 0 and 1: after buffer 0 is queued, buffer 1 is the next to finish.
   music_active = 1 - music_active;
}

// Carries out a command. Under music_state_lock.
static void music_doCommand(int cmd) {
   int st = music_state;
   switch (cmd) {
      // MUSIC_CMD_KILL and MUSIC_CMD_STOP differ only in the state they leave: OFF ends the thread
      // loop, IDLE keeps it waiting.
      case MUSIC_CMD_KILL:
         if (st != MUSIC_STATE_IDLE)
            mal_stop();
         music_state = MUSIC_STATE_OFF;
         break;
      case MUSIC_CMD_STOP:
         if (st != MUSIC_STATE_IDLE)
            mal_stop();
         music_state = MUSIC_STATE_IDLE;
         break;
      case MUSIC_CMD_PLAY:
         // From PAUSED, play resumes where it stopped. From FADEIN it jumps to full volume. From
         // any other state the track restarts from the buffers at full gain, with the load left to
         // the thread loop.
         if (st == MUSIC_STATE_PAUSED) {
            soundLock();
            alSourcePlay(music_source);
            alSourcef(music_source, AL_GAIN, music_vol);
            soundUnlock();
         } else if (st == MUSIC_STATE_FADEIN) {
            soundLock();
            alSourcef(music_source, AL_GAIN, music_vol);
            soundUnlock();
         } else {
            music_fadein = 0;
            music_startPending = 1;
         }
         music_state = MUSIC_STATE_PLAYING;
         break;
      case MUSIC_CMD_PAUSE:
         if (st == MUSIC_STATE_FADEIN || st == MUSIC_STATE_PLAYING) {
            soundLock();
            alSourcePause(music_source);
            soundUnlock();
            music_state = MUSIC_STATE_PAUSED;
         }
         break;
      case MUSIC_CMD_FADEIN:
         // A fade-in is ignored while fading in or playing. From idle or paused it loads the
         // stream again, starting silent.
         if (st == MUSIC_STATE_FADEIN || st == MUSIC_STATE_PLAYING)
            break;
         music_fadein = 1;
         music_startPending = 1;
         music_fade = music_ticks();
         music_state = MUSIC_STATE_FADEIN;
         break;
      case MUSIC_CMD_FADEOUT:
         // A fade-out can start from any non-idle state. music_fade is its zero point for the
         // thread's elapsed time.
         if (st == MUSIC_STATE_IDLE)
            break;
         music_fade = music_ticks();
         music_state = MUSIC_STATE_FADEOUT;
         break;
      default: break;
   }
}

static int music_thread(void* unused) {
   (void)unused;
   for (;;) {
      // 1. A command.
      SDL_LockMutex(music_state_lock);
      // Wait for a command on the condition variable the senders signal, so a
      // command is taken at once: with nothing to stream, for as long as it
      // takes; while streaming, at most one step, after which buffers are
      // refilled and fades moved on.
      if (music_command == MUSIC_CMD_NONE && music_streaming(music_state))
         SDL_CondWaitTimeout(music_state_cond, music_state_lock, music_stepMs.load());
      while (music_command == MUSIC_CMD_NONE && music_resting(music_state))
         SDL_CondWait(music_state_cond, music_state_lock);
      int cmd = music_command;
      if (cmd != MUSIC_CMD_NONE) {
         music_doCommand(cmd);
         // The kill command stays in the slot: music_kill waits for the OFF state, not for the
         // slot to be cleared.
         if (cmd != MUSIC_CMD_KILL)
            music_command = MUSIC_CMD_NONE;
         // Wakes the sender waiting in music_postCommandLocked, or music_init waiting for the end
         // of STARTUP.
         SDL_CondBroadcast(music_state_cond);
      }
      int st = music_state;
      SDL_UnlockMutex(music_state_lock);
      if (cmd == MUSIC_CMD_KILL)
         return 0;
      if (music_startPending) {
         // The sender, just woken, often waits for this processor: let it go
         // on before the decoding.
         music_startPending = 0;
         SDL_Delay(0);
         mal_load();
      }

      // 2. The state.
      uint32_t t = music_ticks() - music_fade;
      switch (st) {
         case MUSIC_STATE_STARTUP:
            // The first pass of the thread ends STARTUP. music_init waits for this before it goes
            // on.
            SDL_LockMutex(music_state_lock);
            music_state = MUSIC_STATE_IDLE;
            SDL_CondBroadcast(music_state_cond);
            SDL_UnlockMutex(music_state_lock);
            break;
         case MUSIC_STATE_FADEIN:
            soundLock();
            if (t >= MUSIC_FADEIN_MS) {
               alSourcef(music_source, AL_GAIN, music_vol);
               soundUnlock();
               SDL_LockMutex(music_state_lock);
               // State is checked again because a command may have changed it after the lock was
               // released above.
               if (music_state == MUSIC_STATE_FADEIN)
                  music_state = MUSIC_STATE_PLAYING;
               SDL_UnlockMutex(music_state_lock);
            } else {
               // Rises linearly over 2000 ms: at t = 1000 the gain is 0.5 × music_vol.
               alSourcef(music_source, AL_GAIN, (float)t * 0.0005f * music_vol);
               soundUnlock();
            }
            music_streamStep();
            break;
         case MUSIC_STATE_FADEOUT:
            if (t >= MUSIC_FADEOUT_MS) {
               mal_stop();
               break;
            }
            soundLock();
            // Falls linearly over 1000 ms: at t = 250 the gain is 0.75 × music_vol, and at 1000
            // mal_stop ends the track.
            alSourcef(music_source, AL_GAIN, (1.f - 0.001f * (float)t) * music_vol);
            soundUnlock();
            music_streamStep();
            break;
         case MUSIC_STATE_PLAYING: music_streamStep(); break;
         default: break;
      }
   }
}

/*
 * The main thread's side.
 */
// Posts a command with music_state_lock held once by the caller, and waits until
// the thread took it.
static void music_postCommandLocked(int cmd) {
   music_command = cmd;
   SDL_CondBroadcast(music_state_cond);
   // SDL_CondWait releases the lock only once, so the caller must hold it exactly once or the
   // thread can never take the command. A kill is not waited for here.
   while (music_command == cmd && cmd != MUSIC_CMD_KILL)
      SDL_CondWait(music_state_cond, music_state_lock);
}

void music_postCommand(int cmd) {
   if (music_disabled || music_state_lock == nullptr || music_thread_handle == nullptr)
      return;
   SDL_LockMutex(music_state_lock);
   music_postCommandLocked(cmd);
   SDL_UnlockMutex(music_state_lock);
}

int music_isPlaying(void) {
   if (music_disabled || music_state_lock == nullptr)
      return 0;
   SDL_LockMutex(music_state_lock);
   int st = music_state;
   SDL_UnlockMutex(music_state_lock);
   // Counts as playing every state numbered from FADEIN up to PAUSED, paused included.
   return st >= MUSIC_STATE_FADEIN && st <= MUSIC_STATE_PAUSED;
}

static void music_loadScript(void);

int music_init(void) {
   if (music_disabled)
      return 0;
   // 1.
   music_situation.clear();
   music_runchoose = 0;
   music_timer = 0.;
   music_temp_disabled = 0;
   music_temp_repeat = 0;
   music_lock = SDL_CreateMutex();
   music_state_cond = SDL_CreateCond();
   music_state_lock = SDL_CreateMutex();
   music_vorbis_lock = SDL_CreateMutex();
   music_vorbis.rw = nullptr;
   music_buf = (char*)malloc(MUSIC_BUFFER_SIZE);
   music_command = MUSIC_CMD_NONE;
   music_forced = 0;
   music_active = -1;
   music_startPending = 0;
   // 2.
   soundLock();
   alGenSources(1, &music_source);
   alGenBuffers(2, music_buffer);
   alSourcef(music_source, AL_GAIN, music_vol);
   alSourcei(music_source, AL_SOURCE_RELATIVE, AL_TRUE);
   alSource3f(music_source, AL_POSITION, 0.f, 0.f, 0.f);
   alSource3f(music_source, AL_VELOCITY, 0.f, 0.f, 0.f);
   soundUnlock();
   // 3.
   SDL_LockMutex(music_state_lock);
   music_state = MUSIC_STATE_STARTUP;
   music_thread_handle = SDL_CreateThread(music_thread, "music_thread", nullptr);
   // Blocks until the thread's first pass moves the state from STARTUP to IDLE. If the thread
   // could not be created, it does not wait.
   while (music_thread_handle != nullptr && music_state == MUSIC_STATE_STARTUP)
      SDL_CondWait(music_state_cond, music_state_lock);
   SDL_UnlockMutex(music_state_lock);
   if (music_thread_handle == nullptr)
      WARN(_("Unable to start the music thread: %s"), SDL_GetError());
   // 4.
   music_loadScript();
   // 5.
   if (conf.music < 0. || conf.music > 1.) {
      WARN(_("Music has invalid value, clamping to [0:1]."));
      // Example: a configured 1.3 becomes 1.0.
      conf.music = std::clamp(conf.music, 0., 1.);
   }
   music_al_volume(conf.music * conf.volume);
   return 0;
}

int music_kill(void) {
   if (music_thread_handle == nullptr)
      return 0;
   SDL_LockMutex(music_state_lock);
   // The command is set directly rather than through music_postCommand, because the wait below is
   // bounded.
   music_command = MUSIC_CMD_KILL;
   music_forced = 1;
   SDL_CondBroadcast(music_state_cond);
   uint32_t start = SDL_GetTicks();
   int ended = 1;
   // Waits at most MUSIC_KILL_MS in total. Each wake takes away the time already spent, so
   // spurious wakes do not stretch the limit.
   while (music_state != MUSIC_STATE_OFF) {
      uint32_t spent = SDL_GetTicks() - start;
      if (spent >= MUSIC_KILL_MS ||
          SDL_CondWaitTimeout(music_state_cond, music_state_lock, MUSIC_KILL_MS - spent) == SDL_MUTEX_TIMEDOUT) {
         if (music_state != MUSIC_STATE_OFF) {
            ended = 0;
            break;
         }
      }
   }
   SDL_UnlockMutex(music_state_lock);
   if (!ended) {
      WARN(_("Music thread did not exit when asked, ignoring..."));
      // The thread is detached rather than waited on, and the -1 tells music_exit to keep the
      // resources the thread may still touch.
      SDL_DetachThread(music_thread_handle);
      music_thread_handle = nullptr;
      return -1;
   }
   SDL_WaitThread(music_thread_handle, nullptr);
   music_thread_handle = nullptr;
   return 0;
}

int music_exit(void) {
   if (music_state_lock == nullptr)
      return 0;
   music_name.clear();
   music_start = 0;
   music_al_free();
   if (music_kill() != 0)
      return -1; // the thread may still use all of it
   soundLock();
   alSourceStop(music_source);
   // Detaching the buffers from the source first lets alDeleteBuffers free them.
   alSourcei(music_source, AL_BUFFER, AL_NONE);
   alDeleteSources(1, &music_source);
   alDeleteBuffers(2, music_buffer);
   soundUnlock();
   music_source = 0;
   music_buffer[0] = music_buffer[1] = 0;
   free(music_buf);
   music_buf = nullptr;
   SDL_DestroyMutex(music_vorbis_lock);
   SDL_DestroyMutex(music_state_lock);
   SDL_DestroyCond(music_state_cond);
   SDL_DestroyMutex(music_lock);
   music_vorbis_lock = music_state_lock = music_lock = nullptr;
   music_state_cond = nullptr;
   music_state = MUSIC_STATE_OFF;
   // The Lua environment is freed only while the Lua state velkL exists.
   if (music_env != VLUA_NOENV && velkL != nullptr)
      vlua_freeEnv(music_env);
   music_env = VLUA_NOENV;
   music_temp_repeatname.clear();
   music_temp_repeat = 0;
   return 0;
}

void music_al_free(void) {
   if (music_state_lock == nullptr)
      return;
   SDL_LockMutex(music_state_lock);
   // The stop is marked forced so it does not ask for an idle choice. The flag is cleared only if
   // the thread really reached IDLE.
   if (music_state != MUSIC_STATE_IDLE && music_thread_handle != nullptr) {
      music_forced = 1;
      music_postCommandLocked(MUSIC_CMD_STOP);
      if (music_state == MUSIC_STATE_IDLE)
         music_forced = 0;
   }
   SDL_UnlockMutex(music_state_lock);
   // The stream is closed under the vorbis lock, so stream_loadBuffer either sees the open track
   // or a null rw, never a half-closed one.
   SDL_LockMutex(music_vorbis_lock);
   if (music_vorbis.rw != nullptr) {
      ov_clear(&music_vorbis.stream); // closes the stream too
      music_vorbis.rw = nullptr;
      music_vorbis.info = nullptr;
   }
   SDL_UnlockMutex(music_vorbis_lock);
}

// A tag's value, or null.
static const char* music_tag(vorbis_comment* vc, const char* tag) {
   // Matches the tag name case-insensitively and needs '=' right after it. For example,
   // "REPLAYGAIN_TRACK_GAIN=-6.20 dB" gives "-6.20 dB", which atof reads as -6.2.
   size_t n = strlen(tag);
   for (int i = 0; vc != nullptr && i < vc->comments; i++) {
      const char* c = vc->user_comments[i];
      if (c != nullptr && strncasecmp(c, tag, n) == 0 && c[n] == '=')
         return c + n + 1;
   }
   return nullptr;
}

int music_load(const char* name) {
   // 1.
   if (music_disabled)
      return 0;
   // 2.
   music_name.clear();
   music_start = 0;
   music_al_free();
   // 3. Scripts name a track; a leading "/" gives a path of the data pack. Either
   // way the file is looked up in the data file system only.
   char path[260];
   // Example: "/snd/x.ogg" becomes "snd/x.ogg", and "battle" becomes "snd/music/battle.ogg".
   // snprintf cuts longer paths at 259 characters.
   if (name[0] == '/')
      snprintf(path, sizeof(path), "%s", name + 1);
   else
      snprintf(path, sizeof(path), "snd/music/%s.ogg", name);
   // 4.
   music_name = name;
   // The name and start time are recorded before the file is opened, so they stay set even if the
   // open fails.
   music_start = music_ticks();
   // 5.
   SDL_RWops* rw = PHYSFSRWOPS_openRead(path);
   if (rw == nullptr) {
      WARN(_("Music '%s' not found."), path);
      return -1;
   }
   // 6.
   SDL_LockMutex(music_vorbis_lock);
   if (ov_open_callbacks(rw, &music_vorbis.stream, nullptr, 0, sound_al_ovcall) != 0) {
      WARN_IN("music_al_load", _("Song '%s' does not appear to be a Vorbis bitstream."), name);
      // A failed open leaves the stream to its owner.
      SDL_RWclose(rw);
      music_vorbis.rw = nullptr;
      SDL_UnlockMutex(music_vorbis_lock);
      return 0;
   }
   music_vorbis.rw = rw;
   // 7.
   music_vorbis.info = ov_info(&music_vorbis.stream, -1);
   vorbis_comment* vc = ov_comment(&music_vorbis.stream, -1);
   const char* tg = music_tag(vc, "replaygain_track_gain");
   const char* tp = music_tag(vc, "replaygain_track_peak");
   double gain = tg != nullptr ? atof(tg) : 0.;
   double peak = tp != nullptr ? atof(tp) : 1.;
   if (!(peak > 0.))
      peak = 1.; // a peak of 0 would make the limit infinite
   // The gain in dB becomes a linear factor: -6 dB gives 10^(-0.3) ≈ 0.50. A peak of 0.8 gives max
   // 1.25, so rg_filter limits samples only when the scale exceeds 1.25.
   music_vorbis.gain.scale = (float)std::pow(10., gain * 0.05);
   music_vorbis.gain.max = (float)(1. / peak);
   // A mono track uses the mono format; every other channel count is sent as stereo.
   music_vorbis.format = (music_vorbis.info != nullptr && music_vorbis.info->channels == 1) ? AL_FORMAT_MONO16
                                                                                          : AL_FORMAT_STEREO16;
   SDL_UnlockMutex(music_vorbis_lock);
   return 0;
}

void music_al_volume(double level) {
   // Maps the 0 to 1 level onto a 48 dB range: 1 gives 1, 0.75 gives 0.25, 0.5 gives 0.0625, and 0
   // or below mutes.
   float v = level > 0. ? (float)std::exp2(8. * (level - 1.)) : 0.f;
   int playing = music_isPlaying();
   soundLock();
   music_vol = v;
   // Gain is only set on the source while music plays. Otherwise the next play, fade end or stop
   // applies music_vol.
   if (playing && !music_disabled)
      alSourcef(music_source, AL_GAIN, v);
   soundUnlock();
}

/*
 * Choosing.
 */
static void music_loadScript(void) {
   if (music_env != VLUA_NOENV)
      vlua_freeEnv(music_env);
   music_env = vlua_newEnv(1);
   vlua_loadStandard(music_env);
   vlua_loadMusic(music_env);
   size_t size = 0;
   char* buf = vdata_read(MUSIC_LUA_PATH, &size);
   // The stack top is saved before the script runs, so whatever the chunk leaves on the stack is
   // dropped afterward.
   int top = lua_gettop(velkL);
   if (buf == nullptr)
      ERR(_("Error loading music file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
          MUSIC_LUA_PATH, _("the file cannot be read"));
   if (vlua_dobufenv(music_env, buf, size, MUSIC_LUA_PATH) != 0) {
      const char* err = lua_tostring(velkL, -1);
      std::string e = err != nullptr ? err : "";
      free(buf);
      ERR(_("Error loading music file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
          MUSIC_LUA_PATH, e.c_str());
   }
   free(buf);
   lua_settop(velkL, top);
}

void music_runLua(const char* situation) {
   if (music_disabled || music_env == VLUA_NOENV)
      return;
   // Calls the script's "choose" with the situation, or nil when there is none, and expects no
   // results. An error is warned about and popped from the stack.
   vlua_getenv(music_env, "choose");
   if (situation != nullptr)
      lua_pushstring(velkL, situation);
   else
      lua_pushnil(velkL);
   if (vlua_pcall(music_env, 1, 0) != 0) {
      WARN(_("Error while choosing music: %s"), lua_tostring(velkL, -1));
      lua_pop(velkL, 1);
   }
}

int music_choose(const char* situation) {
   // The hook runs even when music is disabled.
   if (music_chooseHook != nullptr)
      music_chooseHook(situation);
   if (music_disabled)
      return 0;
   // music_lock is null before music_init, so the shared fields are then reset without it.
   if (music_lock != nullptr)
      SDL_LockMutex(music_lock);
   music_timer = 0.;
   music_temp_repeat = 0;
   music_temp_disabled = 0;
   if (music_lock != nullptr)
      SDL_UnlockMutex(music_lock);
   music_runLua(situation);
   return 0;
}

// Must be called with music_lock held; it reads the requested situation and releases the lock
// itself. It either replays the repeat track with a fade-in or asks the script.
void music_update(void) {
   // 1.
   music_runchoose = 0;
   std::string situation = music_situation;
   if (music_lock != nullptr)
      SDL_UnlockMutex(music_lock);
   // 2.
   if (!music_disabled && !music_temp_disabled) {
      if (music_temp_repeat) {
         std::string name = music_temp_repeatname;
         music_load(name.c_str());
         if (!music_disabled)
            music_postCommand(MUSIC_CMD_FADEIN);
      } else
         music_runLua(situation.c_str());
   }
   // 3.
   if (music_disabled || music_isPlaying())
      return;
   // 4.
   SDL_LockMutex(music_lock);
   music_temp_disabled = 0;
   music_timer = 0.;
   SDL_UnlockMutex(music_lock);
   music_temp_repeat = 0;
   music_runLua("idle");
}

void music_frame(double real_dt) {
   if (music_disabled || music_temp_disabled || music_lock == nullptr)
      return;
   SDL_LockMutex(music_lock);
   // A running timer counts down in real seconds. Reaching zero or below asks for a new choice on
   // this same frame.
   if (music_timer > 0.) {
      music_timer -= real_dt;
      if (music_timer <= 0.)
         music_runchoose = 1;
   }
   if (music_runchoose)
      music_update(); // releases the lock
   else
      SDL_UnlockMutex(music_lock);
}
