// Translation catalogs: loading the .mo catalogs of a language list, looking texts
// up in them by bisection, and choosing plural forms by each catalog's
// "Plural-Forms:" rule through a small evaluator of its C-like expression.
//
// Catalogs come from the data pack and are not trusted: every offset and length is
// checked against the file's size before it is followed.
#include "gettext.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <physfs.h>

#include "array.hpp"
#include "vdata.hpp"

#define MO_MAGIC 0x950412deu
#define MO_HEADER_SIZE 20 /* words 0 to 4 are read */
#define PLURAL_DEPTH_MAX 100
#define PLURAL_DEFAULT "n!=1;"

struct FreeDeleter {
   void operator()(char* p) const { free(p); }
};

// One catalog file, kept in memory as read.
struct msgcat_t {
   std::unique_ptr<char, FreeDeleter> data;
   size_t size = 0;
   const char* plural_rule = PLURAL_DEFAULT;  // into data, or the built-in rule
   uint64_t nplurals = 2;
};

// The catalogs of one language list, in search order.
struct translation_t {
   std::string language;                    // the list as given ("de:fr")
   msgcat_t* catalogs = nullptr;            // Array
   std::string* catalog_languages = nullptr;  // Array: folder of each catalog
   translation_t* next = nullptr;
};

static struct {
   std::string systemLanguage;
   translation_t* translations = nullptr;  // every set made, newest first; never freed
   translation_t* active = nullptr;
} gettext_state;

/*
 * Catalog reading.
 */

static uint32_t mo_word(const unsigned char* p, bool big) {
   if (big)
      return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
   return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | (uint32_t)p[0];
}

// The checked table geometry of a catalog.
struct mo_header {
   bool big;
   uint32_t n, orig, trans;
};

static bool mo_readHeader(const unsigned char* d, size_t size, mo_header* h) {
   if (d == nullptr || size < MO_HEADER_SIZE)
      return false;
   if (mo_word(d, false) == MO_MAGIC)
      h->big = false;
   else if (mo_word(d, true) == MO_MAGIC)
      h->big = true;
   else
      return false;
   h->n = mo_word(d + 8, h->big);
   h->orig = mo_word(d + 12, h->big);
   h->trans = mo_word(d + 16, h->big);
   // Both tables of N entries of 8 bytes must lie inside the file.
   uint64_t table = (uint64_t)h->n * 8;
   if (table > size || h->orig > size - table || h->trans > size - table)
      return false;
   return h->orig % 4 == 0 && h->trans % 4 == 0;
}

// Entry idx of the table at `table`: a text of *len bytes ending in a NUL, all inside the file.
static const char* mo_entry(const unsigned char* d, size_t size, const mo_header* h, uint32_t table,
                            uint32_t idx, size_t* len) {
   const unsigned char* e = d + table + (size_t)idx * 8;
   uint32_t l = mo_word(e, h->big);
   uint32_t off = mo_word(e + 4, h->big);
   if (off >= size || l >= size - off || d[off + l] != '\0')
      return nullptr;
   *len = l;
   return reinterpret_cast<const char*>(d + off);
}

// Bisection search of the sorted source texts; the translation and its length in bytes.
static const char* mo_lookup(const void* data, size_t size, const char* message, size_t* len) {
   const unsigned char* d = static_cast<const unsigned char*>(data);
   mo_header h;
   if (!mo_readHeader(d, size, &h) || h.n == 0)
      return nullptr;
   uint32_t base = 0, count = h.n;
   for (;;) {
      uint32_t half = count / 2;
      uint32_t probe = base + half;
      size_t l;
      const char* text = mo_entry(d, size, &h, h.orig, probe, &l);
      if (text == nullptr)
         return nullptr;
      int cmp = strcmp(message, text);
      if (cmp == 0)
         return mo_entry(d, size, &h, h.trans, probe, len);
      if (count == 1)
         return nullptr;
      if (cmp < 0)
         count = half;
      else {
         base = probe;
         count -= half;
      }
   }
}

const char* msgcat_mo_lookup(const void* data, size_t size, const char* message) {
   size_t len;
   return mo_lookup(data, size, message, &len);
}

