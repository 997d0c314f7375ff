// Saved-game file names and the ship log store: the file-name form of player
// and snapshot names, and the ship log's creation, appending, trimming, expiry,
// listing, Lua library and section of the saved game.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "lua_test.hpp"
#include "save.hpp"
#include "shiplog.hpp"
#include "vtime.hpp"
#include "xml_section.hpp"

TEST(SaveFileName, Table) {
   struct Case {
      const char* name;
      const char* file;
   } cases[] = {
      {"Con Artist", "Con Artist!X"},
      {"A.B", "A!2eB"},
      {"Xo\xc3\xab", "Xo!c3!ab"},
      {"Kestrel", "Kestrel"},
      {"a/b:c*?\"<>|\\!", "a!2fb!3ac!2a!3f!22!3c!3e!7c!5c!21"},
      {"tab\there", "tab!09here"},
      {"LPT1", "LPT1!X"},
      {"", ""},
   };
   for (const Case& c : cases)
      EXPECT_EQ(str2filename(c.name), c.file) << c.name;
   EXPECT_EQ(save_path("Kestrel"), "saves/Kestrel.vs");
   EXPECT_EQ(save_path(""), "");
}

// Long names keep their beginning, cut at a whole escape, and end in the MD5
// of the whole name, so every suffix of the file still fits a file system's
// 255-byte names and two names never share a file; names that fit keep the
// form they always had.
TEST(SaveFileName, LongNamesKeepTheirEndings) {
   std::string ascii(300, 'k');
   std::string path = save_path(ascii.c_str());
   EXPECT_EQ(path.substr(path.size() - 3), ".vs");
   EXPECT_LE(path.size() - 6 + strlen(".backup.tmp"), 255u);

   std::string high;
   for (int i = 0; i < 150; i++)
      high += "\xc3\xab"; // 300 bytes, each escaped as three
   int cut = 0;
   std::string fn = str2filename(high.c_str(), SAVE_NAME_MAX, &cut);
   EXPECT_EQ(cut, 1);
   EXPECT_LE(fn.size(), (size_t)SAVE_NAME_MAX);
   const size_t tail = fn.find("!~");
   ASSERT_NE(tail, std::string::npos) << fn;
   EXPECT_EQ(tail % 3, 0u) << fn;
   EXPECT_EQ(fn.size() - tail, 34u) << fn;
   EXPECT_EQ(fn.substr(0, 6), "!c3!ab") << fn;
   std::string snap = str2filename(high.c_str(), SAVE_SNAPSHOT_NAME_MAX);
   EXPECT_LE(fn.size() + 1 + snap.size() + strlen(".vs.snapshot.tmp"), 255u);

   // A device name inside a long name: the marker still fits.
   std::string con = "con" + std::string(300, 'x');
   fn = str2filename(con.c_str());
   EXPECT_LE(fn.size(), (size_t)SAVE_NAME_MAX);
   EXPECT_EQ(fn.substr(fn.size() - 2), "!X");

   // Pairs that shared one file while the form was only cut (full stops past
   // 40, "\xc3\xa9" past 20, Cyrillic past 20 letters, CJK past 13): distinct
   // forms, within the cap; the shorter of each pair that fits keeps its form.
   auto times = [](const char* s, int n) {
      std::string out;
      for (int i = 0; i < n; i++)
         out += s;
      return out;
   };
   struct Pair {
      std::string a, b;
   } pairs[] = {
      {times(".", 40), times(".", 41)},
      {times(".", 41), times(".", 42)},
      {times("\xc3\xa9", 21), times("\xc3\xa9", 22)},
      {times("\xd0\x96", 20), times("\xd0\x96", 21)},
      {times("\xd0\x96", 21), times("\xd0\x96", 22)},
      {times("\xe6\x98\x9f", 14), times("\xe6\x98\x9f", 15)},
      {times("a", 200) + "x", times("a", 200) + "y"},
   };
   for (const Pair& p : pairs) {
      const std::string fa = str2filename(p.a.c_str()), fb = str2filename(p.b.c_str());
      EXPECT_NE(fa, fb) << p.b;
      EXPECT_LE(fa.size(), (size_t)SAVE_NAME_MAX);
      EXPECT_LE(fb.size(), (size_t)SAVE_NAME_MAX);
   }
   EXPECT_EQ(str2filename(times(".", 40).c_str()), times("!2e", 40));
   EXPECT_EQ(str2filename(times("\xd0\x96", 20).c_str()), times("!d0!96", 20));
}

