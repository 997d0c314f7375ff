// AI (not built yet: no profiles are loaded).
#include "ai.hpp"

void ai_exit(void) {}

int ai_load(void) {
   return 0;
}
