// The ship log store: slots of named logs and one list of lines of all logs,
// newest first, with its section of the saved game and the Lua library.
#include "shiplog.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>

#include "gettext.hpp"
#include "log.hpp"
#include "vxml.hpp"

// One line of a log: the log's id, the game time it was added at and its text. Lines live only in
// shiplog_entries, never inside their slot.
struct ShipLogEntry {
   int logid;
   vtime_t time;
   std::string text;
};

// Every log created this game, in creation order. Deleted logs stay as reset slots with id -2, so
// a slot's index is not its id.
static std::vector<ShipLogSlot> shiplog_slots;
// Every line of every log, the newest at the front: new lines go there, so the
// list is in order of insertion; a loaded game keeps the saved order.
static std::list<ShipLogEntry> shiplog_entries;

// Linear search for the slot of a live id; negative ids, carried only by reset slots, never match.
static ShipLogSlot* shiplog_find(int logid) {
   if (logid < 0)
      return nullptr;
   for (ShipLogSlot& s : shiplog_slots)
      if (s.id == logid)
         return &s;
   return nullptr;
}

static void shiplog_dropEntries(int logid) {
   shiplog_entries.remove_if([logid](const ShipLogEntry& e) { return e.logid == logid; });
}

// A default slot has id -2, no title, no id string and no limit, so every search that skips
// negative ids ignores it.
static void shiplog_resetSlot(ShipLogSlot* s) {
   *s = ShipLogSlot();
}

int shiplog_create(const char* idstr, const char* title, int overwrite, int maxlen) {
   if (title == nullptr)
      title = "";
   // With overwrite the match is by id string, or by title when no id string is given; a title
   // match may be any live log, with or without an id string.
   ShipLogSlot* found = nullptr;
   if (overwrite) {
      for (ShipLogSlot& s : shiplog_slots) {
         if (s.id < 0)
            continue;
         if (idstr != nullptr ? (s.has_idstr && s.idstr == idstr) : s.name == title) {
            found = &s;
            break;
         }
      }
      // A found log keeps its id, title and removal time: only its lines go and the new limit
      // applies.
      if (found != nullptr) {
         shiplog_dropEntries(found->id);
         found->max = maxlen;
         return found->id;
      }
   } else if (idstr != nullptr) {
      for (ShipLogSlot& s : shiplog_slots)
         if (s.id >= 0 && s.has_idstr && s.idstr == idstr) {
            s.max = maxlen;
            return s.id;
         }
   }
   // One more than the highest live id: an id comes back once its log is deleted.
   int id = 0;
   // Example: live ids 0 and 3 give 4. Reset slots (-2) never raise it, and with no live log the
   // first id is 0.
   for (const ShipLogSlot& s : shiplog_slots)
      if (s.id >= id)
         id = s.id + 1;
   ShipLogSlot s;
   s.id = id;
   s.name = title;
   s.max = maxlen;
   if (idstr != nullptr) {
      s.idstr = idstr;
      s.has_idstr = 1;
   }
   shiplog_slots.push_back(std::move(s));
   return id;
}

int shiplog_append(const char* idstr, const char* text) {
   // The first live slot in creation order with that id string wins, or, for a null id string, the
   // first slot without one.
   for (const ShipLogSlot& s : shiplog_slots) {
      if (s.id < 0)
         continue;
      if (idstr != nullptr ? (s.has_idstr && s.idstr == idstr) : !s.has_idstr)
         return shiplog_appendByID(s.id, text);
   }
   WARN(_("Warning - log not found: creating it"));
   // The fallback log has no overwrite and no limit; a later append with the same id string finds
   // it.
   int id = shiplog_create(idstr, _("Error Log: Please Report"), 0, 0);
   return shiplog_appendByID(id, text);
}

int shiplog_appendByID(int logid, const char* text) {
   if (logid < 0)
      return -1;
   if (text == nullptr)
      text = "";
   // A line repeated for the same log within one instant of game time is kept once.
   for (const ShipLogEntry& e : shiplog_entries) {
      // Newest lines are at the front, so the scan stops at the first line from another instant
      // and compares only lines of the current time.
      if (e.time != velk_time)
         break;
      if (e.logid == logid && e.text == text)
         return 0;
   }
   try {
      shiplog_entries.push_front(ShipLogEntry{logid, velk_time, text});
   } catch (const std::bad_alloc&) {
      WARN(_("Error creating new log entry - crash imminent!\n"));
      return -1;
   }
   const ShipLogSlot* s = shiplog_find(logid);
   // Trimming counts this log's lines from the newest. Example with max 3: after the push, the
   // fourth line and every older one are erased, so the oldest go first.
   if (s != nullptr && s->max > 0) {
      int seen = 0;
      for (auto it = shiplog_entries.begin(); it != shiplog_entries.end();) {
         if (it->logid == logid && ++seen > s->max)
            it = shiplog_entries.erase(it);
         else
            ++it;
      }
   }
   return 0;
}

