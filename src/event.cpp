// Events: reading the definitions of "events/", running instances in their own Lua
// environments (the calling convention of event scripts and its result codes),
// triggering on entering, landing and loading, and the saved-game section "events".
#include "event.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libxml/parser.h>

#include "array.hpp"
#include "claim.hpp"
#include "cond.hpp"
#include "gettext.hpp"
#include "hook.hpp"
#include "load.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "npc.hpp"
#include "player_save.hpp"
#include "rng.hpp"
#include "vdata.hpp"
#include "velk.hpp"
#include "vlua_audio.hpp"
#include "vlua_bkg.hpp"
#include "vlua_camera.hpp"
#include "vlua_hook.hpp"
#include "vlua_music.hpp"
#include "vlua_tk.hpp"
#include "vstring.hpp"
#include "vxml.hpp"
#include "vxml_persist.hpp"

#define EVENT_DATA_PATH "events/"

// Metatable of the `__evt` value: only a value the engine made names an event, so a
// script that overwrites `__evt` cannot make another event act for it.
#define EVENT_METATABLE "__event_ref"

// Sorted by event_cmp once loading ends; Event::data indexes into it, so its order must not change
// while events run.
EventDef* event_data = nullptr;
// Array growth and erasure move records, so code looks an event up by id again after anything that
// may create or remove one.
Event* event_active = nullptr;
// Last id handed out; never reset while the program runs.
static unsigned int event_genid = 0;

/*
 * Definitions.
 */

static const char* const event_triggerNames[] = {"none", "enter", "land", "load"};

// A missing name leaves the name empty, a repeated chance or priority keeps the last value, and
// unknown children are skipped.
static void event_parseXML(EventDef* temp, xmlNodePtr parent) {
   XmlStr name = xml_getProp(parent, "name");
   if (name.get() == nullptr)
      WARN_IN("event_parseXML", _("Event in %s has invalid or no name"), EVENT_DATA_PATH);
   else
      temp->name = name.get();

   double percent = 0.;
   for (xmlNodePtr node = parent->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(node, "trigger")) {
         const char* t = xml_get(node);
         if (t == nullptr) {
            WARN_IN("event_parseXML", _("Event '%s': Null trigger type."), temp->name.c_str());
            continue;
         }
         int found = 0;
         // Trigger names map by position onto EVENT_TRIGGER_NONE + i, so "none" gives 1 and "load"
         // gives 4; the name list must follow the enum's order.
         for (int i = 0; i < 4; i++)
            if (strcmp(t, event_triggerNames[i]) == 0) {
               temp->trigger = EVENT_TRIGGER_NONE + i;
               found = 1;
            }
         if (!found)
            WARN_IN("event_parseXML", _("Event '%s' has invalid 'trigger' parameter: %s"), temp->name.c_str(), t);
      } else if (xml_isNode(node, "flags")) {
         for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
            if (cur->type != XML_ELEMENT_NODE)
               continue;
            if (xml_isNode(cur, "unique"))
               temp->flags |= EVENT_FLAG_UNIQUE;
            else
               WARN_IN("event_parseXML", _("Event '%s' has unknown flag node '%s'."), temp->name.c_str(),
                       (const char*)cur->name);
         }
      } else if (xml_isNode(node, "cond")) {
         const char* s = xml_get(node);
         // A cond element without text stores an empty condition, which events_trigger treats as
         // always met.
         std::string val = s ? s : "";
         if (!temp->cond.empty())
            WARN_IN("event_parseXML", _("Node '%s' already loaded and being replaced from '%s' to '%s'"), "cond",
                    temp->cond.c_str(), val.c_str());
         temp->cond = val;
      } else if (xml_isNode(node, "chance"))
         percent = xml_getFloat(node);
      else if (xml_isNode(node, "priority"))
         temp->priority = xml_getInt(node);
      // "notes" and anything else are for the people who write events.
   }

   // The header gives a percentage: a chance of 25 becomes 0.25, later compared with randfp() when
   // triggering.
   temp->chance = percent * 0.01;
   if (temp->trigger == EVENT_TRIGGER_NULL)
      WARN_IN("event_parseXML", _("Event '%s' missing/invalid '%s' element"), temp->name.c_str(), "trigger");
   // Events with trigger "none" are started only by scripts, so their chance may be zero; a
   // missing trigger with a zero chance gets both warnings.
   if (temp->trigger != EVENT_TRIGGER_NONE && temp->chance == 0.)
      WARN_IN("event_parseXML", _("Event '%s' missing/invalid '%s' element"), temp->name.c_str(), "chance");
}

