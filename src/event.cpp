// Events: definitions and running instances (not built yet: the least its callers need).
#include "event.hpp"

int events_load(void) {
   return 0;
}
void events_exit(void) {
}
