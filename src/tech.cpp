// Tech groups: what planets sell. The shared groups of "tech.xml" are read in two
// passes so that an item may name any group of the file; items resolve against the
// outfit, ship and commodity catalogues, which outlive the groups.
#include "tech.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "array.hpp"
#include "commodity.hpp"
#include "load.hpp"
#include "log.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "velk.hpp"
#include "vxml.hpp"

#define TECH_FILE "tech.xml"
#define TECH_ROOT "Techs"

// Null until tech_load runs and again after tech_freeAll; every TECH_TYPE_GROUP item holds an
// index into it, not a pointer.
TechGroup* tech_groups = nullptr;

// Takes over the items array and leaves the source without one, so the source's destructor frees
// nothing and only one group ever frees a given array.
TechGroup::TechGroup(TechGroup&& o) noexcept : name(std::move(o.name)), items(o.items) {
   o.items = nullptr;
}
// Frees this group's own items before taking the other's; the self check keeps a group from
// freeing the array it is about to keep.
TechGroup& TechGroup::operator=(TechGroup&& o) noexcept {
   if (this != &o) {
      array_free(items);
      name = std::move(o.name);
      items = o.items;
      o.items = nullptr;
   }
   return *this;
}
TechGroup::~TechGroup() {
   array_free(items);
}

