// Missions in the saved game: the temporary commodities of mission cargo
// ("mission_cargo") and the accepted missions with their texts, markers, cargo,
// objective list, claim and Lua data ("missions").
//
// A saved game is outside input: missions resolve their definitions and systems
// by name, an objective list is made from the "msg" elements present (never
// from a count in the file), and texts are cleaned of what XML cannot carry.
#include "mission_save.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "array.hpp"
#include "claim.hpp"
#include "commodity.hpp"
#include "gettext.hpp"
#include "gui_osd.hpp"
#include "log.hpp"
#include "mission.hpp"
#include "pilot.hpp"
#include "player.hpp"
#include "space.hpp"
#include "vxml.hpp"
#include "vxml_persist.hpp"

// Wraps one libxml2 writer call, which returns a negative value on failure, by jumping to the
// `fail` label that every function using it must define; elements already opened are then left
// unclosed.
#define XW(expr)        \
   do {                 \
      if ((expr) < 0)   \
         goto fail;     \
   } while (0)

// Hands over the explicit size, so the whole string is cleaned, including any bytes after an
// embedded NUL.
static std::string misave_clean(const std::string& s) {
   return vxml_cleanString(s.data(), s.size());
}

// Writes the two attributes into the element the caller has opened and will close, as
// missions_saveActive does around each "cargo". Returns -1 after one warning when either write
// fails.
int missions_saveTempCommodity(xmlTextWriterPtr writer, const Commodity* c) {
   if (xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST misave_clean(c->name).c_str()) < 0 ||
       xmlTextWriterWriteAttribute(writer, BAD_CAST "description", BAD_CAST misave_clean(c->description).c_str()) < 0) {
      WARN(_("xmlw: unable to write element attribute"));
      return -1;
   }
   return 0;
}

// A commodity that already exists under that name is returned as it is, and its saved description
// is not read. Only an unknown name makes a new temporary commodity, and only that case needs a
// description. Returns null with a warning when the name, or a needed description, is missing.
Commodity* missions_loadTempCommodity(xmlNodePtr node) {
   XmlStr name = xml_getProp(node, "name");
   if (name.get() == nullptr) {
      WARN(_("Mission cargo without name!"));
      return nullptr;
   }
   Commodity* c = commodity_getW(name.get());
   if (c != nullptr)
      return c;
   XmlStr desc = xml_getProp(node, "description");
   if (desc.get() == nullptr) {
      WARN(_("Mission temporary cargo '%s' missing description!"), name.get());
      return nullptr;
   }
   return commodity_newTemp(name.get(), desc.get());
}

