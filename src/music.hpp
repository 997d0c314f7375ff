// Music: one Ogg Vorbis track at a time, decoded on "music_thread" and streamed
// through two OpenAL buffers with fades and ReplayGain; which track plays is
// chosen by the data pack's "snd/music.lua".
#pragma once
#include <SDL_mutex.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "vlua.hpp"

// 1 while music is off (nosound, a failed sound set-up, or before set-up).
extern int music_disabled;

// Commands the main thread posts and the states the thread reports.
enum MusicCommand {
   MUSIC_CMD_NONE = 0,
   MUSIC_CMD_KILL = 1,
   MUSIC_CMD_STOP = 2,
   MUSIC_CMD_PLAY = 3,
   MUSIC_CMD_PAUSE = 4,
   MUSIC_CMD_FADEIN = 5,
   MUSIC_CMD_FADEOUT = 6,
};
enum MusicState {
   MUSIC_STATE_OFF = 0,
   MUSIC_STATE_STARTUP = 1,
   MUSIC_STATE_IDLE = 2, // stopped
   MUSIC_STATE_FADEIN = 3,
   MUSIC_STATE_FADEOUT = 4,
   MUSIC_STATE_PLAYING = 5,
   MUSIC_STATE_PAUSED = 6,
};
// The thread's state (read it under music_state_lock, or through music_isPlaying).
extern int music_state;
extern SDL_mutex* music_state_lock;

// Creates the objects, starts the thread, loads the music script and sets the
// music level; 0. Part of sound_init.
int music_init(void);
// Music's part of sound_exit: stops, joins the thread and frees what it shares.
// -1 when the thread did not end in time (its shared objects are then kept).
int music_exit(void);
// Asks the thread to quit and waits up to 3 s; 0, or -1 when it did not end.
int music_kill(void);

// Posts a command and waits until the thread took it (nothing while music is off).
void music_postCommand(int cmd);
// Opens a track for streaming without starting it: "snd/music/<name>.ogg", or the
// data path after a leading "/". 0 (also for a file that is not Ogg Vorbis, with
// a warning), -1 when the file does not exist.
int music_load(const char* name);
// Stops the music (a forced stop: no new choice follows) and closes the track.
void music_al_free(void);
// Whether a track is fading in, fading out, playing or paused.
int music_isPlaying(void);

// The music level L (0 to 1) as the music gain music_vol: 2^(8 (L − 1)) above 0,
// 0 at L ≤ 0; applied to the source while music plays.
extern float music_vol;
void music_al_volume(double level);

// The name last given to music_load (empty when none) and when it was loaded.
extern std::string music_name;
extern uint32_t music_start;

/*
 * Choosing music.
 */
extern vlua_env music_env;
// Guarded by music_lock: the pending situation, whether a choice is pending and
// the real seconds until the next choice.
extern SDL_mutex* music_lock;
extern std::string music_situation;
extern int music_runchoose;
extern double music_timer;
// While set the engine asks the script for nothing (music.stop(true)).
extern int music_temp_disabled;
// Replay this track instead of asking the script (music.setRepeat).
extern int music_temp_repeat;
extern std::string music_temp_repeatname;

// Asks the music script for a track fitting the situation ("load", "ambient",
// "combat", "land", "credits", "idle"); cancels a running delay. 0.
int music_choose(const char* situation);
// Calls the script's choose with the situation; errors are logged.
void music_runLua(const char* situation);
// Runs a pending choice; entered with music_lock held, releases it.
void music_update(void);
// The per-frame step: counts the delay down by real seconds and runs a pending
// choice (nothing while music is off or temporarily off).
void music_frame(double real_dt);

// The ReplayGain filter the decoder applies: scales by the track's gain, with a
// soft limiter above ±0.5 when the gain would push its peak past full scale.
struct MusicGain {
   float scale; // 10^(gain / 20)
   float max;   // 1 / peak
};
void rg_filter(float** pcm, long channels, long samples, void* param);

/*
 * Test seams.
 */
// Sees every music_choose call (null unless set).
extern void (*music_chooseHook)(const char* situation);
// The OpenAL source music plays on.
#include <AL/al.h>
ALuint music_getSource(void);
// The clock of fades and music.current (SDL ticks unless a test steps it).
extern uint32_t (*music_ticks)(void);
// The longest the thread waits between two stream steps while a track streams,
// in ms (5; a command wakes it at once).
extern std::atomic<uint32_t> music_stepMs;
