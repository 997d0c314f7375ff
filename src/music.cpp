// Music (not built yet: nothing plays).
#include "music.hpp"

#include <cmath>

int music_disabled = 1;

void (*music_chooseHook)(const char* situation) = nullptr;

int music_choose(const char* situation) {
   if (music_chooseHook != nullptr)
      music_chooseHook(situation);
   return 0;
}

int music_temp_disabled = 0;
double music_timer = 0.;
int music_runchoose = 0;
SDL_mutex* music_lock = nullptr;

void music_update(void) {
   music_runchoose = 0;
   SDL_UnlockMutex(music_lock);
}

float music_vol = 1.f;

void music_al_volume(double level) {
   music_vol = level > 0. ? (float)std::exp2(8. * (level - 1.)) : 0.f;
}