void shiplog_delete(int logid) {
   // -1 empties the list and resets every slot; slots are reset, not erased, so shiplog_slotCount
   // never falls.
   if (logid == -1) {
      shiplog_entries.clear();
      for (ShipLogSlot& s : shiplog_slots)
         shiplog_resetSlot(&s);
      return;
   }
   if (logid < 0)
      return;
   shiplog_dropEntries(logid);
   for (ShipLogSlot& s : shiplog_slots)
      if (s.id == logid)
         shiplog_resetSlot(&s);
}

// Deletes a log whose removal time has passed; 1 when it did.
static int shiplog_expire(ShipLogSlot* s) {
   // A log goes only once game time is strictly past its removal time; a removal equal to now
   // keeps it.
   if (s->id < 0 || s->removal <= 0 || s->removal >= velk_time)
      return 0;
   shiplog_delete(s->id);
   return 1;
}

std::vector<ShipLogLine> shiplog_lines(int logid) {
   std::vector<ShipLogLine> out;
   for (const ShipLogEntry& e : shiplog_entries)
      if (logid == -1 ? e.logid >= 0 : e.logid == logid)
         out.push_back(ShipLogLine{e.logid, e.time, e.text});
   return out;
}

char** shiplog_listLogEntries(int logid, int* n) {
   std::vector<ShipLogLine> lines = shiplog_lines(logid);
   // An empty result still allocates one row holding "Empty", and n is 1.
   int count = lines.empty() ? 1 : (int)lines.size();
   char** out = (char**)calloc(count, sizeof(char*));
   if (lines.empty())
      out[0] = strdup(_("Empty"));
   for (size_t i = 0; i < lines.size(); i++) {
      char buf[4096];
      // When the time text's length is unknown or it filled the buffer, strlen finds where it
      // ends; ":  " and the text follow, truncated at 4095 bytes.
      int l = vtime_prettyBuf(buf, sizeof(buf), lines[i].time, 5);
      if (l < 0 || l >= (int)sizeof(buf))
         l = (int)strlen(buf);
      snprintf(buf + l, sizeof(buf) - l, ":  %s", lines[i].text.c_str());
      out[i] = strdup(buf);
   }
   *n = count;
   return out;
}

void shiplog_listLogs(int* n, char*** names, int** ids) {
   std::vector<const ShipLogSlot*> live;
   // Walking backwards expires each slot and lists the live ones, most recently created first.
   for (int i = (int)shiplog_slots.size() - 1; i >= 0; i--) {
      shiplog_expire(&shiplog_slots[i]);
      if (shiplog_slots[i].id >= 0)
         live.push_back(&shiplog_slots[i]);
   }
   *n = (int)live.size();
   *names = (char**)calloc(live.size() + 1, sizeof(char*));
   *ids = (int*)calloc(live.size() + 1, sizeof(int));
   // Both arrays hold one zeroed element more than n, so they are allocated even when no log is
   // live.
   for (size_t i = 0; i < live.size(); i++) {
      (*names)[i] = strdup(live[i]->name.c_str());
      (*ids)[i] = live[i]->id;
   }
}

void shiplog_clear(void) {
   shiplog_entries.clear();
   shiplog_slots.clear();
   // shrink_to_fit asks the vector to release its storage as well, not only its elements.
   shiplog_slots.shrink_to_fit();
}

int shiplog_slotCount(void) {
   return (int)shiplog_slots.size();
}

// Indexes run from 0 to shiplog_slotCount() - 1 and include reset slots, which callers tell apart
// by a negative id.
const ShipLogSlot* shiplog_slot(int i) {
   return (i >= 0 && i < (int)shiplog_slots.size()) ? &shiplog_slots[i] : nullptr;
}

/*
 * Saved game.
 */

// Text XML cannot carry (a control byte, broken UTF-8) would make the whole saved
// game unreadable: such bytes are written as U+FFFD.
static std::string shiplog_xmlText(const std::string& s) {
   return vxml_cleanString(s.data(), s.size());
}

