// Tech groups: "tech.xml" in two passes, untyped items resolved group first,
// same-named groups merged, groups that would include themselves refused, the
// deduplicated recursive lists, run-time changes and the planet file writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <physfs.h>

#include "array.hpp"
#include "commodity.hpp"
#include "outfit.hpp"
#include "ship.hpp"
#include "tech.hpp"
#include "velk.hpp"

namespace {

// A small catalogue: the groups resolve their items against it.
struct TechTest : ::testing::Test {
   // quit is cleared because tech_load checks it and QuitDuringLoadingStopsBothPasses sets it.
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      quit = 0;
      // Items resolve by name against these global stacks, so they must be filled before
      // tech_load; outfit indices 0, 1, 2 are Laser, Cargo Pod, Cannon, which the pointer checks
      // below rely on.
      outfit_stack = array_create<Outfit>();
      for (const char* n : {"Laser", "Cargo Pod", "Cannon"})
         array_grow(&outfit_stack).name = n;
      ship_stack = array_create<Ship>();
      array_grow(&ship_stack).name = "Shuttle";
      commodity_stack = array_create<Commodity>();
      array_grow(&commodity_stack).name = "Food";
   }
   void TearDown() override {
      // Groups are freed before the stacks because their items point into them; resetting the
      // globals to null leaves nothing for the next SetUp to trip on.
      tech_freeAll();
      array_free(outfit_stack);
      outfit_stack = nullptr;
      array_free(ship_stack);
      ship_stack = nullptr;
      array_free(commodity_stack);
      commodity_stack = nullptr;
      PHYSFS_deinit();
   }
   // Loads tests/data/tech/<dir>/tech.xml and gives the warnings.
   static std::string load(const char* dir, int* ret = nullptr) {
      std::string path = std::string(VELK_TEST_DATA "/tech/") + dir;
      // Each test mounts one fixture directory, appended to the search path.
      EXPECT_NE(PHYSFS_mount(path.c_str(), nullptr, 1), 0) << path;
      ::testing::internal::CaptureStderr();
      int r = tech_load();
      // ret is optional; callers that only want the warnings pass nothing.
      if (ret != nullptr)
         *ret = r;
      return ::testing::internal::GetCapturedStderr();
   }
   // nth counts matches from 0 and is only decremented on a name match, so group("Merged", 1)
   // skips the first Merged (nth 1 to 0) and returns the second; null when there are fewer
   // matches.
   static const TechGroup* group(const char* name, int nth = 0) {
      for (int i = 0; i < array_size(tech_groups); i++)
         if (tech_groups[i].name == name && nth-- == 0)
            return &tech_groups[i];
      return nullptr;
   }
   static std::vector<std::string> names(const TechGroup* g) {
      // The returned array is owned by the caller; its length comes from array_size, and it is
      // freed once copied.
      std::string* n = tech_listItemNames(g);
      std::vector<std::string> v(n, n + array_size(n));
      array_free(n);
      return v;
   }
   static std::set<std::string> outfits(const TechGroup* g) {
      const Outfit** l = tech_listOutfits(g);
      std::set<std::string> s;
      for (int i = 0; i < array_size(l); i++)
         s.insert(l[i]->name);
      // A set would hide a repeated outfit, so the array and set sizes are compared to catch it.
      EXPECT_EQ(array_size(l), (int)s.size()) << "an outfit listed twice";
      array_free(l);
      return s;
   }
   // Returns everything f printed on stderr, so a test can assert on warnings without them
   // cluttering the output.
   static std::string quiet(const std::function<void()>& f) {
      ::testing::internal::CaptureStderr();
      f();
      return ::testing::internal::GetCapturedStderr();
   }
};

using V = std::vector<std::string>;

