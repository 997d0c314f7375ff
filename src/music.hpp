// Music: the streaming thread and the music script's choices.
#pragma once

extern int music_disabled;

int music_choose(const char* situation);
// Observation point for tests, null unless set: sees every music_choose call.
extern void (*music_chooseHook)(const char* situation);
#include <SDL_mutex.h>
extern int music_temp_disabled;
extern double music_timer;
extern int music_runchoose;
extern SDL_mutex* music_lock;
// Runs a requested music choice; entered with music_lock held, releases it.
void music_update(void);

// The music level L (0 to 1) as the music gain music_vol: 2^(8 (L − 1)) above 0,
// 0 at L ≤ 0 (nothing plays yet: only the gain is kept).
extern float music_vol;
void music_al_volume(double level);
