// Sound: the OpenAL source pool, groups, voices and positional sound.
#pragma once

extern int sound_disabled;

int sound_init(void);
// The id of a sound by name: 0 for every name while sound is disabled (always, so
// far), else -1.
int sound_get(const char* name);
void sound_exit(void);
extern int voice_active;
void sound_al_update(void);
void sound_update(double dt);
// Moves the OpenAL listener (no call while sound is disabled).
int sound_updateListener(double x, double y, double vx, double vy);

enum SoundEnv {
   SOUND_ENV_NORMAL = 0,
   SOUND_ENV_NEBULA = 1,
};
// The acoustics of the entered system (nothing while sound is disabled).
int sound_setEnvironment(SoundEnv env, double param);
// Plays a sound at a place moving at a velocity; the voice's id, 0 when none.
int sound_playPos(int sound, double px, double py, double vx, double vy);

// Sound groups: sources reserved for one use (engine, interface, hyperspace).
// Group ids start at 1; 0 is no group.
int sound_createGroup(int size);
// Plays a sound on a group (once, or looping when once is 0); 0 or -1.
int sound_playGroup(int group, int sound, int once);
void sound_stopGroup(int group);
void sound_pauseGroup(int group);
void sound_resumeGroup(int group);
// A group whose pitch does not follow the game speed.
void sound_speedGroup(int group, int enable);
void sound_stopAll(void);
void sound_setSpeed(double s);
// Every sound_playGroup call as {group, sound}, oldest first: what tests read
// to know what was played while no device plays anything.
#include <utility>
#include <vector>
extern std::vector<std::pair<int, int>> sound_groupPlays;

// Sound levels. The linear level L (0 to 1) and its gain, 2^(8 (L − 1)) above
// 0 and 0 at L ≤ 0: full level is gain 1, a level just above 0 is -48 dB.
extern float svolume_lin, svolume;
// Sets the sound-effect level and re-applies it.
void sound_volume(double level);
// Re-applies the gain to every source (no sources yet: counts the calls in
// sound_volumeUpdates, what tests read).
void sound_al_volumeUpdate(void);
extern int sound_volumeUpdates;

// A loaded sound; its id is its index in sound_list (an Array, null while none
// is loaded).
#include <string>
struct alSound {
   std::string name;
   double length = 0.;
};
extern alSound* sound_list;
// Plays a loaded sound on a group (once, or looping when once is 0); recorded in
// sound_groupPlays like sound_playGroup.
void sound_al_playGroup(int group, const alSound* s, int once);
