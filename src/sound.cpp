// Sound (not built yet: no device is opened; sound counts as disabled).
#include "sound.hpp"

#include "music.hpp"

#include <cmath>

#include "array.hpp"

int sound_disabled = 1;

int sound_init(void) {
   sound_disabled = 1;
   music_disabled = 1;
   return 0;
}

void sound_exit(void) {}

int sound_get(const char* name) {
   (void)name;
   return sound_disabled ? 0 : -1;
}

int voice_active = 0;

void sound_al_update(void) {}

void sound_update(double dt) {
   (void)dt;
}

int sound_updateListener(double x, double y, double vx, double vy) {
   (void)x;
   (void)y;
   (void)vx;
   (void)vy;
   return 0;
}

int sound_setEnvironment(SoundEnv env, double param) {
   (void)env;
   (void)param;
   return 0;
}

int sound_playPos(int sound, double px, double py, double vx, double vy) {
   (void)sound;
   (void)px;
   (void)py;
   (void)vx;
   (void)vy;
   return 0;
}

std::vector<std::pair<int, int>> sound_groupPlays;
static int sound_ngroups = 0;

int sound_createGroup(int size) {
   (void)size;
   return ++sound_ngroups;
}
int sound_playGroup(int group, int sound, int once) {
   (void)once;
   sound_groupPlays.emplace_back(group, sound);
   return 0;
}
void sound_stopGroup(int group) {
   (void)group;
}
void sound_pauseGroup(int group) {
   (void)group;
}
void sound_resumeGroup(int group) {
   (void)group;
}
void sound_speedGroup(int group, int enable) {
   (void)group;
   (void)enable;
}
void sound_stopAll(void) {}
void sound_setSpeed(double s) {
   (void)s;
}

float svolume_lin = 1.f, svolume = 1.f;
int sound_volumeUpdates = 0;

void sound_volume(double level) {
   svolume_lin = (float)level;
   svolume = level > 0. ? (float)std::exp2(8. * (level - 1.)) : 0.f;
   sound_al_volumeUpdate();
}

void sound_al_volumeUpdate(void) {
   sound_volumeUpdates++;
}

alSound* sound_list = nullptr;

void sound_al_playGroup(int group, const alSound* s, int once) {
   (void)once;
   sound_groupPlays.emplace_back(group, (int)(s - sound_list));
}