TEST_F(TechTest, LoadsGroupsItemsAndWarnings) {
   std::string err = load("groups");
   for (const char* w : {
           "[tech_load] 'Techs' has unknown node 'bogus'.",
           "[tech_load] tech node does not have 'name' attribute",
           "[tech_parseNodeData] Tech group 'Basic' has unknown node 'junk'.",
           "[tech_parseNodeData] Tech group 'Basic' has an item without a value.",
           "[tech_parseNodeData] Generic item 'Nothing' not found in tech group 'Basic'\n",
           "[tech_parseNodeData] Outfit item 'Nothing' not found in tech group 'Basic'.",
           "[tech_parseNodeData] Ship item 'Nothing' not found in tech group 'Basic'.",
           "[tech_parseNodeData] Commodity item 'Nothing' not found in tech group 'Basic'.",
           "[tech_parseNodeData] Group item 'Nothing' not found in tech group 'Basic'.",
       })
      EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;
   // A type attribute the loader does not know is skipped with no message.
   EXPECT_EQ(err.find("reserved"), std::string::npos) << "an unknown type is ignored silently";

   // The nameless element leaves no group behind.
   ASSERT_EQ(array_size(tech_groups), 8);
   // Capacity equals the count of 8: the groups array keeps no spare slots after loading.
   EXPECT_EQ(array_reserved(tech_groups), 8u);

   // "Laser" untyped is the group, typed it is the outfit; "Later" is found although
   // it is defined after; duplicates stay.
   const TechGroup* basic = group("Basic");
   ASSERT_NE(basic, nullptr);
   EXPECT_EQ(names(basic), (V{"Laser", "Later", "Laser", "Cargo Pod", "Cargo Pod", "Shuttle", "Food"}));
   // Untyped "Laser" resolves to the group of that name, index 1 in tech_groups, before any outfit
   // is tried.
   EXPECT_EQ(basic->items[0].type, TECH_TYPE_GROUP);
   EXPECT_EQ(basic->items[0].u.grp, 1);
   EXPECT_EQ(basic->items[1].type, TECH_TYPE_GROUP);
   // "Later" is group 2 although its element comes after Basic: all groups exist before items are
   // resolved.
   EXPECT_EQ(basic->items[1].u.grp, 2);
   EXPECT_EQ(basic->items[2].type, TECH_TYPE_OUTFIT);
   // Typed as outfit, the same name points straight into outfit_stack.
   EXPECT_EQ(basic->items[2].u.outfit, &outfit_stack[0]);
   EXPECT_EQ(basic->items[5].type, TECH_TYPE_SHIP);
   EXPECT_EQ(basic->items[6].type, TECH_TYPE_COMMODITY);

   // Both groups of one name get the items of both elements.
   EXPECT_EQ(names(group("Merged", 0)), (V{"Cannon", "Shuttle"}));
   // Neither same-named group keeps only its own element's items.
   EXPECT_EQ(names(group("Merged", 1)), (V{"Cannon", "Shuttle"}));

   V groups;
   std::string* gn = tech_listGroupNames();
   groups.assign(gn, gn + array_size(gn));
   array_free(gn);
   // Names come back in file order with the duplicate kept, one per group.
   EXPECT_EQ(groups, (V{"Basic", "Laser", "Later", "Merged", "Merged", "CycA", "CycB", "Self"}));
}

TEST_F(TechTest, GroupsIncludingThemselvesAreCutAtTheClosingItem) {
   std::string err = load("groups");
   // CycA includes CycB, so CycB's item 'CycA' is the one that would close the loop and is the one
   // dropped.
   EXPECT_NE(err.find("Tech group 'CycB' would include itself through 'CycA'; the item is dropped."),
             std::string::npos)
      << err;
   EXPECT_NE(err.find("Tech group 'Self' would include itself through 'Self'; the item is dropped."),
             std::string::npos)
      << err;
   // The refused name is not tried as an outfit or anything else.
   EXPECT_EQ(err.find("Generic item 'CycA'"), std::string::npos) << err;
   // CycA keeps its item CycB because the loop is only refused when it is closed.
   EXPECT_EQ(names(group("CycA")), (V{"CycB", "Cannon"}));
   EXPECT_EQ(names(group("CycB")), (V{"Cargo Pod"}));
   EXPECT_TRUE(names(group("Self")).empty());
   // CycA's outfits gather its own Cannon and CycB's Cargo Pod.
   EXPECT_EQ(outfits(group("CycA")), (std::set<std::string>{"Cargo Pod", "Cannon"}));

   // Run-time additions cannot close a loop either.
   std::string w = quiet([] { EXPECT_EQ(tech_addItem("Later", "Basic"), -1); });
   // Basic includes Later, so adding Basic to Later would make a loop and fails with -1.
   EXPECT_NE(w.find("Tech group 'Later' would include itself through 'Basic'"), std::string::npos) << w;
   // The refused addition leaves Later untouched.
   EXPECT_EQ(names(group("Later")), (V{"Cannon", "Laser"}));
}