/*
 * Plural rules: a conditional expression over unsigned 64-bit integers.
 */

struct plural_state {
   const char* s;  // read position
   uint64_t n;
   int depth;
   bool failed;
};

enum plural_op { OP_NONE, OP_OR, OP_AND, OP_EQ, OP_NE, OP_LT, OP_GT, OP_LE, OP_GE, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD };

static void plural_skipSpace(plural_state* st) {
   while (*st->s == ' ' || *st->s == '\t' || *st->s == '\n' || *st->s == '\r')
      st->s++;
}

// Nesting is bounded so that a hostile rule cannot exhaust the stack.
static bool plural_enter(plural_state* st) {
   if (st->failed || ++st->depth > PLURAL_DEPTH_MAX) {
      st->failed = true;
      return false;
   }
   return true;
}

// The binary operator at the read position: its kind, level (1 loosest, 6 tightest) and length.
static plural_op plural_peekOp(const char* s, int* level, int* len) {
   *len = 2;
   if (s[0] == '|' && s[1] == '|')
      return *level = 1, OP_OR;
   if (s[0] == '&' && s[1] == '&')
      return *level = 2, OP_AND;
   if (s[0] == '=' && s[1] == '=')
      return *level = 3, OP_EQ;
   if (s[0] == '!' && s[1] == '=')
      return *level = 3, OP_NE;
   if (s[0] == '<' && s[1] == '=')
      return *level = 4, OP_LE;
   if (s[0] == '>' && s[1] == '=')
      return *level = 4, OP_GE;
   *len = 1;
   switch (s[0]) {
      case '<': return *level = 4, OP_LT;
      case '>': return *level = 4, OP_GT;
      case '+': return *level = 5, OP_ADD;
      case '-': return *level = 5, OP_SUB;
      case '*': return *level = 6, OP_MUL;
      case '/': return *level = 6, OP_DIV;
      case '%': return *level = 6, OP_MOD;
      default: return *level = 0, OP_NONE;
   }
}

static uint64_t evalexpr(plural_state* st);

static uint64_t evalprim(plural_state* st) {
   if (!plural_enter(st))
      return 0;
   uint64_t v = 0;
   plural_skipSpace(st);
   char c = *st->s;
   if (c >= '0' && c <= '9') {
      while (*st->s >= '0' && *st->s <= '9')
         v = v * 10 + (uint64_t)(*st->s++ - '0');
      plural_skipSpace(st);
   } else if (c == 'n') {
      st->s++;
      v = st->n;
      plural_skipSpace(st);
   } else if (c == '(') {
      st->s++;
      v = evalexpr(st);
      if (!st->failed && *st->s != ')')
         st->failed = true;
      if (!st->failed) {
         st->s++;
         plural_skipSpace(st);
      }
   } else if (c == '!') {
      st->s++;
      v = (evalprim(st) == 0);
   } else
      st->failed = true;
   st->depth--;
   return st->failed ? 0 : v;
}

// Precedence climbing: operands of operators at `minlevel` or tighter.
static uint64_t evalbinop(plural_state* st, int minlevel) {
   if (!plural_enter(st))
      return 0;
   uint64_t lhs = evalprim(st);
   while (!st->failed) {
      int level, len;
      plural_op op = plural_peekOp(st->s, &level, &len);
      if (op == OP_NONE || level < minlevel)
         break;
      st->s += len;
      // Both operands are always evaluated, || and && included.
      uint64_t rhs = evalbinop(st, level + 1);
      if (st->failed)
         break;
      switch (op) {
         case OP_OR: lhs = (lhs != 0 || rhs != 0); break;
         case OP_AND: lhs = (lhs != 0 && rhs != 0); break;
         case OP_EQ: lhs = (lhs == rhs); break;
         case OP_NE: lhs = (lhs != rhs); break;
         case OP_LT: lhs = (lhs < rhs); break;
         case OP_GT: lhs = (lhs > rhs); break;
         case OP_LE: lhs = (lhs <= rhs); break;
         case OP_GE: lhs = (lhs >= rhs); break;
         case OP_ADD: lhs = lhs + rhs; break;
         case OP_SUB: lhs = lhs - rhs; break;
         case OP_MUL: lhs = lhs * rhs; break;
         case OP_DIV:
         case OP_MOD:
            // A division by 0 fails the rule wherever it stands, also in a
            // branch whose value is not picked.
            if (rhs == 0) {
               st->failed = true;
               lhs = 0;
            } else
               lhs = (op == OP_DIV) ? lhs / rhs : lhs % rhs;
            break;
         case OP_NONE: break;
      }
   }
   st->depth--;
   return st->failed ? 0 : lhs;
}

