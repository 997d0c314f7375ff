// Events: definitions and running instances (not built yet: the least its callers need).
#include "event.hpp"

#include "log.hpp"

int events_load(void) {
   return 0;
}
int event_dataID(const char* name) {
   WARN(_("No event data found matching name '%s'."), name);
   return -1;
}
int event_create(int dataid, unsigned int* id) {
   (void)dataid;
   (void)id;
   return -1;
}
void events_exit(void) {
}

// Stand-in until events are built: no event starts.
void events_trigger(int trigger) {
   (void)trigger;
}
