// The script module "utf8": Lua's string library in terms of code points.
// Positions are byte or character positions as each function states; the
// character classes of patterns and the case and width rules come from the
// Unicode tables generated into vlua_utf8_tables.inc.
#include "vlua_utf8.hpp"

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// Code points are held unsigned in 32 bits, which is wide enough for UTF8_MAX, the largest value
// the 6-byte form can carry.
typedef uint32_t utfint;

#define UTF8_MAX 0x7FFFFFFFu   // largest value of a 6-byte sequence
#define UNICODE_MAX 0x10FFFFu
#define MAXCAPTURES 32
#define MAXCCALLS 200          // nested matcher calls before "pattern too complex"
#define L_ESC '%'
#define SPECIALS "^$*+?.([%-"
#define MSG_INVALID "invalid UTF-8 code"

// Module-private record types (an unnamed namespace keeps them out of the program's).
namespace {

// A set of code points: first, first + step, first + 2*step, and so on up to last. The lookups
// bisect on last, so each table's entries must be in ascending, non-overlapping order.
struct range_table {
   utfint first;
   utfint last;
   utfint step;
};

// Like range_table, with delta added to every member to map it. A lookup sends each listed code
// point to ch + delta and leaves all others as they are.
struct conv_table {
   utfint first;
   utfint last;
   utfint step;
   int delta;
};

} // namespace

#include "vlua_utf8_tables.inc"

/*
 * Table lookups: bisect the sorted entries by their last code point.
 */
template <size_t N>
static bool find_in_range(const range_table (&t)[N], utfint ch) {
   // After the loop, lo is the first entry whose last is not below ch. ch belongs to that entry
   // only when it is also at least first and lands on the step: for {first 10, last 20, step 2},
   // 14 matches and 15 does not.
   size_t lo = 0, hi = N;
   while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (t[mid].last < ch)
         lo = mid + 1;
      else
         hi = mid;
   }
   return lo < N && t[lo].first <= ch && (ch - t[lo].first) % t[lo].step == 0;
}

template <size_t N>
static utfint convert_char(const conv_table (&t)[N], utfint ch) {
   size_t lo = 0, hi = N;
   while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      if (t[mid].last < ch)
         lo = mid + 1;
      else
         hi = mid;
   }
   // The sum is taken in 64 bits, so a negative delta is applied before narrowing back to utfint.
   if (lo < N && t[lo].first <= ch && (ch - t[lo].first) % t[lo].step == 0)
      return (utfint)((int64_t)ch + t[lo].delta);
   return ch;
}

/*
 * Decoding and encoding.
 */
static bool iscont(const char* p) {
   // Continuation bytes have the form 10xxxxxx.
   return (*(const unsigned char*)p & 0xC0) == 0x80;
}

// Decodes one sequence starting at s (never reading at or past e). Returns the
// byte after it, or null when it is malformed, or (strict) a surrogate or a
// value above U+10FFFF.
static const char* utf8_decode(const char* s, const char* e, utfint* val, bool strict) {
   // limits[k] is the smallest value that needs k continuation bytes; a smaller value was encoded
   // longer than needed. For example, C0 80 decodes to 0, which is below 0x80, so it is rejected.
   static const utfint limits[] = {0, 0x80, 0x800, 0x10000u, 0x200000u, 0x4000000u};
   if (s >= e)
      return nullptr;
   unsigned int c = (unsigned char)s[0];
   utfint res;
   // ASCII is one byte. 0x80-0xBF is a continuation byte with no lead, and 0xFE and 0xFF start no
   // sequence, so all three are malformed.
   if (c < 0x80)
      res = c;
   else if (c < 0xC0 || c >= 0xFE)
      return nullptr;
   else {
      int count = 0; // continuation bytes
      // Counts the 1 bits below the top one: 0xE2 (1110 0010) gives 2 continuation bytes.
      for (unsigned int mask = 0x40; c & mask; mask >>= 1)
         count++;
      // The lead byte keeps 6 - count payload bits, 4 for a three-byte sequence; each continuation
      // byte then adds 6.
      res = c & ((1u << (6 - count)) - 1);
      for (int i = 1; i <= count; i++) {
         // A sequence cut short by e, or by a byte that is not a continuation byte, is malformed.
         if (s + i >= e || !iscont(s + i))
            return nullptr;
         res = (res << 6) | ((unsigned char)s[i] & 0x3F);
      }
      if (res < limits[count])
         return nullptr; // overlong
      // s now points at the last byte read, hence the s + 1 returned.
      s += count;
   }
   if (strict && (res > UNICODE_MAX || (res >= 0xD800u && res <= 0xDFFFu)))
      return nullptr;
   if (val)
      *val = res;
   return s + 1;
}

// Appends the shortest encoding of x (at most 0x7FFFFFFF, up to 6 bytes).
static void utf8_encode(std::string& out, utfint x) {
   if (x < 0x80) {
      out += (char)x;
      return;
   }
   char buf[8];
   int n = 1;
   utfint mfb = 0x3F; // largest value that still fits in the first byte
   // Bytes are written from the end of buf backwards. For x = 0xE9: buf[7] = 0xA9, x becomes 3 and
   // mfb 0x1F. 3 fits, so the lead is (~0x1F << 1) | 3 = 0xC3, giving C3 A9.
   do {
      buf[8 - n++] = (char)(0x80 | (x & 0x3F));
      x >>= 6;
      mfb >>= 1;
   } while (x > mfb);
   buf[8 - n] = (char)((~mfb << 1) | x);
   out.append(buf + 8 - n, n);
}

// Next and previous character starts, by continuation bytes only.
static const char* utf8_next(const char* s, const char* e) {
   if (s < e)
      s++;
   while (s < e && iscont(s))
      s++;
   return s;
}

static const char* utf8_prev(const char* start, const char* s) {
   if (s > start)
      s--;
   while (s > start && iscont(s))
      s--;
   return s;
}

// Counts lead bytes, so a malformed byte that is not a continuation byte still counts as one
// character.
static size_t utf8_count(const char* s, const char* e) {
   size_t n = 0;
   for (; s < e; s++)
      if (!iscont(s))
         n++;
   return n;
}

// Decodes at s with the basic rules, raising on a malformed sequence.
static const char* check_decode(lua_State* L, const char* s, const char* e, utfint* ch) {
   const char* next = utf8_decode(s, e, ch, false);
   if (next == nullptr)
      luaL_error(L, MSG_INVALID);
   return next;
}

/*
 * Positions.
 */
// Byte position relative to a length: negatives count from the end and a
// value further back than the start becomes 0.
static lua_Integer u_posrelat(lua_Integer pos, size_t len) {
   // With len 5: -1 gives 5, -5 gives 1 and -6 gives 0.
   if (pos >= 0)
      return pos;
   // Compared without negating: -pos overflows for the smallest integer (what
   // -2^63, infinities and NaN convert to).
   if (pos < -(lua_Integer)len)
      return 0;
   return (lua_Integer)len + pos + 1;
}

