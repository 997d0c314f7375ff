// MD5 message digest (RFC 1321); names the collision-bitmap cache files by the
// digest of their image file.
#pragma once
#include <cstdint>

struct md5_state_t {
   uint32_t count[2]; // message length in bits, low word first
   uint32_t abcd[4];  // chaining words
   uint8_t buf[64];   // bytes not yet processed
};

void md5_init(md5_state_t* pms);
void md5_append(md5_state_t* pms, const uint8_t* data, int nbytes);
void md5_finish(md5_state_t* pms, uint8_t digest[16]);