void event_parseFile(const char* path) {
   size_t len = 0;
   // The buffer is freed with free on every return; the script text is copied into the definition
   // before that happens.
   std::unique_ptr<char, decltype(&free)> buf(vdata_read(path, &len), &free);
   if (buf == nullptr) {
      WARN(_("Unable to read data from '%s'"), path);
      return;
   }
   // Files of seven bytes or less are skipped without a warning.
   if (len <= 7)
      return;
   // Shared code of the events (a module they require) has no header: not an event.
   if (strnstr(buf.get(), "</event>", len) == nullptr)
      return;

   int missing = 0;
   // missing tells an absent header from a malformed one, which picks the warning.
   xmlDocPtr doc = script_headerDoc(buf.get(), len, path, &missing);
   if (doc == nullptr) {
      if (missing)
         WARN(_("Event file '%s' has missing XML header!"), path);
      else
         WARN(_("Unable to parse document XML header for Event '%s'"), path);
      return;
   }
   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (root == nullptr || !xml_isNode(root, "event")) {
      WARN(_("Malformed '%s' file: missing root element '%s'"), path, "event");
      xmlFreeDoc(doc);
      return;
   }

   // The entry is appended only once the root is an event element; a header that only warned (no
   // name, bad trigger) still yields a definition.
   EventDef& temp = array_grow(&event_data);
   event_parseXML(&temp, root);
   xmlFreeDoc(doc);
   // The file is kept whole under the path as chunk name, so line numbers in Lua errors match the
   // file.
   temp.lua.assign(buf.get(), len);
   temp.sourcefile = path;
}

// Example: priorities 40 and 50 order by priority alone; two events of priority 50 order by strcmp
// of their names.
int event_cmp(const EventDef* a, const EventDef* b) {
   if (a->priority != b->priority)
      return a->priority < b->priority ? -1 : 1;
   return strcmp(a->name.c_str(), b->name.c_str());
}

// Linear scan returning the first match; a null name never matches and is reported as an empty
// name.
int event_dataID(const char* name) {
   for (int i = 0; i < array_size(event_data); i++)
      if (name != nullptr && event_data[i].name == name)
         return i;
   WARN(_("No event data found matching name '%s'."), name ? name : "");
   return -1;
}

/*
 * What the hook system and the claims ask of events.
 */

static vlua_env event_hookEnv(unsigned int parent) {
   Event* ev = event_get(parent);
   return ev != nullptr ? ev->env : VLUA_NOENV;
}
static int event_hookClaimsSys(unsigned int parent, int sysid) {
   Event* ev = event_get(parent);
   if (ev == nullptr)
      return -1;
   return claim_testSys(ev->claims, sysid);
}
static void event_setEnv(Event* ev);
// For an unknown parent the pushed function and its nargs arguments are popped, leaving the Lua
// stack as a finished call would.
static int event_hookRun(unsigned int parent, const char* func, int nargs) {
   Event* ev = event_get(parent);
   if (ev == nullptr) {
      lua_pop(velkL, nargs + 1);
      return -1;
   }
   event_setEnv(ev);
   return event_runFunc(parent, func, nargs);
}
static int event_hookSaved(unsigned int parent) {
   Event* ev = event_get(parent);
   return ev != nullptr && ev->save;
}
static const char* event_hookName(unsigned int parent) {
   Event* ev = event_get(parent);
   return ev != nullptr ? event_data[ev->data].name.c_str() : nullptr;
}
// The claim system addresses events by position in event_active, not by id; positions out of range
// give null.
static Claim* event_claimGet(int i) {
   if (i < 0 || i >= array_size(event_active))
      return nullptr;
   return event_active[i].claims;
}

