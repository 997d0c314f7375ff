// Semantic version parsing ("0.12.0", "1.2.3-beta.1+build.7") and the comparison
// of a version text with the program's own version.
#pragma once
#include <optional>
#include <string>

struct semver_t {
   int major = 0;
   int minor = 0;
   int patch = 0;
   std::optional<std::string> metadata;    // text after the first "+", or none
   std::optional<std::string> prerelease;  // text after the first "-" before the "+", or none
};

// Parses text into *version; 0 on success, -1 on failure. Only the numeric parts the
// text has are written; on success metadata and prerelease are always set (copy or none).
int semver_parse(const char* text, semver_t* version);

// Precedence of b against a: positive when a is the newer, negative when b is, 0 when
// equal; magnitude 3 major, 2 minor, 1 patch or pre-release. Metadata takes no part.
int semver_compare(const semver_t* a, const semver_t* b);

// Compares a version text with the program's own version (VELK_VERSION) as
// semver_compare(own, given); a text that does not parse warns and gives 0.
int velk_versionCompare(const char* version);
