// XML helpers: the strict UTF-8 test for saved-game text and safe parsing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <physfs.h>

#include "scratch.hpp"
#include "threadpool.hpp"
#include "vxml.hpp"

namespace {

TEST(Vxml, CanWriteString) {
   struct Case {
      std::string bytes;
      int result;
   };
   const Case cases[] = {
      {"", 1},
      {"Hello", 1},
      {"tab\there\nline\r", 1},
      {"esc\x1b", 0},
      {std::string("nul\0x", 5), 0},
      {"\x7f", 1},
      {"\xc3\xa9", 2},                 // e acute
      {"caf\xc3\xa9!", 2},
      {"\xe9", 0},                     // Latin-1 byte
      {"\xc0\xaf", 0},                 // overlong '/'
      {"\xc1\xbf", 0},                 // overlong
      {"\xc2\x80", 2},                 // U+0080
      {"\xe0\x9f\xbf", 0},             // overlong three-byte form
      {"\xe0\xa0\x80", 2},             // U+0800
      {"\xed\x9f\xbf", 2},             // U+D7FF
      {"\xed\xa0\x80", 0},             // surrogate U+D800
      {"\xed\xbf\xbf", 0},             // surrogate U+DFFF
      {"\xef\xbf\xbd", 2},             // U+FFFD
      {"\xef\xbf\xbe", 0},             // U+FFFE is no XML character
      {"\xf0\x8f\xbf\xbf", 0},         // overlong four-byte form
      {"\xf0\x9f\x9a\x80", 2},         // U+1F680
      {"\xf4\x8f\xbf\xbf", 2},         // U+10FFFF
      {"\xf4\x90\x80\x80", 0},         // above U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\xf8\x88\x80\x80\x80", 0},     // five-byte form
      {"\xfc\x84\x80\x80\x80\x80", 0}, // six-byte form
      {"\xfe", 0},
      {"\x80", 0},                     // lone continuation byte
      {"\xc3", 0},                     // cut short at the end
      {"\xe2\x82", 0},
      {"\xc3" "A", 0},                 // lead byte followed by ASCII
      {"\xc3\xa9\xe2\x82", 0},         // the last sequence is cut short
   };
   for (const Case& c : cases)
      EXPECT_EQ(vxml_canWriteString(c.bytes.data(), c.bytes.size()), c.result) << "case " << (&c - cases);
}

// Names of pilots, ships, systems and planets: what XML could hold as text is
// still refused when it is a control character, the tab and line breaks too.
TEST(Vxml, CanWriteName) {
   struct Case {
      const char* name;
      int ok;
   };
   const Case cases[] = {
      {"Aria Vell", 1},
      {"Dart \"Kestrel\" II", 1},
      {"Zo\xc3\xab <&> 7", 1},     // e diaeresis, and what XML escapes
      {"\xf0\x9f\x9a\x80 Run", 1}, // U+1F680
      {"tab\there", 0},
      {"line\nbreak", 0},
      {"carriage\rreturn", 0},
      {"delete\x7f", 0},
      {"bell\x07", 0},
      {"\x01start", 0},
      {"esc\x1b[31m", 0},
      {"\x1f", 0},
      {"caf\xe9", 0},      // Latin-1 byte
      {"\xef\xbf\xbe", 0}, // U+FFFE
      {"\xed\xa0\x80", 0}, // surrogate
      {"cut \xe2\x82", 0},
      {nullptr, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(vxml_canWriteName(c.name), c.ok) << "case " << (&c - cases);
}

class VxmlParse : public ::testing::Test {
protected:
   ScratchDir scratch{"vxml"};
   std::string dir;
   void SetUp() override {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
      dir = scratch.str();
      ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0);
   }
   void TearDown() override { PHYSFS_deinit(); }
   void write(const char* name, const std::string& text) {
      std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
      FILE* f = fopen((dir + "/" + name).c_str(), "wb");
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
   }
};

TEST_F(VxmlParse, ParsesWithoutReadingExternalEntities) {
   write("secret.txt", "SECRET");
   write("doc.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir +
                       "/secret.txt\">]>\n<r><a>&x;</a><b>12</b><c>2.5</c></r>\n");
   xmlDocPtr doc = xml_parsePhysFS("doc.xml");
   ASSERT_NE(doc, nullptr);
   xmlNodePtr r = xmlDocGetRootElement(doc);
   ASSERT_TRUE(xml_isNode(r, "r"));
   xmlChar* all = xmlNodeGetContent(r);
   EXPECT_EQ(std::string((const char*)all).find("SECRET"), std::string::npos);
   xmlFree(all);
   xmlNodePtr n = r->children;
   ASSERT_TRUE(xml_isNode(n, "a"));
   ASSERT_TRUE(xml_nextNode(&n));
   EXPECT_EQ(xml_getInt(n), 12);
   ASSERT_TRUE(xml_nextNode(&n));
   EXPECT_DOUBLE_EQ(xml_getFloat(n), 2.5);
   EXPECT_FALSE(xml_nextNode(&n));
   xmlFreeDoc(doc);
}

TEST_F(VxmlParse, MissingAndMalformedFilesWarn) {
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(xml_parsePhysFS("missing.xml"), nullptr);
   std::string err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Unable to read data from 'missing.xml'"), std::string::npos) << err;

   write("bad.xml", "<r><a></r>");
   ::testing::internal::CaptureStderr();
   EXPECT_EQ(xml_parsePhysFS("bad.xml"), nullptr);
   err = ::testing::internal::GetCapturedStderr();
   EXPECT_NE(err.find("Unable to parse document 'bad.xml'"), std::string::npos) << err;
}

// What a read-ahead job names, from its worker thread.
std::mutex ahead_lock;
std::vector<std::string> ahead_named;
void aheadNameImages(xmlDocPtr doc) {
   xmlNodePtr r = xmlDocGetRootElement(doc);
   for (xmlNodePtr n = (r != nullptr) ? r->children : nullptr; n != nullptr; n = n->next)
      if (xml_isNode(n, "gfx")) {
         std::lock_guard<std::mutex> g(ahead_lock);
         ahead_named.push_back(xml_get(n));
      }
}

std::string rootText(xmlDocPtr doc) {
   xmlChar* t = xmlNodeGetContent(xmlDocGetRootElement(doc));
   std::string s = (const char*)t;
   xmlFree(t);
   return s;
}

// Start-up parses a loader's folder on the pool: the loader takes the documents it
// would have parsed; a file that does not parse, one outside the folder and one
// taken twice are parsed when taken, with the usual warnings in the loader's place
// (the job itself is quiet); each document's images are named from the job.
TEST_F(VxmlParse, ReadAheadHandsLoadersTheirDocuments) {
   write("ahead/a.xml", "<r><gfx>one.png</gfx>A</r>");
   write("ahead/sub/b.xml", "<r><gfx>two.png</gfx>B</r>");
   write("ahead/bad.xml", "<r><a></r>");
   write("ahead/notes.txt", "<r><gfx>never.png</gfx></r>");
   write("other.xml", "<r>O</r>");
   if (!threadpool_running())
      threadpool_init();
   ahead_named.clear();
   xml_readAheadBegin("ahead/", aheadNameImages);

   ::testing::internal::CaptureStderr();
   struct Case {
      const char* path;
      const char* text;  // null: no document
      bool ahead;        // read ahead: its images named already
   } cases[] = {
      {"ahead/sub/b.xml", "two.pngB", true},
      {"ahead/a.xml", "one.pngA", true},
      {"ahead/a.xml", "one.pngA", false},  // again: parsed from the file
      {"ahead/bad.xml", nullptr, false},
      {"other.xml", "O", false},
      {"ahead/missing.xml", nullptr, false},
   };
   for (const Case& c : cases) {
      bool ahead = !c.ahead;
      xmlDocPtr doc = xml_readAheadTake(c.path, &ahead);
      EXPECT_EQ(ahead, c.ahead) << c.path;
      if (c.text == nullptr) {
         EXPECT_EQ(doc, nullptr) << c.path;
         continue;
      }
      ASSERT_NE(doc, nullptr) << c.path;
      EXPECT_EQ(rootText(doc), c.text) << c.path;
      xmlFreeDoc(doc);
   }
   xml_readAheadEnd();  // frees what was never taken (none here)
   std::string err = ::testing::internal::GetCapturedStderr();
   size_t first = err.find("Unable to parse document 'ahead/bad.xml'");
   EXPECT_NE(first, std::string::npos) << err;
   EXPECT_EQ(err.find("Unable to parse document", first + 1), std::string::npos) << err;
   EXPECT_NE(err.find("Unable to read data from 'ahead/missing.xml'"), std::string::npos) << err;
   std::sort(ahead_named.begin(), ahead_named.end());
   EXPECT_EQ(ahead_named, (std::vector<std::string>{"one.png", "two.png"}));

   // Documents no loader took are freed at the end (the sanitizer build checks).
   xml_readAheadBegin("ahead/", aheadNameImages);
   xml_readAheadEnd();
   bool ahead = true;
   xmlDocPtr doc = xml_readAheadTake("ahead/a.xml", &ahead);  // nothing read ahead any more
   ASSERT_NE(doc, nullptr);
   EXPECT_FALSE(ahead);
   xmlFreeDoc(doc);
}

} // namespace