// Byte offset at which character number i (1-based) starts; the string's
// length when i is past the last character.
static size_t char_offset(const char* s, size_t len, lua_Integer i) {
   // A linear walk from the start. An i of 1 or less gives 0, and each step is one character as
   // utf8_next sees it.
   size_t p = 0;
   lua_Integer k = 1;
   while (p < len && k < i) {
      p = utf8_next(s + p, s + len) - s;
      k++;
   }
   return p;
}

// Character range [i, j] (character positions) into a byte range [*b, *e);
// false when the range is empty.
static bool char_range(const char* s, size_t len, lua_Integer i, lua_Integer j, size_t* b, size_t* e) {
   // Negative indices count back from n. For "héllo" (5 characters, 6 bytes) with i = 2 and j =
   // -2, j becomes 4, *b = 1 and *e = char_offset of 5 = 5, which are the bytes of "éll".
   lua_Integer n = (lua_Integer)utf8_count(s, s + len);
   if (i < 0)
      i = n + i + 1;
   if (i < 1)
      i = 1;
   if (j < 0)
      j = n + j + 1;
   // j is clamped to n but i is not, so an i past the end makes i > j and gives an empty range.
   if (j > n)
      j = n;
   if (j < 1 || i > j)
      return false;
   *b = char_offset(s, len, i);
   *e = char_offset(s, len, j + 1);
   return true;
}

/*
 * Basic functions.
 */
static int Lutf8_len(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // posi and posj are byte positions. posi may be len + 1, which counts nothing.
   lua_Integer posi = u_posrelat(luaL_optinteger(L, 2, 1), len);
   lua_Integer posj = u_posrelat(luaL_optinteger(L, 3, -1), len);
   bool lax = lua_toboolean(L, 4);
   luaL_argcheck(L, 1 <= posi && posi <= (lua_Integer)len + 1, 2, "initial position out of string");
   luaL_argcheck(L, posj <= (lua_Integer)len, 3, "final position out of string");
   lua_Integer n = 0;
   if (lax) {
      // Lax mode counts lead bytes in the byte range without decoding.
      for (lua_Integer p = posi - 1; p < posj; p++)
         if (!iscont(s + p))
            n++;
   } else {
      lua_Integer p = posi - 1;
      while (p < posj) {
         // A character that starts at or before posj is counted even when its bytes run past posj.
         // On failure the result is nil plus the 1-based byte position of the bad sequence.
         const char* next = utf8_decode(s + p, s + len, nullptr, true);
         if (next == nullptr) {
            lua_pushnil(L);
            lua_pushinteger(L, p + 1);
            return 2;
         }
         p = next - s;
         n++;
      }
   }
   lua_pushinteger(L, n);
   return 1;
}

static int Lutf8_sub(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   lua_Integer i = luaL_checkinteger(L, 2);
   lua_Integer j = luaL_optinteger(L, 3, -1);
   size_t b, e;
   // Unlike codepoint and len, i and j here are character indices. An empty range yields an empty
   // string rather than nil.
   if (char_range(s, len, i, j, &b, &e))
      lua_pushlstring(L, s + b, e - b);
   else
      lua_pushliteral(L, "");
   return 1;
}

static int Lutf8_byte(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   lua_Integer i = luaL_optinteger(L, 2, 1);
   // j defaults to i, so one index returns one code point. An empty range returns nothing.
   lua_Integer j = luaL_optinteger(L, 3, i);
   size_t b, e;
   if (!char_range(s, len, i, j, &b, &e))
      return 0;
   int n = 0;
   const char* p = s + b;
   while (p < s + e) {
      utfint ch;
      // Decoding may run to the string's end rather than e, but e lies on a character start, so
      // well-formed text ends exactly there.
      p = check_decode(L, p, s + len, &ch);
      luaL_checkstack(L, 1, "string slice too long");
      lua_pushinteger(L, ch);
      n++;
   }
   return n;
}

static int Lutf8_codepoint(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // These are byte positions. pose defaults to posi, so codepoint(s, i) decodes the one character
   // starting at byte i.
   lua_Integer posi = u_posrelat(luaL_optinteger(L, 2, 1), len);
   lua_Integer pose = u_posrelat(luaL_optinteger(L, 3, posi), len);
   bool lax = lua_toboolean(L, 4);
   luaL_argcheck(L, posi >= 1, 2, "out of range");
   luaL_argcheck(L, pose <= (lua_Integer)len, 3, "out of range");
   if (posi > pose)
      return 0;
   // Bounds the count so the int cast passed to luaL_checkstack is exact. One stack slot per byte
   // is an upper bound on the number of characters.
   if (pose - posi >= INT_MAX)
      return luaL_error(L, "string slice too long");
   int n = 0;
   const char* p = s + posi - 1;
   const char* se = s + pose;
   luaL_checkstack(L, (int)(pose - posi) + 1, "string slice too long");
   while (p < se) {
      utfint ch;
      // Decoding is strict unless lax is set. A character starting before se is decoded whole even
      // when it ends past se.
      p = utf8_decode(p, s + len, &ch, !lax);
      if (p == nullptr)
         return luaL_error(L, MSG_INVALID);
      lua_pushinteger(L, ch);
      n++;
   }
   return n;
}

static int Lutf8_char(lua_State* L) {
   int n = lua_gettop(L);
   std::string out;
   for (int i = 1; i <= n; i++) {
      lua_Integer code = luaL_checkinteger(L, i);
      // Code points up to U+10FFFF are accepted. The surrogate range passes this check and is
      // encoded as three bytes.
      luaL_argcheck(L, code >= 0 && code <= (lua_Integer)UNICODE_MAX, i, "value out of range");
      utf8_encode(out, (utfint)code);
   }
   lua_pushlstring(L, out.data(), out.size());
   return 1;
}

static int Lutf8_offset(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   lua_Integer n = luaL_checkinteger(L, 2);
   // n counts characters: positive moves forward from posi (default 1), negative moves back from
   // posi (default just past the end), and 0 finds the start of the character that holds posi.
   lua_Integer posi = n >= 0 ? 1 : (lua_Integer)len + 1;
   posi = u_posrelat(luaL_optinteger(L, 3, posi), len);
   luaL_argcheck(L, 1 <= posi && posi <= (lua_Integer)len + 1, 3, "position out of range");
   posi--; // 0-based; s[len] is the terminating zero, never a continuation byte
   if (n == 0) {
      while (posi > 0 && iscont(s + posi))
         posi--;
   } else {
      if (iscont(s + posi))
         return luaL_error(L, "initial position is a continuation byte");
      if (n < 0) {
         while (n < 0 && posi > 0) {
            do {
               posi--;
            } while (posi > 0 && iscont(s + posi));
            n++;
         }
      } else {
         n--;
         // For "héllo" and n = 3 from byte 1, n drops to 2, the steps go 0 -> 1 and then 1 -> 3
         // over é's continuation byte, and the result is 4, where the third character begins. posi
         // may reach len, giving len + 1 for one past the last character.
         while (n > 0 && posi < (lua_Integer)len) {
            do {
               posi++;
            } while (iscont(s + posi));
            n--;
         }
      }
   }
   // Steps left over mean the string ran out first, so the result is nil.
   if (n == 0)
      lua_pushinteger(L, posi + 1);
   else
      lua_pushnil(L);
   return 1;
}