// The first "-" of a snapshot's file name splits the pilot's name from the
// snapshot's; names without "-" keep their files.
TEST(SaveFileName, SnapshotFiles) {
   EXPECT_EQ(save_snapshotFile("Kestrel", "Before the raid"), "Kestrel-Before the raid.vs.snapshot");
   EXPECT_EQ(save_snapshotFile("a-b", "c"), "a!2db-c.vs.snapshot");
   EXPECT_EQ(save_snapshotFile("a", "b-c"), "a-b-c.vs.snapshot");
   EXPECT_EQ(save_snapshotFile("", "c"), "");
   EXPECT_EQ(save_path("a-b"), "saves/a-b.vs"); // the pilot's own save is where it was
}

class ShipLog : public ::testing::Test {
 protected:
   void SetUp() override {
      shiplog_clear();
      vtime_set(vtime_create(600, 10, 0));
   }
   void TearDown() override { shiplog_clear(); }
   static std::vector<std::string> texts(int logid) {
      std::vector<std::string> out;
      for (const ShipLogLine& l : shiplog_lines(logid))
         out.push_back(l.text);
      return out;
   }
   static void tick(void) { vtime_inc(1000); }
};

TEST_F(ShipLog, MaximumKeepsTheNewestAndDuplicatesAreStoredOnce) {
   int a = shiplog_create("a", "Alpha", 0, 3);
   int b = shiplog_create("b", "Beta", 0, 0);
   for (const char* t : {"one", "two", "three", "four"}) {
      ASSERT_EQ(shiplog_append("a", t), 0);
      tick();
   }
   shiplog_append("b", "beta line");
   EXPECT_EQ(texts(a), (std::vector<std::string>{"four", "three", "two"}));
   // The same text for the same log in the same instant: once; another log or a
   // later instant: again.
   EXPECT_EQ(shiplog_append("b", "beta line"), 0);
   shiplog_append("a", "beta line");
   EXPECT_EQ(texts(b).size(), 1u);
   tick();
   shiplog_append("b", "beta line");
   EXPECT_EQ(texts(b).size(), 2u);
   EXPECT_EQ(texts(a).size(), 3u);
}

TEST_F(ShipLog, OverwriteLookupsAndIdReuse) {
   int a = shiplog_create("a", "Alpha", 0, 0);
   shiplog_append("a", "kept");
   // Without overwrite: the same log, its lines kept; with overwrite: emptied,
   // id and title kept.
   EXPECT_EQ(shiplog_create("a", "Other title", 0, 5), a);
   EXPECT_EQ(texts(a).size(), 1u);
   EXPECT_EQ(shiplog_create("a", "Other title", 1, 0), a);
   EXPECT_TRUE(texts(a).empty());
   EXPECT_EQ(shiplog_slot(0)->name, "Alpha");
   // Two logs of one title without an id string are two logs.
   int t1 = shiplog_create(nullptr, "Journal", 0, 0);
   int t2 = shiplog_create(nullptr, "Journal", 0, 0);
   EXPECT_NE(t1, t2);
   // The highest id deleted: the next log gets it again.
   shiplog_delete(t2);
   EXPECT_EQ(shiplog_create("c", "Gamma", 0, 0), t2);
   EXPECT_EQ(shiplog_slotCount(), 4);
}

