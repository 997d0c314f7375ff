// Configuration record. Stand-in: only the fields the data-access modules read;
// the configuration module replaces it with the full record (same names and types).
#pragma once
#include <string>

struct Config {
   std::string data;      // data pack path ("data" of conf.lua or the positional argument)
   std::string datapath;  // per-user directory override (write and configuration directory)
};

extern Config conf;