// One step of codes: the control value is the byte position of the last
// character returned (0 before the first).
static int iter_aux(lua_State* L, bool strict) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // p becomes the 0-based index just past that lead byte, and skipping continuation bytes lands
   // on the next start. A negative control value ends the loop.
   lua_Integer n = lua_tointeger(L, 2);
   size_t p = 0;
   if (n > 0) {
      p = (size_t)n; // just past the last lead byte
      while (p < len && iscont(s + p))
         p++;
   }
   if (n < 0 || p >= len)
      return 0;
   utfint code;
   const char* next = utf8_decode(s + p, s + len, &code, strict);
   // A continuation byte straight after a decoded character means the sequence had too many, and
   // this is reported as an error rather than skipped.
   if (next == nullptr || (next < s + len && iscont(next)))
      return luaL_error(L, MSG_INVALID);
   lua_pushinteger(L, (lua_Integer)p + 1);
   lua_pushinteger(L, code);
   return 2;
}

static int iter_auxstrict(lua_State* L) {
   return iter_aux(L, true);
}

static int iter_auxlax(lua_State* L) {
   return iter_aux(L, false);
}

static int Lutf8_codes(lua_State* L) {
   bool lax = lua_toboolean(L, 2);
   luaL_checkstring(L, 1);
   // Returns the iterator, the subject and 0 for a generic for. The lax flag is the second
   // argument to codes.
   lua_pushcfunction(L, lax ? iter_auxlax : iter_auxstrict);
   lua_pushvalue(L, 1);
   lua_pushinteger(L, 0);
   return 3;
}

static int Lutf8_reverse(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   bool lax = lua_toboolean(L, 2);
   std::string out;
   out.reserve(len);
   const char* e = s + len;
   // Lax mode reverses whole byte groups (a lead byte and the continuation bytes after it) without
   // decoding.
   if (lax) {
      while (e > s) {
         const char* b = utf8_prev(s, e);
         out.append(b, e - b);
         e = b;
      }
   } else {
      // Combining marks are held back until their base character is emitted,
      // so they stay after it.
      std::string held;
      while (e > s) {
         const char* b = utf8_prev(s, e);
         utfint ch;
         // Each group must decode strictly and end exactly at e, or the string is rejected.
         const char* next = utf8_decode(b, e, &ch, true);
         if (next != e)
            return luaL_error(L, MSG_INVALID);
         // held keeps consecutive marks in their original order, since each earlier one is put in
         // front. For example, B M1 M2 is read backwards as M2, M1, B and yields B M1 M2.
         if (find_in_range(compose_table, ch))
            held.insert(0, b, e - b);
         else {
            out.append(b, e - b);
            out += held;
            held.clear();
         }
         e = b;
      }
      out += held; // marks at the very start have no base: kept as they are
   }
   lua_pushlstring(L, out.data(), out.size());
   return 1;
}

// Case mappings of a code point or of every code point of a string.
template <size_t N>
static int convert(lua_State* L, const conv_table (&t)[N]) {
   int type = lua_type(L, 1);
   if (type == LUA_TNUMBER) {
      // A number outside 0..UTF8_MAX comes back unchanged.
      lua_Integer c = lua_tointeger(L, 1);
      if (c >= 0 && c <= (lua_Integer)UTF8_MAX)
         c = convert_char(t, (utfint)c);
      lua_pushinteger(L, c);
   } else if (type == LUA_TSTRING) {
      size_t len;
      const char* s = lua_tolstring(L, 1, &len);
      const char* e = s + len;
      std::string out;
      out.reserve(len);
      while (s < e) {
         utfint ch;
         // Malformed input raises an error. Valid characters are re-encoded after mapping, so the
         // byte length may change.
         s = check_decode(L, s, e, &ch);
         utf8_encode(out, convert_char(t, ch));
      }
      lua_pushlstring(L, out.data(), out.size());
   } else
      return luaL_typerror(L, 1, "number/string");
   return 1;
}

static int Lutf8_lower(lua_State* L) {
   return convert(L, tolower_table);
}
static int Lutf8_upper(lua_State* L) {
   return convert(L, toupper_table);
}
static int Lutf8_title(lua_State* L) {
   return convert(L, totitle_table);
}
static int Lutf8_fold(lua_State* L) {
   return convert(L, tofold_table);
}

/*
 * Escapes, insert and remove.
 */
static bool digit_of(int c, int base, utfint* d) {
   if (c >= '0' && c <= '9')
      *d = c - '0';
   else if (base == 16 && c >= 'a' && c <= 'f')
      *d = c - 'a' + 10;
   else if (base == 16 && c >= 'A' && c <= 'F')
      *d = c - 'A' + 10;
   else
      return false;
   return (int)*d < base;
}

// Reads the number of an escape at *ps: bare digits, or digits in braces.
static utfint parse_escape(lua_State* L, const char** ps, const char* e, int base) {
   const char* s = *ps;
   uint64_t v = 0;
   utfint d = 0;
   // v is kept in 64 bits so that one more digit cannot overflow before the range check.
   auto add = [&](utfint digit) {
      v = v * base + digit;
      // Values become up to 6-byte sequences; larger ones have no encoding.
      if (v > UTF8_MAX)
         luaL_error(L, "escape value out of range");
   };
   // Braces take any number of digits, and "{}" gives 0; a missing '}' raises an error. Bare
   // digits are read for as long as they last, so "%2331" is one escape with value 2331.
   if (s < e && *s == '{') {
      s++;
      for (;;) {
         if (s >= e)
            luaL_error(L, "invalid escape '%c'", '{');
         if (*s == '}')
            break;
         if (!digit_of((unsigned char)*s, base, &d))
            luaL_error(L, "invalid escape '%c'", *s);
         add(d);
         s++;
      }
      s++;
   } else {
      while (s < e && digit_of((unsigned char)*s, base, &d)) {
         add(d);
         s++;
      }
   }
   *ps = s;
   return (utfint)v;
}

