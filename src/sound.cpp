// Sound (not built yet: no device is opened; sound counts as disabled).
#include "sound.hpp"

#include "music.hpp"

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
