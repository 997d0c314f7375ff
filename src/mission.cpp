// Missions: definitions and running instances (not built yet: the least its callers need).
#include "mission.hpp"

int missions_load(void) {
   return 0;
}
void missions_free(void) {
}