// Connects the hook system and the claims to events through function pointers; event_create
// installs them too when events_load has not run.
static void event_installOps(void) {
   hook_eventOps.env = event_hookEnv;
   hook_eventOps.claimsSys = event_hookClaimsSys;
   hook_eventOps.run = event_hookRun;
   hook_eventOps.saved = event_hookSaved;
   hook_eventOps.name = event_hookName;
   claim_eventGet = event_claimGet;
}

int events_load(void) {
   // A reload first cleans every running event, since their data indices would point into the
   // freed list.
   if (event_data != nullptr)
      events_exit();
   event_installOps();

   char** files = vdata_listRecursive(EVENT_DATA_PATH);
   // Capacity comes from the file count, at least one so the Array exists even for an empty
   // directory.
   event_data = array_create_size<EventDef>(array_size(files) > 0 ? array_size(files) : 1);
   for (int i = 0; i < array_size(files); i++) {
      // Window events are polled between files; a quit request stops reading and keeps what was
      // parsed.
      load_pollEvents();
      if (quit)
         break;
      event_parseFile(files[i]);
   }
   vdata_freeList(files);

   array_shrink(&event_data);
   // Sorting after parsing fixes the indices that event_dataID, events_trigger and Event::data
   // use.
   std::sort(array_begin(event_data), array_end(event_data),
             [](const EventDef& a, const EventDef& b) { return event_cmp(&a, &b) < 0; });
   if (array_size(event_data) > 0)
      LOG(n_("Loaded %d Event", "Loaded %d Events", array_size(event_data)), array_size(event_data));
   return 0;
}

void events_exit(void) {
   events_cleanup();
   array_free(event_data);
   event_data = nullptr;
}

/*
 * Instances.
 */

Event* event_get(unsigned int id) {
   // 0 is never handed out, so it means "no event".
   if (id == 0)
      return nullptr;
   for (int i = 0; i < array_size(event_active); i++)
      if (event_active[i].id == id)
         return &event_active[i];
   return nullptr;
}

static void event_setEnv(Event* ev) {
   lua_State* L = velkL;
   // A fresh userdata holding the id becomes the environment's __evt before each run; the script
   // sees an opaque value.
   unsigned int* ref = static_cast<unsigned int*>(lua_newuserdata(L, sizeof(unsigned int)));
   *ref = ev->id;
   // The metatable is made only once; a false __metatable makes getmetatable return false and
   // setmetatable fail on the value.
   if (luaL_newmetatable(L, EVENT_METATABLE)) {
      lua_pushboolean(L, 0);
      lua_setfield(L, -2, "__metatable");
   }
   lua_setmetatable(L, -2);
   vlua_setenv(ev->env, "__evt");
}

unsigned int event_curId(lua_State* L) {
   vlua_getenv(__VLUA_CURENV, "__evt");
   unsigned int id = 0;
   // Only userdata carrying the engine's metatable counts; anything else a script stored as __evt
   // gives 0.
   if (vlua_isudata(L, -1, EVENT_METATABLE))
      id = *static_cast<unsigned int*>(lua_touserdata(L, -1));
   lua_pop(L, 1);
   return id;
}

static int event_idUsed(unsigned int id) {
   return event_get(id) != nullptr;
}