// One accepted mission.
static int missions_saveOne(xmlTextWriterPtr writer, const Mission* m) {
   // Enough room for the decimal digits of an unsigned int and the terminating NUL.
   char buf[32];
   XW(xmlTextWriterStartElement(writer, BAD_CAST "mission"));
   // data is used without a check because missions_saveActive passes only records that have it.
   XW(xmlTextWriterWriteAttribute(writer, BAD_CAST "data", BAD_CAST misave_clean(m->data->name).c_str()));
   snprintf(buf, sizeof(buf), "%u", m->id);
   XW(xmlTextWriterWriteAttribute(writer, BAD_CAST "id", BAD_CAST buf));
   XW(xmlTextWriterWriteElement(writer, BAD_CAST "title", BAD_CAST misave_clean(m->title).c_str()));
   XW(xmlTextWriterWriteElement(writer, BAD_CAST "desc", BAD_CAST misave_clean(m->desc).c_str()));
   // A reward never set is written empty and reads back as none.
   XW(xmlTextWriterWriteElement(writer, BAD_CAST "reward", BAD_CAST misave_clean(m->reward).c_str()));

   XW(xmlTextWriterStartElement(writer, BAD_CAST "markers"));
   for (int i = 0; i < array_size(m->markers); i++) {
      const MissionMarker& mk = m->markers[i];
      // A marker whose index is outside systems_stack has no system name to write, so it is left
      // out of the file.
      if (mk.sys < 0 || mk.sys >= array_size(systems_stack))
         continue;
      XW(xmlTextWriterStartElement(writer, BAD_CAST "marker"));
      XW(xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "id", "%d", mk.id));
      XW(xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "type", "%d", mk.type));
      if (!mk.planet.empty())
         XW(xmlTextWriterWriteAttribute(writer, BAD_CAST "planet", BAD_CAST misave_clean(mk.planet).c_str()));
      // The system is stored by name, not by index, and misave_markers resolves it again with
      // system_get.
      XW(xmlTextWriterWriteString(writer, BAD_CAST misave_clean(systems_stack[mk.sys].name).c_str()));
      XW(xmlTextWriterEndElement(writer));
   }
   XW(xmlTextWriterEndElement(writer));

   XW(xmlTextWriterStartElement(writer, BAD_CAST "cargos"));
   for (int i = 0; i < array_size(m->cargo); i++)
      XW(xmlTextWriterWriteFormatElement(writer, BAD_CAST "cargo", "%u", m->cargo[i]));
   XW(xmlTextWriterEndElement(writer));

   // The list is saved only while its id still names a live objective list. The loader builds the
   // list from the "msg" elements and uses nitems only as an upper bound.
   if (m->osd != 0 && osd_get(m->osd) != nullptr) {
      const std::vector<std::string>* items = osd_getItems(m->osd);
      const char* title = osd_getTitle(m->osd);
      XW(xmlTextWriterStartElement(writer, BAD_CAST "osd"));
      XW(xmlTextWriterWriteAttribute(writer, BAD_CAST "title",
                                     BAD_CAST vxml_cleanString(title, title != nullptr ? strlen(title) : 0).c_str()));
      XW(xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "nitems", "%d", items != nullptr ? (int)items->size() : 0));
      XW(xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "active", "%d", osd_getActive(m->osd)));
      if (items != nullptr)
         for (const std::string& it : *items)
            XW(xmlTextWriterWriteElement(writer, BAD_CAST "msg", BAD_CAST misave_clean(it).c_str()));
      XW(xmlTextWriterEndElement(writer));
   }

   XW(xmlTextWriterStartElement(writer, BAD_CAST "claims"));
   // The "claims" and "lua" elements are written even when empty, so every saved mission has the
   // same shape.
   if (m->claims != nullptr && claim_xmlSave(writer, m->claims) < 0)
      goto fail;
   XW(xmlTextWriterEndElement(writer));

   XW(xmlTextWriterStartElement(writer, BAD_CAST "lua"));
   if (m->env != VLUA_NOENV && vxml_persistLua(m->env, writer) < 0)
      goto fail;
   XW(xmlTextWriterEndElement(writer));

   XW(xmlTextWriterEndElement(writer));
   return 0;
fail:
   return -1;
}

// Fills and then closes "mission_cargo" with the player's temporary commodities, then writes
// "missions". The first fault stops the write and gives -1 with one warning.
int missions_saveActive(xmlTextWriterPtr writer) {
   if (player.p != nullptr)
      for (int i = 0; i < array_size(player.p->commodities); i++) {
         const Commodity* c = player.p->commodities[i].commodity;
         if (c == nullptr || !c->temporary)
            continue;
         XW(xmlTextWriterStartElement(writer, BAD_CAST "cargo"));
         if (missions_saveTempCommodity(writer, c) < 0)
            goto fail;
         XW(xmlTextWriterEndElement(writer));
      }
   // This is reached even when player.p is null, so the caller's element is closed on every
   // successful path.
   XW(xmlTextWriterEndElement(writer)); // "mission_cargo", opened by the caller

   XW(xmlTextWriterStartElement(writer, BAD_CAST "missions"));
   for (const Mission* m : player_missions) {
      // Records with id 0 are skipped; missions_parseOne would reject that id anyway.
      if (m == nullptr || m->data == nullptr || m->id == 0)
         continue;
      if (missions_saveOne(writer, m) < 0)
         goto fail;
   }
   XW(xmlTextWriterEndElement(writer));
   return 0;
fail:
   WARN(_("xmlw: unable to write the missions"));
   return -1;
}