namespace {

// The index of a group in tech_groups, or -1 for a private group.
int tech_indexOf(const TechGroup* grp) {
   int n = array_size(tech_groups);
   // Compares the pointer against the store's bounds: a planet's private group, made by
   // tech_groupNew, lies outside them and gives -1.
   if (grp >= tech_groups && grp < tech_groups + n)
      return (int)(grp - tech_groups);
   return -1;
}

// Whether the shared group `from` is `target` or includes it, through any depth.
int tech_reaches(int from, int target) {
   // Walks with its own stack, so the depth of inclusion does not grow the call stack; seen lets
   // each shared group be entered at most once.
   std::vector<char> seen(array_size(tech_groups), 0);
   std::vector<int> todo{from};
   while (!todo.empty()) {
      int g = todo.back();
      todo.pop_back();
      // Tested before the bounds and seen checks, so from == target returns at once; e.g.
      // tech_reaches(2, 2) gives 1 without reading any item.
      if (g == target)
         return 1;
      // Out-of-range indices such as -1 are skipped, and a group already walked is not walked
      // again, so a loop of inclusions still ends.
      if (g < 0 || g >= (int)seen.size() || seen[g])
         continue;
      seen[g] = 1;
      const TechItem* items = tech_groups[g].items;
      for (int i = 0; i < array_size(items); i++)
         if (items[i].type == TECH_TYPE_GROUP)
            todo.push_back(items[i].u.grp);
   }
   return 0;
}

// The first shared group of that name (nameless groups never match), or -1.
int tech_findGroup(const char* name) {
   if (name == nullptr || name[0] == '\0')
      return -1;
   for (int i = 0; i < array_size(tech_groups); i++)
      if (!tech_groups[i].name.empty() && tech_groups[i].name == name)
         return i;
   return -1;
}

// Linear search of the outfit catalogue by exact name; the first match wins.
const Outfit* tech_findOutfit(const char* name) {
   for (int i = 0; i < array_size(outfit_stack); i++)
      if (outfit_stack[i].name == name)
         return &outfit_stack[i];
   return nullptr;
}

const Ship* tech_findShip(const char* name) {
   for (int i = 0; i < array_size(ship_stack); i++)
      if (ship_stack[i].name == name)
         return &ship_stack[i];
   return nullptr;
}

// An item whose type is not known yet: a shared group, an outfit, a ship class or
// a commodity, the first that has the name. 0 appended, -1 refused by the group
// check (already warned), 1 nothing has that name.
int tech_addItemUntyped(TechGroup* grp, const char* value) {
   // Groups are tried first, so a group and an outfit of one name resolve to the group; a refusal
   // (-1) is passed on instead of falling back to an outfit.
   int r = tech_addItemGroup(grp, value);
   if (r != 1)
      return r;
   if (const Outfit* o = tech_findOutfit(value)) {
      TechItem* it = tech_itemGrow(grp);
      it->type = TECH_TYPE_OUTFIT;
      it->u.outfit = o;
      return 0;
   }
   if (const Ship* s = tech_findShip(value)) {
      TechItem* it = tech_itemGrow(grp);
      it->type = TECH_TYPE_SHIP;
      it->u.ship = s;
      return 0;
   }
   // Commodities come last, after ships, so a ship and a commodity of one name resolve to the
   // ship.
   if (Commodity* c = commodity_getW(value)) {
      TechItem* it = tech_itemGrow(grp);
      it->type = TECH_TYPE_COMMODITY;
      it->u.comm = c;
      return 0;
   }
   return 1;
}

// The index of the first own item of that name, or -1.
int tech_findItem(const TechGroup* tech, const char* value) {
   if (tech == nullptr || value == nullptr)
      return -1;
   for (int i = 0; i < array_size(tech->items); i++) {
      // Only the group's own items are compared; an included group's name counts as its item's
      // name, so a group including "Basic" finds "Basic".
      const char* n = tech_itemName(&tech->items[i]);
      if (n != nullptr && strcmp(n, value) == 0)
         return i;
   }
   return -1;
}

// Collects depth first; `seen` marks shared groups already walked, since walking
// one again (two groups including the same third) can add nothing new.
template <typename T>
void tech_collect(T** list, int type, const TechGroup* tech, std::vector<char>& seen) {
   // A group with no items yet has a null items array and contributes nothing.
   if (tech == nullptr || tech->items == nullptr)
      return;
   // First loop: own items of the wanted type, each appended unless already in the list, so the
   // list keeps first-seen order.
   for (int i = 0; i < array_size(tech->items); i++) {
      const TechItem* it = &tech->items[i];
      if (it->type != type)
         continue;
      // The union member is chosen by type; T is the pointer type the caller asked for.
      T ptr = (type == TECH_TYPE_OUTFIT)  ? (T)it->u.outfit
              : (type == TECH_TYPE_SHIP)  ? (T)it->u.ship
                                          : (T)it->u.comm;
      bool have = false;
      for (int j = 0; j < array_size(*list); j++)
         if ((*list)[j] == ptr) {
            have = true;
            break;
         }
      if (!have)
         array_push_back(list, ptr);
   }
   // Second loop: included groups, only after all own items, so a group's own things come ahead of
   // those it includes.
   for (int i = 0; i < array_size(tech->items); i++) {
      const TechItem* it = &tech->items[i];
      if (it->type != TECH_TYPE_GROUP)
         continue;
      int g = it->u.grp;
      if (g < 0 || g >= array_size(tech_groups) || seen[g])
         continue;
      // Marked before recursing, so two groups including one third walk it once, and a loop of
      // inclusions cannot recurse forever.
      seen[g] = 1;
      tech_collect(list, type, &tech_groups[g], seen);
   }
}

template <typename T>
T* tech_collectAll(T* list, int type, const TechGroup* tech) {
   // A null list is created here, so callers may pass none.
   if (list == nullptr)
      list = array_create<T>();
   std::vector<char> seen(array_size(tech_groups), 0);
   // A shared starting group counts as walked, so an included group that includes it back does not
   // walk it a second time.
   int self = tech_indexOf(tech);
   if (self >= 0)
      seen[self] = 1;
   tech_collect(&list, type, tech, seen);
   return list;
}

}  // namespace

/*
 * Loading and lifetime.
 */