TEST_F(TechTest, ListsHoldEachThingOnceOwnItemsFirst) {
   load("groups");
   const TechGroup* basic = group("Basic");
   // Own outfits first in item order, then those of included groups depth first.
   const void** raw = tech_addGroupItem(nullptr, TECH_TYPE_OUTFIT, basic);
   // Laser appears as Basic's own item and again through the groups Laser and Later, Cargo Pod
   // twice, yet each outfit is listed once.
   ASSERT_EQ(array_size(raw), 3);
   EXPECT_EQ(raw[0], &outfit_stack[0]);  // Laser: own item, also in two included groups
   EXPECT_EQ(raw[1], &outfit_stack[1]);  // Cargo Pod, listed twice
   EXPECT_EQ(raw[2], &outfit_stack[2]);  // Cannon, only through "Later"
   array_free(raw);

   EXPECT_EQ(outfits(basic), (std::set<std::string>{"Laser", "Cargo Pod", "Cannon"}));
   const Ship** ships = tech_listShips(basic);
   ASSERT_EQ(array_size(ships), 1);
   EXPECT_EQ(ships[0], &ship_stack[0]);
   array_free(ships);
   // A null group gives null, not an empty array; compare the fresh group in
   // PlanetGroupsAndTheirFile.
   EXPECT_EQ(tech_listOutfits(nullptr), nullptr);
   EXPECT_EQ(tech_listShips(nullptr), nullptr);

   // Only a group's own items count for tech_hasItem.
   EXPECT_EQ(tech_hasItem(basic, "Cargo Pod"), 1);
   // Group items count by name too.
   EXPECT_EQ(tech_hasItem(basic, "Later"), 1);
   // Cannon reaches Basic only through Later, so it is not Basic's own.
   EXPECT_EQ(tech_hasItem(basic, "Cannon"), 0);
   EXPECT_EQ(tech_hasItem(nullptr, "Cannon"), 0);
}

// The cases run in order on one loaded state, so each sees the changes of the rows before it.
TEST_F(TechTest, RunTimeChanges) {
   load("groups");
   struct Case {
      int add;  // 1 tech_addItem, 0 tech_rmItem
      const char* grp;
      const char* item;
      int ret;
      const char* warning;  // empty: none
   };
   const Case cases[] = {
      {0, "Basic", "Cargo Pod", 0, ""},
      {1, "Merged", "Food", 0, ""},
      {1, "Later", "Shuttle", 0, ""},
      {1, "Nope", "Laser", -1, "Trying to add item 'Laser' to non-existent tech 'Nope'."},
      {1, "Basic", "Nothing", -1, "Generic item 'Nothing' not found in tech group 'Basic'"},
      {0, "Nope", "Laser", -1, "Trying to remove item 'Laser' to non-existent tech 'Nope'."},
      {0, "Basic", "Nothing", -1, "Item 'Nothing' not found in tech group 'Basic'"},
   };
   for (const Case& c : cases) {
      int r = 0;
      // tech_addItem and tech_rmItem both take the group first, then the item.
      std::string w = quiet([&] { r = c.add ? tech_addItem(c.grp, c.item) : tech_rmItem(c.grp, c.item); });
      EXPECT_EQ(r, c.ret) << c.grp << " " << c.item;
      // An empty warning means stderr must be wholly empty, not merely free of one message.
      if (c.warning[0] == '\0')
         EXPECT_EQ(w, "") << c.grp << " " << c.item;
      else
         EXPECT_NE(w.find(c.warning), std::string::npos) << w;
   }
   // Only the first of two copies went; the order of the rest is kept.
   EXPECT_EQ(names(group("Basic")), (V{"Laser", "Later", "Laser", "Cargo Pod", "Shuttle", "Food"}));
   // The first group of a name takes the addition.
   EXPECT_EQ(names(group("Merged", 0)), (V{"Cannon", "Shuttle", "Food"}));
   EXPECT_EQ(names(group("Merged", 1)), (V{"Cannon", "Shuttle"}));
   const Ship** ships = tech_listShips(group("Basic"));
   // Shuttle is now both Basic's own item and Later's, yet the ship list holds it once.
   EXPECT_EQ(array_size(ships), 1) << "Shuttle is the group's own and Later's: listed once";
   array_free(ships);
}

