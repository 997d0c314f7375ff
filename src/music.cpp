// Music (not built yet: nothing plays).
#include "music.hpp"

int music_disabled = 1;

int music_choose(const char* situation) {
   (void)situation;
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