int tech_load(void) {
   // Returns -1 without touching tech_groups when the file is missing or malformed; the old groups
   // then stay.
   xmlDocPtr doc = xml_parsePhysFS(TECH_FILE);
   if (doc == nullptr)
      return -1;

   xmlNodePtr root = xmlDocGetRootElement(doc);
   if (!xml_isNode(root, TECH_ROOT)) {
      WARN(_("Malformed %s file: missing root element '%s'"), TECH_FILE, TECH_ROOT);
      xmlFreeDoc(doc);
      return -1;
   }
   if (root->children == nullptr) {
      WARN(_("Malformed %s file: does not contain elements"), TECH_FILE);
      xmlFreeDoc(doc);
      return -1;
   }

   // The old groups are freed only once the file is known to have elements.
   tech_freeAll();
   tech_groups = array_create_size<TechGroup>(1);

   // First pass: the names, so that the second pass can resolve any group of the file.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      // Lets events be handled during loading; a quit request stops the pass, keeping only the
      // groups named so far.
      load_pollEvents();
      if (quit)
         break;
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (!xml_isNode(node, "tech")) {
         WARN(_("'%s' has unknown node '%s'."), TECH_ROOT, (const char*)node->name);
         continue;
      }
      xmlChar* name = xmlGetProp(node, BAD_CAST "name");
      // A nameless element is skipped in both passes, since the second pass repeats this test.
      if (name == nullptr || name[0] == '\0') {
         WARN(_("tech node does not have 'name' attribute"));
         xmlFree(name);
         continue;
      }
      // Two elements of one name make two groups; tech_findGroup only ever returns the first of
      // them.
      TechGroup& grp = array_grow(&tech_groups);
      grp.name = (const char*)name;
      xmlFree(name);
   }
   // No later code here adds groups, so the indices stored in group items stay valid.
   array_shrink(&tech_groups);

   // Second pass: every group of an element's name gets its items, so two elements
   // of one name fill both groups alike.
   for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
      load_pollEvents();
      if (quit)
         break;
      // Unknown elements were warned about in the first pass; here they are skipped silently.
      if (!xml_isNode(node, "tech"))
         continue;
      xmlChar* name = xmlGetProp(node, BAD_CAST "name");
      if (name == nullptr || name[0] == '\0') {
         xmlFree(name);
         continue;
      }
      for (int i = 0; i < array_size(tech_groups); i++)
         if (tech_groups[i].name == (const char*)name)
            tech_parseNodeData(&tech_groups[i], node->children);
      xmlFree(name);
   }

   xmlFreeDoc(doc);
   return 0;
}

void tech_freeAll(void) {
   array_free(tech_groups);
   tech_groups = nullptr;
}

void tech_parseNodeData(TechGroup* tech, xmlNodePtr parent) {
   // Borrowed only for warnings; a private group's empty name prints as ''.
   const char* gname = tech->name.c_str();
   for (xmlNodePtr node = parent; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE)
         continue;
      if (!xml_isNode(node, "item")) {
         WARN(_("Tech group '%s' has unknown node '%s'."), gname, (const char*)node->name);
         continue;
      }
      // An element with no text is skipped with a warning; nothing is appended.
      const char* value = xml_get(node);
      if (value == nullptr) {
         WARN(_("Tech group '%s' has an item without a value."), gname);
         continue;
      }
      xmlChar* type = xmlGetProp(node, BAD_CAST "type");
      // Untyped items try each kind in tech_addItemUntyped's order; a self-inclusion refusal has
      // already warned, so only "not found" (1) warns here.
      if (type == nullptr) {
         if (tech_addItemUntyped(tech, value) == 1)
            WARN(_("Generic item '%s' not found in tech group '%s'"), value, gname);
         continue;
      }
      const char* t = (const char*)type;
      if (strcmp(t, "group") == 0) {
         // As for untyped items, only 1 warns; -1 was warned about by tech_addItemGroup.
         if (tech_addItemGroup(tech, value) == 1)
            WARN(_("Group item '%s' not found in tech group '%s'."), value, gname);
      }
      else if (strcmp(t, "outfit") == 0) {
         const Outfit* o = tech_findOutfit(value);
         if (o == nullptr)
            WARN(_("Outfit item '%s' not found in tech group '%s'."), value, gname);
         else {
            TechItem* it = tech_itemGrow(tech);
            it->type = TECH_TYPE_OUTFIT;
            it->u.outfit = o;
         }
      }
      else if (strcmp(t, "ship") == 0) {
         const Ship* s = tech_findShip(value);
         if (s == nullptr)
            WARN(_("Ship item '%s' not found in tech group '%s'."), value, gname);
         else {
            TechItem* it = tech_itemGrow(tech);
            it->type = TECH_TYPE_SHIP;
            it->u.ship = s;
         }
      }
      else if (strcmp(t, "commodity") == 0) {
         Commodity* c = commodity_getW(value);
         if (c == nullptr)
            WARN(_("Commodity item '%s' not found in tech group '%s'."), value, gname);
         else {
            TechItem* it = tech_itemGrow(tech);
            it->type = TECH_TYPE_COMMODITY;
            it->u.comm = c;
         }
      }
      // Any other type is ignored: data packs use it to keep entries for later.
      xmlFree(type);
   }
}

