// String and UTF-8 helpers: bounded formatting that reports what it stored,
// bounded substring search, a sort comparator for text lists, and three routines
// that step over and produce UTF-8 without decoding whole strings.
//
// strcasestr and strndup are glibc's own (declared by <cstring>, g++ always
// defines _GNU_SOURCE); their behaviour is the one this program relies on, so
// they are not redefined here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Formats like snprintf and returns the characters actually stored: the formatted
// length when it fits, else size - 1 (also on a formatting error); 0 for size 0.
// Chain it as pos += scnprintf(buf + pos, size - pos, ...).
int scnprintf(char* text, size_t maxlen, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// First occurrence of needle lying entirely within the first len bytes of
// haystack; null for an empty needle. Bytes at or past len are never read.
char* strnstr(const char* haystack, const char* needle, size_t len);

// qsort comparator for an array of text pointers: byte order, ascending.
int strsort(const void* p1, const void* p2);

// 1 when the text holds an ASCII control byte (below 32, or 127): names typed
// or pasted for the data files must hold none (most cannot be written as XML).
int str_hasControl(const char* s);

// Moves *i forward past one UTF-8 character (1 to 4 bytes).
void u8_inc(const char* s, int* i);
// Moves *i back onto the lead byte of the previous UTF-8 character; never below 0.
void u8_dec(const char* s, int* i);
// Writes the UTF-8 encoding of ch into dest (no terminator) and returns its byte
// count; 0 and nothing written when ch > 0x10FFFF or the encoding does not fit.
int u8_toutf8(char* dest, size_t sz, uint32_t ch);