int shiplog_save(xmlTextWriterPtr writer) {
   // buf holds one decimal number at a time; even a 64-bit time needs at most 20 digits.
   char buf[32];
   if (xmlTextWriterStartElement(writer, BAD_CAST "shiplog") < 0)
      goto fail;
   for (ShipLogSlot& s : shiplog_slots) {
      // Expired logs are deleted before writing, so neither their entry nor their lines are saved.
      shiplog_expire(&s);
      if (s.id < 0)
         continue;
      if (xmlTextWriterStartElement(writer, BAD_CAST "entry") < 0)
         goto fail;
      snprintf(buf, sizeof(buf), "%d", s.id);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "id", BAD_CAST buf) < 0)
         goto fail;
      // Attributes at their default (removal 0, no id string, limit 0) are omitted, and
      // shiplog_load reads a missing one back as that default.
      if (s.removal != 0) {
         snprintf(buf, sizeof(buf), "%" PRIu64, (uint64_t)s.removal);
         if (xmlTextWriterWriteAttribute(writer, BAD_CAST "r", BAD_CAST buf) < 0)
            goto fail;
      }
      if (s.has_idstr && xmlTextWriterWriteAttribute(writer, BAD_CAST "s", BAD_CAST shiplog_xmlText(s.idstr).c_str()) < 0)
         goto fail;
      if (s.max != 0) {
         snprintf(buf, sizeof(buf), "%d", s.max);
         if (xmlTextWriterWriteAttribute(writer, BAD_CAST "m", BAD_CAST buf) < 0)
            goto fail;
      }
      if (xmlTextWriterWriteString(writer, BAD_CAST shiplog_xmlText(s.name).c_str()) < 0)
         goto fail;
      if (xmlTextWriterEndElement(writer) < 0)
         goto fail;
   }
   // Lines follow all entries in list order, newest first. shiplog_load appends them, so the list
   // comes back in the same order.
   for (const ShipLogEntry& e : shiplog_entries) {
      if (e.logid < 0)
         continue;
      if (xmlTextWriterStartElement(writer, BAD_CAST "log") < 0)
         goto fail;
      snprintf(buf, sizeof(buf), "%d", e.logid);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "id", BAD_CAST buf) < 0)
         goto fail;
      snprintf(buf, sizeof(buf), "%" PRIu64, (uint64_t)e.time);
      if (xmlTextWriterWriteAttribute(writer, BAD_CAST "t", BAD_CAST buf) < 0)
         goto fail;
      if (xmlTextWriterWriteString(writer, BAD_CAST shiplog_xmlText(e.text).c_str()) < 0)
         goto fail;
      if (xmlTextWriterEndElement(writer) < 0)
         goto fail;
   }
   if (xmlTextWriterEndElement(writer) < 0)
      goto fail;
   return 0;
fail:
   WARN(_("xmlw: unable to write the ship log"));
   return -1;
}

int shiplog_load(xmlNodePtr root) {
   // Loading replaces the store: everything from an earlier game is dropped, even when the
   // document has no shiplog section.
   shiplog_clear();
   for (xmlNodePtr sec = root != nullptr ? root->children : nullptr; sec != nullptr; sec = sec->next) {
      if (!xml_isNode(sec, "shiplog"))
         continue;
      for (xmlNodePtr n = sec->children; n != nullptr; n = n->next) {
         if (xml_isNode(n, "entry")) {
            XmlStr id = xml_getProp(n, "id");
            // A missing id reads as 0. A later entry repeating an id already loaded is skipped, so
            // the first one wins.
            int logid = id.get() != nullptr ? (int)strtol(id.get(), nullptr, 10) : 0;
            // Ids below 0 mark deleted slots: a saved one would stay hidden for ever.
            if (logid < 0 || shiplog_find(logid) != nullptr)
               continue;
            ShipLogSlot s;
            s.id = logid;
            XmlStr r = xml_getProp(n, "r");
            s.removal = r.get() != nullptr ? (vtime_t)strtoull(r.get(), nullptr, 10) : 0;
            XmlStr str = xml_getProp(n, "s");
            if (str.get() != nullptr) {
               s.idstr = str.get();
               s.has_idstr = 1;
            }
            XmlStr m = xml_getProp(n, "m");
            s.max = m.get() != nullptr ? (int)strtol(m.get(), nullptr, 10) : 0;
            s.name = vxml_nodeText(n);
            shiplog_slots.push_back(std::move(s));
         } else if (xml_isNode(n, "log")) {
            XmlStr id = xml_getProp(n, "id");
            XmlStr t = xml_getProp(n, "t");
            // Lines are appended without checking their id against the loaded entries. A missing
            // id or time reads as 0.
            shiplog_entries.push_back(ShipLogEntry{id.get() != nullptr ? (int)strtol(id.get(), nullptr, 10) : 0,
                                                   t.get() != nullptr ? (vtime_t)strtoull(t.get(), nullptr, 10) : 0,
                                                   vxml_nodeText(n)});
         }
      }
   }
   return 0;
}
