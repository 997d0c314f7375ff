// MD5 against the test suite of RFC 1321, whole and fed in pieces.
#include <gtest/gtest.h>

#include <string>

#include "md5.hpp"

// Feeds msg to md5_append in chunks whose sizes cycle through pieces, or in one chunk when pieces
// is empty, and returns the digest as 32 lowercase hex digits. The last chunk is clipped to what
// remains: 80 bytes fed as {65, 2} go in as 65, 2 and then 13.
static std::string md5_hex(const std::string& msg, const std::vector<int>& pieces) {
   md5_state_t st;
   md5_init(&st);
   size_t pos = 0;
   const uint8_t* p = reinterpret_cast<const uint8_t*>(msg.data());
   // The loop stops once pos reaches the end, so an empty message calls md5_append zero times and
   // only the padding is hashed.
   for (size_t i = 0; pos < msg.size(); i++) {
      size_t n = pieces.empty() ? msg.size() : static_cast<size_t>(pieces[i % pieces.size()]);
      if (n > msg.size() - pos)
         n = msg.size() - pos;
      md5_append(&st, p + pos, static_cast<int>(n));
      pos += n;
   }
   uint8_t d[16];
   md5_finish(&st, d);
   // 32 digits plus the terminator written by the last snprintf.
   char hex[33];
   for (int i = 0; i < 16; i++)
      snprintf(hex + 2 * i, 3, "%02x", d[i]);
   return hex;
}

TEST(Md5, Rfc1321Suite) {
   struct Case {
      std::string msg, digest;
   };
   const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
   };
   // Whole, then in pieces that straddle the 64-byte blocks in different ways.
   const std::vector<std::vector<int>> feeds = {{}, {1}, {3, 7}, {63, 1}, {64}, {65, 2}, {13}};
   // Each of the 7 messages is checked under each of the 7 feeds.
   for (const Case& c : cases)
      for (const auto& f : feeds)
         EXPECT_EQ(md5_hex(c.msg, f), c.digest) << '"' << c.msg << "\" pieces " << (f.empty() ? 0 : f[0]);
}

TEST(Md5, LengthsAroundThePaddingBoundary) {
   // 55 bytes need one block of padding, 56 two; fed whole or byte by byte alike.
   for (size_t n : {55u, 56u, 63u, 64u, 119u, 120u, 1000u}) {
      std::string msg(n, 'x');
      EXPECT_EQ(md5_hex(msg, {}), md5_hex(msg, {1})) << n;
   }
   // One million bytes in 4096-byte chunks: 244 full chunks, then a clipped chunk of 576 bytes.
   EXPECT_EQ(md5_hex(std::string(1000000, 'a'), {4096}), "7707d6ae4e027c70eea2a935c2296f21");
}

// Zero and negative counts must leave the state as md5_init made it, so the digest is that of the
// empty message, which begins d4 and ends 7e.
TEST(Md5, NonPositiveCountsDoNothing) {
   md5_state_t st;
   md5_init(&st);
   const uint8_t junk[4] = {1, 2, 3, 4};
   md5_append(&st, junk, 0);
   md5_append(&st, junk, -5);
   uint8_t d[16];
   md5_finish(&st, d);
   EXPECT_EQ(d[0], 0xd4);
   EXPECT_EQ(d[15], 0x7e);
}

// buf + 1 sits one byte past an 8-byte-aligned start, so md5_process reads a misaligned block. Its
// state must match the state from the same 64 bytes copied to a separate buffer.
TEST(Md5, UnalignedBlocks) {
   alignas(8) uint8_t buf[65];
   for (int i = 0; i < 65; i++)
      buf[i] = static_cast<uint8_t>(i * 7);
   md5_state_t a, b;
   md5_init(&a);
   md5_init(&b);
   md5_process(&a, buf + 1);
   uint8_t copy[64];
   memcpy(copy, buf + 1, 64);
   md5_process(&b, copy);
   EXPECT_EQ(memcmp(a.abcd, b.abcd, sizeof(a.abcd)), 0);
}
