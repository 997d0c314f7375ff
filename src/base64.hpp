// Base64 (RFC 4648 alphabet): carries Lua strings and table keys that XML cannot
// hold in saved games.
#pragma once
#include <cstddef>

// Encodes sz bytes; a line feed follows every 76 characters when more follow.
// Returns a new NUL-terminated text (free()) and its length through *len, or null
// (and *len = 0) when memory runs out.
char* base64_encode(size_t* len, const char* src, size_t sz);

// Decodes a NUL-terminated Base64 text. White space (line feeds, blanks, tabs,
// carriage returns) is skipped; any other byte outside the alphabet, padding
// anywhere but at the end, or a length that is not whole groups of four refuses
// the text. Returns a new buffer of exactly *len bytes (free(); one NUL follows,
// not counted) or null with *len = 0.
char* base64_decode_cstr(size_t* len, const char* src);
