// String and UTF-8 helpers.
#include "vstring.hpp"

#include <cstdarg>
#include <cstdio>

int scnprintf(char* text, size_t maxlen, const char* fmt, ...) {
   if (maxlen == 0)
      return 0;
   va_list ap;
   va_start(ap, fmt);
   int n = vsnprintf(text, maxlen, fmt, ap);
   va_end(ap);
   // A negative result (formatting error) compares as huge and so reports "full".
   if (static_cast<size_t>(n) < maxlen - 1)
      return n;
   text[maxlen - 1] = '\0';
   return static_cast<int>(maxlen - 1);
}

char* strnstr(const char* haystack, const char* needle, size_t len) {
   size_t l = strlen(needle);
   if (l == 0 || len < l)
      return nullptr;
   // The first len bytes are compared as bytes: a NUL among them only fails the
   // positions that cover it (callers search buffers, not just texts).
   for (size_t p = 0; p + l <= len; p++) {
      if (memcmp(haystack + p, needle, l) == 0)
         return const_cast<char*>(haystack + p);
   }
   return nullptr;
}

int strsort(const void* p1, const void* p2) {
   // strcmp compares as unsigned char, which is byte order.
   return strcmp(*static_cast<const char* const*>(p1), *static_cast<const char* const*>(p2));
}

int str_hasControl(const char* s) {
   for (const unsigned char* p = (const unsigned char*)(s != nullptr ? s : ""); *p != '\0'; p++)
      if (*p < 32 || *p == 127)
         return 1;
   return 0;
}

static inline bool u8_isCont(char c) {
   return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void u8_inc(const char* s, int* i) {
   (*i)++;
   for (int k = 0; k < 3 && u8_isCont(s[*i]); k++)
      (*i)++;
}

void u8_dec(const char* s, int* i) {
   if (*i <= 0)
      return;
   (*i)--;
   for (int k = 0; k < 3 && *i > 0 && u8_isCont(s[*i]); k++)
      (*i)--;
}

int u8_toutf8(char* dest, size_t sz, uint32_t ch) {
   if (ch < 0x80) {
      if (sz < 1)
         return 0;
      dest[0] = static_cast<char>(ch);
      return 1;
   }
   if (ch < 0x800) {
      if (sz < 2)
         return 0;
      dest[0] = static_cast<char>(0xC0 | (ch >> 6));
      dest[1] = static_cast<char>(0x80 | (ch & 0x3F));
      return 2;
   }
   if (ch < 0x10000) {
      if (sz < 3)
         return 0;
      dest[0] = static_cast<char>(0xE0 | (ch >> 12));
      dest[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      dest[2] = static_cast<char>(0x80 | (ch & 0x3F));
      return 3;
   }
   if (ch <= 0x10FFFF) {
      if (sz < 4)
         return 0;
      dest[0] = static_cast<char>(0xF0 | (ch >> 18));
      dest[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
      dest[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      dest[3] = static_cast<char>(0x80 | (ch & 0x3F));
      return 4;
   }
   return 0;
}
