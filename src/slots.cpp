// Slot properties: the table read from "slots.xml", filled once at start-up and
// never reordered, so an id (position + 1) stays valid for the program's life.
#include "slots.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "array.hpp"
#include "load.hpp"
#include "log.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define SP_FILE "slots.xml"
#define SP_ROOT "Slots"

namespace {

// One entry per "slot" element. Display and description stay empty when their element is absent.
// Required and exclusive become 1 when their child element is present at all, whatever it
// contains.
struct SlotProperty {
   std::string name;
   std::optional<std::string> display;
   std::optional<std::string> description;
   int required = 0;
   int exclusive = 0;
};

// Filled by sp_load and freed by sp_cleanup; entry i holds the property whose id is i + 1.
SlotProperty* sp_array = nullptr;

// Maps a 1-based id to its entry: id 3 gives sp_array[2]. Id 0 and any id above the entry count
// give null, which each accessor below turns into null or 0.
const SlotProperty* sp_entry(unsigned int spid) {
   if (spid == 0 || spid > (unsigned int)array_size(sp_array))
      return nullptr;
   return &sp_array[spid - 1];
}

// Reads one text element into a field; a second one replaces the first, with a
// warning naming both texts.
void sp_readText(xmlNodePtr node, std::optional<std::string>* field) {
   // A null text clears the field, so a later empty element undoes an earlier text instead of
   // keeping it.
   const char* text = xml_get(node);
   if (field->has_value())
      WARN_IN("sp_load", _("Node '%s' already loaded and being replaced from '%s' to '%s'"), (const char*)node->name,
              (*field)->c_str(), text ? text : "(null)");
   if (text != nullptr)
      *field = text;
   else
      field->reset();
}

}  // namespace

int sp_load(void) {
   xmlDocPtr doc = xml_parsePhysFS(SP_FILE);
   if (doc == nullptr)
      return -1;

   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, SP_ROOT))
      ERR(_("Malformed '%s' file: missing root element '%s'"), SP_FILE, SP_ROOT);
   if (root->children == nullptr)
      ERR(_("Malformed '%s' file: does not contain elements"), SP_FILE);

   // Frees the table of any earlier load, so a second call rebuilds every id from the file's
   // order.
   array_free(sp_array);
   sp_array = array_create_size<SlotProperty>(1);
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      // Lets pending events be handled between entries; a quit request stops reading and keeps the
      // entries read so far.
      load_pollEvents();
      if (quit)
         break;
      if (!xml_isNode(node, "slot")) {
         WARN(_("'%s' has unknown node '%s'."), SP_FILE, (const char*)node->name);
         continue;
      }
      // Every lookup is by name: a nameless entry could never be found, and keeping
      // it would only shift the ids of the others for nothing.
      xmlChar* name = xmlGetProp(node, (const xmlChar*)"name");
      if (name == nullptr || name[0] == '\0') {
         WARN(_("'%s' has a slot without a name; it is skipped."), SP_FILE);
         xmlFree(name);
         continue;
      }
      // Appended only after the name check, so ids count named slots in file order: the third
      // named slot gets id 3.
      SlotProperty& sp = array_grow(&sp_array);
      sp.name = (const char*)name;
      xmlFree(name);
      for (xmlNodePtr cur = node->children; cur != nullptr; cur = cur->next) {
         if (cur->type != XML_ELEMENT_NODE)
            continue;
         if (xml_isNode(cur, "display"))
            sp_readText(cur, &sp.display);
         else if (xml_isNode(cur, "description"))
            sp_readText(cur, &sp.description);
         else if (xml_isNode(cur, "required"))
            sp.required = 1;
         else if (xml_isNode(cur, "exclusive"))
            sp.exclusive = 1;
         else
            WARN(_("Slot Property '%s' has unknown node '%s'."), sp.name.c_str(), (const char*)cur->name);
      }
   }
   xmlFreeDoc(doc);
   return 0;
}

void sp_cleanup(void) {
   array_free(sp_array);
   sp_array = nullptr;
}

unsigned int sp_get(const char* name) {
   if (name == nullptr)
      return 0;
   // Linear scan with an exact, case-sensitive comparison; with duplicate names the first one's id
   // is returned.
   for (int i = 0; i < array_size(sp_array); i++)
      if (sp_array[i].name == name)
         return (unsigned int)i + 1;
   WARN(_("Slot property '%s' not found in array."), name);
   return 0;
}

const char* sp_display(unsigned int spid) {
   const SlotProperty* sp = sp_entry(spid);
   // A property without that text gives null rather than an empty string.
   return (sp != nullptr && sp->display) ? sp->display->c_str() : nullptr;
}

const char* sp_description(unsigned int spid) {
   const SlotProperty* sp = sp_entry(spid);
   return (sp != nullptr && sp->description) ? sp->description->c_str() : nullptr;
}

int sp_required(unsigned int spid) {
   const SlotProperty* sp = sp_entry(spid);
   return sp != nullptr ? sp->required : 0;
}

int sp_exclusive(unsigned int spid) {
   const SlotProperty* sp = sp_entry(spid);
   return sp != nullptr ? sp->exclusive : 0;
}
