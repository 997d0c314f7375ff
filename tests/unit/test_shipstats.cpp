// Ship statistics: the table, lists read from "stats" elements, applying them,
// setting and reading from scripts, and the coloured description lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <libxml/parser.h>

#include "lua_test.hpp"
#include "shipstats.hpp"

namespace {

// The list of a "stats" fixture, nodes in element order; unknown names are left
// out, as ship and outfit loaders do. `err` gets what was warned.
ShipStatList* listFromFile(const char* path, std::string* err) {
   // XML_PARSE_NONET keeps libxml from fetching anything over the network while reading the
   // fixture.
   xmlDocPtr doc = xmlReadFile(path, nullptr, XML_PARSE_NONET);
   EXPECT_NE(doc, nullptr) << path;
   // tail always points at the next link to fill, so each node is appended in constant time and
   // element order is kept.
   ShipStatList* head = nullptr;
   ShipStatList** tail = &head;
   ::testing::internal::CaptureStderr();
   for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
      if (n->type != XML_ELEMENT_NODE)
         continue;
      ShipStatList* ll = ss_listFromXML(n);
      if (ll != nullptr) {
         *tail = ll;
         tail = &ll->next;
      }
   }
   *err = ::testing::internal::GetCapturedStderr();
   xmlFreeDoc(doc);
   return head;
}

ShipStats fresh() {
   ShipStats s;
   // Filling every byte with 0x5a leaves nonzero garbage in any field the reset forgets, so the
   // checks below would catch it.
   memset(&s, 0x5a, sizeof(s));  // garbage the reset must overwrite
   ss_statsReset(&s);
   return s;
}

// The table's data kind picks the union member. Integers and flags go in i through a truncating
// cast, and every other kind goes in d.
ShipStatList* node(const char* name, double d, ShipStatList* next = nullptr) {
   ShipStatList* ll = new ShipStatList{};
   ll->type = ss_typeFromName(name);
   const ShipStatsLookup& row = ss_lookup[ll->type];
   if (row.data == SS_INTEGER || row.data == SS_FLAG)
      ll->value.i = (int32_t)d;
   else
      ll->value.d = d;
   ll->next = next;
   return ll;
}

std::string desc(const ShipStatList* list, int newline, int size = 1024) {
   char buf[1024];
   // The return must equal the string length actually written.
   int n = ss_statsListDesc(list, buf, size, newline);
   EXPECT_EQ(n, (int)strlen(buf));
   return buf;
}

}  // namespace

// ss_check must pass without printing anything. Slots SS_NONE and SS_END carry no name, and every
// slot between them needs a name, its own index as id, a display text and an offset inside
// ShipStats.
TEST(ShipStats, TableHas74StatisticsBetweenTwoMarkers) {
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(ss_check(), 0);
   EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

   EXPECT_EQ(ss_lookup[SS_NONE].name, nullptr);
   EXPECT_EQ(ss_lookup[SS_END].name, nullptr);
   std::set<std::string> names;
   std::set<size_t> offsets;
   for (int i = 1; i < SS_END; i++) {
      ASSERT_NE(ss_lookup[i].name, nullptr) << i;
      EXPECT_EQ(ss_lookup[i].id, i);
      EXPECT_NE(ss_lookup[i].display, nullptr) << ss_lookup[i].name;
      EXPECT_LT(ss_lookup[i].offset, sizeof(ShipStats));
      names.insert(ss_lookup[i].name);
      offsets.insert(ss_lookup[i].offset);
      EXPECT_EQ(ss_typeFromName(ss_lookup[i].name), i);
   }
   // Because all 74 names and offsets are distinct, no two statistics share a name or a field.
   EXPECT_EQ(names.size(), 74u);
   EXPECT_EQ(offsets.size(), 74u);  // every statistic has a field of its own
   // These two fixed positions pin the table's order. The last statistic being 74 means SS_END is
   // 75.
   EXPECT_EQ(ss_typeFromName("speed_mod"), 30);
   EXPECT_EQ(ss_typeFromName("nebu_absorb_armour"), 74);
}

TEST(ShipStats, UnknownAndNullNamesGiveNoStatistic) {
   ::testing::internal::CaptureStderr();
   // The lookup is an exact, case-sensitive match. The null name gives SS_NONE without any
   // warning, because the captured text holds only the 'Speed' line.
   EXPECT_EQ(ss_typeFromName("Speed"), SS_NONE);  // case matters
   EXPECT_EQ(ss_typeFromName(nullptr), SS_NONE);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(err, "Warning: [ss_typeFromName] ss_typeFromName: No ship stat matching 'Speed'\n");
}