static int Lutf8_escape(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   const char* e = s + len;
   std::string out;
   out.reserve(len);
   // Characters are decoded as they are copied, so malformed input raises.
   auto copy_char = [&]() {
      const char* next = check_decode(L, s, e, nullptr);
      out.append(s, next - s);
      s = next;
   };
   while (s < e) {
      if (*s != L_ESC) {
         copy_char();
         continue;
      }
      s++;
      if (s >= e) { // a lone "%" at the end stands for itself
         out += L_ESC;
         break;
      }
      // Any other character after '%' is copied without the '%': "%%" gives "%", "%q" gives "q",
      // and a "%u" with no digit or brace after it gives "u".
      int c = (unsigned char)*s;
      utfint d;
      // A bare digit or '{' starts a decimal escape, so "%233" and "%x{E9}" both give U+00E9.
      if (digit_of(c, 10, &d) || c == '{')
         utf8_encode(out, parse_escape(L, &s, e, 10));
      else if ((c == 'u' || c == 'U' || c == 'x' || c == 'X') && s + 1 < e &&
               (s[1] == '{' || digit_of((unsigned char)s[1], (c == 'x' || c == 'X') ? 16 : 10, &d))) {
         // Skips the letter. %u and %U read decimal; %x and %X read hexadecimal.
         s++;
         utf8_encode(out, parse_escape(L, &s, e, (c == 'x' || c == 'X') ? 16 : 10));
      } else
         copy_char();
   }
   lua_pushlstring(L, out.data(), out.size());
   return 1;
}

static int Lutf8_insert(lua_State* L) {
   size_t len, sublen;
   const char* s = luaL_checklstring(L, 1, &len);
   size_t at = len;
   const char* sub;
   // If the second argument is a number, it is a character index and the text is the third
   // argument; otherwise the text is the second argument and goes at the end. The inserted text is
   // not checked as UTF-8.
   if (lua_type(L, 2) == LUA_TNUMBER) {
      lua_Integer i = lua_tointeger(L, 2);
      sub = luaL_checklstring(L, 3, &sublen);
      lua_Integer n = (lua_Integer)utf8_count(s, s + len);
      // 0 appends and negatives count back. In "abc", -1 gives i = 3, so inserting "X" yields
      // "abXc".
      if (i < 0)
         i = n + i + 1;
      else if (i == 0)
         i = n + 1;
      luaL_argcheck(L, i >= 1 && i <= n + 1, 2, "invalid index");
      at = char_offset(s, len, i);
   } else
      sub = luaL_checklstring(L, 2, &sublen);
   std::string out;
   out.reserve(len + sublen);
   out.append(s, at);
   out.append(sub, sublen);
   out.append(s + at, len - at);
   lua_pushlstring(L, out.data(), out.size());
   return 1;
}

static int Lutf8_remove(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // By default the last character is removed. With i = 2 alone, everything from the second
   // character to the end is removed.
   lua_Integer i = luaL_optinteger(L, 2, -1);
   lua_Integer j = luaL_optinteger(L, 3, -1);
   size_t b, e;
   if (!char_range(s, len, i, j, &b, &e)) {
      // An empty range returns the subject itself.
      lua_settop(L, 1);
      return 1;
   }
   std::string out;
   out.reserve(len - (e - b));
   out.append(s, b);
   out.append(s + e, len - e);
   lua_pushlstring(L, out.data(), out.size());
   return 1;
}

/*
 * charpos and next: moving over characters from a byte position.
 */
static int push_charpos(lua_State* L, const char* s, size_t len, lua_Integer p, lua_Integer n) {
   // p is a 0-based byte offset. It is clamped to the string, moved back to the start of its
   // character, then moved n characters forward or back. Nothing is returned when steps remain or
   // the result is at the end.
   if (p < 0)
      p = 0;
   if (p > (lua_Integer)len)
      p = len;
   while (p > 0 && p < (lua_Integer)len && iscont(s + p)) // start of the character containing p
      p--;
   for (; n > 0 && p < (lua_Integer)len; n--)
      p = utf8_next(s + p, s + len) - s;
   for (; n < 0 && p > 0; n++)
      p = utf8_prev(s, s + p) - s;
   if (n != 0 || p >= (lua_Integer)len)
      return 0;
   utfint ch = 0;
   if (utf8_decode(s + p, s + len, &ch, false) == nullptr)
      ch = 0; // malformed input is reported by the code point, not an error
   lua_pushinteger(L, p + 1);
   lua_pushinteger(L, ch);
   return 2;
}

static int Lutf8_charpos(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // Without a third argument, the second is a character number: 1 (and 0) give the first
   // character and -1 the last. With a third argument, the second is a byte position and the third
   // a character offset from there.
   if (lua_isnoneornil(L, 3)) {
      lua_Integer n = luaL_optinteger(L, 2, 0);
      if (n >= 0)
         return push_charpos(L, s, len, 0, n > 0 ? n - 1 : 0);
      // From just past the end, -n characters back.
      lua_Integer p = len;
      // Walking back from len lands on the start of the -n-th character from the end. Too few
      // characters leave n below 0, and nothing is returned.
      for (; n < 0 && p > 0; n++)
         p = utf8_prev(s, s + p) - s;
      return n == 0 ? push_charpos(L, s, len, p, 0) : 0;
   }
   lua_Integer i = u_posrelat(luaL_optinteger(L, 2, 1), len);
   if (i < 1)
      i = 1;
   return push_charpos(L, s, len, i - 1, luaL_checkinteger(L, 3));
}

static int Lutf8_next(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   // Without i, n defaults to 0 and the first character is returned. With i, n defaults to 1, so
   // next(s, p) gives the character after the one at p. Called with (s, nil) and then with its own
   // results, it works as a generic-for iterator.
   bool has_i = !lua_isnoneornil(L, 2);
   lua_Integer i = u_posrelat(luaL_optinteger(L, 2, 1), len);
   lua_Integer n = luaL_optinteger(L, 3, has_i ? 1 : 0);
   if (i < 1)
      i = 1;
   // A start past the last byte ends the iteration.
   if (i > (lua_Integer)len)
      return 0;
   return push_charpos(L, s, len, i - 1, n);
}

/*
 * Display widths.
 */
static int char_width(utfint ch, bool ambi_wide, int default_width) {
   int w;
   // The tables are checked in this order, so a code point listed as double width is 2 whatever
   // the others hold. Marks and unprintable characters take default_width, which is 0 unless
   // given.
   if (find_in_range(doublewidth_table, ch))
      w = 2;
   else if (find_in_range(ambiwidth_table, ch))
      w = ambi_wide ? 2 : 1;
   else if (find_in_range(compose_table, ch) || find_in_range(unprintable_table, ch))
      w = 0;
   else
      w = 1;
   return w == 0 ? default_width : w;
}

// The optional default width (0): truncated and held within the int's range, as
// a cast would make 2^32 + 2 a width of 2; NaN has no such value.
static int u_optwidth(lua_State* L, int ind) {
   if (lua_isnoneornil(L, ind))
      return 0;
   const lua_Number w = luaL_checknumber(L, ind);
   if (w != w)
      luaL_argerror(L, ind, "number has no integer representation");
   return (int)(w < (lua_Number)INT_MIN ? INT_MIN : w > (lua_Number)INT_MAX ? INT_MAX : w);
}