int event_create(int dataid, unsigned int* id) {
   if (dataid < 0 || dataid >= array_size(event_data))
      return -1;
   if (hook_eventOps.env == nullptr)
      event_installOps();
   // A non-zero *id means restoring a saved game.
   const unsigned int given = (id != nullptr) ? *id : 0;
   // Two events of one id would share hooks and bar characters.
   if (given != 0 && event_idUsed(given)) {
      WARN(_("Event ID '%u' is already in use."), given);
      return -1;
   }
   // A start nests in the script run that led to it (a move of the player
   // triggers the events of entering a system): bounded like every nested run.
   if (given == 0 && hook_startRefused(event_data[dataid].name.c_str()))
      return -1;
   HookNest nest;

   // 1.-2. The record and its id.
   unsigned int newid = given;
   if (newid == 0) {
      // Example: with event_genid at 4294967295 the increment wraps to 0, which is skipped, and 1
      // is taken unless a restored event already holds it.
      do
         event_genid++;
      while (event_genid == 0 || event_idUsed(event_genid));
      newid = event_genid;
   }
   if (event_active == nullptr)
      event_active = array_create<Event>();
   {
      // The reference is scoped because array_grow may move every record; later steps look the
      // event up by id.
      Event& ev = array_grow(&event_active);
      // The slot is reset to a default Event before its id and definition index are set.
      ev = Event();
      ev.id = newid;
      ev.data = dataid;
   }

   // 3. The environment and its libraries, then the script.
   vlua_env env = vlua_newEnv(1);
   vlua_loadStandard(env);
   vlua_loadEvt(env);
   vlua_loadHook(env);
   vlua_loadCamera(env);
   vlua_loadBackground(env);
   vlua_loadMusic(env);
   vlua_loadAudio(env);
   vlua_loadTk(env);
   vlua_loadGFX(env);
   event_get(newid)->env = env;
   const EventDef* def = &event_data[dataid];
   lua_State* L = velkL;
   // __evt is set before the chunk runs, so top-level code already sees its own event.
   event_setEnv(event_get(newid));
   // On a load error the record stays in event_active with its environment, *id is not written and
   // -1 is returned.
   if (vlua_dobufenv(env, def->lua.data(), def->lua.size(), def->sourcefile.c_str()) != 0) {
      WARN(_("Error loading event file: %s\n%s\nMost likely Lua file has improper syntax, please check"),
           def->sourcefile.c_str(), lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
      lua_pop(L, 1);
      return -1;
   }
   // Drops whatever the chunk left on the stack.
   lua_settop(L, 0);

   // 4. Restoring a saved game: `create` already ran in the game that saved it.
   if (given != 0)
      return 0;

   // 5. A new event.
   if (event_runStart(newid, "create") == 0)
      event_runFunc(newid, "create", 0);
   // The id is handed back even when create removed the event, so a later event_get on it can give
   // null.
   if (id != nullptr)
      *id = newid;
   return 0;
}

int event_runStart(unsigned int id, const char* func) {
   Event* ev = event_get(id);
   if (ev == nullptr)
      return -1;
   // __evt is refreshed so the called function runs as this event.
   event_setEnv(ev);
   vlua_getenv(ev->env, func);
   return 0;
}

int event_runFunc(unsigned int id, const char* func, int nargs) {
   lua_State* L = velkL;
   // 1. No such event: nothing runs.
   Event* ev = event_get(id);
   if (ev == nullptr) {
      // The function and its nargs arguments are popped so the stack ends as after a real call.
      lua_pop(L, nargs + 1);
      return EVENT_RUN_OK;
   }
   // 2. The call, in the event's environment.
   vlua_env env = ev->env;
   // The definition index is copied now: the call can move or remove the record, leaving ev
   // invalid.
   const int data = ev->data;
   int err = vlua_pcall(env, nargs, 0);

   // 3. evt.finish's "__done__", or a real error.
   int ret = EVENT_RUN_OK;
   if (err != 0) {
      const char* msg = lua_tostring(L, -1);
      // evt.finish ends a call by raising the string "__done__", a normal end that is not reported
      // as an error.
      if (msg != nullptr && strcmp(msg, "__done__") == 0)
         ret = EVENT_RUN_DONE;
      else {
         WARN(_("Event '%s' -> '%s': %s"), event_data[data].name.c_str(), func, msg ? msg : _("unknown error"));
         ret = EVENT_RUN_ERROR;
      }
      lua_pop(L, 1);
   }

   // 4. The call may have created or removed events: look it up again.
   ev = event_get(id);
   if (ev == nullptr)
      return ret;
   // A script asks for removal by setting __evt_delete in its environment; the flag is read after
   // each call.
   vlua_getenv(ev->env, "__evt_delete");
   int del = lua_toboolean(L, -1);
   lua_pop(L, 1);
   if (del) {
      event_remove(id);
      return EVENT_RUN_DELETED;
   }
   return ret;
}

void event_cleanup(Event* ev) {
   if (ev == nullptr)
      return;
   const unsigned int id = ev->id;
   // The Lua state may already be gone at shutdown, so the environment is freed only while the
   // state exists.
   if (ev->env != VLUA_NOENV && velkL != nullptr)
      vlua_freeEnv(ev->env);
   ev->env = VLUA_NOENV;
   // The claim pointer is taken and cleared before the hook and bar removal, and destroyed last.
   Claim* claim = ev->claims;
   ev->claims = nullptr;
   // Removing the characters may rebuild the bar list, which moves nothing here;
   // the record is not touched after it.
   hook_rmEventParent(id);
   npc_rm_parentEvent(id);
   claim_destroy(claim);
}

void event_remove(unsigned int id) {
   for (int i = 0; i < array_size(event_active); i++) {
      if (event_active[i].id != id)
         continue;
      // The record is copied and erased first, so code run by the cleanup finds no event of this
      // id.
      Event ev = event_active[i];
      array_erase(&event_active, &event_active[i], &event_active[i + 1]);
      event_cleanup(&ev);
      return;
   }
   WARN(_("Event ID '%u' not valid."), id);
}

void events_cleanup(void) {
   // Take the list first: a cleanup that runs script code finds no event to act on.
   Event* list = event_active;
   event_active = nullptr;
   for (int i = 0; i < array_size(list); i++)
      event_cleanup(&list[i]);
   array_free(list);
}

// Both scans go by definition index; the unique rule uses them to skip definitions running now or
// listed in events_done.
static int event_isRunning(int dataid) {
   for (int i = 0; i < array_size(event_active); i++)
      if (event_active[i].data == dataid)
         return 1;
   return 0;
}

static int event_isDone(int dataid) {
   for (int i = 0; i < array_size(events_done); i++)
      if (events_done[i] == dataid)
         return 1;
   return 0;
}

void events_trigger(int trigger) {
   int created = 0;
   for (int i = 0; i < array_size(event_data); i++) {
      const EventDef* def = &event_data[i];
      // EVENT_TRIGGER_NULL never fires, so a definition with a missing or bad trigger stays
      // dormant. For the chance test below, with chance 0.25 a draw of 0.3 skips the definition
      // and a draw of 0.2 goes on.
      if (def->trigger != trigger || trigger == EVENT_TRIGGER_NULL)
         continue;
      // 1. Chance.
      if (randfp() > def->chance)
         continue;
      // 2. Unique: neither done nor running.
      if ((def->flags & EVENT_FLAG_UNIQUE) && (event_isDone(i) || event_isRunning(i)))
         continue;
      // 3. Condition.
      if (!def->cond.empty()) {
         // Negative means the condition failed to run, 0 not met; only a positive result goes on
         // to create the event.
         int c = cond_check(def->cond.c_str());
         if (c < 0) {
            WARN(_("Conditional for event '%s' failed to run."), def->name.c_str());
            continue;
         }
         if (c == 0)
            continue;
      }
      unsigned int id = 0;
      // created counts attempts, so claims are activated even if every create failed.
      event_create(i, &id);
      created++;
   }
   // Claims made by the create functions are activated together once the whole pass is over.
   if (created > 0)
      claim_activateAll();
}

/*
 * The saved game.
 */

int events_saveActive(xmlTextWriterPtr writer) {
   // 32 bytes hold any unsigned id in decimal.
   char buf[32];
   for (int i = 0; i < array_size(event_active); i++) {
      const Event* ev = &event_active[i];
      // Only events with the save flag are written; the others end with the game.
      if (!ev->save)
         continue;
      // Any writer failure returns -1 at once, leaving the open elements for the caller to give
      // up.
      if (xmlTextWriterStartElement(writer, BAD_CAST "event") < 0)
         return -1;
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST event_data[ev->data].name.c_str()) < 0)
         return -1;
      snprintf(buf, sizeof(buf), "%u", ev->id);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "id", BAD_CAST buf) < 0)
         return -1;
      if (xmlTextWriterStartElement(writer, BAD_CAST "claims") < 0)
         return -1;
      // Claims go inside a claims element, the environment's persisted Lua values inside a lua
      // element.
      if (claim_xmlSave(writer, ev->claims) < 0)
         return -1;
      if (xmlTextWriterEndElement(writer) < 0)
         return -1;
      if (xmlTextWriterStartElement(writer, BAD_CAST "lua") < 0)
         return -1;
      if (vxml_persistLua(ev->env, writer) < 0)
         return -1;
      if (xmlTextWriterEndElement(writer) < 0) // "lua"
         return -1;
      if (xmlTextWriterEndElement(writer) < 0) // "event"
         return -1;
   }
   if (xmlTextWriterEndElement(writer) < 0) // "events"
      return -1;
   return 0;
}