// After a reset, multiplicative fields such as speed_mod, mass_mod and cooldown_time start at 1,
// and additive ones start at 0.
TEST(ShipStats, ResetLeavesPercentModifiersAtOne) {
   ShipStats s = fresh();
   EXPECT_EQ(s.speed_mod, 1.);
   EXPECT_EQ(s.mass_mod, 1.);
   EXPECT_EQ(s.cooldown_time, 1.);
   EXPECT_EQ(s.speed, 0.);
   EXPECT_EQ(s.absorb, 0.);
   EXPECT_EQ(s.cargo, 0);
   EXPECT_EQ(s.turret_conversion, 0);
}

TEST(ShipStats, ListFromXmlAndApplied) {
   std::string err;
   // The fixture includes an unknown "warp_factor". It warns once and gives no node, so the list
   // below has ten entries.
   ShipStatList* list = listFromFile(VELK_TEST_DATA "/shipstats/stats.xml", &err);
   EXPECT_EQ(err, "Warning: [ss_typeFromName] ss_typeFromName: No ship stat matching 'warp_factor'\n");

   // Node values in element order: percents and points divided by 100, a flag
   // always 1, an empty element 0.
   struct Expect {
      const char* name;
      double value;
   };
   const Expect nodes[] = {{"speed_mod", 0.1}, {"speed_mod", 0.1}, {"mass_mod", -1.5},
                           {"speed", 25.},     {"fuel", 0.},       {"absorb", 0.125},
                           {"cargo", -4.},     {"misc_instant_jump", 1.}, {"turret_conversion", 1.},
                           {"cpu_max", 0.}};
   const ShipStatList* ll = list;
   for (const Expect& e : nodes) {
      ASSERT_NE(ll, nullptr) << e.name;
      EXPECT_EQ(ll->type, ss_typeFromName(e.name));
      int data = ss_lookup[ll->type].data;
      double v = (data == SS_INTEGER || data == SS_FLAG) ? ll->value.i : ll->value.d;
      EXPECT_DOUBLE_EQ(v, e.value) << e.name;
      ll = ll->next;
   }
   EXPECT_EQ(ll, nullptr);

   ShipStats s = fresh();
   // Applying the list multiplies modifiers by one plus their value (1 × 1.1 × 1.1 = 1.21) and
   // adds points and integers as stored.
   ss_statsModFromList(&s, list);
   EXPECT_DOUBLE_EQ(s.speed_mod, 1.21);  // 10% twice compounds
   EXPECT_EQ(s.mass_mod, 0.);            // -150% floors at nothing, not -0.5
   EXPECT_EQ(s.speed, 25.);
   EXPECT_DOUBLE_EQ(s.absorb, 0.125);
   EXPECT_EQ(s.cargo, -4);
   EXPECT_EQ(s.misc_instant_jump, 1);  // a flag written as 0 is still on
   EXPECT_EQ(s.turret_conversion, 1);
   // A null list applies nothing and returns 0.
   EXPECT_EQ(ss_statsModFromList(&s, nullptr), 0);
   ss_listFree(list);
}

// 2147483000 + 1000 = 2147484000, which is past 2147483647, so the sum must stop at INT_MAX rather
// than wrap around.
TEST(ShipStats, IntegerSumsSaturate) {
   ShipStats s = fresh();
   s.cargo = 2147483000;
   ShipStatList* l = node("cargo", 1000.);
   ss_statsModFromList(&s, l);
   EXPECT_EQ(s.cargo, 2147483647);
   ss_listFree(l);
}

// ss_statsSet takes values on the script's scale. Integers round to the nearest whole number, away
// from zero on halves (2.5 to 3, -2.5 to -3), and NaN stores 0. Percents become stored modifiers:
// 10 sets 1.1, and adding 10 more compounds to 1.21. Points are taken as the stored fraction.
TEST(ShipStats, SetFromScripts) {
   struct Case {
      const char* name;
      double value;
      int overwrite;
      double before;  // set by overwrite first, unless NaN
      double after;   // read back as stored
   };
   const double keep = NAN;
   const Case cases[] = {
      {"cargo", 2.5, 1, keep, 3.},
      {"cargo", -2.5, 1, keep, -3.},
      {"cargo", 2.5, 0, 1., 4.},
      {"cargo", 1e12, 1, keep, 2147483647.},  // saturates instead of overflowing
      {"cargo", NAN, 1, 7., 0.},
      {"misc_instant_jump", 1., 1, keep, 1.},
      {"misc_instant_jump", 0., 1, 1., 0.},
      {"misc_instant_jump", 0., 0, 1., 1.},  // adding nothing leaves it on
      {"misc_instant_jump", 1e-6, 1, keep, 0.},
      {"speed_mod", 10., 1, keep, 1.1},
      {"speed_mod", 10., 0, 10., 1.21},
      {"speed_mod", -150., 1, keep, -0.5},  // no floor when set from a script
      {"absorb", 0.25, 1, keep, 0.25},      // points are the stored fraction
      {"absorb", 0.25, 0, 0.25, 0.5},
      {"speed", 5., 0, 10., 15.},
   };
   for (const Case& c : cases) {
      ShipStats s = fresh();
      // When "before" is a number, it is first written with overwrite, so the case under test adds
      // to that value.
      if (!std::isnan(c.before))
         ss_statsSet(&s, c.name, c.before, 1);
      EXPECT_EQ(ss_statsSet(&s, c.name, c.value, c.overwrite), 0);
      // ss_statsGetRaw reads the stored value, so the rows state results in the struct's own
      // scale.
      EXPECT_DOUBLE_EQ(ss_statsGetRaw(&s, ss_typeFromName(c.name)), c.after)
         << c.name << " " << c.value << " overwrite " << c.overwrite;
   }
}