// condition ? expression : expression, nested to the right.
static uint64_t evalexpr(plural_state* st) {
   if (!plural_enter(st))
      return 0;
   uint64_t v = evalbinop(st, 1);
   if (!st->failed && *st->s == '?') {
      st->s++;
      bool pick = (v != 0);
      uint64_t a = evalexpr(st);
      if (!st->failed && *st->s != ':')
         st->failed = true;
      if (!st->failed) {
         st->s++;
         uint64_t b = evalexpr(st);
         v = pick ? a : b;
      }
   }
   st->depth--;
   return st->failed ? 0 : v;
}

int gettext_evalPlural(const char* rule, uint64_t n, uint64_t* result) {
   plural_state st = {rule, n, 0, false};
   uint64_t v = evalexpr(&st);
   if (st.failed || *st.s != ';')
      return -1;
   *result = v;
   return 0;
}

/*
 * Catalog sets.
 */

// Reads "Plural-Forms: nplurals=N; plural=RULE;" from the catalog's header.
static void msgcat_readPlural(msgcat_t* cat) {
   cat->nplurals = 2;
   cat->plural_rule = PLURAL_DEFAULT;
   const char* header = msgcat_mo_lookup(cat->data.get(), cat->size, "");
   if (header == nullptr)
      return;
   static const char field[] = "Plural-Forms:";
   const char* line = header;
   while (line != nullptr && strncmp(line, field, sizeof(field) - 1) != 0) {
      line = strchr(line, '\n');
      if (line != nullptr)
         line++;
   }
   if (line == nullptr)
      return;
   const char* p = line + sizeof(field) - 1;
   while (*p == ' ' || *p == '\t')
      p++;
   if (strncmp(p, "nplurals=", 9) != 0)
      return;
   p += 9;
   uint64_t np = 0;
   for (; *p >= '0' && *p <= '9'; p++)
      np = (np > UINT64_MAX / 10) ? UINT64_MAX : np * 10 + (uint64_t)(*p - '0');
   const char* eol = strchr(p, '\n');
   const char* semi = strchr(p, ';');
   if (semi == nullptr || (eol != nullptr && semi > eol))
      return;
   p = semi + 1;
   while (*p == ' ' || *p == '\t')
      p++;
   if (strncmp(p, "plural=", 7) != 0)
      return;
   cat->nplurals = np;
   cat->plural_rule = p + 7;  // evaluation stops at the rule's ";"
}

// The folder of "gettext/" for one item of a language list: the last folder name
// that agrees with the item over the shorter of the two, before the names sort
// after the item, so "de_DE" finds "de" and "pt" finds "pt_BR" when there is no "pt".
// A folder named exactly like the item always wins.
static const std::string* gettext_findFolder(const std::vector<std::string>& names, const std::string& item) {
   const std::string* found = nullptr;
   for (const std::string& name : names) {
      if (name == item)
         return &name;
      int cmp = strncmp(item.c_str(), name.c_str(), std::min(item.size(), name.size()));
      if (cmp < 0)
         break;
      if (cmp == 0)
         found = &name;
   }
   return found;
}

static void gettext_loadFolder(translation_t* set, const std::string& folder) {
   std::string dir = "gettext/" + folder;
   char** files = vdata_listRecursive(dir.c_str());
   for (int i = 0; i < array_size(files); i++) {
      size_t size;
      char* buf = vdata_read(files[i], &size);
      if (buf == nullptr)
         continue;
      msgcat_t& cat = array_grow(&set->catalogs);
      cat.data.reset(buf);
      cat.size = size;
      msgcat_readPlural(&cat);
      array_push_back(&set->catalog_languages, folder);
   }
   vdata_freeList(files);
}

