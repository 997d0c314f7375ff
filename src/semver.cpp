// Semantic version parsing and precedence.
#include "semver.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "buildinfo.hpp"
#include "log.hpp"

static const char semver_chars[] =
   "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-+";

// Reads one dot-separated piece [s, end) as a decimal number; an empty piece is 0.
static int semver_readPiece(const char* s, const char* end, int* out) {
   if (end - s > 50)
      return -1;
   if (s == end) {
      *out = 0;
      return 0;
   }
   std::string piece(s, end);
   char* stop;
   errno = 0;
   long v = strtol(piece.c_str(), &stop, 10);
   if (*stop != '\0' || stop == piece.c_str())
      return -1;
   // A number that does not fit the field would be stored as some other number.
   if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
      return -1;
   *out = static_cast<int>(v);
   return 0;
}

int semver_parse(const char* text, semver_t* version) {
   if (text == nullptr || version == nullptr)
      return -1;
   size_t len = strlen(text);
   if (len > 255)
      return -1;
   if (strspn(text, semver_chars) != len)
      return -1;

   std::string work(text);
   size_t plus = work.find('+');
   if (plus != std::string::npos) {
      version->metadata = work.substr(plus + 1);
      work.resize(plus);
   } else
      version->metadata.reset();
   size_t minus = work.find('-');
   if (minus != std::string::npos) {
      version->prerelease = work.substr(minus + 1);
      work.resize(minus);
   } else
      version->prerelease.reset();

   int* fields[3] = {&version->major, &version->minor, &version->patch};
   const char* p = work.c_str();
   for (int i = 0; i < 4; i++) {
      const char* dot = strchr(p, '.');
      const char* end = dot ? dot : p + strlen(p);
      int v;
      if (semver_readPiece(p, end, &v) != 0)
         return -1;
      if (i < 3)
         *fields[i] = v;
      if (dot == nullptr)
         return 0;
      p = dot + 1;
   }
   // A fourth piece was read and valid; whatever follows it is ignored.
   return 0;
}

static bool semver_isNumeric(std::string_view id) {
   if (id.empty())
      return false;
   for (char c : id)
      if (c < '0' || c > '9')
         return false;
   return true;
}

// Compares two numeric identifiers by value, whatever their length.
static int semver_cmpNumeric(std::string_view a, std::string_view b) {
   while (a.size() > 1 && a.front() == '0')
      a.remove_prefix(1);
   while (b.size() > 1 && b.front() == '0')
      b.remove_prefix(1);
   if (a.size() != b.size())
      return a.size() < b.size() ? -1 : 1;
   int c = a.compare(b);
   return (c > 0) - (c < 0);
}

// Semantic-versioning precedence of two pre-release texts: -1, 0 or 1.
static int semver_cmpPrerelease(std::string_view a, std::string_view b) {
   for (;;) {
      size_t da = a.find('.');
      size_t db = b.find('.');
      std::string_view ia = a.substr(0, da);
      std::string_view ib = b.substr(0, db);
      bool na = semver_isNumeric(ia);
      bool nb = semver_isNumeric(ib);
      int c;
      if (na && nb)
         c = semver_cmpNumeric(ia, ib);
      else if (na != nb)
         c = na ? -1 : 1;  // a numeric identifier is older than a non-numeric one
      else {
         int r = ia.compare(ib);
         c = (r > 0) - (r < 0);
      }
      if (c != 0)
         return c;
      bool ma = da != std::string_view::npos;
      bool mb = db != std::string_view::npos;
      if (!ma || !mb)
         return (ma == mb) ? 0 : (ma ? 1 : -1);  // more identifiers is newer
      a.remove_prefix(da + 1);
      b.remove_prefix(db + 1);
   }
}

int semver_compare(const semver_t* a, const semver_t* b) {
   if (a->major != b->major)
      return a->major > b->major ? 3 : -3;
   if (a->minor != b->minor)
      return a->minor > b->minor ? 2 : -2;
   if (a->patch != b->patch)
      return a->patch > b->patch ? 1 : -1;
   bool pa = a->prerelease.has_value();
   bool pb = b->prerelease.has_value();
   if (!pa && !pb)
      return 0;
   if (pa != pb)
      return pa ? -1 : 1;  // a release is newer than its pre-release
   return semver_cmpPrerelease(*a->prerelease, *b->prerelease);
}

int velk_versionCompare(const char* version) {
   // The program's own version, parsed once; it is a build constant known to parse.
   static const semver_t own = [] {
      semver_t v;
      semver_parse(VELK_VERSION, &v);
      return v;
   }();
   semver_t other;
   if (semver_parse(version, &other) != 0) {
      WARN(_("Failed to parse version string '%s'!"), version ? version : "(null)");
      return 0;
   }
   return semver_compare(&own, &other);
}