// An unknown name warns twice, once from the lookup and once from ss_statsSet, and returns -1. The
// whole struct is compared byte for byte against the copy taken before the call.
TEST(ShipStats, SetUnknownNameWarnsTwiceAndChangesNothing) {
   ShipStats s = fresh();
   ShipStats before = s;
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(ss_statsSet(&s, "warp", 3., 1), -1);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_EQ(err,
             "Warning: [ss_typeFromName] ss_typeFromName: No ship stat matching 'warp'\n"
             "Warning: [ss_statsSet] Unknown ship stat type 'warp'!\n");
   EXPECT_EQ(memcmp(&s, &before, sizeof(s)), 0);
}

// Each read pushes exactly one value. With internal 0 the value is on the display scale: absorb
// 0.25 reads 25 and speed_mod's stored 1 reads 0. With internal 1 the stored value is pushed.
// Flags are pushed as booleans.
TEST(ShipStats, ReadFromScripts) {
   LuaPlainState lua;
   lua_State* L = lua.L;
   ShipStats s = fresh();
   s.absorb = 0.25;
   s.cargo = -3;
   s.misc_reverse_thrust = 1;
   s.speed = 12.5;

   struct Case {
      const char* name;
      int internal;
      const char* expect;  // tostring of the pushed value
   };
   const Case cases[] = {
      {"speed_mod", 0, "0"},  {"speed_mod", 1, "1"}, {"absorb", 0, "25"},
      {"absorb", 1, "0.25"},  {"cargo", 0, "-3"},    {"misc_reverse_thrust", 0, "true"},
      {"turret_conversion", 1, "false"}, {"speed", 0, "12.5"},
   };
   for (const Case& c : cases) {
      lua_settop(L, 0);
      EXPECT_EQ(ss_statsGetLua(L, &s, c.name, c.internal), 0);
      ASSERT_EQ(lua_gettop(L), 1);
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, 1);
      lua_call(L, 1, 1);
      EXPECT_STREQ(lua_tostring(L, -1), c.expect) << c.name << " internal " << c.internal;
   }

   lua_settop(L, 0);
   ::testing::internal::CaptureStderr();
   // An unknown name returns -1 and still leaves nil on the stack.
   EXPECT_EQ(ss_statsGetLua(L, &s, "warp", 0), -1);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("[ss_statsGetLua] Unknown ship stat type 'warp'!"), std::string::npos) << err;
   EXPECT_TRUE(lua_isnil(L, -1));

   // The whole record: exactly the 74 names, valued as single reads give them.
   lua_settop(L, 0);
   // A null name pushes a table of every statistic. Each chunk's returns are then read from stack
   // index 1 onward.
   ss_statsGetLua(L, &s, nullptr, 0);
   lua_setglobal(L, "all");
   EXPECT_EQ(lua.run("local n = 0 for k, v in pairs(all) do n = n + 1 end return n"), "");
   EXPECT_EQ(lua_tonumber(L, 1), 74.);
   EXPECT_EQ(lua.run("return all.absorb, all.speed_mod, all.misc_reverse_thrust, all.cargo"), "");
   EXPECT_EQ(lua_tonumber(L, 1), 25.);
   EXPECT_EQ(lua_tonumber(L, 2), 0.);
   EXPECT_TRUE(lua_toboolean(L, 3));
   EXPECT_EQ(lua_tonumber(L, 4), -3.);
   // Every name must be present in the table, including statistics whose value is zero.
   for (int i = 1; i < SS_END; i++) {
      lua_getglobal(L, "all");
      lua_getfield(L, -1, ss_lookup[i].name);
      EXPECT_FALSE(lua_isnil(L, -1)) << ss_lookup[i].name;
      lua_settop(L, 0);
   }
}