TechGroup* tech_groupFromXML(xmlNodePtr node) {
   // A null node gives an empty group, which the next test frees.
   TechGroup* tech = tech_groupNew();
   if (node != nullptr)
      tech_parseNodeData(tech, node->children);
   // An empty group is never returned: the caller gets null, which tech_listOutfits and
   // tech_listShips treat as no group.
   if (array_size(tech->items) == 0) {
      tech_groupFree(tech);
      return nullptr;
   }
   return tech;
}

TechGroup* tech_groupNew(void) {
   return new TechGroup();
}

void tech_groupFree(TechGroup* grp) {
   delete grp;
}

/*
 * Adding and removing items.
 */

TechItem* tech_itemGrow(TechGroup* grp) {
   // The array is created with the first item, which is why an itemless group has null items.
   if (grp->items == nullptr)
      grp->items = array_create_size<TechItem>(1);
   // The slot is appended before it is filled; the caller must set type and u.
   return &array_grow(&grp->items);
}

int tech_addItemGroup(TechGroup* grp, const char* name) {
   // Only shared groups can be included, by index; an unknown or empty name gives 1 and nothing is
   // appended.
   int g = tech_findGroup(name);
   if (g < 0)
      return 1;
   // A group that included itself would make every list of it endless: the item
   // that would close the loop is refused.
   int self = tech_indexOf(grp);
   // E.g. with A including B, adding A to B finds tech_reaches(A, B) true and drops the item; a
   // private group (self -1) may include any group, since no shared group can include it.
   if (self >= 0 && tech_reaches(g, self)) {
      WARN(_("Tech group '%s' would include itself through '%s'; the item is dropped."),
           grp->name.c_str(), name);
      return -1;
   }
   TechItem* it = tech_itemGrow(grp);
   it->type = TECH_TYPE_GROUP;
   it->u.grp = g;
   return 0;
}

int tech_addItem(const char* name, const char* value) {
   // Only the first shared group of that name is changed.
   int g = tech_findGroup(name);
   if (g < 0) {
      WARN(_("Trying to add item '%s' to non-existent tech '%s'."), value, name);
      return -1;
   }
   // Here r is 0 or -1, the self-inclusion refusal having warned already.
   int r = tech_addItemUntyped(&tech_groups[g], value);
   if (r == 1) {
      WARN(_("Generic item '%s' not found in tech group '%s'"), value, name);
      return -1;
   }
   return r;
}

int tech_rmItem(const char* name, const char* value) {
   int g = tech_findGroup(name);
   if (g < 0) {
      WARN(_("Trying to remove item '%s' to non-existent tech '%s'."), value, name);
      return -1;
   }
   // Only the first matching own item is removed; later duplicates remain.
   int i = tech_findItem(&tech_groups[g], value);
   if (i < 0) {
      WARN(_("Item '%s' not found in tech group '%s'"), value, name);
      return -1;
   }
   // Erases the one element [i, i+1), keeping the order of the rest.
   array_erase(&tech_groups[g].items, &tech_groups[g].items[i], &tech_groups[g].items[i + 1]);
   return 0;
}