static int Lutf8_width(lua_State* L) {
   int type = lua_type(L, 1);
   bool ambi_wide = lua_toboolean(L, 2);
   int default_width = u_optwidth(L, 3);
   if (type == LUA_TNUMBER) {
      // Past the largest code there is no character: a cast would make 2^32 +
      // 0x3000 the wide U+3000.
      const lua_Number c = lua_tonumber(L, 1);
      // !(c > 0) also catches NaN and negatives, both of which give code 0.
      const utfint code = !(c > 0) ? 0 : c > (lua_Number)UTF8_MAX ? UTF8_MAX : (utfint)c;
      lua_pushinteger(L, char_width(code, ambi_wide, default_width));
   } else if (type == LUA_TSTRING) {
      size_t len;
      const char* s = lua_tolstring(L, 1, &len);
      const char* e = s + len;
      lua_Integer width = 0;
      while (s < e) {
         utfint ch;
         s = check_decode(L, s, e, &ch);
         width += char_width(ch, ambi_wide, default_width);
      }
      lua_pushinteger(L, width);
   } else
      return luaL_typerror(L, 1, "number/string");
   return 1;
}

static int Lutf8_widthindex(lua_State* L) {
   size_t len;
   const char* s = luaL_checklstring(L, 1, &len);
   const char* e = s + len;
   lua_Integer column = luaL_checkinteger(L, 2);
   bool ambi_wide = lua_toboolean(L, 3);
   int default_width = u_optwidth(L, 4);
   lua_Integer idx = 1;
   while (s < e) {
      utfint ch = 0;
      s = check_decode(L, s, e, &ch);
      // Walks characters until the column falls inside one. For "abc" and column 2, a has width 1,
      // so column becomes 1, and then b matches, giving 2, 1, 1 (index, column within the
      // character, width).
      int w = char_width(ch, ambi_wide, default_width);
      // column <= w rather than column - w <= 0: the subtraction overflows
      // for columns near the smallest integer.
      if (column <= w) {
         lua_pushinteger(L, idx);
         lua_pushinteger(L, column);
         lua_pushinteger(L, w);
         return 3;
      }
      // A negative default width moves the column up: saturate there too.
      if (__builtin_sub_overflow(column, (lua_Integer)w, &column))
         column = std::numeric_limits<lua_Integer>::max();
      idx++;
   }
   // Past the end, only the index one beyond the last character is returned.
   lua_pushinteger(L, idx);
   return 1;
}

static int Lutf8_ncasecmp(lua_State* L) {
   size_t la, lb;
   const char* a = luaL_checklstring(L, 1, &la);
   const char* b = luaL_checklstring(L, 2, &lb);
   const char* ea = a + la;
   const char* eb = b + lb;
   // Compares case-folded code points one at a time. When one string is a prefix of the other, the
   // shorter sorts first. Both strings are decoded, so malformed input raises an error.
   while (a < ea || b < eb) {
      if (a >= ea) {
         lua_pushinteger(L, -1);
         return 1;
      }
      if (b >= eb) {
         lua_pushinteger(L, 1);
         return 1;
      }
      utfint ca, cb;
      a = check_decode(L, a, ea, &ca);
      b = check_decode(L, b, eb, &cb);
      ca = convert_char(tofold_table, ca);
      cb = convert_char(tofold_table, cb);
      if (ca != cb) {
         lua_pushinteger(L, ca < cb ? -1 : 1);
         return 1;
      }
   }
   lua_pushinteger(L, 0);
   return 1;
}

/*
 * Pattern matching: Lua's pattern language read code point by code point.
 */
#define CAP_UNFINISHED (-1)
#define CAP_POSITION (-2)

namespace {

// Holds the state of one matching attempt. capture[k].len holds the byte length of a closed
// capture, CAP_UNFINISHED while it is open, or CAP_POSITION for ().
struct MatchState {
   const char* src_init; // start of the subject
   const char* src_end;  // end of the subject
   const char* p_end;    // end of the pattern
   lua_State* L;
   int matchdepth; // calls left before "pattern too complex"
   int level;      // captures in use
   struct {
      const char* init;
      ptrdiff_t len;
   } capture[MAXCAPTURES];
};

} // namespace

static const char* match(MatchState* ms, const char* s, const char* p);

// l arrives as the digit character of the escape, so '1' maps to capture 0. '0', or an index
// naming an open capture, raises an error.
static int check_capture(MatchState* ms, int l) {
   l -= '1';
   if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
      return luaL_error(ms->L, "invalid capture index"); // the string library's text
   return l;
}

// The innermost capture still open is the one a ')' closes. With none open, the pattern is
// malformed.
static int capture_to_close(MatchState* ms) {
   int level = ms->level;
   for (level--; level >= 0; level--)
      if (ms->capture[level].len == CAP_UNFINISHED)
         return level;
   return luaL_error(ms->L, "invalid pattern capture");
}

// Decodes a code point of the pattern or the subject, raising when malformed.
static const char* m_decode(MatchState* ms, const char* s, const char* e, utfint* ch) {
   return check_decode(ms->L, s, e, ch);
}

// The end of the single-character item that starts at p.
static const char* classEnd(MatchState* ms, const char* p) {
   // Returns the byte after the item. An escape covers the whole UTF-8 character after '%'. In a
   // set, a ']' right after '[' or '[^' is a member, because one character is consumed before the
   // first test.
   const char* pe = ms->p_end;
   if (*p == L_ESC) {
      p++;
      if (p >= pe)
         luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return utf8_next(p, pe);
   }
   if (*p == '[') {
      p++;
      if (p < pe && *p == '^')
         p++;
      do { // look for a ']'; the first character of the set may be one
         if (p >= pe)
            luaL_error(ms->L, "malformed pattern (missing ']')");
         bool esc = (*p == L_ESC);
         p = utf8_next(p, pe);
         if (esc && p < pe)
            p = utf8_next(p, pe); // skip escapes such as "%]"
      } while (p >= pe || *p != ']');
      return p + 1;
   }
   return utf8_next(p, pe);
}

static bool match_class(utfint c, utfint cl) {
   // The class letter is lowered first, so %a and %A pick the same table; whether cl itself is
   // lower case then decides complementing. Letters with no class compare literally, so "%."
   // matches only '.'.
   utfint lcl = convert_char(tolower_table, cl);
   bool res;
   switch (lcl) {
   case 'a': res = find_in_range(alpha_table, c); break;
   case 'c': res = find_in_range(cntrl_table, c); break;
   case 'd': res = find_in_range(digit_table, c); break;
   case 'g':
      res = (find_in_range(graph_table, c) || find_in_range(compose_table, c)) && !find_in_range(space_table, c);
      break;
   case 'l': res = find_in_range(lower_table, c); break;
   case 'p': res = find_in_range(punct_table, c); break;
   case 's': res = find_in_range(space_table, c); break;
   case 't': res = find_in_range(compose_table, c); break;
   case 'u': res = find_in_range(upper_table, c); break;
   case 'w': res = find_in_range(alpha_table, c) || find_in_range(alnum_extend_table, c); break;
   case 'x': res = find_in_range(xdigit_table, c); break;
   case 'z': res = (c == 0); break;
   default: return cl == c;
   }
   // An upper-case class letter denotes the complement of its class.
   if (!find_in_range(lower_table, cl))
      res = !res;
   return res;
}

