// String and UTF-8 helpers: bounded formatting, bounded and case-insensitive
// search, the sort comparator, UTF-8 stepping and encoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vstring.hpp"

TEST(Vstring, ScnprintfReportsWhatItStored) {
   char buf[32];
   EXPECT_EQ(scnprintf(buf, 16, "%s", "abcdefghijklmnopqrst"), 15);
   EXPECT_STREQ(buf, "abcdefghijklmno");
   EXPECT_EQ(scnprintf(buf, 16, "%d", 42), 2);
   EXPECT_STREQ(buf, "42");
   // Exactly size - 1 characters fit.
   EXPECT_EQ(scnprintf(buf, 4, "abc"), 3);
   EXPECT_STREQ(buf, "abc");
   buf[0] = 'x';
   EXPECT_EQ(scnprintf(buf, 0, "abc"), 0);
   EXPECT_EQ(buf[0], 'x');
   EXPECT_EQ(scnprintf(buf, 1, "abc"), 0);
   EXPECT_STREQ(buf, "");
}

TEST(Vstring, ScnprintfChainsWithoutOverrun) {
   char buf[10];
   int pos = 0;
   for (int i = 0; i < 5; i++)
      pos += scnprintf(buf + pos, sizeof(buf) - pos, "ab%d", i);
   EXPECT_EQ(pos, 9);
   EXPECT_STREQ(buf, "ab0ab1ab2");
}

TEST(Vstring, Strnstr) {
   struct Case {
      const char* hay;
      size_t hlen;  // bytes of hay to search
      const char* needle;
      int at;  // -1: not found
   };
   const Case cases[] = {
      {"hello world", 11, "world", 6}, {"hello world", 10, "world", -1}, {"hello", 5, "", -1},
      {"abc", 3, "abc", 0},            {"xabc", 3, "abc", -1},            {"ab", 1, "abc", -1},
      {"aaab", 4, "ab", 2},            {"abc\0def", 7, "def", 4},         {"ab\0cd", 5, "bc", -1},
   };
   for (const Case& c : cases) {
      char* r = strnstr(c.hay, c.needle, c.hlen);
      if (c.at < 0)
         EXPECT_EQ(r, nullptr) << c.hay << " / " << c.needle << " / " << c.hlen;
      else
         EXPECT_EQ(r, c.hay + c.at) << c.hay << " / " << c.needle << " / " << c.hlen;
   }
   // Bytes past the length are never read: the haystack is not even terminated.
   char* raw = static_cast<char*>(malloc(3));
   memcpy(raw, "abc", 3);
   EXPECT_EQ(strnstr(raw, "bc", 3), raw + 1);
   EXPECT_EQ(strnstr(raw, "bcd", 3), nullptr);
   free(raw);
}

// glibc's strcasestr and strndup serve here; these pin the behaviour relied on.
TEST(Vstring, StrcasestrAndStrndup) {
   const char* h = "xxabcxx";
   EXPECT_EQ(strcasestr(h, "ABC"), h + 2);
   EXPECT_EQ(strcasestr(h, ""), h);
   EXPECT_EQ(strcasestr(h, "abd"), nullptr);
   EXPECT_EQ(strcasestr("ab", "abc"), nullptr);
   const char* dev = "save COM1 here";
   EXPECT_EQ(strcasestr(dev, "com1"), dev + 5);

   char* d = strndup("abcdef", 3);
   EXPECT_STREQ(d, "abc");
   free(d);
   d = strndup("ab", 10);
   EXPECT_STREQ(d, "ab");
   free(d);
   d = strndup("ab", 0);
   EXPECT_STREQ(d, "");
   free(d);
}

TEST(Vstring, StrsortIsByteOrder) {
   const char* list[] = {"beta", "Zeta", "alpha", "\xc3\xa9t\xc3\xa9", "Alpha", "al"};
   qsort(list, 6, sizeof(list[0]), strsort);
   const char* want[] = {"Alpha", "Zeta", "al", "alpha", "beta", "\xc3\xa9t\xc3\xa9"};
   for (int i = 0; i < 6; i++)
      EXPECT_STREQ(list[i], want[i]) << i;
}

TEST(Vstring, U8IncAndDec) {
   struct Case {
      const char* text;
      int from, inc;
   };
   const Case cases[] = {
      {"a\xc3\xa9z", 1, 2},              // é
      {"\xe2\x82\xac!", 0, 3},           // €
      {"\xf0\x9f\x98\x80!", 0, 4},       // emoji
      {"a\x80z", 0, 2},                  // stray continuation byte after an ASCII letter
      {"ab", 1, 1},                      // stops at the terminator
      {"\xc3\x80\x80\x80\x80", 0, 4},    // at most 3 continuation bytes are skipped
   };
   for (const Case& c : cases) {
      int i = c.from;
      u8_inc(c.text, &i);
      EXPECT_EQ(i, c.from + c.inc) << c.text;
   }
   // Stepping back from the end of a text ending in a two-byte character.
   const char* t = "ab\xc3\xa9";
   int i = 4;
   u8_dec(t, &i);
   EXPECT_EQ(i, 2);
   u8_dec(t, &i);
   EXPECT_EQ(i, 1);
   const char* e = "\xf0\x9f\x98\x80";
   i = 4;
   u8_dec(e, &i);
   EXPECT_EQ(i, 0);
   // Never below the start, even over continuation bytes or at index 0.
   const char* bad = "\x80\x80";
   i = 2;
   u8_dec(bad, &i);
   EXPECT_EQ(i, 0);
   u8_dec(bad, &i);
   EXPECT_EQ(i, 0);
}

TEST(Vstring, U8ToUtf8) {
   struct Case {
      uint32_t cp;
      size_t size;
      std::string out;  // empty: returns 0 and writes nothing
   };
   const Case cases[] = {
      {0x41, 1, "A"},
      {0x41, 0, ""},
      {0xE9, 2, "\xc3\xa9"},
      {0xE9, 1, ""},
      {0x7FF, 2, "\xdf\xbf"},
      {0x800, 3, "\xe0\xa0\x80"},
      {0x20AC, 2, ""},
      {0x20AC, 3, "\xe2\x82\xac"},
      {0xD800, 3, "\xed\xa0\x80"},  // surrogates are encoded like any value
      {0x1F600, 4, "\xf0\x9f\x98\x80"},
      {0x1F600, 3, ""},
      {0x10FFFF, 4, "\xf4\x8f\xbf\xbf"},
      {0x110000, 8, ""},
   };
   for (const Case& c : cases) {
      char buf[8];
      memset(buf, '#', sizeof(buf));
      int n = u8_toutf8(buf, c.size, c.cp);
      EXPECT_EQ(n, (int)c.out.size()) << std::hex << c.cp;
      EXPECT_EQ(std::string(buf, n), c.out) << std::hex << c.cp;
      EXPECT_EQ(buf[n], '#') << "no terminator after " << std::hex << c.cp;
   }
}
