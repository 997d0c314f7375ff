// Events: definitions and running instances (not built yet: the least its callers need).
#include "event.hpp"

#include "array.hpp"
#include "log.hpp"
#include "vlua.hpp"

int events_load(void) {
   return 0;
}
int event_dataID(const char* name) {
   for (int i = 0; i < array_size(event_data); i++)
      if (name != nullptr && event_data[i].name == name)
         return i;
   WARN(_("No event data found matching name '%s'."), name ? name : "");
   return -1;
}
int event_create(int dataid, unsigned int* id) {
   (void)dataid;
   (void)id;
   return -1;
}
void events_exit(void) {
}
// Stand-in until events are built: no event runs.
Event* event_active = nullptr;

// Stand-in until events are built: no event starts.
void events_trigger(int trigger) {
   (void)trigger;
}

// Stand-in until events are built: no definitions.
EventDef* event_data = nullptr;

// Stand-ins until events are built: no event runs, so nothing is pushed or called.
int event_runStart(unsigned int id, const char* func) {
   (void)id;
   (void)func;
   return -1;
}
int event_runFunc(unsigned int id, const char* func, int nargs) {
   (void)id;
   (void)func;
   lua_pop(velkL, nargs + 1);
   return -1;
}

// Stand-ins until events are built: no event is saved or read back.
int events_saveActive(xmlTextWriterPtr writer) {
   (void)writer;
   return 0;
}
int events_parseActive(xmlNodePtr root) {
   (void)root;
   return 0;
}
void event_checkValidity(void) {
}