// p is at '[' and ec at the closing ']'.
static bool matchbracketclass(MatchState* ms, utfint c, const char* p, const char* ec) {
   // Members are whole code points. "x-y" is an inclusive code point range, and a '-' with nothing
   // after it before ']' is literal.
   bool sig = true;
   p++;
   if (*p == '^') {
      sig = false;
      p++;
   }
   while (p < ec) {
      utfint ch = 0;
      const char* next = m_decode(ms, p, ec, &ch);
      if (ch == L_ESC) {
         utfint cl;
         p = m_decode(ms, next, ec, &cl);
         if (match_class(c, cl))
            return sig;
      } else if (next < ec && *next == '-' && next + 1 < ec) {
         utfint last;
         p = m_decode(ms, next + 1, ec, &last);
         if (ch <= c && c <= last)
            return sig;
      } else {
         p = next;
         if (ch == c)
            return sig;
      }
   }
   return !sig;
}

static bool singlematch(MatchState* ms, utfint c, const char* p, const char* ep) {
   switch (*p) {
   case '.': return true;
   case L_ESC: {
      utfint cl;
      m_decode(ms, p + 1, ep, &cl);
      return match_class(c, cl);
   }
   // ep - 1 is the closing ']' that classEnd stepped over.
   case '[': return matchbracketclass(ms, c, p, ep - 1);
   default: {
      utfint pc;
      m_decode(ms, p, ep, &pc);
      return pc == c;
   }
   }
}

// Whether the subject character at s exists and matches the item [p, ep);
// *next is set past it.
static bool subject_match(MatchState* ms, const char* s, const char* p, const char* ep, const char** next) {
   // The end of the subject never matches, which is what stops the expansions.
   if (s >= ms->src_end)
      return false;
   utfint c;
   *next = m_decode(ms, s, ms->src_end, &c);
   return singlematch(ms, c, p, ep);
}

static const char* matchbalance(MatchState* ms, const char* s, const char** pp) {
   const char* p = *pp;
   // %b needs two characters after it, and either may be multibyte. The pattern is consumed even
   // when the subject fails, but match uses *pp only on success.
   if (p >= ms->p_end || utf8_next(p, ms->p_end) >= ms->p_end)
      luaL_error(ms->L, "unbalanced pattern"); // the string library's text
   utfint open, close;
   p = m_decode(ms, p, ms->p_end, &open);
   p = m_decode(ms, p, ms->p_end, &close);
   *pp = p;
   if (s >= ms->src_end)
      return nullptr;
   utfint c;
   s = m_decode(ms, s, ms->src_end, &c);
   if (c != open)
      return nullptr;
   // Counts nesting: in "(a(b))c" with %b(), the match ends after the second ')'.
   int cont = 1;
   while (s < ms->src_end) {
      s = m_decode(ms, s, ms->src_end, &c);
      if (c == close) {
         if (--cont == 0)
            return s;
      } else if (c == open)
         cont++;
   }
   return nullptr;
}

// Greedy: takes as many matching characters as possible, then gives them back one at a time until
// the rest of the pattern matches.
static const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
   const char* e = s;
   const char* next;
   while (subject_match(ms, e, p, ep, &next))
      e = next;
   // Every character between s and e decoded whole, so stepping back over
   // continuation bytes finds each start again.
   for (;;) {
      const char* res = match(ms, e, ep + 1);
      if (res != nullptr)
         return res;
      if (e == s)
         return nullptr;
      e = utf8_prev(s, e);
   }
}

// Lazy: tries the rest of the pattern first and takes one more matching character only when that
// fails.
static const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
   for (;;) {
      const char* res = match(ms, s, ep + 1);
      if (res != nullptr)
         return res;
      const char* next;
      if (subject_match(ms, s, p, ep, &next))
         s = next;
      else
         return nullptr;
   }
}

static const char* start_capture(MatchState* ms, const char* s, const char* p, int what) {
   if (ms->level >= MAXCAPTURES)
      luaL_error(ms->L, "too many captures");
   // The capture is recorded before matching goes on. If the rest fails, it is dropped, so
   // backtracking sees the earlier level.
   ms->capture[ms->level].init = s;
   ms->capture[ms->level].len = what;
   ms->level++;
   const char* res = match(ms, s, p);
   if (res == nullptr)
      ms->level--; // undo capture
   return res;
}

static const char* end_capture(MatchState* ms, const char* s, const char* p) {
   int l = capture_to_close(ms);
   // Closing sets the byte length. If the rest fails, the capture is reopened so a later
   // alternative can close it elsewhere.
   ms->capture[l].len = s - ms->capture[l].init;
   const char* res = match(ms, s, p);
   if (res == nullptr)
      ms->capture[l].len = CAP_UNFINISHED;
   return res;
}

// A back-reference compares the capture's bytes.
static const char* match_capture(MatchState* ms, const char* s, int l) {
   l = check_capture(ms, l);
   ptrdiff_t len = ms->capture[l].len;
   if (len < 0) // a position capture has no text
      return nullptr;
   // Bytes are compared exactly, with no case folding.
   if (ms->src_end - s >= len && memcmp(ms->capture[l].init, s, (size_t)len) == 0)
      return s + len;
   return nullptr;
}

static const char* match(MatchState* ms, const char* s, const char* p) {
   // matchdepth bounds nesting and is restored at done, so only calls still on the C stack count
   // against it.
   if (ms->matchdepth-- == 0)
      luaL_error(ms->L, "pattern too complex");
   for (;;) {
      if (p == ms->p_end)
         break;
      switch (*p) {
      case '(':
         if (p + 1 < ms->p_end && p[1] == ')')
            s = start_capture(ms, s, p + 2, CAP_POSITION);
         else
            s = start_capture(ms, s, p + 1, CAP_UNFINISHED);
         goto done;
      case ')':
         s = end_capture(ms, s, p + 1);
         goto done;
      case '$':
         // '$' anchors only as the pattern's last character; anywhere else it is literal.
         if (p + 1 != ms->p_end)
            goto dflt;
         s = (s == ms->src_end) ? s : nullptr;
         goto done;
      case L_ESC:
         if (p + 1 >= ms->p_end)
            goto dflt; // classEnd raises "ends with '%'"
         switch (p[1]) {
         case 'b': {
            const char* pp = p + 2;
            s = matchbalance(ms, s, &pp);
            if (s != nullptr) {
               p = pp;
               continue;
            }
            goto done;
         }
         case 'f': {
            p += 2;
            if (p >= ms->p_end || *p != '[')
               luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = classEnd(ms, p);
            // The frontier matches where the previous character is outside the set and the current
            // one is inside it. The subject's start and end count as code point 0.
            utfint prev = 0, cur = 0;
            if (s > ms->src_init)
               m_decode(ms, utf8_prev(ms->src_init, s), ms->src_end, &prev);
            if (s < ms->src_end)
               m_decode(ms, s, ms->src_end, &cur);
            if (!matchbracketclass(ms, prev, p, ep - 1) && matchbracketclass(ms, cur, p, ep - 1)) {
               p = ep;
               continue;
            }
            s = nullptr;
            goto done;
         }
         case '0': case '1': case '2': case '3': case '4':
         case '5': case '6': case '7': case '8': case '9':
            s = match_capture(ms, s, (unsigned char)p[1]);
            if (s != nullptr) {
               p += 2;
               continue;
            }
            goto done;
         default:
            goto dflt;
         }
      default:
      dflt: {
         const char* ep = classEnd(ms, p);
         const char* next = nullptr;
         bool m = subject_match(ms, s, p, ep, &next);
         // epc is the byte after the item, or '\0' at the pattern's end, so that no quantifier is
         // seen there.
         char epc = ep < ms->p_end ? *ep : '\0';
         if (!m) {
            if (epc == '*' || epc == '?' || epc == '-') { // accept empty
               p = ep + 1;
               continue;
            }
            s = nullptr;
            goto done;
         }
         switch (epc) {
         case '?': {
            // '?' tries with the character first and falls back to skipping the item.
            const char* res = match(ms, next, ep + 1);
            if (res != nullptr)
               s = res;
            else {
               p = ep + 1;
               continue;
            }
            goto done;
         }
         case '+':
            // '+' has already matched one character, so expansion starts after it.
            s = max_expand(ms, next, p, ep);
            goto done;
         case '*':
            s = max_expand(ms, s, p, ep);
            goto done;
         case '-':
            s = min_expand(ms, s, p, ep);
            goto done;
         default:
            s = next;
            p = ep;
            continue;
         }
      }
      }
   }
done:
   ms->matchdepth++;
   return s;
}