void tech_addItemTech(TechGroup* tech, const char* value) {
   if (tech_addItemUntyped(tech, value) == 1)
      WARN(_("Generic item '%s' not found in tech group"), value);
}

void tech_rmItemTech(TechGroup* tech, const char* value) {
   int i = tech_findItem(tech, value);
   if (i < 0) {
      WARN(_("Item '%s' not found in tech group"), value);
      return;
   }
   array_erase(&tech->items, &tech->items[i], &tech->items[i + 1]);
}

/*
 * Queries.
 */

const void** tech_addGroupItem(const void** list, int type, const TechGroup* tech) {
   return tech_collectAll(list, type, tech);
}

const Outfit** tech_listOutfits(const TechGroup* tech) {
   if (tech == nullptr)
      return nullptr;
   const Outfit** list = tech_collectAll<const Outfit*>(nullptr, TECH_TYPE_OUTFIT, tech);
   // Collection order is replaced by outfit_compareTech's order; an empty list is sorted with zero
   // elements.
   qsort(list, array_size(list), sizeof(const Outfit*), outfit_compareTech);
   return list;
}

const Ship** tech_listShips(const TechGroup* tech) {
   if (tech == nullptr)
      return nullptr;
   const Ship** list = tech_collectAll<const Ship*>(nullptr, TECH_TYPE_SHIP, tech);
   qsort(list, array_size(list), sizeof(const Ship*), ship_compareTech);
   return list;
}

int tech_hasItem(const TechGroup* tech, const char* item) {
   // A group name among the items counts too, but included groups are not searched.
   return tech_findItem(tech, item) >= 0;
}

const char* tech_itemName(const TechItem* item) {
   switch (item->type) {
      case TECH_TYPE_OUTFIT:
         return item->u.outfit ? item->u.outfit->name.c_str() : nullptr;
      case TECH_TYPE_SHIP:
         return item->u.ship ? item->u.ship->name.c_str() : nullptr;
      case TECH_TYPE_COMMODITY:
         return item->u.comm ? item->u.comm->name.c_str() : nullptr;
      case TECH_TYPE_GROUP:
         // An index outside the store gives null, not a name.
         if (item->u.grp >= 0 && item->u.grp < array_size(tech_groups))
            return tech_groups[item->u.grp].name.c_str();
         return nullptr;
   }
   return nullptr;
}

std::string* tech_listItemNames(const TechGroup* tech) {
   std::string* names = array_create<std::string>();
   if (tech == nullptr)
      return names;
   for (int i = 0; i < array_size(tech->items); i++) {
      const char* n = tech_itemName(&tech->items[i]);
      // Items without a name keep their place as an empty string, so names line up with items by
      // index.
      array_push_back(&names, std::string(n ? n : ""));
   }
   return names;
}

std::string* tech_listGroupNames(void) {
   std::string* names = array_create<std::string>();
   for (int i = 0; i < array_size(tech_groups); i++)
      array_push_back(&names, tech_groups[i].name);
   return names;
}

void tech_groupWrite(xmlTextWriterPtr writer, const TechGroup* grp) {
   if (xmlTextWriterStartElement(writer, BAD_CAST "tech") < 0)
      ERR("xmlw: unable to create start element");
   // A null group writes an empty tech element.
   for (int i = 0; grp != nullptr && i < array_size(grp->items); i++) {
      const char* n = tech_itemName(&grp->items[i]);
      // Written untyped, so reading back goes through tech_addItemUntyped's order: a group and an
      // outfit of one name come back as the group.
      if (xmlTextWriterWriteFormatElement(writer, BAD_CAST "item", "%s", n ? n : "") < 0)
         ERR("xmlw: unable to write format element");
   }
   if (xmlTextWriterEndElement(writer) < 0)
      ERR("xmlw: unable to create end element");
}
