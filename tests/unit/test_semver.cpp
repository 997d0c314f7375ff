// Semantic version parsing and the precedence used by velk_versionCompare.
#include <gtest/gtest.h>

#include <string>

#include "log.hpp"
#include "semver.hpp"

namespace {
// The rows that expect KEEP, such as patch for "1.2" and minor and patch for "", show that the
// parser writes only the numeric pieces the text holds. Even the empty text sets major to 0.
const int KEEP = -7;  // marks a field the parser must leave untouched
}

// Each row gives a text, the return wanted and, on success, the three numbers and both tags. The
// rows show an empty piece reading as 0 ("1..3" gives minor 0, "0.12." gives patch 0) and pieces
// past the third being dropped ("1.2.3.4.x" parses). A third piece with trailing junk fails
// ("1.2.3.x", "1.2.3 ").
TEST(Semver, Parse) {
   struct Case {
      const char* text;
      int ret;
      int major, minor, patch;
      const char* pre;   // null: none
      const char* meta;  // null: none
   };
   const Case cases[] = {
      {"0.12.0", 0, 0, 12, 0, nullptr, nullptr},
      {"1.2.3-beta.1+build.7", 0, 1, 2, 3, "beta.1", "build.7"},
      {"1.2", 0, 1, 2, KEEP, nullptr, nullptr},
      {"", 0, 0, KEEP, KEEP, nullptr, nullptr},
      {"1..3", 0, 1, 0, 3, nullptr, nullptr},
      {"0.12.", 0, 0, 12, 0, nullptr, nullptr},
      {"1.2.3.4", 0, 1, 2, 3, nullptr, nullptr},
      {"1.2.3.4.x", 0, 1, 2, 3, nullptr, nullptr},
      {"1.0.0+a-b", 0, 1, 0, 0, nullptr, "a-b"},
      {"1.0.0-rc-1", 0, 1, 0, 0, "rc-1", nullptr},
      {"1.0.0-", 0, 1, 0, 0, "", nullptr},
      {"1.2.3.x", -1, 0, 0, 0, nullptr, nullptr},
      {"1.2a.3", -1, 0, 0, 0, nullptr, nullptr},
      {"1.2.3 ", -1, 0, 0, 0, nullptr, nullptr},
      {"1.2.3_", -1, 0, 0, 0, nullptr, nullptr},
      {"99999999999.0.0", -1, 0, 0, 0, nullptr, nullptr},  // does not fit the field
   };
   for (const Case& c : cases) {
      semver_t v;
      // Presetting every number to KEEP makes a field the parser left alone show as KEEP rather
      // than as whatever the stack held.
      v.major = v.minor = v.patch = KEEP;
      int r = semver_parse(c.text, &v);
      EXPECT_EQ(r, c.ret) << c.text;
      // On failure only the return is checked, because these rows make no claim about the fields.
      if (r != 0)
         continue;
      EXPECT_EQ(v.major, c.major) << c.text;
      EXPECT_EQ(v.minor, c.minor) << c.text;
      EXPECT_EQ(v.patch, c.patch) << c.text;
      // A tag that is present but empty counts as present: "1.0.0-" wants prerelease "" and not
      // none.
      EXPECT_EQ(v.prerelease.has_value(), c.pre != nullptr) << c.text;
      if (c.pre && v.prerelease) {
         EXPECT_EQ(*v.prerelease, c.pre) << c.text;
      }
      EXPECT_EQ(v.metadata.has_value(), c.meta != nullptr) << c.text;
      if (c.meta && v.metadata) {
         EXPECT_EQ(*v.metadata, c.meta) << c.text;
      }
   }
}

// The limits are 50 characters for one numeric piece (49 zeros and a 7 read as 7, 51 zeros fail)
// and 255 for the whole text. For example, "1.2.3-" plus 249 letters is exactly 255 and parses,
// and one letter more fails.
TEST(Semver, ParseLimits) {
   semver_t v;
   EXPECT_EQ(semver_parse(nullptr, &v), -1);
   EXPECT_EQ(semver_parse((std::string(49, '0') + "7").c_str(), &v), 0);  // 50 characters
   EXPECT_EQ(v.major, 7);
   EXPECT_EQ(semver_parse(std::string(51, '0').c_str(), &v), -1);  // piece over 50 characters
   std::string longest = "1.2.3-" + std::string(249, 'a');
   EXPECT_EQ(semver_parse(longest.c_str(), &v), 0);
   EXPECT_EQ(semver_parse((longest + "a").c_str(), &v), -1);  // over 255 characters
   // Success resets tags left over from an earlier parse.
   semver_parse("1.0.0-rc+x", &v);
   // The earlier parse set both tags, so a later successful parse must clear them and not carry
   // them over.
   EXPECT_EQ(semver_parse("2.0.0", &v), 0);
   EXPECT_FALSE(v.prerelease.has_value());
   EXPECT_FALSE(v.metadata.has_value());
}

TEST(Semver, Precedence) {
   struct Case {
      const char *a, *b;
      int want;  // semver_compare(a, b)
   };
   // Numeric identifiers compare by value without any fixed width. "rc.01" equals "rc.1", and the
   // two 20-digit identifiers still order correctly.
   const Case cases[] = {
      {"1.0.0", "1.0.0", 0},
      {"2.0.0", "1.9.9", 3},
      {"1.0.0", "1.1.0", -2},
      {"1.0.1", "1.0.0", 1},
      {"1.0.0", "1.0.0-rc.1", 1},  // a release is newer than its pre-release
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric is older than non-numeric
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},  // numeric identifiers compare by value
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0-rc.1", 0},
      {"1.0.0-rc.01", "1.0.0-rc.1", 0},
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000", -1},
      {"1.0.0-ab", "1.0.0-abc", -1},
      {"1.0.0+a", "1.0.0+b", 0},  // metadata takes no part
   };
   for (const Case& c : cases) {
      semver_t a, b;
      ASSERT_EQ(semver_parse(c.a, &a), 0) << c.a;
      ASSERT_EQ(semver_parse(c.b, &b), 0) << c.b;
      EXPECT_EQ(semver_compare(&a, &b), c.want) << c.a << " vs " << c.b;
      // Swapping the arguments must exactly negate the result, sign and size alike.
      EXPECT_EQ(semver_compare(&b, &a), -c.want) << c.b << " vs " << c.a;
   }
}

// The cases show that the program's own version is 0.12.0 and that the result is the program
// compared against the text. For example, 0.13.0 gives -2 because the program is older, and
// 0.12.0-rc.1 gives 1 because the program is newer.
TEST(Semver, VersionCompareWithProgram) {
   struct Case {
      const char* text;
      int want;
   };
   const Case cases[] = {
      {"0.12.0", 0},  {"0.12.0+build", 0}, {"0.13.0", -2}, {"0.11.9", 2}, {"1.0.0", -3},
      {"0.12.1", -1}, {"0.12.0-rc.1", 1},  {"0.12.", 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(velk_versionCompare(c.text), c.want) << c.text;

   // A text that fails to parse still compares as 0. The warning must appear in the log text read
   // back between log_copy(1) and log_copy(0).
   log_copy(1);
   EXPECT_EQ(velk_versionCompare("0.12.0 beta"), 0);
   EXPECT_NE(std::string(log_copyText(stderr)).find("Failed to parse version string '0.12.0 beta'!"),
             std::string::npos);
   log_copy(0);
}