TEST_F(ShipLog, MissingLogAndListings) {
   char** lines;
   int n;
   lines = shiplog_listLogEntries(-1, &n);
   ASSERT_EQ(n, 1);
   EXPECT_STREQ(lines[0], "Empty");
   free(lines[0]);
   free(lines);
   EXPECT_EQ(shiplog_append("nowhere", "lost line"), 0);
   ASSERT_EQ(shiplog_slotCount(), 1);
   EXPECT_EQ(shiplog_slot(0)->name, "Error Log: Please Report");
   EXPECT_EQ(texts(shiplog_slot(0)->id), (std::vector<std::string>{"lost line"}));
   lines = shiplog_listLogEntries(shiplog_slot(0)->id, &n);
   ASSERT_EQ(n, 1);
   EXPECT_NE(std::string(lines[0]).find(":  lost line"), std::string::npos) << lines[0];
   free(lines[0]);
   free(lines);

   // Listing: newest log first; a log whose removal time passed is deleted.
   shiplog_create("x", "Expiring", 0, 0);
   shiplog_create("y", "Lasting", 0, 0);
   const_cast<ShipLogSlot*>(shiplog_slot(1))->removal = velk_time - 1;
   char** names;
   int* ids;
   shiplog_listLogs(&n, &names, &ids);
   ASSERT_EQ(n, 2);
   EXPECT_STREQ(names[0], "Lasting");
   EXPECT_STREQ(names[1], "Error Log: Please Report");
   for (int i = 0; i < n; i++)
      free(names[i]);
   free(names);
   free(ids);
   EXPECT_EQ(shiplog_slot(1)->id, -2);
}

TEST_F(ShipLog, LuaLibrary) {
   LuaTestState lua;
   vlua_loadStandard(lua.env);
   EXPECT_EQ(lua.run("shiplog.create('lantern', 'The Lantern Line', false, 2)"), "");
   EXPECT_EQ(lua.eval("shiplog.append('lantern', 'First')"), "true");
   EXPECT_EQ(lua.eval("shiplog.append(7, 'number id')"), "true"); // a number is its text
   EXPECT_NE(lua.run("shiplog.append('lantern')"), "");
   EXPECT_NE(lua.run("shiplog.create(nil, 'x')"), "");
   EXPECT_NE(lua.run("shiplog.append({}, 'x')"), "");
   ASSERT_EQ(shiplog_slotCount(), 2);
   EXPECT_EQ(shiplog_slot(0)->idstr, "lantern");
   EXPECT_EQ(shiplog_slot(0)->max, 2);
   EXPECT_EQ(shiplog_slot(1)->idstr, "7");
}

// A log's maximum length past the int's range keeps as many lines as it counts:
// read with a cast, 2^32 + 2 kept two lines and dropped the rest of the log.
TEST_F(ShipLog, LuaMaximumsPastTheIntsRangeAreClamped) {
   LuaTestState lua;
   vlua_loadStandard(lua.env);
   struct Case {
      const char* max;
      int kept;
   } cases[] = {
      {"2^32 + 2", INT_MAX}, {"1e300", INT_MAX}, {"1/0", INT_MAX}, {"-2^32 + 2", INT_MIN}, {"2.9", 2},
   };
   for (const Case& c : cases) {
      shiplog_clear();
      ASSERT_EQ(lua.run(std::string("shiplog.create('log', 'Log', false, ") + c.max + ")"), "") << c.max;
      for (const char* t : {"one", "two", "three"})
         ASSERT_EQ(lua.eval(std::string("shiplog.append('log', '") + t + "')"), "true") << c.max;
      ASSERT_EQ(shiplog_slotCount(), 1) << c.max;
      EXPECT_EQ(shiplog_slot(0)->max, c.kept) << c.max;
      EXPECT_EQ(texts(shiplog_slot(0)->id).size(), c.kept == 2 ? 2u : 3u) << c.max;
   }
   EXPECT_NE(lua.run("shiplog.create('log', 'Log', false, 0/0)").find("Invalid parameter for shiplogL_create."),
             std::string::npos);
}