// Finds or makes the temporary commodity of each "cargo" entry in every "mission_cargo" section. A
// bad entry is only warned about, and the result is 0 even when root is null.
int missions_loadCommodity(xmlNodePtr root) {
   for (xmlNodePtr sec = root != nullptr ? root->children : nullptr; sec != nullptr; sec = sec->next) {
      if (!xml_isNode(sec, "mission_cargo"))
         continue;
      for (xmlNodePtr c = sec->children; c != nullptr; c = c->next)
         if (xml_isNode(c, "cargo"))
            missions_loadTempCommodity(c);
   }
   return 0;
}

// seen is a separate flag for each field. A repeated element replaces the earlier text and warns
// with both values.
static void misave_setText(std::string* field, int* seen, xmlNodePtr n) {
   std::string t = vxml_nodeText(n);
   if (*seen)
      WARN_IN("missions_parseActive", _("Node '%s' already loaded and being replaced from '%s' to '%s'"),
              (const char*)n->name, field->c_str(), t.c_str());
   *seen = 1;
   *field = std::move(t);
}

// A marker without an id gets one more than the largest id seen so far. For example, ids "3",
// missing and "1" become 3, 4 and 1, and a first marker with no id gets 0. Clamping read ids to
// INT_MAX-1 keeps maxid+1 from overflowing. A marker naming an unknown system is dropped, but its
// id still counts toward maxid.
static void misave_markers(Mission* m, xmlNodePtr parent) {
   int maxid = -1;
   for (xmlNodePtr n = parent->children; n != nullptr; n = n->next) {
      if (!xml_isNode(n, "marker"))
         continue;
      MissionMarker mk;
      XmlStr id = xml_getProp(n, "id");
      if (id.get() != nullptr)
         mk.id = (int)std::clamp(strtol(id.get(), nullptr, 10), (long)INT_MIN, (long)INT_MAX - 1);
      else
         mk.id = maxid + 1;
      maxid = std::max(maxid, mk.id);
      XmlStr type = xml_getProp(n, "type");
      // A missing type becomes -1, and read values are clamped, so "250" becomes 100.
      mk.type = type.get() != nullptr ? (int)std::clamp(strtol(type.get(), nullptr, 10), -1L, 100L) : -1;
      XmlStr pnt = xml_getProp(n, "planet");
      if (pnt.get() != nullptr)
         mk.planet = pnt.get();
      std::string sysname = vxml_nodeText(n);
      const StarSystem* sys = system_get(sysname.c_str());
      if (sys == nullptr) {
         WARN(_("System Marker to '%s' does not exist"), sysname.c_str());
         continue;
      }
      mk.sys = sys->id;
      if (m->markers == nullptr)
         m->markers = array_create<MissionMarker>();
      array_push_back(&m->markers, mk);
   }
}

// When nitems is missing or -1, no list is made and any existing one is kept. With nitems 3 and
// five "msg" elements, the first three are kept and one warning is given. With nitems 3 and one
// "msg", the list has one item and a warning is given. A negative count such as -5 makes the first
// "msg" hit the limit, so the list is empty.
static void misave_osd(Mission* m, xmlNodePtr n) {
   XmlStr nitems = xml_getProp(n, "nitems");
   if (nitems.get() == nullptr)
      return;
   long count = strtol(nitems.get(), nullptr, 10);
   if (count == -1)
      return;
   // The list holds the texts present, at most as many as the file announces.
   std::vector<std::string> texts;
   for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
      if (!xml_isNode(c, "msg"))
         continue;
      if ((long)texts.size() >= count) {
         WARN(_("Inconsistency with 'nitems' in save file."));
         break;
      }
      texts.push_back(vxml_nodeText(c));
   }
   if ((long)texts.size() < count)
      WARN(_("Inconsistency with 'nitems' in save file."));
   // These pointers point into texts and stay valid only while texts lives, which covers the
   // osd_create call.
   std::vector<const char*> items;
   for (const std::string& t : texts)
      items.push_back(t.c_str());
   XmlStr title = xml_getProp(n, "title");
   if (m->osd != 0)
      osd_destroy(m->osd);
   // The priority comes from the definition, not from the file.
   m->osd = osd_create(m, title.get() != nullptr ? title.get() : "", (int)items.size(), items.data(),
                       m->data->priority);
   XmlStr active = xml_getProp(n, "active");
   if (active.get() != nullptr) {
      long a = strtol(active.get(), nullptr, 10);
      // An out-of-range index is ignored, and the new list keeps its own active item.
      if (a != -1 && a >= 0 && a < (long)items.size())
         osd_active(m->osd, (int)a);
   }
}

