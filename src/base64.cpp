// Base64 encoding and decoding.
#include "base64.hpp"

#include <cstdint>
#include <cstdlib>

// Position in this string is the 6-bit value of each character.
static const char cb64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decode table: 0-63 for the alphabet, -1 for every other byte.
static const struct Cd64 {
   signed char v[256];
   constexpr Cd64() : v() {
      for (int i = 0; i < 256; i++)
         v[i] = -1;
      for (int i = 0; i < 64; i++)
         v[static_cast<unsigned char>(cb64[i])] = static_cast<signed char>(i);
   }
} cd64;

static inline bool b64_isSpace(unsigned char c) {
   return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

char* base64_encode(size_t* len, const char* src, size_t sz) {
   *len = 0;
   // Refuses sizes whose output length would overflow size_t.
   if (sz > (SIZE_MAX / 4 - 2) * 3 / 2)
      return nullptr;
   // Four characters per started group of three bytes: 5 bytes give 8. Feeds: 57 bytes give 76
   // characters and none, 58 bytes give 80 and one.
   size_t chars = 4 * ((sz + 2) / 3);
   size_t feeds = (chars > 0) ? (chars - 1) / 76 : 0;
   char* r = static_cast<char*>(malloc(chars + feeds + 1));
   if (r == nullptr)
      return nullptr;

   const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
   size_t o = 0, line = 0;
   for (size_t i = 0; i < sz; i += 3) {
      // A feed is written only before a group that follows a full line, so the text never ends in
      // one.
      if (line == 76) {
         r[o++] = '\n';
         line = 0;
      }
      // Up to three bytes packed into 24 bits; a missing byte counts as 0 and its character
      // becomes '=', so one byte gives two characters and "==".
      uint32_t n = static_cast<uint32_t>(in[i]) << 16;
      if (i + 1 < sz)
         n |= static_cast<uint32_t>(in[i + 1]) << 8;
      if (i + 2 < sz)
         n |= in[i + 2];
      r[o++] = cb64[(n >> 18) & 63];
      r[o++] = cb64[(n >> 12) & 63];
      r[o++] = (i + 1 < sz) ? cb64[(n >> 6) & 63] : '=';
      r[o++] = (i + 2 < sz) ? cb64[n & 63] : '=';
      line += 4;
   }
   r[o] = '\0';
   *len = o;
   return r;
}

char* base64_decode_cstr(size_t* len, const char* src) {
   *len = 0;
   if (src == nullptr)
      return nullptr;
   const unsigned char* s = reinterpret_cast<const unsigned char*>(src);

   // First pass: validate and count, so the output is sized exactly.
   size_t data = 0, pads = 0;
   // First pass: validates and counts, so the output is sized exactly.
   for (const unsigned char* p = s; *p != '\0'; p++) {
      if (b64_isSpace(*p))
         continue;
      if (*p == '=') {
         pads++;
         continue;
      }
      if (cd64.v[*p] < 0 || pads > 0)  // a bad byte, or data after the padding
         return nullptr;
      data++;
   }
   // At most two pads, and data plus pads must be whole groups of four.
   if (pads > 2 || (data + pads) % 4 != 0 || (pads > 0 && data % 4 == 0))
      return nullptr;
   // Whole groups give 3 bytes each, and a tail of k characters gives k - 1: 6 data characters
   // give 3 + 1 = 4 bytes.
   size_t out = data / 4 * 3 + (data % 4 == 0 ? 0 : data % 4 - 1);

   char* r = static_cast<char*>(malloc(out + 1));
   if (r == nullptr)
      return nullptr;
   size_t o = 0;
   uint32_t acc = 0;
   int bits = 0;
   // Stops at the first '=', which the first pass has shown ends the data.
   for (const unsigned char* p = s; *p != '\0' && *p != '='; p++) {
      if (b64_isSpace(*p))
         continue;
      // Older bits shift out of the 32-bit accumulator, but only the lowest pending bits are read.
      acc = (acc << 6) | static_cast<uint32_t>(cd64.v[*p]);
      bits += 6;
      // Each full byte is emitted as soon as 8 bits are pending; fewer than 8 leftover bits at the
      // end are dropped.
      if (bits >= 8) {
         bits -= 8;
         r[o++] = static_cast<char>((acc >> bits) & 0xFF);
      }
   }
   r[o] = '\0';
   *len = o;
   return r;
}
