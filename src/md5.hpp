// MD5 message digest (RFC 1321): names the cached collision bitmaps of images
// by the digest of the image file's bytes.
#pragma once
#include <cstdint>

struct md5_state_t {
   uint32_t count[2];  // message length in bits, low word then high word
   uint32_t abcd[4];   // chaining words
   uint8_t buf[64];    // bytes of the block not yet processed
};

void md5_init(md5_state_t* pms);
// Feeds nbytes bytes; a count of 0 or less does nothing.
void md5_append(md5_state_t* pms, const uint8_t* data, int nbytes);
// Compresses one 64-byte block into the chaining words.
void md5_process(md5_state_t* pms, const uint8_t* data);
// Pads, appends the bit count and writes the 16-byte digest.
void md5_finish(md5_state_t* pms, uint8_t digest[16]);