void gettext_init(void) {
   static const char* const vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
   gettext_state.systemLanguage.clear();
   for (const char* var : vars) {
      const char* v = getenv(var);
      if (v != nullptr && v[0] != '\0') {
         gettext_state.systemLanguage = v;
         break;
      }
   }
}

const char* gettext_getSystemLanguage(void) {
   return gettext_state.systemLanguage.c_str();
}

void gettext_setLanguage(const char* lang) {
   std::string list = (lang != nullptr) ? lang : gettext_state.systemLanguage;
   if (gettext_state.active != nullptr && gettext_state.active->language == list)
      return;
   for (translation_t* t = gettext_state.translations; t != nullptr; t = t->next) {
      if (t->language == list) {
         gettext_state.active = t;
         return;
      }
   }

   translation_t* set = new translation_t;
   set->language = list;
   set->catalogs = array_create<msgcat_t>();
   set->catalog_languages = array_create<std::string>();
   set->next = gettext_state.translations;
   gettext_state.translations = set;

   std::vector<std::string> names;
   char** rc = PHYSFS_enumerateFiles("gettext");
   if (rc != nullptr) {
      for (char** i = rc; *i != nullptr; i++)
         names.emplace_back(*i);
      PHYSFS_freeList(rc);
   }
   std::sort(names.begin(), names.end());
   names.erase(std::unique(names.begin(), names.end()), names.end());

   size_t start = 0;
   while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos)
         end = list.size();
      std::string item = list.substr(start, end - start);
      start = end + 1;
      if (item.empty())
         continue;
      const std::string* folder = gettext_findFolder(names, item);
      if (folder != nullptr)
         gettext_loadFolder(set, *folder);
   }
   gettext_state.active = set;
}

const char* gettext_getLanguage(void) {
   const translation_t* t = gettext_state.active;
   if (t == nullptr || array_size(t->catalog_languages) == 0)
      return "en";
   return t->catalog_languages[0].c_str();
}

/*
 * Lookups.
 */

// Form `index` of a translation of `len` bytes whose forms are separated by NULs.
static const char* gettext_pluralForm(const char* text, size_t len, uint64_t index) {
   size_t pos = 0;
   for (uint64_t i = 0; i < index; i++) {
      const char* nul = static_cast<const char*>(memchr(text + pos, '\0', len + 1 - pos));
      pos = (size_t)(nul - text) + 1;
      if (pos > len)
         return nullptr;  // fewer forms than the rule asks for
   }
   return text + pos;
}

const char* gettext_ngettext(const char* msgid, const char* msgid_plural, uint64_t n) {
   const translation_t* t = gettext_state.active;
   for (int i = 0; t != nullptr && i < array_size(t->catalogs); i++) {
      const msgcat_t& cat = t->catalogs[i];
      size_t len;
      const char* trans = mo_lookup(cat.data.get(), cat.size, msgid, &len);
      if (trans == nullptr)
         continue;
      if (msgid_plural == nullptr || cat.nplurals == 0)
         return trans;
      uint64_t index;
      if (gettext_evalPlural(cat.plural_rule, n, &index) != 0 || index >= cat.nplurals)
         continue;
      const char* form = gettext_pluralForm(trans, len, index);
      if (form != nullptr)
         return form;
   }
   if (n == 1 || msgid_plural == nullptr)
      return msgid;
   return msgid_plural;
}

const char* gettext_pgettext(const char* msgctxt_key, const char* msgid) {
   const translation_t* t = gettext_state.active;
   for (int i = 0; t != nullptr && i < array_size(t->catalogs); i++) {
      const char* trans = msgcat_mo_lookup(t->catalogs[i].data.get(), t->catalogs[i].size, msgctxt_key);
      if (trans != nullptr)
         return trans;
   }
   return msgid;
}