TEST_F(TechTest, PlanetGroupsAndTheirFile) {
   load("groups");
   auto parse = [](const char* text) {
      // The document is freed right after tech_groupFromXML, so the test relies on the group
      // keeping nothing of it.
      xmlDocPtr doc = xmlReadMemory(text, (int)strlen(text), "planet.xml", nullptr, XML_PARSE_NONET);
      TechGroup* g = tech_groupFromXML(xmlDocGetRootElement(doc));
      xmlFreeDoc(doc);
      return g;
   };
   // Nothing resolved: no group at all.
   TechGroup* none = nullptr;
   std::string w = quiet([&] { none = parse("<tech><item>Nothing</item></tech>"); });
   EXPECT_EQ(none, nullptr);
   // A planet group has no name, hence the empty quotes in the warning.
   EXPECT_NE(w.find("Generic item 'Nothing' not found in tech group ''"), std::string::npos) << w;

   TechGroup* g = parse("<tech><item>Basic</item><item type=\"outfit\">Laser</item></tech>");
   ASSERT_NE(g, nullptr);
   // Basic expands to all three outfits, which already include the typed Laser, so the set stays
   // at three.
   EXPECT_EQ(outfits(g), (std::set<std::string>{"Laser", "Cargo Pod", "Cannon"}));

   // The editor's own changes.
   tech_addItemTech(g, "Shuttle");
   w = quiet([&] {
      tech_addItemTech(g, "Nothing");
      tech_rmItemTech(g, "Nothing");
   });
   // The editor's warnings end right after "tech group", naming no group.
   EXPECT_NE(w.find("Generic item 'Nothing' not found in tech group\n"), std::string::npos) << w;
   EXPECT_NE(w.find("Item 'Nothing' not found in tech group\n"), std::string::npos) << w;
   tech_rmItemTech(g, "Laser");
   // Removing Laser leaves the group item Basic and the added Shuttle, in insertion order.
   EXPECT_EQ(names(g), (V{"Basic", "Shuttle"}));

   // Written untyped, in item order.
   xmlBufferPtr buf = xmlBufferCreate();
   // Freeing the writer before reading buf lets all written output reach the buffer.
   xmlTextWriterPtr wr = xmlNewTextWriterMemory(buf, 0);
   tech_groupWrite(wr, g);
   xmlFreeTextWriter(wr);
   // No XML declaration is written, and Shuttle, resolved as a ship, is written without its type.
   EXPECT_STREQ((const char*)xmlBufferContent(buf), "<tech><item>Basic</item><item>Shuttle</item></tech>");
   xmlBufferFree(buf);
   tech_groupFree(g);

   TechGroup* fresh = tech_groupNew();
   // A new group has no items array, yet listing its outfits gives an empty array rather than
   // null.
   EXPECT_EQ(fresh->items, nullptr);
   const Outfit** empty = tech_listOutfits(fresh);
   EXPECT_EQ(array_size(empty), 0);
   array_free(empty);
   tech_groupFree(fresh);
}

TEST_F(TechTest, MalformedFiles) {
   struct Case {
      const char* dir;
      const char* warning;
   };
   for (const Case& c : {Case{"badroot", "Malformed tech.xml file: missing root element 'Techs'"},
                         Case{"empty", "Malformed tech.xml file: does not contain elements"}}) {
      int r = 0;
      std::string err = load(c.dir, &r);
      EXPECT_EQ(r, -1) << c.dir;
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
      // A rejected file leaves no groups behind.
      EXPECT_EQ(array_size(tech_groups), 0) << c.dir;
      // Unmounting keeps this fixture from shadowing the next case's tech.xml.
      PHYSFS_unmount((std::string(VELK_TEST_DATA "/tech/") + c.dir).c_str());
   }
}

TEST_F(TechTest, QuitDuringLoadingStopsBothPasses) {
   // With quit set, both loading passes stop, so not even the groups of the first pass are kept.
   quit = 1;
   load("groups");
   EXPECT_EQ(array_size(tech_groups), 0);
   // Cleared so no later code sees the quit request.
   quit = 0;
}

}  // namespace
