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
