// Base64: RFC 4648 vectors, line feeds every 76 characters, round trips, and
// hostile input that decoding must refuse cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base64.hpp"

static std::string enc(const std::string& in, size_t* len = nullptr) {
   size_t n;
   char* r = base64_encode(&n, in.data(), in.size());
   EXPECT_NE(r, nullptr);
   std::string s(r);
   EXPECT_EQ(n, s.size());
   if (len)
      *len = n;
   free(r);
   return s;
}

// Decoded bytes, or "<refused>" when decoding returns null.
static std::string dec(const char* in) {
   size_t n = 12345;
   char* r = base64_decode_cstr(&n, in);
   if (r == nullptr) {
      EXPECT_EQ(n, 0u) << in;
      return "<refused>";
   }
   std::string s(r, n);
   EXPECT_EQ(r[n], '\0');
   free(r);
   return s;
}

TEST(Base64, Rfc4648Vectors) {
   const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
      {"a", "YQ=="},
   };
   for (const auto& [plain, coded] : cases) {
      EXPECT_EQ(enc(plain), coded) << plain;
      EXPECT_EQ(dec(coded), plain) << coded;
   }
}

TEST(Base64, LineFeedsEvery76Characters) {
   size_t len;
   std::string s = enc(std::string(57, 'x'), &len);
   EXPECT_EQ(len, 76u);
   EXPECT_EQ(s.find('\n'), std::string::npos);
   s = enc(std::string(58, 'x'), &len);
   EXPECT_EQ(len, 81u);
   EXPECT_EQ(s.find('\n'), 76u);
   s = enc(std::string(114, 'x'), &len);  // exactly two lines: no line feed at the end
   EXPECT_EQ(len, 153u);
   EXPECT_NE(s.back(), '\n');
}

TEST(Base64, RoundTripsEveryLength) {
   std::string in;
   for (int n = 0; n < 300; n++) {
      EXPECT_EQ(dec(enc(in).c_str()), in) << n;
      in.push_back(static_cast<char>((n * 37 + 11) & 0xFF));  // includes NUL and high bytes
   }
}

TEST(Base64, WhiteSpaceIsSkipped) {
   EXPECT_EQ(dec("Zm9v\nYmFy"), "foobar");
   EXPECT_EQ(dec("  Zm9v YmE=\r\n\t"), "fooba");
   EXPECT_EQ(dec("Zg=\n="), "f");
}

TEST(Base64, HostileInputIsRefused) {
   const char* cases[] = {
      "YQ",          // truncated: no padding
      "Y",           // a lone character cannot hold a byte
      "Zm9vY",       // truncated group
      "YQ=",         // short padding
      "YQ===",       // too much padding
      "====",        // padding only
      "Zm9v====",    // padding after whole groups
      "YQ==YQ==",    // data after the padding
      "Zm=9v",       // padding inside a group
      "Zm9v\xc3\xa9", // bytes of 128 and above
      "Zm9v!",       // a character outside the alphabet
      "Zm9v-_",      // the URL-safe alphabet is not this one
   };
   for (const char* c : cases)
      EXPECT_EQ(dec(c), "<refused>") << c;
   size_t n = 7;
   EXPECT_EQ(base64_decode_cstr(&n, nullptr), nullptr);
   EXPECT_EQ(n, 0u);
}
