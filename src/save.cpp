// Saved games.
#include "save.hpp"

// Stand-in until the saved games are built: nothing is written or read.
int save_allCalls = 0;
int save_reloadCalls = 0;

int save_all(void) {
   save_allCalls++;
   return 0;
}

int save_reload(void) {
   save_reloadCalls++;
   return 0;
}

int save_snapshot(const char* name) {
   (void)name;
   return 0;
}