static void events_parseEvent(xmlNodePtr node) {
   XmlStr name = xml_getProp(node, "name");
   if (name.get() == nullptr) {
      WARN(_("Event has missing 'name' attribute, skipping."));
      return;
   }
   const char* nm = (const char*)name.get();
   // The name is resolved anew because definition indices can differ between the program that
   // saved and the one loading.
   int data = event_dataID(nm);
   if (data < 0) {
      WARN(_("Event in save has name '%s' but event data not found matching name. Skipping."), nm);
      return;
   }
   XmlStr idattr = xml_getProp(node, "id");
   unsigned long idl = 0;
   if (idattr.get() != nullptr) {
      char* end = nullptr;
      // Base 10; an id that is not a number or exceeds 32 bits becomes 0 and the event is skipped,
      // as "abc" leaves end at the start.
      idl = strtoul((const char*)idattr.get(), &end, 10);
      if (end == (const char*)idattr.get() || idl > 0xFFFFFFFFul)
         idl = 0;
   }
   unsigned int id = (unsigned int)idl;
   // A duplicate id in the save is refused, so two events never share one.
   if (id == 0 || event_get(id) != nullptr) {
      WARN(_("Event with data '%s' has invalid 'id' attribute, skipping."), nm);
      return;
   }
   // With a non-zero id, event_create loads the script without running create.
   event_create(data, &id);
   // ev is null only when event_create refused; a script that failed to load still leaves a
   // record.
   Event* ev = event_get(id);
   if (ev == nullptr) {
      WARN(_("Event with data '%s' was not created, skipping."), nm);
      return;
   }
   // The flag is set again since only saved events were written.
   ev->save = 1;
   // The claim is not read back: the script claims again when it needs to.
   for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next)
      if (cur->type == XML_ELEMENT_NODE && xml_isNode(cur, "lua"))
         vxml_unpersistLua(event_get(id)->env, cur);
}