// Reads one "mission" into the free record m; 0 when it holds the mission now.
static int missions_parseOne(Mission* m, xmlNodePtr node) {
   XmlStr data = xml_getProp(node, "data");
   // A missing data attribute and an unknown definition name are both treated as not found.
   int defid = data.get() != nullptr ? mission_getID(data.get()) : -1;
   if (defid < 0) {
      WARN(_("Mission '%s' from saved game not found in game - ignoring."), data.get() != nullptr ? data.get() : "");
      return -1;
   }
   XmlStr idtxt = xml_getProp(node, "id");
   // Text that is not a number reads as 0 and is rejected. The UINT_MAX test matters where
   // unsigned long is wider than unsigned int.
   unsigned long id = idtxt.get() != nullptr ? strtoul(idtxt.get(), nullptr, 10) : 0;
   // Hooks and cargo name a mission by its id: one a slot holds already, or none,
   // would tie them to the wrong mission or to nothing.
   if (id == 0 || id > UINT_MAX || mission_getFromID((unsigned int)id) != nullptr) {
      WARN(_("Mission '%s' from saved game has an invalid or repeated id '%s' - ignoring."), data.get(),
           idtxt.get() != nullptr ? idtxt.get() : "");
      return -1;
   }
   // newid 0 and create 0 load the script without running `create`, and the id comes from the file
   // instead. On failure, cleanup empties the record so that the next entry can use the same slot.
   if (mission_init(m, mission_get(defid), 0, 0) != 0) {
      WARN(_("Mission '%s' from saved game failed to load properly - ignoring."), data.get());
      mission_cleanup(m);
      return -1;
   }
   m->accepted = 1;
   m->id = (unsigned int)id;
   int seen_title = 0, seen_desc = 0, seen_reward = 0;
   // Children may come in any order, and unknown ones are ignored.
   for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
      if (xml_isNode(c, "title"))
         misave_setText(&m->title, &seen_title, c);
      else if (xml_isNode(c, "desc"))
         misave_setText(&m->desc, &seen_desc, c);
      else if (xml_isNode(c, "reward"))
         misave_setText(&m->reward, &seen_reward, c);
      else if (xml_isNode(c, "markers"))
         misave_markers(m, c);
      else if (xml_isNode(c, "cargos")) {
         for (xmlNodePtr k = c->children; k != nullptr; k = k->next)
            if (xml_isNode(k, "cargo")) {
               if (m->cargo == nullptr)
                  m->cargo = array_create<unsigned int>();
               array_push_back(&m->cargo, xml_getUInt(k));
            }
      } else if (xml_isNode(c, "osd"))
         misave_osd(m, c);
      else if (xml_isNode(c, "claims")) {
         // A second "claims" element destroys the claim read from the first and replaces it.
         if (m->claims != nullptr)
            claim_destroy(m->claims);
         m->claims = claim_xmlLoad(c);
      } else if (xml_isNode(c, "lua"))
         vxml_unpersistLua(m->env, c);
   }
   return 0;
}

// Empties every slot first, then fills slots from the front in file order. A mission that fails
// leaves its slot to the next entry. Reading stops at MISSION_MAX, so a file with 14 missions, one
// of them bad, loads 12 of the 13 good ones.
int missions_parseActive(xmlNodePtr root) {
   for (Mission* m : player_missions)
      if (m != nullptr)
         mission_cleanup(m);
   int slot = 0;
   for (xmlNodePtr sec = root != nullptr ? root->children : nullptr; sec != nullptr; sec = sec->next) {
      if (!xml_isNode(sec, "missions"))
         continue;
      for (xmlNodePtr n = sec->children; n != nullptr && slot < MISSION_MAX; n = n->next) {
         if (!xml_isNode(n, "mission"))
            continue;
         if (missions_parseOne(player_missions[slot], n) == 0)
            slot++;
      }
   }
   // Markers are only counted while there is a current system, because mission_sysMark also
   // highlights that system's jumps.
   if (cur_system != nullptr)
      mission_sysMark();
   return 0;
}
