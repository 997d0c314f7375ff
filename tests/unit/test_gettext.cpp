// Translation catalogs: lookups with and without a language, fallback lists and
// folder matching, plural rules, contexts, byte-swapped catalogs, and catalogs that
// are truncated or corrupt (run under the ASan build to catch any read outside them).
//
// The catalogs are compiled by msgfmt at build time from tests/data/gettext/po/ into
// VELK_TEST_CATALOGS/gettext/<language>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <physfs.h>
#include <unistd.h>

#include "fresh_process.hpp"
#include "gettext.hpp"
#include "scratch.hpp"

namespace fs = std::filesystem;

typedef std::vector<unsigned char> Bytes;

static void mountCatalogs(void) {
   if (!PHYSFS_isInit()) {
      ASSERT_NE(PHYSFS_init(nullptr), 0);
   }
   if (PHYSFS_getMountPoint(VELK_TEST_CATALOGS) == nullptr) {
      ASSERT_NE(PHYSFS_mount(VELK_TEST_CATALOGS, nullptr, 1), 0) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
   }
}

static Bytes readFile(const fs::path& p) {
   std::ifstream f(p, std::ios::binary);
   return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

static void writeFile(const fs::path& p, const Bytes& b) {
   fs::create_directories(p.parent_path());
   std::ofstream f(p, std::ios::binary);
   f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

static uint32_t wordLE(const Bytes& d, size_t off) {
   return (uint32_t)d[off] | (uint32_t)d[off + 1] << 8 | (uint32_t)d[off + 2] << 16 | (uint32_t)d[off + 3] << 24;
}

static void setWordLE(Bytes* d, size_t off, uint32_t w) {
   for (int i = 0; i < 4; i++)
      (*d)[off + i] = (unsigned char)(w >> (8 * i));
}

// Turns a little-endian catalog into the same catalog big-endian: every word of the
// header, of both text tables and of the hash table is byte-swapped; texts stay.
static Bytes moByteSwap(Bytes d) {
   EXPECT_EQ(wordLE(d, 0), 0x950412deu);
   uint32_t n = wordLE(d, 8), orig = wordLE(d, 12), trans = wordLE(d, 16);
   uint32_t hsize = wordLE(d, 20), hoff = wordLE(d, 24);
   auto swap = [&d](size_t off) { std::reverse(d.begin() + (long)off, d.begin() + (long)off + 4); };
   for (size_t i = 0; i < 7; i++)
      swap(4 * i);
   for (size_t i = 0; i < 2 * (size_t)n; i++) {
      swap(orig + 4 * i);
      swap(trans + 4 * i);
   }
   for (size_t i = 0; i < hsize; i++)
      swap(hoff + 4 * i);
   return d;
}

static fs::path catalogPath(const char* folder) {
   return fs::path(VELK_TEST_CATALOGS) / "gettext" / folder / "game.mo";
}


static void mountScratch(const fs::path& dir) {
   ASSERT_NE(PHYSFS_mount(dir.c_str(), nullptr, 1), 0) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

TEST(Gettext, NoActiveSetLeavesTextsAlone) {
   mountCatalogs();
   // Before any language is set: only a process where no test set one shows it.
   fresh_check([] {
      std::string failed;
      fresh_same(&failed, "Hello", _("Hello"), "Hello");
      fresh_same(&failed, "0 ships", gettext_ngettext("%d ship", "%d ships", 0), "%d ships");
      fresh_same(&failed, "1 ship", gettext_ngettext("%d ship", "%d ships", 1), "%d ship");
      fresh_same(&failed, "2 ships", gettext_ngettext("%d ship", "%d ships", 2), "%d ships");
      fresh_same(&failed, "no plural", gettext_ngettext("%d ship", nullptr, 2), "%d ship");
      fresh_same(&failed, "context", p_("log", "Journal"), "Journal");
      fresh_same(&failed, "language", gettext_getLanguage(), "en");
      return failed;
   });

   gettext_setLanguage("");
   EXPECT_STREQ(_("Hello"), "Hello");
   EXPECT_STREQ(n_("%d ship", "%d ships", 0), "%d ships");
   EXPECT_STREQ(gettext_getLanguage(), "en");
}

TEST(Gettext, LanguageListsAndFolders) {
   mountCatalogs();
   struct Case {
      const char* list;
      const char* hello;
      const char* goodbye;
      const char* language;
   };
   const Case cases[] = {
      {"de", "Hallo", "Goodbye", "de"},
      {"de:fr", "Hallo", "Au revoir", "de"},  // missing in German, found in French
      {"fr:de", "Bonjour", "Au revoir", "fr"},
      {"xx:fr", "Bonjour", "Au revoir", "fr"},
      {"::de::", "Hallo", "Goodbye", "de"},     // empty items are skipped
      {"de_DE", "Hallo", "Goodbye", "de"},      // region falls back to the language
      {"de_DE.UTF-8", "Hallo", "Goodbye", "de"},
      {"pt", "Olá", "Goodbye", "pt"},           // the exact folder wins over pt_BR
      {"pt_BR", "Oi", "Goodbye", "pt_BR"},
      {"pt_PT", "Olá", "Goodbye", "pt"},
      {"es", "Hola", "Goodbye", "es_MX"},       // no "es": the regional folder
      {"C", "Hello", "Goodbye", "en"},
      {"xx", "Hello", "Goodbye", "en"},
   };
   for (const Case& c : cases) {
      gettext_setLanguage(c.list);
      EXPECT_STREQ(_("Hello"), c.hello) << c.list;
      EXPECT_STREQ(_("Goodbye"), c.goodbye) << c.list;
      EXPECT_STREQ(gettext_getLanguage(), c.language) << c.list;
   }

   // Every file of a folder is a catalog, searched in byte order of the paths.
   gettext_setLanguage("de");
   EXPECT_STREQ(_("Extra"), "Zusatz");
   EXPECT_STREQ(_("Hello"), "Hallo");
}

TEST(Gettext, SwitchingBackReusesTheSet) {
   mountCatalogs();
   gettext_setLanguage("de");
   const char* hallo = _("Hello");
   EXPECT_STREQ(hallo, "Hallo");
   gettext_setLanguage("de");
   EXPECT_EQ(_("Hello"), hallo);

   // With the catalogs gone, a new list finds nothing, but "de" still has its set.
   ASSERT_NE(PHYSFS_unmount(VELK_TEST_CATALOGS), 0);
   gettext_setLanguage("fr:de:ru");
   EXPECT_STREQ(_("Hello"), "Hello");
   gettext_setLanguage("de");
   EXPECT_EQ(_("Hello"), hallo);
   mountCatalogs();
   gettext_setLanguage("fr:de:ru");  // reused as made, without reading the files again
   EXPECT_STREQ(_("Hello"), "Hello");
}

TEST(Gettext, SystemLanguage) {
   struct Case {
      const char *language, *lc_all, *lc_messages, *lang;
      const char* expected;
   };
   const Case cases[] = {
      {"fr:de", "ru", nullptr, "pt", "fr:de"},
      {"", "ru", nullptr, "pt", "ru"},
      {nullptr, "", "", "de_DE.UTF-8", "de_DE.UTF-8"},
      {nullptr, nullptr, nullptr, nullptr, ""},
   };
   const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
   std::vector<std::string> saved;
   std::vector<bool> had;
   for (const char* n : names) {
      const char* v = getenv(n);
      had.push_back(v != nullptr);
      saved.emplace_back(v ? v : "");
   }
   for (const Case& c : cases) {
      const char* values[] = {c.language, c.lc_all, c.lc_messages, c.lang};
      for (int i = 0; i < 4; i++) {
         if (values[i] == nullptr)
            unsetenv(names[i]);
         else
            setenv(names[i], values[i], 1);
      }
      gettext_init();
      EXPECT_STREQ(gettext_getSystemLanguage(), c.expected);
   }

   // The system language is what a null list means.
   mountCatalogs();
   setenv("LANG", "de_DE.UTF-8", 1);
   unsetenv("LANGUAGE");
   unsetenv("LC_ALL");
   unsetenv("LC_MESSAGES");
   gettext_init();
   gettext_setLanguage(nullptr);
   EXPECT_STREQ(_("Hello"), "Hallo");

   for (int i = 0; i < 4; i++) {
      if (had[i])
         setenv(names[i], saved[i].c_str(), 1);
      else
         unsetenv(names[i]);
   }
   gettext_init();
}

TEST(Gettext, PluralRules) {
   struct Case {
      const char* rule;
      uint64_t n;
      int64_t expected;  // -1: the rule fails
   };
   const char* ru = "n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;";
   const std::string deep = std::string(200, '(') + "n" + std::string(200, ')') + ";";
   const std::string nested = std::string(20, '(') + "n" + std::string(20, ')') + ";";
   const Case cases[] = {
      {"n!=1;", 1, 0}, {"n!=1;", 0, 1}, {"n!=1;", 2, 1},
      {ru, 1, 0}, {ru, 3, 1}, {ru, 5, 2}, {ru, 11, 2}, {ru, 21, 0}, {ru, 22, 1}, {ru, 111, 2}, {ru, 0, 2},
      {"1+2*3;", 0, 7}, {"(1+2)*3;", 0, 9}, {"10-4-3;", 0, 3}, {"100/10/5;", 0, 2}, {"17%5;", 0, 2},
      {"2<3==1;", 0, 1}, {"1||0&&0;", 0, 1}, {"3>=3;", 0, 1}, {"3<=2;", 0, 0},
      {"n==0 ? 0 : n==1 ? 1 : 2;", 0, 0}, {"n==0 ? 0 : n==1 ? 1 : 2;", 1, 1}, {"n==0 ? 0 : n==1 ? 1 : 2;", 9, 2},
      {"!n;", 0, 1}, {"!!n;", 5, 1}, {"! n;", 3, 0},
      {"0-1>5;", 0, 1},  // unsigned, wrapping
      {" ( n ) ;", 4, 4}, {"n\t!=\t1 ;", 1, 0}, {"n ! = 1;", 1, -1},  // no space inside an operator
      {"18446744073709551615+2;", 0, 1},
      {nested.c_str(), 7, 7}, {deep.c_str(), 7, -1},
      // Every operand and both branches are evaluated: a division by 0 anywhere fails.
      {"n/0;", 3, -1}, {"n%0;", 3, -1}, {"n==0 || 10/n>1;", 0, -1}, {"n!=0 && 10/n;", 0, -1},
      {"n==0 || 10/n>1;", 5, 1}, {"n==0 ? 0 : 10/n;", 0, -1}, {"n==0 ? 0 : 10/n;", 5, 2},
      {"n==0 ? 10/n : 0;", 0, -1}, {"n==0 ? 10/n : 0;", 5, 0},
      {"n", 1, -1}, {"n;x", 1, 1}, {"n?1;", 1, -1}, {"(n;", 1, -1}, {"n+;", 1, -1}, {"x;", 1, -1},
      {"n = 1;", 1, -1}, {"", 1, -1}, {";", 1, -1}, {"n)", 1, -1}, {"-1;", 1, -1},
   };
   for (const Case& c : cases) {
      uint64_t result = 12345;
      int ret = gettext_evalPlural(c.rule, c.n, &result);
      if (c.expected < 0) {
         EXPECT_EQ(ret, -1) << c.rule << " n=" << c.n;
      } else {
         EXPECT_EQ(ret, 0) << c.rule << " n=" << c.n;
         EXPECT_EQ(result, (uint64_t)c.expected) << c.rule << " n=" << c.n;
      }
   }
}

TEST(Gettext, PluralForms) {
   mountCatalogs();
   struct Case {
      const char* list;
      uint64_t n;
      const char* expected;
   };
   const Case cases[] = {
      {"de", 1, "%d Schiff"}, {"de", 0, "%d Schiffe"}, {"de", 2, "%d Schiffe"},
      {"fr", 0, "%d vaisseau"}, {"fr", 1, "%d vaisseau"}, {"fr", 2, "%d vaisseaux"},
      {"ru", 1, "%d корабль"}, {"ru", 3, "%d корабля"}, {"ru", 5, "%d кораблей"}, {"ru", 11, "%d кораблей"},
      {"ru", 21, "%d корабль"}, {"ru", 1000000000000000001ull, "%d корабль"},
      {"plain", 1, "plain %d"}, {"plain", 2, "plain %d (pl)"},  // no header rule: n!=1 with 2 forms
      // Rules that cannot give a form hand over to the next catalog.
      {"divzero:fr", 2, "%d vaisseaux"}, {"divzero", 2, "%d ships"}, {"divzero", 1, "%d ship"},
      {"nosemi:fr", 0, "%d vaisseau"},
      {"overrun:fr", 1, "overrun two %d"}, {"overrun:fr", 0, "overrun one %d"},
      {"overrun:fr", 2, "%d vaisseaux"},  // index 2 of nplurals=2 is out of range, though a third form is there
      {"short:fr", 2, "short two %d"}, {"short:fr", 3, "%d vaisseaux"},  // form 2 is missing
      {"short", 3, "%d ships"},
   };
   for (const Case& c : cases) {
      gettext_setLanguage(c.list);
      EXPECT_STREQ(gettext_ngettext("%d ship", "%d ships", c.n), c.expected) << c.list << " n=" << c.n;
   }
   // Without a plural text the first form answers, whatever the rule.
   gettext_setLanguage("divzero");
   EXPECT_STREQ(gettext_ngettext("%d ship", nullptr, 7), "divzero one %d");
}

TEST(Gettext, Contexts) {
   mountCatalogs();
   gettext_setLanguage("de:fr");
   EXPECT_STREQ(p_("outfit_type", "All"), "Alle");
   EXPECT_STREQ(gettext_pgettext("outfit_type\004All", "All"), "Alle");
   EXPECT_STREQ(p_("log", "Journal"), "Journal");
   EXPECT_STREQ(_("All"), "All");  // the context is part of the key
   gettext_setLanguage("ru:fr");
   EXPECT_STREQ(p_("outfit_type", "All"), "Tous");
}

TEST(Gettext, ByteSwappedCatalogAnswersAlike) {
   mountCatalogs();
   ScratchDir scratch("gettext-swap");  // a data directory of its own, mounted behind the catalogs
   fs::path dir = scratch.path();
   Bytes le = readFile(catalogPath("ru"));
   ASSERT_GT(le.size(), 28u);
   Bytes be = moByteSwap(le);
   ASSERT_EQ(be[0], 0x95);
   writeFile(dir / "gettext" / "swapped" / "game.mo", be);
   mountScratch(dir);

   const char* ids[] = {"", "Hello", "%d ship", "Goodbye", "zzz", "\x01"};
   for (const char* id : ids) {
      const char* a = msgcat_mo_lookup(le.data(), le.size(), id);
      const char* b = msgcat_mo_lookup(be.data(), be.size(), id);
      ASSERT_EQ(a == nullptr, b == nullptr) << id;
      if (a != nullptr) {
         EXPECT_STREQ(a, b) << id;
      }
   }
   for (uint64_t n : {1, 3, 5, 11, 21}) {
      gettext_setLanguage("ru");
      std::string expected = gettext_ngettext("%d ship", "%d ships", n);
      gettext_setLanguage("swapped");
      EXPECT_EQ(gettext_ngettext("%d ship", "%d ships", n), expected) << n;
   }
   EXPECT_STREQ(_("Hello"), "Привет");
   PHYSFS_unmount(dir.c_str());
}

// Looks every text of the German catalog up in a copy of exactly `b.size()` bytes:
// each answer is either none or the right one.
static void expectSafeLookups(const Bytes& b, const char* what) {
   static const char* const ids[] = {"", "Hello", "%d ship", "outfit_type\004All", "Goodbye", "A", "zzzz"};
   static const char* const right[] = {nullptr, "Hallo", "%d Schiff", "Alle", nullptr, nullptr, nullptr};
   // A heap block of the exact size, so that ASan sees any read past its end.
   unsigned char* copy = static_cast<unsigned char*>(malloc(b.size() ? b.size() : 1));
   if (!b.empty())
      memcpy(copy, b.data(), b.size());
   for (size_t i = 0; i < sizeof(ids) / sizeof(ids[0]); i++) {
      const char* t = msgcat_mo_lookup(copy, b.size(), ids[i]);
      if (t != nullptr && right[i] != nullptr) {
         EXPECT_STREQ(t, right[i]) << what << ": " << i;
      }
      if (t != nullptr) {
         EXPECT_GE((const unsigned char*)t, copy) << what;
         EXPECT_LT((const unsigned char*)t, copy + b.size()) << what;
      }
   }
   free(copy);
}

TEST(Gettext, CorruptCatalogsAreAnsweredSafely) {
   const Bytes good = readFile(catalogPath("de"));
   ASSERT_GT(good.size(), 28u);
   expectSafeLookups(good, "intact");
   EXPECT_STREQ(msgcat_mo_lookup(good.data(), good.size(), "Hello"), "Hallo");
   EXPECT_EQ(msgcat_mo_lookup(nullptr, 0, "Hello"), nullptr);

   // Every truncation, in both byte orders.
   const Bytes swapped = moByteSwap(good);
   for (size_t len = 0; len < good.size(); len++) {
      expectSafeLookups(Bytes(good.begin(), good.begin() + (long)len), "truncated");
      expectSafeLookups(Bytes(swapped.begin(), swapped.begin() + (long)len), "truncated big-endian");
   }

   // Header fields and table entries pointing anywhere.
   const uint32_t n = wordLE(good, 8), orig = wordLE(good, 12), trans = wordLE(good, 16);
   const uint32_t size = (uint32_t)good.size();
   struct Patch {
      const char* what;
      size_t offset;
      uint32_t value;
      bool refused;  // the whole catalog answers nothing
   };
   const Patch patches[] = {
      {"magic", 0, 0x12345678, true},
      {"N huge", 8, 0xffffffff, true},
      {"N past the end", 8, size / 8 + 1, true},
      {"N one too many", 8, n + (size - std::max(orig, trans)) / 8 + 1, true},
      {"O at the end", 12, size, true},
      {"O near the end", 12, size - 4, true},
      {"O unaligned", 12, orig + 2, true},
      {"T huge", 16, 0xfffffff0, true},
      {"T unaligned", 16, trans + 1, true},
      {"first source offset at the end", orig + 4, size, false},
      {"first source offset huge", orig + 4, 0xffffffff, false},
      {"first source length huge", orig, 0xfffffff0, false},
      {"first source length past its NUL", orig, wordLE(good, orig) + 1, false},
      {"middle source offset huge", orig + 8 * (n / 2) + 4, 0x7fffffff, false},
      {"translation offset past the end", trans + 8 * (n / 2) + 4, size, false},
      {"translation length to the end", trans + 8 * (n / 2), size - wordLE(good, trans + 8 * (n / 2) + 4), false},
      {"last translation length huge", trans + 8 * (n - 1), 0xffffffff, false},
   };
   for (const Patch& p : patches) {
      Bytes b = good;
      setWordLE(&b, p.offset, p.value);
      expectSafeLookups(b, p.what);
      if (p.refused) {
         EXPECT_EQ(msgcat_mo_lookup(b.data(), b.size(), "Hello"), nullptr) << p.what;
      }
   }

   // A tiny catalog whose translation table ends 4 bytes past the file, while every
   // entry it reaches first looks sound: two entries, both texts "" at byte 39.
   Bytes tiny(40, 0);
   setWordLE(&tiny, 0, 0x950412de);
   setWordLE(&tiny, 8, 2);       // N
   setWordLE(&tiny, 12, 20);     // O: entries at 20 and 28
   setWordLE(&tiny, 16, 28);     // T: entries at 28 and 36, the second one cut
   for (size_t e : {20, 28})
      setWordLE(&tiny, e + 4, 39);
   expectSafeLookups(tiny, "tables past the end");
   EXPECT_EQ(msgcat_mo_lookup(tiny.data(), tiny.size(), ""), nullptr);

   // Every byte of the header and tables set to 0xff, one at a time.
   const size_t tables_end = std::max(orig, trans) + 8 * (size_t)n;
   for (size_t i = 0; i < tables_end && i < good.size(); i++) {
      Bytes b = good;
      b[i] = 0xff;
      expectSafeLookups(b, "byte set");
   }
}

TEST(Gettext, CorruptCatalogFilesFallBack) {
   mountCatalogs();
   const Bytes good = readFile(catalogPath("de"));
   ScratchDir scratch("gettext-broken");
   fs::path dir = scratch.path();
   fs::path folder = dir / "gettext" / "broken";
   writeFile(folder / "a_truncated.mo", Bytes(good.begin(), good.begin() + 40));
   Bytes badn = good;
   setWordLE(&badn, 8, 0x7fffffff);
   writeFile(folder / "b_count.mo", badn);
   writeFile(folder / "c_empty.mo", Bytes());
   const char text[] = "msgid \"Hello\"\nmsgstr \"Hallo\"\n";
   writeFile(folder / "d_text.po", Bytes(text, text + sizeof(text) - 1));
   Bytes header_only = good;
   header_only.resize(28);
   writeFile(folder / "e_header.mo", header_only);
   mountScratch(dir);

   gettext_setLanguage("broken:fr");
   EXPECT_STREQ(_("Hello"), "Bonjour");
   EXPECT_STREQ(gettext_ngettext("%d ship", "%d ships", 2), "%d vaisseaux");
   EXPECT_STREQ(p_("outfit_type", "All"), "Tous");
   EXPECT_STREQ(gettext_getLanguage(), "broken");  // the files were read as catalogs
   gettext_setLanguage("broken");
   EXPECT_STREQ(_("Hello"), "Hello");
   EXPECT_STREQ(gettext_ngettext("%d ship", "%d ships", 2), "%d ships");
   PHYSFS_unmount(dir.c_str());
}

// The data pack's own German catalog, built from po/de.po, loads and answers.
TEST(Gettext, ShippedCatalog) {
   mountCatalogs();
   ASSERT_NE(PHYSFS_mount(VELK_SOURCE_DAT, nullptr, 1), 0);
   gettext_setLanguage("de_AT");  // a list not used before, so its folders are read now
   EXPECT_STREQ(_("&New Game"), "&Neues Spiel");
   EXPECT_STREQ(_("Loading Ships…"), "Lade Schiffe…");
   EXPECT_STREQ(_("Close"), "Schließen");
   PHYSFS_unmount(VELK_SOURCE_DAT);
}
