// Tech groups: named lists of outfits, ship classes, commodities and other groups
// that decide what a planet sells. The shared groups come from "tech.xml"; a planet
// may own a private, nameless group of its own. Universe modifications and the
// planet editor change items at run time.
#pragma once
#include <string>

#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

struct Outfit;
struct Ship;
struct Commodity;

enum TechItemType {
   TECH_TYPE_OUTFIT = 0,
   TECH_TYPE_SHIP = 1,
   TECH_TYPE_COMMODITY = 2,
   TECH_TYPE_GROUP = 3,
};

// One entry of a group: a borrowed catalogue record, or the index of an included
// shared group in tech_groups.
struct TechItem {
   int type = TECH_TYPE_OUTFIT;
   union {
      const Outfit* outfit;
      const Ship* ship;
      Commodity* comm;
      int grp;
   } u{nullptr};
};

struct TechGroup {
   std::string name;          // empty for a planet's private group
   TechItem* items = nullptr; // Array; none until the first item
   TechGroup() = default;
   TechGroup(TechGroup&& o) noexcept;
   TechGroup& operator=(TechGroup&& o) noexcept;
   TechGroup(const TechGroup&) = delete;
   TechGroup& operator=(const TechGroup&) = delete;
   ~TechGroup();
};

// The shared groups (an Array). Its size never changes after loading, so an
// included group's index stays valid.
extern TechGroup* tech_groups;

// Reads "tech.xml" in two passes: names first, then items, so an item may name a
// group defined later. An item that would make a group include itself (directly
// or through others) is dropped with a warning.
int tech_load(void);
// Frees every shared group and the store.
void tech_freeAll(void);

// Appends the items of the "item" elements from `parent` on (and its siblings).
void tech_parseNodeData(TechGroup* tech, xmlNodePtr parent);
// A new private group from a planet's "tech" element, or none when no item resolved.
TechGroup* tech_groupFromXML(xmlNodePtr node);
TechGroup* tech_groupNew(void);
void tech_groupFree(TechGroup* grp);

// A new item slot at the end of the group's items; the caller fills it.
TechItem* tech_itemGrow(TechGroup* grp);
// Appends the first shared group of that name: 0 done, 1 no such group, -1 refused
// (with a warning) because the group would then include itself.
int tech_addItemGroup(TechGroup* grp, const char* name);
// Run-time changes of a named shared group (universe modifications): 0 or -1.
int tech_addItem(const char* name, const char* value);
int tech_rmItem(const char* name, const char* value);
// The planet editor's changes of a group it holds.
void tech_addItemTech(TechGroup* tech, const char* value);
void tech_rmItemTech(TechGroup* tech, const char* value);

// Adds to `list` (an Array of pointers, created when none) every thing of `type`
// the group offers: its own items first, then those of included groups, depth
// first, each thing once.
const void** tech_addGroupItem(const void** list, int type, const TechGroup* tech);
// What a group sells, sorted for shops; none for no group. The caller frees the
// array (array_free), not the records.
const Outfit** tech_listOutfits(const TechGroup* tech);
const Ship** tech_listShips(const TechGroup* tech);
// 1 when one of the group's own items (included groups not searched) has that name.
int tech_hasItem(const TechGroup* tech, const char* item);
// The name of an item (the thing's name, or the included group's name).
const char* tech_itemName(const TechItem* item);
// Item names in order, and the names of the shared groups in order (Arrays the
// caller frees).
std::string* tech_listItemNames(const TechGroup* tech);
std::string* tech_listGroupNames(void);
// Writes the group as a "tech" element of untyped "item" elements (planet files).
void tech_groupWrite(xmlTextWriterPtr writer, const TechGroup* grp);
