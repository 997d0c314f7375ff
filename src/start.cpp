// Start data from "start.xml": one record read once at start-up.
#include "start.hpp"

#include <cstdlib>
#include <string>

#include "log.hpp"
#include "vtime.hpp"
#include "vxml.hpp"

#define START_DATA_PATH "start.xml"
#define START_ROOT "Start"
// Every warning of reading the file is reported as start_load's, also those of its helpers.

namespace {
// One record of everything read; empty strings and zeros stand for elements not yet read, and both
// the duplicate warnings and the missing-element checks rely on that.
struct StartData {
   std::string name;
   std::string ship;
   std::string shipname;
   unsigned int credits = 0;
   vtime_t date = 0;
   std::string system;
   double x = 0.;
   double y = 0.;
   std::string mission;
   std::string event;
};
} // namespace

// Filled by start_load and emptied by start_cleanup; the accessors below read it in between.
static StartData start_data;

// Maps an empty field to null, so callers see null for an element that was missing or had no text.
// A returned pointer points into start_data and is valid only until the next start_load or
// start_cleanup.
static const char* start_text(const std::string& s) {
   return s.empty() ? nullptr : s.c_str();
}

// Stores an element's text, warning when it replaces an earlier value.
static void start_set(std::string* field, const char* what, xmlNodePtr node) {
   const char* text = xml_get(node);
   // An element without text is stored as empty, so it still reads as missing, and a later
   // duplicate replaces it without a warning.
   std::string value = text ? text : "";
   if (!field->empty())
      WARN_IN("start_load", _("Node '%s' already loaded and being replaced from '%s' to '%s'"), what, field->c_str(),
              value.c_str());
   *field = value;
}

static void start_loadSystem(xmlNodePtr parent) {
   // Unlike name, a repeated x or y silently overwrites the earlier value; a missing one stays 0.
   for (xmlNodePtr n = parent->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(n, "name"))
         start_set(&start_data.system, "name", n);
      else if (xml_isNode(n, "x"))
         start_data.x = xml_getFloat(n);
      else if (xml_isNode(n, "y"))
         start_data.y = xml_getFloat(n);
      else
         WARN_IN("start_load", _("'%s' has unknown system node '%s'."), START_DATA_PATH, (const char*)n->name);
   }
}

static void start_loadPlayer(xmlNodePtr parent) {
   for (xmlNodePtr n = parent->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(n, "credits"))
         start_data.credits = xml_getUInt(n);
      else if (xml_isNode(n, "mission"))
         start_set(&start_data.mission, "mission", n);
      else if (xml_isNode(n, "event"))
         start_set(&start_data.event, "event", n);
      else if (xml_isNode(n, "ship")) {
         // The ship's name attribute goes to shipname and its text to ship; without the attribute
         // shipname is empty and start_shipname returns null.
         xmlChar* attr = xmlGetProp(n, (const xmlChar*)"name");
         start_data.shipname = attr ? (const char*)attr : "";
         xmlFree(attr);
         start_set(&start_data.ship, "ship", n);
      } else if (xml_isNode(n, "system"))
         start_loadSystem(n);
      else
         WARN_IN("start_load", _("'%s' has unknown player node '%s'."), START_DATA_PATH, (const char*)n->name);
   }
}

int start_load(void) {
   // Resetting first makes a reload start from empty fields, so values from an earlier load
   // neither survive nor trigger replacement warnings.
   start_cleanup();
   xmlDocPtr doc = xml_parsePhysFS(START_DATA_PATH);
   // On a parse failure start_data stays reset, so every accessor returns null or 0.
   if (doc == nullptr)
      return -1;

   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, START_ROOT))
      ERR(_("Malformed '%s' file: missing root element '%s'"), START_DATA_PATH, START_ROOT);
   if (root->children == nullptr)
      ERR(_("Malformed '%s' file: does not contain elements"), START_DATA_PATH);

   // Date parts stay -1 while missing.
   long years = -1, days = -1, seconds = -1;
   for (xmlNodePtr n = root->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      if (xml_isNode(n, "name"))
         start_set(&start_data.name, "name", n);
      else if (xml_isNode(n, "player"))
         start_loadPlayer(n);
      else if (xml_isNode(n, "date")) {
         for (xmlNodePtr d = n->children; d != nullptr; d = d->next) {
            if (d->type != XML_ELEMENT_NODE)
               continue;
            // A repeated part overwrites the earlier one silently; a negative value is kept,
            // warned about below and then counted as 0.
            if (xml_isNode(d, "years"))
               years = xml_getLong(d);
            else if (xml_isNode(d, "days"))
               days = xml_getLong(d);
            else if (xml_isNode(d, "seconds"))
               seconds = xml_getLong(d);
            else
               WARN(_("'%s' has unknown date node '%s'."), START_DATA_PATH, (const char*)d->name);
         }
      } else
         WARN(_("'%s' has unknown node '%s'."), START_DATA_PATH, (const char*)n->name);
   }

#define MELEMENT(cond, what) \
   if (cond)                 \
      WARN(_("Module start data missing/invalid '%s' element"), what)
   MELEMENT(start_data.name.empty(), "name");
   // An explicit 0 is reported as missing too, because 0 is also the unset value.
   MELEMENT(start_data.credits == 0, "credits");
   MELEMENT(start_data.ship.empty(), "ship");
   MELEMENT(start_data.system.empty(), "player system");
   MELEMENT(years < 0, "years");
   MELEMENT(days < 0, "periods");
   MELEMENT(seconds < 0, "seconds");
#undef MELEMENT

   // A missing or negative part counts 0 once it has been warned about.
   vtime_t y = years > 0 ? years : 0;
   vtime_t p = days > 0 ? days : 0;
   // Each part is scaled and summed: years 1, days 2 and seconds 3 give 1×36000000000 +
   // 2×100000000 + 3×1000 = 36200003000.
   vtime_t s = seconds > 0 ? seconds : 0;
   // Huge parts saturate rather than overflow.
   start_data.date = vtime_addSat(vtime_addSat(vtime_mulSat(y, INT64_C(36000000000)), vtime_mulSat(p, INT64_C(100000000))),
                                  vtime_mulSat(s, INT64_C(1000)));

   // Every value has already been copied into start_data, so nothing refers to the document after
   // it is freed.
   xmlFreeDoc(doc);
   return 0;
}

void start_cleanup(void) {
   start_data = StartData{};
}

const char* start_name(void) { return start_text(start_data.name); }
const char* start_ship(void) { return start_text(start_data.ship); }
const char* start_shipname(void) { return start_text(start_data.shipname); }
unsigned int start_credits(void) { return start_data.credits; }
vtime_t start_date(void) { return start_data.date; }
const char* start_system(void) { return start_text(start_data.system); }
// Both outputs are always written; they are 0, 0 when the system gave no x or y.
void start_position(double* x, double* y) {
   *x = start_data.x;
   *y = start_data.y;
}
const char* start_mission(void) { return start_text(start_data.mission); }
const char* start_event(void) { return start_text(start_data.event); }
