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
