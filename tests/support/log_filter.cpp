/*
 * Removes from a log the warnings about star systems the universe lacks, line by line. nameAfter
 * takes the quoted name after a marker, and log_withoutMissingSystems picks the marker for each
 * kind of warning, then drops the line only when system_get finds no system of that name.
 */
#include "log_filter.hpp"

#include "space.hpp"

namespace {

// The quoted name that follows `marker` in `line`, or "" when the marker is absent.
std::string nameAfter(const std::string& line, const std::string& marker) {
   size_t m = line.find(marker);
   if (m == std::string::npos)
      return "";
   size_t start = m + marker.size();
   size_t stop = line.find('\'', start);
   return (stop == std::string::npos) ? "" : line.substr(start, stop - start);
}

}  // namespace

std::string log_withoutMissingSystems(const std::string& log) {
   std::string kept;
   size_t pos = 0;
   while (pos < log.size()) {
      size_t end = log.find('\n', pos);
      // Each line keeps its newline, and a last line without one runs to the end, so the kept
      // lines join back into the same layout.
      end = (end == std::string::npos) ? log.size() : end + 1;
      std::string line = log.substr(pos, end - pos);
      pos = end;
      std::string sys;
      if (line.find("[system_get] System '") != std::string::npos && line.find("' not found in stack") != std::string::npos)
         sys = nameAfter(line, "[system_get] System '");
      else if (line.find("[outfit_parseSMap] Map '") != std::string::npos)
         sys = nameAfter(line, "' has invalid system '");
      // An empty name (no marker, or no closing quote) keeps the line.
      if (!sys.empty() && system_get(sys.c_str()) == nullptr)
         continue;
      kept += line;
   }
   return kept;
}