// Each nonzero entry becomes one line, coloured #G for a good change or #B* for a bad one and
// closed by #0. Lines are joined by "\n". A newline argument of 1 also puts "\n" before the first
// line. Zero-valued entries are skipped even in the middle of a list.
TEST(ShipStats, DescriptionLines) {
   struct Case {
      ShipStatList* list;
      int newline;
      const char* text;
   };
   const Case cases[] = {
      {node("speed", 0.), 0, ""},  // zero values write nothing
      {node("mass_mod", 0.1), 0, "#B* +10% Ship Mass#0"},  // lower is better
      {node("mass_mod", -0.1), 1, "\n#G-10% Ship Mass#0"},
      {node("speed", 25.), 0, "#G+25 mAU/s Maximum Speed#0"},
      {node("absorb", 0.125), 0, "#G+12.5 pp Damage Absorption#0"},
      {node("cargo", -4.), 0, "#B* -4 kt Cargo Space#0"},
      {node("misc_instant_jump", 1.), 0, "#GInstant Jump#0"},
      {node("fuel", 0., node("speed", 3., node("cargo", 0., node("turret_conversion", 1.)))), 0,
       "#G+3 mAU/s Maximum Speed#0\n#GWeapon Turret Conversion#0"},
      {node("speed", 3., node("speed_mod", -0.05)), 1, "\n#G+3 mAU/s Maximum Speed#0\n#B* -5% Maximum Speed#0"},
   };
   for (const Case& c : cases) {
      EXPECT_EQ(desc(c.list, c.newline), c.text);
      ss_listFree(c.list);
   }
   char buf[8] = "xxxxxxx";
   // A null list writes no line and returns 0.
   EXPECT_EQ(ss_statsListDesc(nullptr, buf, sizeof(buf), 0), 0);
}

// For each size, the result must be shorter than the size, match strlen and be a prefix of the
// full text. The '@' fill shows that nothing was written at or past the size.
TEST(ShipStats, DescriptionIsCutToTheBuffer) {
   ShipStatList* list = node("speed", 25., node("mass_mod", 0.1, node("misc_instant_jump", 1.)));
   std::string full = desc(list, 0);
   for (int size : {1, 5, 16, 30, 40}) {
      char buf[64];
      memset(buf, '@', sizeof(buf));
      int n = ss_statsListDesc(list, buf, size, 0);
      EXPECT_LT(n, size);
      EXPECT_EQ(n, (int)strlen(buf)) << size;
      EXPECT_EQ(full.compare(0, n, buf), 0) << size << ": " << buf;
      for (int i = size; i < 64; i++)
         ASSERT_EQ(buf[i], '@') << "written past the buffer of " << size;
   }
   char buf[4] = "abc";
   // A size of 0 returns 0 and leaves the buffer untouched, and a negative size also returns 0.
   EXPECT_EQ(ss_statsListDesc(list, buf, 0, 0), 0);
   EXPECT_STREQ(buf, "abc");
   EXPECT_EQ(ss_statsListDesc(list, buf, -1, 0), 0);
   ss_listFree(list);
}

TEST(ShipStats, PrintersShowTheirOwnScale) {
   char buf[128];
   const ShipStatsLookup* absorb = &ss_lookup[ss_typeFromName("absorb")];
   const ShipStatsLookup* fuel = &ss_lookup[ss_typeFromName("fuel")];
   const ShipStatsLookup* cargo = &ss_lookup[ss_typeFromName("cargo")];
   // The printers take the value in the stored scale together with the row and the text to format.
   // A null summary writes an empty string and returns 0, while absorb 0.3 prints as +30 pp.
   EXPECT_EQ(ss_printD(buf, sizeof(buf), 0, 0.3, absorb, absorb->summary), 0);  // no summary: nothing
   EXPECT_STREQ(buf, "");
   ss_printD(buf, sizeof(buf), 1, 0.3, absorb, absorb->display);
   EXPECT_STREQ(buf, "\n#G+30 pp Damage Absorption#0");
   ss_printA(buf, sizeof(buf), 0, 120.4, fuel, fuel->display);
   EXPECT_STREQ(buf, "#G+120 kL Fuel#0");
   // A zero integer still prints, in the bad colour with "+0".
   ss_printI(buf, sizeof(buf), 0, 0, cargo, cargo->display);
   EXPECT_STREQ(buf, "#B* +0 kt Cargo Space#0");  // zero is never good
}
