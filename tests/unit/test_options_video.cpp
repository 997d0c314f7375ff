// The number texts of the video tab: the resolution's two numbers and the
// frame-rate limit's leading number, read with range checks.
#include <gtest/gtest.h>

#include "options_video.hpp"

TEST(OptionsVideoParse, ResolutionTexts) {
   struct {
      const char* text;
      int ok, w, h;
   } cases[] = {
      {"1920x1080", 1, 1920, 1080},
      {"1920 x 1080", 1, 1920, 1080},
      {"1920,1080", 1, 1920, 1080},
      {"  800 x600  ", 1, 800, 600},
      {"1920x1080x5", 1, 1920, 1080},       // what follows the second number is not read
      {"2147483647x2147483647", 1, 2147483647, 2147483647},
      {"1920 1080", 0, 0, 0},               // blanks alone do not separate
      {"1920", 0, 0, 0},
      {"1920x", 0, 0, 0},
      {"x1080", 0, 0, 0},
      {"0x1080", 0, 0, 0},
      {"1920x0", 0, 0, 0},
      {"-1920x1080", 0, 0, 0},
      {"", 0, 0, 0},
      {"12345678901234567890", 0, 0, 0},
      {"2147483648x1080", 0, 0, 0},          // one past the largest int
      {"1920x99999999999999999999", 0, 0, 0},
   };
   for (const auto& c : cases) {
      int w = -7, h = -7;
      int r = opt_videoParseRes(c.text, &w, &h);
      EXPECT_EQ(r, c.ok ? 0 : -1) << c.text;
      if (c.ok) {
         EXPECT_EQ(w, c.w) << c.text;
         EXPECT_EQ(h, c.h) << c.text;
      } else {
         EXPECT_EQ(w, -7) << c.text;
         EXPECT_EQ(h, -7) << c.text;
      }
   }
   int w, h;
   EXPECT_EQ(opt_videoParseRes(nullptr, &w, &h), -1);
}

TEST(OptionsVideoParse, LeadingNumber) {
   struct {
      const char* text;
      int ok, n;
   } cases[] = {
      {"60", 1, 60},    {" 144", 1, 144}, {"30fps", 1, 30},       {"0", 1, 0},
      {"", 0, 0},       {"  ", 0, 0},     {"fps", 0, 0},          {"+", 0, 0},
      {"99999999999", 0, 0},               {"2147483647", 1, 2147483647},
   };
   for (const auto& c : cases) {
      int n = -7;
      EXPECT_EQ(opt_videoLeadingInt(c.text, &n), c.ok ? 0 : -1) << c.text;
      EXPECT_EQ(n, c.ok ? c.n : -7) << c.text;
   }
}