// Character position (1-based) of the byte at s.
static lua_Integer char_pos(MatchState* ms, const char* s) {
   // Walks from the subject's start, so the positions reported are character positions, at linear
   // cost.
   return (lua_Integer)utf8_count(ms->src_init, s) + 1;
}

static void push_onecapture(MatchState* ms, int i, const char* s, const char* e) {
   if (i >= ms->level) {
      // With no captures, capture 0 is the whole match; a higher index raises an error.
      if (i == 0) // no captures: the whole match
         lua_pushlstring(ms->L, s, e - s);
      else
         luaL_error(ms->L, "invalid capture index");
      return;
   }
   ptrdiff_t l = ms->capture[i].len;
   if (l == CAP_UNFINISHED)
      luaL_error(ms->L, "unfinished capture");
   if (l == CAP_POSITION)
      lua_pushinteger(ms->L, char_pos(ms, ms->capture[i].init));
   else
      lua_pushlstring(ms->L, ms->capture[i].init, l);
}

static int push_captures(MatchState* ms, const char* s, const char* e) {
   // Without captures, the whole match is one value, except in find (where s is null), since there
   // the positions are the result.
   int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
   luaL_checkstack(ms->L, nlevels, "too many captures");
   for (int i = 0; i < nlevels; i++)
      push_onecapture(ms, i, s, e);
   return nlevels;
}

static void prepstate(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
   ms->L = L;
   ms->matchdepth = MAXCCALLS;
   ms->src_init = s;
   ms->src_end = s + ls;
   ms->p_end = p + lp;
   ms->level = 0;
}

static void reprepstate(MatchState* ms) {
   // Runs before each start position, so every attempt gets the full depth and no captures.
   ms->level = 0;
   ms->matchdepth = MAXCCALLS;
}

static bool nospecials(const char* p, size_t l) {
   // SPECIALS is ASCII, and every byte of a multibyte UTF-8 character is 0x80 or above, so only
   // ASCII bytes can trip this check. For a zero byte, strchr finds the terminator, so a pattern
   // containing one also counts as special.
   for (size_t i = 0; i < l; i++)
      if (strchr(SPECIALS, p[i]) != nullptr)
         return false;
   return true;
}

static const char* lmemfind(const char* s1, size_t l1, const char* s2, size_t l2) {
   if (l2 == 0)
      return s1;
   if (l2 > l1)
      return nullptr;
   // end is one past the last place a match of l2 bytes can begin. memchr finds candidates by
   // their first byte, and memcmp checks the rest.
   const char* end = s1 + (l1 - l2) + 1;
   for (const char* p = s1; p < end; p++) {
      p = static_cast<const char*>(memchr(p, *s2, end - p));
      if (p == nullptr)
         return nullptr;
      if (memcmp(p, s2, l2) == 0)
         return p;
   }
   return nullptr;
}

static int str_find_aux(lua_State* L, bool find) {
   size_t ls, lp;
   const char* s = luaL_checklstring(L, 1, &ls);
   const char* p = luaL_checklstring(L, 2, &lp);
   lua_Integer n = (lua_Integer)utf8_count(s, s + ls);
   lua_Integer init = luaL_optinteger(L, 3, 1);
   // init is a character index: negatives count from the end, 0 acts as 1, and one past the last
   // character still allows an empty match.
   if (init < 0) {
      init = n + init + 1;
      if (init < 1)
         init = 1;
   } else if (init == 0)
      init = 1;
   if (init > n + 1) {
      lua_pushnil(L);
      return 1;
   }
   size_t start = char_offset(s, ls, init);
   // A plain search is used when the fourth argument is true or the pattern has no specials. For
   // "héllo" and "ll", the match starts at byte offset 3, so the result is characters 3 and 4.
   if (find && (lua_toboolean(L, 4) || nospecials(p, lp))) {
      const char* s2 = lmemfind(s + start, ls - start, p, lp);
      if (s2 != nullptr) {
         lua_Integer b = (lua_Integer)utf8_count(s, s2) + 1;
         lua_pushinteger(L, b);
         lua_pushinteger(L, b + (lua_Integer)utf8_count(p, p + lp) - 1);
         return 2;
      }
   } else {
      MatchState ms;
      const char* s1 = s + start;
      // '^' anchors only at the pattern's start. It is stripped, and it limits the loop to one
      // attempt.
      bool anchor = (lp > 0 && *p == '^');
      if (anchor) {
         p++;
         lp--;
      }
      prepstate(&ms, L, s, ls, p, lp);
      for (;;) {
         reprepstate(&ms);
         const char* e = match(&ms, s1, p);
         if (e != nullptr) {
            if (find) {
               lua_pushinteger(L, char_pos(&ms, s1));
               lua_pushinteger(L, char_pos(&ms, e) - 1);
               return push_captures(&ms, nullptr, nullptr) + 2;
            }
            return push_captures(&ms, s1, e);
         }
         if (anchor || s1 >= ms.src_end)
            break;
         // Start positions advance one character at a time, never into a continuation byte.
         s1 = utf8_next(s1, ms.src_end);
      }
   }
   lua_pushnil(L);
   return 1;
}

static int Lutf8_find(lua_State* L) {
   return str_find_aux(L, true);
}

static int Lutf8_match(lua_State* L) {
   return str_find_aux(L, false);
}

