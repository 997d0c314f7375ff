// Pausing the game: the simulation stops (the main loop skips the game update)
// and the player's ship sounds hold while a window, a menu or the player pauses.
#include "pause.hpp"

#include "player.hpp"
#include "sound.hpp"

int paused = 0;
int player_paused = 0;

// Every voice, then the player's engine and hyperspace sounds, each group when
// it exists.
static void pause_playerSounds(int resume) {
   if (sound_disabled)
      return;
   if (resume)
      sound_resume();
   else
      sound_pause();
   if (player.p == nullptr)
      return;
   for (int group : {player_engine_group, player_hyper_group}) {
      if (group <= 0)
         continue;
      if (resume)
         sound_resumeGroup(group);
      else
         sound_pauseGroup(group);
   }
}

void pause_game(void) {
   if (paused)
      return;
   pause_playerSounds(0);
   paused = 1;
   player_paused = 0;
}

void unpause_game(void) {
   pause_playerSounds(1);
   paused = 0;
   player_paused = 0;
}