TEST_F(ShipLog, SectionRoundTrip) {
   shiplog_create("a", "Alpha", 0, 3);
   int gone = shiplog_create("g", "Gone", 0, 0);
   shiplog_create(nullptr, "No id \x01string", 0, 0);
   const vtime_t removal = velk_time + 5000;
   const_cast<ShipLogSlot*>(shiplog_slot(0))->removal = removal;
   shiplog_append("a", "first");
   shiplog_append("g", "gone line");
   tick();
   shiplog_appendByID(2, "ctrl \x02 byte");
   shiplog_delete(gone);
   std::string xml = xml_writeSection("velk_save", [](xmlTextWriterPtr w) { ASSERT_EQ(shiplog_save(w), 0); });
   EXPECT_EQ(xml.find("Gone"), std::string::npos);

   std::vector<ShipLogLine> before = shiplog_lines(-1);
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) { shiplog_load(root); }));
   // The deleted slot is gone; the others keep ids, titles, id strings and maxima.
   ASSERT_EQ(shiplog_slotCount(), 2);
   EXPECT_EQ(shiplog_slot(0)->id, 0);
   EXPECT_EQ(shiplog_slot(0)->idstr, "a");
   EXPECT_EQ(shiplog_slot(0)->max, 3);
   EXPECT_EQ(shiplog_slot(0)->removal, removal);
   EXPECT_EQ(shiplog_slot(1)->id, 2);
   EXPECT_FALSE(shiplog_slot(1)->has_idstr);
   EXPECT_EQ(shiplog_slot(1)->name, "No id string");
   std::vector<ShipLogLine> after = shiplog_lines(-1);
   ASSERT_EQ(after.size(), before.size());
   for (size_t i = 0; i < after.size(); i++) {
      EXPECT_EQ(after[i].logid, before[i].logid);
      EXPECT_EQ(after[i].time, before[i].time);
   }
   EXPECT_EQ(after[0].text, "ctrl  byte");
   EXPECT_EQ(after[1].text, "first");

   // A repeated id is read once; a text-less entry reads as empty.
   ASSERT_TRUE(xml_readSection("<r><shiplog><entry id=\"4\">A</entry><entry id=\"4\">B</entry>"
                               "<log id=\"4\" t=\"9\"/></shiplog></r>",
                               [](xmlNodePtr root) { shiplog_load(root); }));
   ASSERT_EQ(shiplog_slotCount(), 1);
   EXPECT_EQ(shiplog_slot(0)->name, "A");
   EXPECT_EQ(texts(4), (std::vector<std::string>{""}));
}

// A log's id string is the key its script finds it by, after a load too: one
// the writer could not keep whole is refused at the call (cleaned by the
// writer, it came back as another key, and the script's next line went to a
// new error log); one it keeps, tab and line break included, finds the same
// log after a save and a load.
TEST_F(ShipLog, IdStringsASavedGameCannotKeepAreRefused) {
   LuaTestState lua;
   vlua_loadStandard(lua.env);
   const struct {
      const char* code;
      const char* error;
   } bad[] = {
      {"shiplog.create('log\\1', 'Title')", "bad argument #1 to 'create' (the text holds"},
      {"shiplog.create('log\\255', 'Title')", "bad argument #1 to 'create' (the text holds"},
      {"shiplog.create('log\\0tail', 'Title')", "bad argument #1 to 'create' (the text holds"},
      {"shiplog.append('log\\2', 'line')", "bad argument #1 to 'append' (the text holds"},
   };
   for (const auto& b : bad) {
      const std::string e = lua.run(b.code);
      EXPECT_NE(e.find(b.error), std::string::npos) << b.code << ": " << e;
      EXPECT_EQ(shiplog_slotCount(), 0) << b.code;
   }
   ASSERT_EQ(lua.run("shiplog.create('tab\\tkey\\n', 'Title') shiplog.append('tab\\tkey\\n', 'first')"), "");
   std::string xml = xml_writeSection("velk_save", [](xmlTextWriterPtr w) { ASSERT_EQ(shiplog_save(w), 0); });
   ASSERT_TRUE(xml_readSection(xml, [](xmlNodePtr root) { shiplog_load(root); }));
   tick();
   EXPECT_EQ(lua.eval("shiplog.append('tab\\tkey\\n', 'second')"), "true");
   ASSERT_EQ(shiplog_slotCount(), 1);
   EXPECT_EQ(texts(shiplog_slot(0)->id), (std::vector<std::string>{"second", "first"}));
}