int events_parseActive(xmlNodePtr root) {
   // Running events are dropped even when root is null.
   events_cleanup();
   if (root == nullptr)
      return 0;
   for (xmlNodePtr sec = root->children; sec != nullptr; sec = sec->next) {
      if (sec->type != XML_ELEMENT_NODE || !xml_isNode(sec, "events"))
         continue;
      for (xmlNodePtr node = sec->children; node != nullptr; node = node->next)
         if (node->type == XML_ELEMENT_NODE && xml_isNode(node, "event"))
            events_parseEvent(node);
   }
   return 0;
}

static int event_ownsHook(unsigned int id) {
   // Hooks marked for deletion do not count as owned.
   for (Hook* h = hook_list; h != nullptr; h = h->next)
      if (h->type == HOOK_TYPE_EVENT && h->parent == id && !h->is_delete)
         return 1;
   return 0;
}

void event_checkValidity(void) {
   // Walks backwards because event_remove erases from event_active; unvisited lower indices stay
   // valid.
   for (int i = array_size(event_active) - 1; i >= 0; i--) {
      if (event_ownsHook(event_active[i].id))
         continue;
      WARN(_("Detected event '%s' without any hooks and is therefore invalid. Removing event."),
           event_data[event_active[i].data].name.c_str());
      event_remove(event_active[i].id);
   }
}