// Upvalues: the subject, the pattern and the byte offset to go on from.
static int gmatch_aux(lua_State* L) {
   size_t ls, lp;
   const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
   const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
   // The upvalue is a 0-based byte offset. ls + 1 marks the end, so the next call returns nothing.
   lua_Integer pos = lua_tointeger(L, lua_upvalueindex(3));
   if (pos < 0 || pos > (lua_Integer)ls)
      return 0;
   MatchState ms;
   prepstate(&ms, L, s, ls, p, lp);
   for (const char* src = s + pos;; src = utf8_next(src, ms.src_end)) {
      reprepstate(&ms);
      const char* e = match(&ms, src, p);
      if (e != nullptr) {
         // After an empty match go on one whole character later.
         lua_Integer newstart = e - s;
         // For pattern "x*" on "ab", the empty match at byte 0 makes the next start 1, after "a".
         // An empty match at the end sets ls + 1.
         if (e == src)
            newstart = (e < ms.src_end) ? utf8_next(e, ms.src_end) - s : (lua_Integer)ls + 1;
         lua_pushinteger(L, newstart);
         lua_replace(L, lua_upvalueindex(3));
         return push_captures(&ms, src, e);
      }
      if (src >= ms.src_end)
         break;
   }
   lua_pushinteger(L, (lua_Integer)ls + 1);
   lua_replace(L, lua_upvalueindex(3));
   return 0;
}

static int Lutf8_gmatch(lua_State* L) {
   luaL_checkstring(L, 1);
   luaL_checkstring(L, 2);
   // Trims extra arguments so the closure gets exactly the subject, the pattern and offset 0.
   lua_settop(L, 2);
   lua_pushinteger(L, 0);
   lua_pushcclosure(L, gmatch_aux, 3);
   return 1;
}

static void add_s(MatchState* ms, std::string& b, const char* s, const char* e) {
   size_t l;
   lua_State* L = ms->L;
   // In the replacement text, %0 is the whole match, %1 to %9 are the captures (%1 is the whole
   // match when there are none), and %% is a percent sign. Any other character after '%', or a
   // lone '%' at the end, raises an error.
   const char* news = lua_tolstring(L, 3, &l);
   for (size_t i = 0; i < l; i++) {
      if (news[i] != L_ESC) {
         b += news[i];
         continue;
      }
      i++;
      if (i < l && news[i] == L_ESC)
         b += L_ESC;
      else if (i < l && news[i] >= '0' && news[i] <= '9') {
         if (news[i] == '0')
            b.append(s, e - s);
         else {
            push_onecapture(ms, news[i] - '1', s, e);
            size_t cl;
            const char* cs = lua_tolstring(L, -1, &cl); // a position capture is a number
            b.append(cs, cl);
            lua_pop(L, 1);
         }
      } else
         luaL_error(L, "invalid use of '%c' in replacement string", L_ESC);
   }
}

static void add_value(MatchState* ms, std::string& b, const char* s, const char* e, int tr) {
   lua_State* L = ms->L;
   switch (tr) {
   case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      int n = push_captures(ms, s, e);
      lua_call(L, n, 1);
      break;
   }
   case LUA_TTABLE:
      // A table is indexed by the first capture, or by the whole match when there are no captures.
      push_onecapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
   default: // LUA_TNUMBER or LUA_TSTRING
      add_s(ms, b, s, e);
      return;
   }
   if (!lua_toboolean(L, -1)) { // nil or false: keep the original text
      lua_pop(L, 1);
      b.append(s, e - s);
      return;
   }
   if (!lua_isstring(L, -1))
      luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
   size_t l;
   const char* v = lua_tolstring(L, -1, &l);
   b.append(v, l);
   lua_pop(L, 1);
}

static int Lutf8_gsub(lua_State* L) {
   size_t srcl, lp;
   const char* src = luaL_checklstring(L, 1, &srcl);
   const char* p = luaL_checklstring(L, 2, &lp);
   int tr = lua_type(L, 3);
   // Each pass either advances src or breaks, so there are at most srcl + 1 passes and the default
   // never limits.
   lua_Integer max_s = luaL_optinteger(L, 4, (lua_Integer)srcl + 1);
   luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                 "string/function/table expected");
   bool anchor = (lp > 0 && *p == '^');
   if (anchor) {
      p++;
      lp--;
   }
   std::string b;
   MatchState ms;
   prepstate(&ms, L, src, srcl, p, lp);
   lua_Integer n = 0;
   while (n < max_s) {
      reprepstate(&ms);
      const char* e = match(&ms, src, p);
      if (e != nullptr) {
         n++;
         add_value(&ms, b, src, e, tr);
      }
      // After an empty match, or no match, one whole character is copied as it is and the search
      // moves past it, so empty matches do not repeat at the same place.
      if (e != nullptr && e > src)
         src = e;
      else if (src < ms.src_end) {
         const char* next = utf8_next(src, ms.src_end);
         b.append(src, next - src);
         src = next;
      } else
         break;
      if (anchor)
         break;
   }
   // The unscanned tail, including everything after an anchored pass, is copied unchanged.
   b.append(src, ms.src_end - src);
   lua_pushlstring(L, b.data(), b.size());
   lua_pushinteger(L, n);
   return 2;
}

static const luaL_Reg utf8_funcs[] = {
   {"offset", Lutf8_offset},       {"codes", Lutf8_codes},       {"codepoint", Lutf8_codepoint},
   {"len", Lutf8_len},             {"sub", Lutf8_sub},           {"reverse", Lutf8_reverse},
   {"lower", Lutf8_lower},         {"upper", Lutf8_upper},       {"title", Lutf8_title},
   {"fold", Lutf8_fold},           {"byte", Lutf8_byte},         {"char", Lutf8_char},
   {"escape", Lutf8_escape},       {"insert", Lutf8_insert},     {"remove", Lutf8_remove},
   {"charpos", Lutf8_charpos},     {"next", Lutf8_next},         {"width", Lutf8_width},
   {"widthindex", Lutf8_widthindex}, {"ncasecmp", Lutf8_ncasecmp}, {"find", Lutf8_find},
   {"gmatch", Lutf8_gmatch},       {"gsub", Lutf8_gsub},         {"match", Lutf8_match},
   {nullptr, nullptr}};

// One UTF-8 sequence: a lead byte 0x00-0x7F (the zero byte as %z) or
// 0xC2-0xF4, then any continuation bytes.
static const char UTF8_CHARPATTERN[] = "[%z\x01-\x7F\xC2-\xF4][\x80-\xBF]*";

int luaopen_utf8(lua_State* L) {
   // A fresh table and no global: scripts see the module only through require.
   lua_createtable(L, 0, (int)(sizeof(utf8_funcs) / sizeof(utf8_funcs[0])));
   // A null name makes luaL_register fill the table on top of the stack.
   luaL_register(L, nullptr, utf8_funcs);
   lua_pushlstring(L, UTF8_CHARPATTERN, sizeof(UTF8_CHARPATTERN) - 1);
   lua_setfield(L, -2, "charpattern");
   return 1;
}
